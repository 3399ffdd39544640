/*
 * Turns a YUV4MPEG2 or raw input into a sequence of frames. OpenFrameSource reads a few bytes into
 * the prefix to choose the format; SourceGetc and SourceRead hand those out before the file's own,
 * so headers and frames must be read through them and not straight from the FILE. Once a layout is
 * set, ReadNextFrame takes one frame per call and counts it only when it is whole.
 */
#include "io/frame_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/report.h"
#include "io/input_stream.h"
#include "io/y4m_header.h"

namespace zelkimg {

namespace {

// Header lines are short; a longer one means the file is not what it claims.
constexpr size_t kMaxHeaderLine = 4096;

int SourceGetc(FrameSource* source) {
    if (source->prefixPos < source->prefixLength) return source->prefix[source->prefixPos++];
    return std::fgetc(source->file);
}

size_t SourceRead(FrameSource* source, uint8_t* data, size_t wanted) {
    size_t got = 0;
    while (got < wanted && source->prefixPos < source->prefixLength) {
        data[got++] = source->prefix[source->prefixPos++];
    }
    // The prefix may cover part of a request: for 8 bytes with 3 left in it, the loop copies 3 and
    // fread supplies 5. A short count means the file ended or failed.
    return got + std::fread(data + got, 1, wanted - got, source->file);
}

// Reads up to a newline. Returns 1 for a full line, 0 at the end of the
// file with *line holding what came before it, -1 for an overlong line.
int ReadLine(FrameSource* source, std::string* line) {
    line->clear();
    for (;;) {
        const int c = SourceGetc(source);
        if (c == EOF) return 0;
        if (c == '\n') return 1;
        // A line of exactly 4096 characters passes if a newline follows. The cap bounds memory on
        // input without newlines.
        if (line->size() >= kMaxHeaderLine) return -1;
        line->push_back(static_cast<char>(c));
    }
}

int ReadY4mStreamHeader(FrameSource* source, std::string* error) {
    std::string line;
    if (ReadLine(source, &line) != 1) {
        *error = "the y4m header does not end (truncated or not a y4m file)";
        return 0;
    }
    const size_t magicLength = std::strlen(kY4mMagic);
    Y4mHeader header;
    // The line begins with the magic, which opening compared while leaving prefixPos at 0, so the
    // rest is the parameters, possibly none.
    if (!ParseY4mHeader(line.substr(magicLength), &header, error)) return 0;
    if (!MakeI420Layout(header.width, header.height, &source->layout, error)) return 0;
    source->interlace = header.interlace;
    source->colorRange = header.colorRange;
    return 1;
}

std::string FrameName(int64_t frame) { return "frame " + std::to_string(frame); }

}  // namespace

int OpenFrameSource(const std::string& path, FrameSource* source, std::string* error) {
    source->file = OpenInputStream(path, error);
    source->isY4m = 0;
    source->layout = {};
    source->interlace = 'p';
    source->colorRange.clear();
    source->fileBytes = -1;
    source->startOffset = 0;
    source->nextFrame = 0;
    source->prefixLength = 0;
    source->prefixPos = 0;
    if (source->file == nullptr) return 0;
    struct stat info;
    // On Linux, fopen opens a folder for reading and only the read fails, so folders are caught
    // here.
    if (fstat(fileno(source->file), &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = SystemError(EISDIR);
        CloseFrameSource(source);
        return 0;
    }
    if (S_ISREG(info.st_mode)) {
        const long position = std::ftell(source->file);
        // Standard input may arrive already 100 bytes into a 1000-byte file; startOffset is then
        // 100 and fileBytes 900.
        source->startOffset = position > 0 ? position : 0;
        source->fileBytes = info.st_size - source->startOffset;
    }
    const size_t magicLength = std::strlen(kY4mMagic);
    // The byte after the magic is read too, so a longer word that merely begins with the magic is
    // not taken for y4m. An empty input is no error here and opens as raw.
    source->prefixLength = std::fread(source->prefix, 1, magicLength + 1, source->file);
    if (source->prefixLength == 0 && std::ferror(source->file)) {
        *error = SystemError(errno);
        CloseFrameSource(source);
        return 0;
    }
    const char next = static_cast<char>(source->prefix[magicLength]);
    source->isY4m = source->prefixLength == magicLength + 1 &&
                    std::memcmp(source->prefix, kY4mMagic, magicLength) == 0 &&
                    (next == ' ' || next == '\n');
    if (source->isY4m && !ReadY4mStreamHeader(source, error)) {
        CloseFrameSource(source);
        return 0;
    }
    return 1;
}

int ReadNextFrame(FrameSource* source, uint8_t* frame, std::string* error) {
    const int64_t number = source->nextFrame;
    if (source->isY4m) {
        std::string line;
        const int status = ReadLine(source, &line);
        // An end before any header byte is a clean end of the stream; a partial header line is a
        // truncation.
        if (status == 0 && line.empty()) return 0;
        if (status == 0) {
            *error = "truncated in the header of " + FrameName(number);
            return -1;
        }
        if (status < 0 || !IsY4mFrameHeader(line)) {
            *error = FrameName(number) + " does not start with a FRAME header";
            return -1;
        }
    } else if (SourceAtEnd(source)) {
        return 0;
    }
    const size_t wanted = static_cast<size_t>(source->layout.frameBytes);
    const size_t got = SourceRead(source, frame, wanted);
    if (got != wanted) {
        if (std::ferror(source->file)) {
            *error = "reading " + FrameName(number) + " failed: " + SystemError(errno);
        } else {
            *error = "truncated in " + FrameName(number) + " (" + std::to_string(got) + " of " +
                     std::to_string(wanted) + " bytes)";
        }
        return -1;
    }
    ++source->nextFrame;
    return 1;
}

int SourceAtEnd(FrameSource* source) {
    if (source->prefixPos < source->prefixLength) return 0;
    const int c = std::fgetc(source->file);
    if (c == EOF) return 1;
    std::ungetc(c, source->file);
    return 0;
}

int64_t EstimateFramesLeft(const FrameSource& source) {
    if (source.fileBytes < 0 || source.layout.frameBytes <= 0) return -1;
    const long position = std::ftell(source.file);
    if (position < 0) return -1;
    // Prefix bytes not yet handed out still count as unread. For a raw file with fileBytes 1000,
    // startOffset 0, position 10 and 10 prefix bytes left, rest is 1000, and 300-byte frames give
    // 3.
    const int64_t rest =
        source.fileBytes - (position - source.startOffset) +
        int64_t(source.prefixLength - source.prefixPos);
    // y4m: assumes frame headers without parameters, as nearly every writer emits.
    return rest / (source.layout.frameBytes + (source.isY4m ? 6 : 0));
}

void CloseFrameSource(FrameSource* source) {
    CloseInputStream(source->file);
    source->file = nullptr;
}

}  // namespace zelkimg

/*
 * Encodes one picture as a PNG on an open stream, row by row: each row, behind a filter-type byte,
 * feeds a single deflate stream, and whenever the shared output buffer fills, its contents leave
 * as an IDAT chunk. The signature and IHDR go first, and IEND last, only if everything before it
 * succeeded. A failed write is recorded in PngOutput and turns later writes into no-ops, so the
 * chunk functions return nothing and their callers look at the flag.
 */
#include "io/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/report.h"
#include "io/png_filters.h"

namespace zelkimg {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Compressed data leaves in IDAT chunks of at most this much.
constexpr size_t kIdatBytes = size_t{1} << 16;

void PutBigEndian(uint32_t value, uint8_t* out) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

struct PngOutput {
    FILE* file;
    std::string* error;
    bool failed;
};

void Put(PngOutput* out, const uint8_t* data, size_t length) {
    // IEND passes null data with length 0, which returns here before fwrite sees the pointer.
    if (out->failed || length == 0) return;
    if (std::fwrite(data, 1, length, out->file) != length) {
        *out->error = "write failed: " + SystemError(errno);
        out->failed = true;
    }
}

// Length, type, data, and the CRC of type and data.
void PutChunk(PngOutput* out, const char* type, const uint8_t* data, size_t length) {
    uint8_t head[8];
    PutBigEndian(static_cast<uint32_t>(length), head);
    for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<uint8_t>(type[i]);
    uLong crc = crc32(0, head + 4, 4);
    // Given a null pointer, crc32 returns its initial value instead of continuing crc, so an empty
    // chunk has to skip this call to keep the CRC of its type.
    if (length > 0) crc = crc32(crc, data, static_cast<uInt>(length));
    uint8_t tail[4];
    PutBigEndian(static_cast<uint32_t>(crc), tail);
    Put(out, head, sizeof head);
    Put(out, data, length);
    Put(out, tail, sizeof tail);
}

void PutHeader(PngOutput* out, int32_t width, int32_t height) {
    uint8_t header[13];
    PutBigEndian(static_cast<uint32_t>(width), header);
    PutBigEndian(static_cast<uint32_t>(height), header + 4);
    header[8] = 8;   // bits per sample
    header[9] = 2;   // colour type: RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering, five filter types
    header[12] = 0;  // not interlaced
    Put(out, kSignature, sizeof kSignature);
    PutChunk(out, "IHDR", header, sizeof header);
}

// Feeds one filtered row (or, with flush Z_FINISH, the end) through zlib,
// writing each full buffer, and at the end the rest, as an IDAT chunk.
// Returns 0 when zlib or the output failed.
int Compress(z_stream* zlib, const uint8_t* data, size_t length, int flush,
             std::vector<uint8_t>* buffer, PngOutput* out) {
    zlib->next_in = const_cast<Bytef*>(data);
    zlib->avail_in = static_cast<uInt>(length);
    int status = Z_OK;
    do {
        status = deflate(zlib, flush);
        if (status == Z_STREAM_ERROR) return 0;
        // The buffer carries over between calls: a row of 100 pixels brings 301 bytes, far less
        // than the buffer holds, so output normally gathers over many rows before a chunk is
        // written. With Z_FINISH the loop goes on until Z_STREAM_END, since what zlib still holds
        // may fill several buffers.
        const size_t filled = buffer->size() - zlib->avail_out;
        if (filled > 0 && (zlib->avail_out == 0 || status == Z_STREAM_END)) {
            PutChunk(out, "IDAT", buffer->data(), filled);
            zlib->next_out = buffer->data();
            zlib->avail_out = static_cast<uInt>(buffer->size());
        }
    } while (!out->failed &&
             (zlib->avail_in > 0 || (flush == Z_FINISH && status != Z_STREAM_END)));
    return !out->failed;
}

}  // namespace

int WritePngStream(FILE* file, const uint8_t* pixels, int32_t width, int32_t height, int level,
                   std::string* error) {
    PngOutput out = {file, error, false};
    // Widening before the multiplication keeps it out of 32-bit int, where a width of 1000000000
    // would overflow.
    const size_t rowBytes = size_t{3} * static_cast<size_t>(width);
    PngFilterRows filters;
    // Used at level 0 only: byte 0 stays PngFilterNone for every row, and the samples are copied
    // in behind it.
    std::vector<uint8_t> unfiltered;
    if (level > 0) PreparePngFilterRows(rowBytes, height, &filters);
    else unfiltered.resize(rowBytes + 1, PngFilterNone);
    std::vector<uint8_t> buffer(kIdatBytes);
    z_stream zlib = {};
    if (deflateInit2(&zlib, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        *error = "out of memory for the PNG encoder";
        return 0;
    }
    // Set once before the first row; from then on Compress resets them only after emptying the
    // buffer.
    zlib.next_out = buffer.data();
    zlib.avail_out = static_cast<uInt>(buffer.size());
    PutHeader(&out, width, height);
    int ok = !out.failed;
    for (int32_t y = 0; ok && y < height; ++y) {
        const uint8_t* row = pixels + rowBytes * static_cast<size_t>(y);
        const uint8_t* filtered = nullptr;
        if (level > 0) {
            // PNG filters predict from unfiltered bytes, so the row above is taken from the source
            // pixels; the first row has none.
            filtered = FilterPngRow(row, y > 0 ? row - rowBytes : nullptr, &filters);
        } else {
            std::copy(row, row + rowBytes, unfiltered.begin() + 1);
            filtered = unfiltered.data();
        }
        ok = Compress(&zlib, filtered, rowBytes + 1, Z_NO_FLUSH, &buffer, &out);
    }
    if (ok) ok = Compress(&zlib, nullptr, 0, Z_FINISH, &buffer, &out);
    // Reached on success and failure alike once deflateInit2 has succeeded, so zlib's state is
    // freed either way.
    deflateEnd(&zlib);
    if (ok) PutChunk(&out, "IEND", nullptr, 0);
    // A failed write has already set its own message, which this must not replace.
    if (!ok && !out.failed) *error = "the PNG encoder failed (zlib)";
    return ok && !out.failed;
}

}  // namespace zelkimg

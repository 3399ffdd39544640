#include "io/jpeg_io.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstring>

#include "core/report.h"
#include "core/size_limit.h"
#include "io/exif_orientation.h"
#include "io/jpeg_checks.h"

namespace zelkimg {

namespace {

// Why decoding stopped, for the message.
enum JpegFailure {
    FailError,        // an error: a corrupt, cut-off or unsupported file, a failed write
    FailLostData,     // pixels missing or wrong (a warning libjpeg would go on past)
    FailRefused,      // a limit: the message says which
    FailOutOfMemory,
};

// Errors leave libjpeg by a long jump back to the phase that started the
// call; the phases hold only plain locals, so no destructor is skipped.
struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 64];
    JpegFailure failure;
    int lenient;                    // lost data is noted, not an error
    char damage[JMSG_LENGTH_MAX];   // the first loss noted
    int64_t budget;                 // the memory budget, for its message
};

[[noreturn]] void Fail(j_common_ptr cinfo, JpegFailure failure, const char* message) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    errors->failure = failure;
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    std::longjmp(errors->jump, 1);
}

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    const int code = cinfo->err->msg_code;
    if (code == JERR_OUT_OF_MEMORY) Fail(cinfo, FailOutOfMemory, "");
    char text[JMSG_LENGTH_MAX];
    // libjpeg may take no more than the budget leaves beside the picture.
    if (code == JERR_NO_BACKING_STORE) {
        std::snprintf(text, sizeof text,
                      "the decoder's buffers exceed the memory budget of %s (--max-memory raises it)",
                      MemoryText(errors->budget).c_str());
        Fail(cinfo, FailRefused, text);
    }
    cinfo->err->format_message(cinfo, text);
    Fail(cinfo, FailError, text);
}

// Warnings that mean pixels are missing or wrong fail the file, or a
// lenient read notes the first; the others (an unknown JFIF version, say)
// and trace messages are dropped.
void OnJpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0 || !WarningMeansLostData(cinfo->err->msg_code)) return;
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    if (!errors->lenient) Fail(cinfo, FailLostData, text);
    if (errors->damage[0] == '\0') std::snprintf(errors->damage, sizeof errors->damage, "%s", text);
}

void SetUpErrors(JpegErrors* errors) {
    jpeg_std_error(&errors->pub);
    errors->pub.error_exit = OnJpegError;
    errors->pub.emit_message = OnJpegMessage;
    errors->message[0] = '\0';
    errors->failure = FailError;
    errors->lenient = 0;
    errors->damage[0] = '\0';
    errors->budget = 0;
}

// A progressive file may hold any number of scans, and each passes over
// the blocks of its components however few bytes it has: a few kilobytes
// of scans can keep the decoder busy for many seconds. Encoders pass over
// each block about five times (libjpeg's progressive script); more than
// this many times the picture's blocks is refused.
constexpr int64_t kMaxBlockPasses = 32;

struct ScanWatch {
    jpeg_progress_mgr pub;
    int lastScan;
    int64_t blocksVisited;
};

// Called by libjpeg for each row of blocks it reads and each row it makes.
void WatchDecoding(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    j_decompress_ptr decoder = reinterpret_cast<j_decompress_ptr>(cinfo);
    ScanWatch* watch = reinterpret_cast<ScanWatch*>(cinfo->progress);
    if (decoder->input_scan_number != watch->lastScan && ScanBlocks(decoder) > 0) {
        watch->lastScan = decoder->input_scan_number;
        watch->blocksVisited += ScanBlocks(decoder);
        if (watch->blocksVisited > kMaxBlockPasses * PictureBlocks(decoder)) {
            char text[120];
            std::snprintf(text, sizeof text,
                          "its first %d scans pass over the picture more than %d times; "
                          "refusing it", watch->lastScan, int(kMaxBlockPasses));
            Fail(cinfo, FailRefused, text);
        }
    }
}

// Input from a stream that cannot seek, after the bytes already read to
// recognise the format.
struct JpegSource {
    jpeg_source_mgr pub;
    FILE* file;
    const uint8_t* prefix;
    size_t prefixLength;
    int prefixGiven;
    int headerDone;  // from here on, a file that ends early has lost picture data
    int rowsDone;    // all rows are in: a missing end marker is forgiven
    JOCTET buffer[1 << 16];
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    JpegSource* source = reinterpret_cast<JpegSource*>(cinfo->src);
    if (!source->prefixGiven) {
        source->prefixGiven = 1;
        source->pub.next_input_byte = source->prefix;
        source->pub.bytes_in_buffer = source->prefixLength;
        return TRUE;
    }
    const size_t got = std::fread(source->buffer, 1, sizeof source->buffer, source->file);
    if (got == 0) {
        j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
        if (std::ferror(source->file)) Fail(common, FailError, std::strerror(errno));
        // A cut-off file read leniently ends as libjpeg's own readers end
        // one: with a warning and an end marker, the missing rows grey.
        const int lenient = reinterpret_cast<JpegErrors*>(cinfo->err)->lenient;
        if (!source->headerDone) Fail(common, FailError, "the file ends early");
        if (!source->rowsDone && !lenient) Fail(common, FailLostData, "the file ends early");
        if (!source->rowsDone) WARNMS(cinfo, JWRN_JPEG_EOF);
        static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
        source->pub.next_input_byte = kEnd;
        source->pub.bytes_in_buffer = sizeof kEnd;
        return TRUE;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = got;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    JpegSource* source = reinterpret_cast<JpegSource*>(cinfo->src);
    while (count > 0) {
        if (source->pub.bytes_in_buffer == 0) FillInput(cinfo);
        const size_t step = static_cast<size_t>(count) < source->pub.bytes_in_buffer
                                ? static_cast<size_t>(count)
                                : source->pub.bytes_in_buffer;
        source->pub.next_input_byte += step;
        source->pub.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

void TermSource(j_decompress_ptr) {}

constexpr unsigned kIccMarker = JPEG_APP0 + 2;

int HasIccProfile(j_decompress_ptr cinfo) {
    for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker == kIccMarker && marker->data_length >= 12 &&
            std::memcmp(marker->data, "ICC_PROFILE", 12) == 0) {
            return 1;
        }
    }
    return 0;
}

constexpr unsigned kExifMarker = JPEG_APP0 + 1;

// The Orientation of the first EXIF segment, or 0.
int ExifOrientationOf(j_decompress_ptr cinfo) {
    for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker != kExifMarker || !IsExifSegment(marker->data, marker->data_length)) {
            continue;
        }
        return ReadExifOrientation(marker->data + kExifHeaderLength,
                                   marker->data_length - kExifHeaderLength);
    }
    return 0;
}

int CreateDecoder(j_decompress_ptr cinfo) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (setjmp(errors->jump)) return 0;
    jpeg_create_decompress(cinfo);
    return 1;
}

int CreateEncoder(j_compress_ptr cinfo) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (setjmp(errors->jump)) return 0;
    jpeg_create_compress(cinfo);
    return 1;
}

int ReadHeader(j_decompress_ptr cinfo) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (setjmp(errors->jump)) return 0;
    // Only the start of each APP2 marker is kept, enough to see a profile.
    jpeg_save_markers(cinfo, kIccMarker, 12);
    // APP1 segments whole (at most 64 KiB each): EXIF's directory can sit
    // anywhere inside.
    jpeg_save_markers(cinfo, kExifMarker, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
        Fail(reinterpret_cast<j_common_ptr>(cinfo), FailError, "CMYK JPEG files are not supported");
    }
    cinfo->out_color_space = JCS_RGB;
    return 1;
}

int StartDecoding(j_decompress_ptr cinfo) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (setjmp(errors->jump)) return 0;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 3) {
        Fail(reinterpret_cast<j_common_ptr>(cinfo), FailError,
             "pixel layout not convertible to 8-bit RGB");
    }
    return 1;
}

int ReadRow(j_decompress_ptr cinfo, uint8_t* row) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (setjmp(errors->jump)) return 0;
    JSAMPROW rows[1] = {row};
    // The source never suspends, so each call yields a row.
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) {
        Fail(reinterpret_cast<j_common_ptr>(cinfo), FailError, "no row decoded");
    }
    return 1;
}

int FinishDecoding(j_decompress_ptr cinfo) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (setjmp(errors->jump)) return 0;
    jpeg_finish_decompress(cinfo);
    return 1;
}

// Borrows what decoding will hold, before libjpeg allocates any of it, and
// lets libjpeg's arrays take no more than the budget leaves beside the
// picture.
int BorrowForDecoding(j_decompress_ptr cinfo, const DecodeLimits& limits, MemoryLoan* loan,
                      std::string* error) {
    const int64_t picture = int64_t{3} * cinfo->image_width * cinfo->image_height;
    const std::string what = "decoding the " + std::to_string(cinfo->image_width) + "x" +
                             std::to_string(cinfo->image_height) + " picture" +
                             (KeepsAllCoefficients(cinfo) ? " with all its coefficients" : "");
    if (!BorrowMemory(limits.memory, picture + DecoderBytes(cinfo), what, loan, error)) return 0;
    const int64_t left = limits.memory->total - picture;
    cinfo->mem->max_memory_to_use = left < LONG_MAX ? static_cast<long>(left) : LONG_MAX;
    return 1;
}

std::string JpegProblem(const JpegErrors& errors) {
    switch (errors.failure) {
    case FailOutOfMemory: return "out of memory while decoding the JPEG";
    case FailRefused: return errors.message;
    case FailLostData:
        return std::string("damaged JPEG (") + errors.message +
               "); --lenient decodes what is there";
    default: return std::string("corrupt or truncated JPEG (") + errors.message + ")";
    }
}

// Output to a stream, reporting the system's reason when a write fails.
struct JpegDestination {
    jpeg_destination_mgr pub;
    FILE* file;
    JOCTET buffer[1 << 16];
};

void InitDestination(j_compress_ptr cinfo) {
    JpegDestination* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
}

void WriteOut(j_compress_ptr cinfo, size_t bytes) {
    JpegDestination* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    if (std::fwrite(dest->buffer, 1, bytes, dest->file) != bytes) {
        Fail(reinterpret_cast<j_common_ptr>(cinfo), FailError, std::strerror(errno));
    }
}

boolean EmptyOutput(j_compress_ptr cinfo) {
    JpegDestination* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    WriteOut(cinfo, sizeof dest->buffer);
    InitDestination(cinfo);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    JpegDestination* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    WriteOut(cinfo, sizeof dest->buffer - dest->pub.free_in_buffer);
}

// libjpeg's defaults sample the luma component 2x2 (4:2:0); the chroma
// components always stay at 1x1, so the luma factors set the subsampling.
void SetChroma(j_compress_ptr cinfo, JpegChroma chroma) {
    cinfo->comp_info[0].h_samp_factor = chroma == Chroma444 ? 1 : 2;
    cinfo->comp_info[0].v_samp_factor = chroma == Chroma420 ? 2 : 1;
}

int Compress(j_compress_ptr cinfo, const uint8_t* pixels, int32_t width, int32_t height,
             int quality, JpegChroma chroma) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (setjmp(errors->jump)) return 0;
    cinfo->image_width = static_cast<JDIMENSION>(width);
    cinfo->image_height = static_cast<JDIMENSION>(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    SetChroma(cinfo, chroma);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row[1] = {const_cast<JSAMPROW>(pixels) + size_t{3} * width * cinfo->next_scanline};
        jpeg_write_scanlines(cinfo, row, 1);
    }
    jpeg_finish_compress(cinfo);
    return 1;
}

}  // namespace

int LooksLikeJpeg(const uint8_t* start, size_t length) {
    return length >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
}

int ReadJpegStream(FILE* file, const uint8_t* prefix, size_t prefixLength,
                   const DecodeLimits& limits, MemoryLoan* loan, RgbImage* image,
                   PictureNotes* notes, std::string* error) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    SetUpErrors(&errors);
    errors.lenient = limits.lenient;
    errors.budget = limits.memory->total;
    cinfo.err = &errors.pub;
    if (!CreateDecoder(&cinfo)) {
        *error = JpegProblem(errors);
        return 0;
    }
    ScanWatch watch = {{WatchDecoding, 0, 0, 0, 0}, 0, 0};
    cinfo.progress = &watch.pub;
    JpegSource* source = new JpegSource;
    source->pub = {nullptr, 0, InitSource, FillInput, SkipInput, jpeg_resync_to_restart,
                   TermSource};
    source->file = file;
    source->prefix = prefix;
    source->prefixLength = prefixLength;
    source->prefixGiven = 0;
    source->headerDone = 0;
    source->rowsDone = 0;
    cinfo.src = &source->pub;

    error->clear();
    int ok = ReadHeader(&cinfo);
    source->headerDone = 1;
    if (!ok) {
        *error = JpegProblem(errors);
    } else if (!CheckPictureSize(cinfo.image_width, cinfo.image_height, limits.maxPixels, error)) {
        *error = "image " + *error;
        ok = 0;
    } else if (!BorrowForDecoding(&cinfo, limits, loan, error)) {
        ok = 0;
    }
    const int grey = ok && cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const int icc = ok && HasIccProfile(&cinfo);
    const int orientation = ok ? ExifOrientationOf(&cinfo) : 0;
    if (ok && !StartDecoding(&cinfo)) {
        *error = JpegProblem(errors);
        ok = 0;
    }
    if (ok) {
        image->width = static_cast<int32_t>(cinfo.output_width);
        image->height = static_cast<int32_t>(cinfo.output_height);
        const size_t rowBytes = size_t{3} * cinfo.output_width;
        ok = ResizeBuffer(&image->pixels, int64_t(rowBytes * cinfo.output_height), error);
        for (size_t y = 0; ok && y < cinfo.output_height; ++y) {
            ok = ReadRow(&cinfo, image->pixels.data() + rowBytes * y);
            if (!ok) *error = JpegProblem(errors);
        }
    }
    source->rowsDone = 1;
    if (ok && !FinishDecoding(&cinfo)) {
        *error = JpegProblem(errors);
        ok = 0;
    }
    jpeg_destroy_decompress(&cinfo);
    delete source;
    if (ok) {
        notes->conversion = grey ? "grey converted to RGB" : "";
        notes->colour = icc ? "ICC profile" : "";
        notes->orientation = orientation;
        if (errors.damage[0] != '\0') {
            notes->damage = std::string("damaged JPEG (") + errors.damage + "); decoded what is there";
        }
    }
    return ok;
}

int WriteJpegStream(FILE* file, const uint8_t* pixels, int32_t width, int32_t height, int quality,
                    JpegChroma chroma, std::string* error) {
    jpeg_compress_struct cinfo;
    JpegErrors errors;
    SetUpErrors(&errors);
    cinfo.err = &errors.pub;
    if (!CreateEncoder(&cinfo)) {
        *error = std::string("cannot start the JPEG encoder: ") + errors.message;
        return 0;
    }
    JpegDestination* dest = new JpegDestination;
    dest->pub = {nullptr, 0, InitDestination, EmptyOutput, TermDestination};
    dest->file = file;
    cinfo.dest = &dest->pub;
    const int ok = Compress(&cinfo, pixels, width, height, quality, chroma);
    if (!ok) *error = std::string("write failed: ") + errors.message;
    jpeg_destroy_compress(&cinfo);
    delete dest;
    return ok;
}

}  // namespace zelkimg

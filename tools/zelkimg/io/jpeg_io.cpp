#include "io/jpeg_io.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "core/report.h"
#include "core/size_limit.h"
#include "io/exif_orientation.h"

namespace zelkimg {

namespace {

// Errors leave libjpeg by a long jump back to the phase that started the
// call; the phases hold only plain locals, so no destructor is skipped.
struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 64];
    int outOfMemory;
};

[[noreturn]] void Fail(j_common_ptr cinfo, const char* message) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    std::longjmp(errors->jump, 1);
}

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    errors->outOfMemory = cinfo->err->msg_code == JERR_OUT_OF_MEMORY;
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    Fail(cinfo, text);
}

// Warnings (recoverable corruption) are not printed; the decoder goes on.
void OnJpegMessage(j_common_ptr) {}

void SetUpErrors(JpegErrors* errors) {
    jpeg_std_error(&errors->pub);
    errors->pub.error_exit = OnJpegError;
    errors->pub.output_message = OnJpegMessage;
    errors->message[0] = '\0';
    errors->outOfMemory = 0;
}

// A progressive file may hold any number of scans, each a pass over the
// whole picture; a few hundred is far more than any encoder writes.
constexpr int kMaxScans = 500;

void WatchScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        Fail(cinfo, "more than 500 progressive scans");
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
    int rowsDone;  // all rows are in: a missing end marker is forgiven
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
        if (std::ferror(source->file)) Fail(reinterpret_cast<j_common_ptr>(cinfo), std::strerror(errno));
        if (!source->rowsDone) Fail(reinterpret_cast<j_common_ptr>(cinfo), "the file ends early");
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
        Fail(reinterpret_cast<j_common_ptr>(cinfo), "CMYK JPEG files are not supported");
    }
    cinfo->out_color_space = JCS_RGB;
    return 1;
}

int StartDecoding(j_decompress_ptr cinfo) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (setjmp(errors->jump)) return 0;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 3) {
        Fail(reinterpret_cast<j_common_ptr>(cinfo), "pixel layout not convertible to 8-bit RGB");
    }
    return 1;
}

int ReadRow(j_decompress_ptr cinfo, uint8_t* row) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (setjmp(errors->jump)) return 0;
    JSAMPROW rows[1] = {row};
    // The source never suspends, so each call yields a row.
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) {
        Fail(reinterpret_cast<j_common_ptr>(cinfo), "no row decoded");
    }
    return 1;
}

int FinishDecoding(j_decompress_ptr cinfo) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (setjmp(errors->jump)) return 0;
    jpeg_finish_decompress(cinfo);
    return 1;
}

std::string JpegProblem(const JpegErrors& errors) {
    if (errors.outOfMemory) return "out of memory while decoding the JPEG";
    return std::string("corrupt or truncated JPEG (") + errors.message + ")";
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
        Fail(reinterpret_cast<j_common_ptr>(cinfo), std::strerror(errno));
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

int ReadJpegStream(FILE* file, const uint8_t* prefix, size_t prefixLength, int64_t maxPixels,
                   RgbImage* image, PictureNotes* notes, std::string* error) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    SetUpErrors(&errors);
    cinfo.err = &errors.pub;
    if (!CreateDecoder(&cinfo)) {
        *error = JpegProblem(errors);
        return 0;
    }
    jpeg_progress_mgr progress = {WatchScans, 0, 0, 0, 0};
    cinfo.progress = &progress;
    JpegSource* source = new JpegSource;
    source->pub = {nullptr, 0, InitSource, FillInput, SkipInput, jpeg_resync_to_restart,
                   TermSource};
    source->file = file;
    source->prefix = prefix;
    source->prefixLength = prefixLength;
    source->prefixGiven = 0;
    source->rowsDone = 0;
    cinfo.src = &source->pub;

    error->clear();
    int ok = ReadHeader(&cinfo);
    if (!ok) {
        *error = JpegProblem(errors);
    } else if (!CheckPictureSize(cinfo.image_width, cinfo.image_height, maxPixels, error)) {
        *error = "image " + *error;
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
        ok = ReserveBuffer(&image->pixels, int64_t(rowBytes * cinfo.output_height), error);
        for (size_t y = 0; ok && y < cinfo.output_height; ++y) {
            image->pixels.resize(rowBytes * (y + 1));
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

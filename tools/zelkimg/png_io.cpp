/*
 * Decodes PNG files into packed RGB rows and encodes such rows to an open stream, with libpng
 * doing its input and output through callbacks on a PngStream. Reading checks the signature, then
 * the header and size, and only then allocates pixels and decodes rows. When libpng fails in
 * ReadHeaderAsRgb, ReadRows or WriteRows, OnPngError saves the message and jumps back to the
 * setjmp of that function, which returns 0. The caller then builds the error text and frees the
 * libpng structs.
 */
#include "png_io.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "report.h"

namespace zelkimg {

namespace {

// What libpng's callbacks share with the code that called it; the phases
// that may long-jump out hold only plain locals, so nothing is skipped.
struct PngStream {
    FILE* file;
    char message[200];
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    PngStream* stream = static_cast<PngStream*>(png_get_error_ptr(png));
    // Copied, because the text may sit in a buffer that does not outlive the jump; anything past
    // 199 characters is cut.
    std::snprintf(stream->message, sizeof stream->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped, so libpng does not print them to stderr and decoding goes on.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep data, size_t length) {
    PngStream* stream = static_cast<PngStream*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, stream->file) == length) return;
    // A short read is either an I/O error, reported through errno, or a plain end of file, which
    // sets no errno.
    png_error(png, std::ferror(stream->file) ? std::strerror(errno) : "the file ends early");
}

void WriteBytes(png_structp png, png_bytep data, size_t length) {
    PngStream* stream = static_cast<PngStream*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, stream->file) != length) png_error(png, std::strerror(errno));
}

// Nothing is flushed here, so a successful write may still sit in the buffer of the caller's
// stream.
void FlushNothing(png_structp) {}

struct PngLayout {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    int hasTransparency;
};

// Reads the header and asks libpng for 8-bit RGB whatever the file holds.
int ReadHeaderAsRgb(png_structp png, png_infop info, PngLayout* layout) {
    // A later png_error in this function lands here a second time with a nonzero value. The layout
    // belongs to the caller, so it survives the jump.
    if (setjmp(png_jmpbuf(png))) return 0;
    // ReadPngFile has already consumed the 8 signature bytes, so libpng must start at the first
    // chunk.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &layout->width, &layout->height, &layout->bitDepth,
                 &layout->colorType, &interlace, nullptr, nullptr);
    layout->hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (layout->colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (layout->colorType == PNG_COLOR_TYPE_GRAY && layout->bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (layout->bitDepth == 16) png_set_scale_16(png);
    if ((layout->colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    // Transparency in a tRNS chunk counts as well, since expanding a palette can turn it into an
    // alpha channel and give four channels instead of three.
    if ((layout->colorType & PNG_COLOR_MASK_ALPHA) != 0 || layout->hasTransparency) {
        png_set_strip_alpha(png);
    }
    // Has to come before png_read_update_info, so that png_read_image makes all the passes of an
    // interlaced file.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers are spaced 3 * width bytes apart, so any other layout would not fit the
    // buffer. The error goes to the setjmp above and becomes a return of 0.
    if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8) {
        png_error(png, "pixel layout not convertible to 8-bit RGB");
    }
    return 1;
}

int ReadRows(png_structp png, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return 0;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its pixel data still fails.
    png_read_end(png, nullptr);
    return 1;
}

// Built from the header as stored, not as converted: 16-bit grey with alpha gives "grey converted
// to RGB, 16-bit samples scaled to 8 bits, alpha channel dropped". Plain 8-bit RGB matches no case
// and gives "".
std::string DescribeConversion(const PngLayout& layout) {
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (layout.colorType == PNG_COLOR_TYPE_PALETTE) add("palette expanded to RGB");
    if ((layout.colorType & PNG_COLOR_MASK_COLOR) == 0) {
        add(layout.bitDepth < 8 ? std::to_string(layout.bitDepth) + "-bit grey converted to RGB"
                                : "grey converted to RGB");
    }
    if (layout.bitDepth == 16) add("16-bit samples scaled to 8 bits");
    if ((layout.colorType & PNG_COLOR_MASK_ALPHA) != 0) add("alpha channel dropped");
    if (layout.hasTransparency) add("transparency dropped");
    return text;
}

int DecodeOpenFile(PngStream* stream, RgbImage* image, std::string* conversion,
                   std::string* error) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, stream, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = "out of memory";
        return 0;
    }
    png_set_read_fn(png, stream, ReadBytes);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    PngLayout layout = {};
    int ok = ReadHeaderAsRgb(png, info, &layout);
    if (!ok) {
        *error = std::string("corrupt or truncated PNG (") + stream->message + ")";
    } else if (!ImageSizeFits(layout.width, layout.height)) {
        *error = "image of " + std::to_string(layout.width) + "x" + std::to_string(layout.height) +
                 " is too large (" + ImageSizeLimitText() + ")";
        ok = 0;
    }
    std::vector<png_bytep> rows;
    if (ok) {
        image->width = static_cast<int32_t>(layout.width);
        image->height = static_cast<int32_t>(layout.height);
        // Computed in 64 bits, since 40000x40000 pixels would take 4.8 billion bytes, more than 32
        // bits can count.
        ok = ResizeBuffer(&image->pixels, int64_t{3} * layout.width * layout.height, error);
    }
    if (ok) {
        rows.resize(layout.height);
        for (png_uint_32 y = 0; y < layout.height; ++y) {
            // libpng writes straight into the image through these pointers, so the pixels must not
            // be resized before ReadRows returns.
            rows[y] = image->pixels.data() + size_t{3} * layout.width * y;
        }
        ok = ReadRows(png, rows.data());
        if (!ok) *error = std::string("corrupt or truncated PNG (") + stream->message + ")";
    }
    // Reached after failures too; the error text is already copied out of the stream.
    png_destroy_read_struct(&png, &info, nullptr);
    if (ok) *conversion = DescribeConversion(layout);
    return ok;
}

int WriteRows(png_structp png, png_infop info, png_bytep* rows, int32_t width, int32_t height) {
    if (setjmp(png_jmpbuf(png))) return 0;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return 1;
}

}  // namespace

int ReadPngFile(const std::string& path, RgbImage* image, std::string* conversion,
                std::string* error) {
    PngStream stream = {std::fopen(path.c_str(), "rb"), ""};
    if (stream.file == nullptr) {
        *error = SystemError(errno);
        return 0;
    }
    unsigned char signature[8];
    const size_t got = std::fread(signature, 1, sizeof signature, stream.file);
    int ok = 0;
    // Opening a path can succeed where reading it fails, so the error flag is tested before the
    // file is called empty.
    if (got == 0 && std::ferror(stream.file)) {
        *error = SystemError(errno);  // e.g. a directory
    } else if (got == 0) {
        *error = "not a PNG file (the file is empty)";
    } else if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        *error = "not a PNG file";
    } else {
        ok = DecodeOpenFile(&stream, image, conversion, error);
    }
    std::fclose(stream.file);
    return ok;
}

// The stream stays open and remains the caller's to close, whether or not the write succeeds.
int WritePngStream(FILE* file, const uint8_t* pixels, int32_t width, int32_t height,
                   std::string* error) {
    PngStream stream = {file, ""};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &stream, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *error = "out of memory";
        return 0;
    }
    png_set_write_fn(png, &stream, WriteBytes, FlushNothing);
    // Frame sequences are written to be looked at, not archived: the fastest
    // zlib level takes a third less time than the default for a little size.
    png_set_compression_level(png, 1);
    // One fixed filter instead of trying all five on every row: the up
    // filter compresses camera and synthetic frames about as well as the
    // adaptive choice and halves the encoding time.
    png_set_filter(png, 0, PNG_FILTER_UP);
    std::vector<png_bytep> rows(height);
    for (int32_t y = 0; y < height; ++y) {
        // The cast only satisfies the libpng signature; writing does not change the rows.
        rows[y] = const_cast<png_bytep>(pixels) + size_t{3} * width * y;
    }
    const int ok = WriteRows(png, info, rows.data(), width, height);
    if (!ok) *error = std::string("write failed: ") + stream.message;
    png_destroy_write_struct(&png, &info);
    return ok;
}

}  // namespace zelkimg

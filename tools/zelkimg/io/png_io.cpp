#include "io/png_io.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/report.h"
#include "core/size_limit.h"
#include "io/exif_orientation.h"
#include "io/png_colour_notes.h"

namespace zelkimg {

namespace {

// What libpng's callbacks share with the code that called it; the phases
// that may long-jump out hold only plain locals, so nothing is skipped.
struct PngStream {
    FILE* file;
    char message[200];
    char warning[200];  // the first, for a lenient read's note
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    PngStream* stream = static_cast<PngStream*>(png_get_error_ptr(png));
    std::snprintf(stream->message, sizeof stream->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp png, png_const_charp message) {
    PngStream* stream = static_cast<PngStream*>(png_get_error_ptr(png));
    if (stream->warning[0] == '\0') {
        std::snprintf(stream->warning, sizeof stream->warning, "%s", message);
    }
}

void ReadBytes(png_structp png, png_bytep data, size_t length) {
    PngStream* stream = static_cast<PngStream*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, stream->file) == length) return;
    png_error(png, std::ferror(stream->file) ? std::strerror(errno) : "the file ends early");
}

struct PngLayout {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    int hasTransparency;
};

// Reads the header and asks libpng for 8-bit RGB whatever the file holds.
int ReadHeaderAsRgb(png_structp png, png_infop info, PngLayout* layout) {
    if (setjmp(png_jmpbuf(png))) return 0;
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
    if ((layout->colorType & PNG_COLOR_MASK_ALPHA) != 0 || layout->hasTransparency) {
        png_set_strip_alpha(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8) {
        png_error(png, "pixel layout not convertible to 8-bit RGB");
    }
    return 1;
}

// Ancillary chunks (text, profiles) are buffered whole by libpng; the
// limit bounds what it will take for one (a decompressed profile included).
// Image data is streamed and not affected.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{16} << 20;
constexpr png_uint_32 kMaxAncillaryChunks = 1000;

// Interlaced images arrive in passes over the whole picture, so they need
// all rows at once.
int ReadAllRows(png_structp png, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return 0;
    png_read_image(png, rows);
    return 1;
}

int ReadOneRow(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return 0;
    png_read_row(png, row, nullptr);
    return 1;
}

int ReadEnd(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return 0;
    png_read_end(png, info);
    return 1;
}

// Stores the rows as they are decoded into a picture whose memory is
// committed only as rows are written (also by the passes of an interlaced
// file), so a file that declares a huge size and ends early fails after
// the little it holds. Returns 1 when the rows and the end of the image
// data were read; else 0, with *rowsRead the rows read whole (all or none
// for an interlaced file), and *error set only when memory was lacking.
int ReadRowsAsTheyCome(png_structp png, png_infop info, int interlaced, RgbImage* image,
                       size_t* rowsRead, std::string* error) {
    const size_t rowBytes = size_t{3} * static_cast<size_t>(image->width);
    const size_t height = static_cast<size_t>(image->height);
    *rowsRead = 0;
    if (!ResizeBuffer(&image->pixels, int64_t(rowBytes * height), error)) return 0;
    if (interlaced) {
        std::vector<png_bytep> rows(height);
        for (size_t y = 0; y < height; ++y) rows[y] = image->pixels.data() + rowBytes * y;
        if (!ReadAllRows(png, rows.data())) return 0;
        *rowsRead = height;
    }
    for (; *rowsRead < height; ++*rowsRead) {
        if (!ReadOneRow(png, image->pixels.data() + rowBytes * *rowsRead)) return 0;
    }
    return ReadEnd(png, info);
}

// What a lenient read kept of a damaged file, for its note.
std::string DamageText(const PngStream& stream, size_t rowsRead, int32_t height, int interlaced) {
    if (stream.message[0] == '\0') return std::string("PNG data damaged (") + stream.warning + ")";
    const std::string what = std::string("corrupt or truncated PNG (") + stream.message + "); ";
    if (rowsRead >= size_t(height)) return what + "every row was read";
    if (interlaced) return what + "the pixels of the passes not read are black";
    return what + "rows " + std::to_string(rowsRead) + " to " + std::to_string(height - 1) +
           " are black";
}

// The picture and what libpng holds beside it: two rows of up to 8 bytes a
// pixel (16-bit RGBA) and zlib's window.
int64_t PngDecodeBytes(int64_t width, int64_t height) {
    return 3 * width * height + 16 * width + (int64_t{64} << 10);
}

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

// The Orientation of an eXIf chunk, before or after the image data, or 0.
int ExifOrientationOf(png_structp png, png_infop info) {
    png_uint_32 length = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &length, &exif) == 0 || exif == nullptr) return 0;
    return ReadExifOrientation(exif, length);
}

int OutOfMemory(const PngStream& stream) {
    return std::strstr(stream.message, "Out of Memory") != nullptr ||
           std::strstr(stream.message, "out of memory") != nullptr;
}

std::string PngProblem(const PngStream& stream) {
    if (OutOfMemory(stream)) return "out of memory while decoding the PNG";
    return std::string("corrupt or truncated PNG (") + stream.message + ")";
}

int DecodeOpenFile(PngStream* stream, const DecodeLimits& limits, MemoryLoan* loan,
                   RgbImage* image, PictureNotes* notes, std::string* error) {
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
    const int64_t budget = limits.memory->total;
    png_set_chunk_malloc_max(png, int64_t(kMaxChunkBytes) < budget ? kMaxChunkBytes
                                                                  : png_alloc_size_t(budget));
    // Recovering a damaged file: chunks whose checksum fails are used.
    if (limits.lenient) png_set_crc_action(png, PNG_CRC_WARN_USE, PNG_CRC_WARN_DISCARD);
    png_set_chunk_cache_max(png, kMaxAncillaryChunks);
    // libpng only warns about a chunk over the limit and then buffers it
    // anyway; the chunks the reader has no use for are skipped unread.
    static const png_byte kIgnored[] = "tEXt\0zTXt\0iTXt\0sPLT\0hIST\0pCAL\0sCAL\0oFFs\0"
                                       "pHYs\0tIME\0sBIT\0bKGD";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, int(sizeof kIgnored / 5));
    // eXIf is read for its Orientation; the chunk limit above bounds it.
    PngLayout layout = {};
    int ok = ReadHeaderAsRgb(png, info, &layout);
    if (!ok) {
        *error = PngProblem(*stream);
    } else if (!CheckPictureSize(layout.width, layout.height, limits.maxPixels, error)) {
        *error = "image " + *error;
        ok = 0;
    } else if (!BorrowMemory(limits.memory, PngDecodeBytes(layout.width, layout.height),
                             "decoding the " + std::to_string(layout.width) + "x" +
                                 std::to_string(layout.height) + " picture",
                             loan, error)) {
        ok = 0;
    }
    if (ok) {
        image->width = static_cast<int32_t>(layout.width);
        image->height = static_cast<int32_t>(layout.height);
        const int interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
        size_t rowsRead = 0;
        ok = ReadRowsAsTheyCome(png, info, interlaced, image, &rowsRead, error);
        if (!ok && error->empty() && limits.lenient && !OutOfMemory(*stream)) {
            notes->damage = DamageText(*stream, rowsRead, image->height, interlaced);
            ok = 1;
        } else if (!ok && error->empty()) {
            *error = PngProblem(*stream);
            if (!OutOfMemory(*stream)) *error += "; --lenient keeps the rows read";
        } else if (ok && limits.lenient && stream->warning[0] != '\0') {
            notes->damage = DamageText(*stream, rowsRead, image->height, interlaced);
        }
    }
    if (ok) {
        notes->conversion = DescribeConversion(layout);
        notes->colour = DescribePngColour(png, info);
        notes->orientation = ExifOrientationOf(png, info);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

}  // namespace

int LooksLikePng(const uint8_t* start, size_t length) {
    return length >= 8 && png_sig_cmp(start, 0, 8) == 0;
}

int ReadPngStream(FILE* file, const DecodeLimits& limits, MemoryLoan* loan, RgbImage* image,
                  PictureNotes* notes, std::string* error) {
    PngStream stream = {file, "", ""};
    error->clear();
    return DecodeOpenFile(&stream, limits, loan, image, notes, error);
}

}  // namespace zelkimg

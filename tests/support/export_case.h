// One call of a working export on random pixels, with the bytes the plain
// reference of a tier expects: the shared core of the concurrency,
// allocation-failure, hostile-size and control-register tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packed_image.h"

namespace zelk {
namespace test {

enum class ExportKind { Nearest, Linear, Bgr, Rgb };

const char* ExportName(ExportKind kind);

struct ExportCase {
    ExportKind kind;
    int32_t srcWidth, srcHeight;  // the conversions: the image size (dst too)
    int32_t dstWidth, dstHeight;  // resizes only
    int32_t srcPadding, dstPadding;
    bool srcBottomUp, dstBottomUp;
    uint64_t seed;
};

std::string Describe(const ExportCase& c);

// The images of one call: source (or the Y, U, V planes) filled from the
// seed, destination filled with a sentinel.
struct ExportImages {
    explicit ExportImages(const ExportCase& c);
    ExportCase c;
    std::vector<PackedImage> planes;  // resizes: one 3-channel source; conversions: Y, U, V
    PackedImage dst;
};

constexpr uint8_t kExportSentinel = 0xA5;

// Calls the export (through whatever tier the program runs) and returns
// its result.
int32_t CallExport(ExportImages& images);
// The destination bytes that tier's reference gives for a successful call.
std::vector<uint8_t> ExpectedDestination(const ExportImages& images, int tier);

// A random case with sizes up to maxSide, both step signs and padding; the
// conversions get even sizes, the linear resize a source of 2x2 or more.
ExportCase RandomExportCase(ExportKind kind, int32_t maxSide, uint64_t seed);

}  // namespace test
}  // namespace zelk

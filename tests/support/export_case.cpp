/*
 * Turns a kind, a size limit and a seed into a reproducible export call and works out the bytes it
 * should produce. RandomExportCase draws the sizes, paddings and step signs, ExportImages builds
 * and fills the buffers from the same seed, and ExpectedDestination runs the tier's reference over
 * those sources into a separate image. The export itself is called elsewhere, and its output can
 * then be compared with the expected bytes as whole buffers, padding included.
 */
#include "export_case.h"

#include <algorithm>
#include <sstream>

#include "random.h"
#include "reference_linear.h"
#include "reference_nearest.h"
#include "reference_yuv.h"

namespace zelk {
namespace test {
namespace {

PackedImage MakeImage(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t padding,
                      bool bottomUp, uint8_t fill) {
    // The step covers pixels plus padding, and its sign carries the direction: 5 pixels of 3 bytes
    // with padding 2 give 17, or -17 when bottom-up.
    const int32_t rowBytes = bytesPerPixel * width + padding;
    return PackedImage(width, height, bottomUp ? -rowBytes : rowBytes, fill,
                       static_cast<std::size_t>(padding) + 1);
}

// A 1-byte-per-pixel plane in a PackedImage: rows `width + padding` bytes
// apart; the last row holds at least `width + padding` bytes.
PackedImage MakePlane(int32_t width, int32_t height, int32_t padding, bool bottomUp) {
    const int32_t rowBytes = width + padding;
    // The width is rounded up to whole 3-byte pixels so that no row is cut short: a plane 10 bytes
    // wide becomes 4 pixels, or 12 bytes.
    return PackedImage((width + 2) / 3, height, bottomUp ? -rowBytes : rowBytes, 0,
                       static_cast<std::size_t>(padding) + 1);
}

bool IsResize(ExportKind kind) { return kind == ExportKind::Nearest || kind == ExportKind::Linear; }

}  // namespace

const char* ExportName(ExportKind kind) {
    switch (kind) {
        case ExportKind::Nearest: return "ResizeRGB24Nearest";
        case ExportKind::Linear: return "ResizeRGB24Linear";
        case ExportKind::Bgr: return "ConvertYUV420ToBGR";
        case ExportKind::Rgb: return "ConvertYUV420ToRGB";
    }
    return "?";
}

// A linear case reads, for instance, "ResizeRGB24Linear 34x18 -> 17x9 pad 3/5 dst-up seed 11".
// Repeating a random case also takes the maxSide it was drawn with, which is not printed.
std::string Describe(const ExportCase& c) {
    std::ostringstream out;
    out << ExportName(c.kind) << " " << c.srcWidth << "x" << c.srcHeight;
    if (IsResize(c.kind)) out << " -> " << c.dstWidth << "x" << c.dstHeight;
    out << " pad " << c.srcPadding << "/" << c.dstPadding << (c.srcBottomUp ? " src-up" : "")
        << (c.dstBottomUp ? " dst-up" : "") << " seed " << c.seed;
    return out.str();
}

ExportImages::ExportImages(const ExportCase& kase)
    : c(kase),
      dst(MakeImage(IsResize(kase.kind) ? kase.dstWidth : kase.srcWidth,
                    IsResize(kase.kind) ? kase.dstHeight : kase.srcHeight, 3, kase.dstPadding,
                    kase.dstBottomUp, kExportSentinel)) {
    Rng rng(c.seed);
    if (IsResize(c.kind)) {
        planes.push_back(MakeImage(c.srcWidth, c.srcHeight, 3, c.srcPadding, c.srcBottomUp, 0));
    } else {
        const int32_t cw = (c.srcWidth + 1) / 2;
        const int32_t ch = (c.srcHeight + 1) / 2;
        planes.push_back(MakePlane(c.srcWidth, c.srcHeight, c.srcPadding, c.srcBottomUp));
        // U runs against the direction of Y and V, and V has one more byte of padding, so the
        // planes' steps differ. A top-down 6x4 image with padding 2 gets steps 8, -5 and 6, and
        // mixing them up would show in the result.
        planes.push_back(MakePlane(cw, ch, c.srcPadding, !c.srcBottomUp));
        planes.push_back(MakePlane(cw, ch, c.srcPadding + 1, c.srcBottomUp));
    }
    // One generator runs through the planes in order, padding included, so changing the plane
    // order or sizes changes the pixels a seed stands for.
    for (PackedImage& plane : planes) rng.Fill(plane.bytes.data(), plane.bytes.size());
}

std::vector<uint8_t> ExpectedDestination(const ExportImages& im, int tier) {
    const ExportCase& c = im.c;
    PackedImage want = im.dst;
    // The copy is wanted only for its size and step. Its bytes may already be the export's output,
    // so they are reset to the sentinel; bytes the reference does not write then expose stray
    // writes by the export.
    std::fill(want.bytes.begin(), want.bytes.end(), kExportSentinel);
    switch (c.kind) {
        case ExportKind::Nearest:
            ref::ResizeNearestC3(im.planes[0].row0(), im.planes[0].step, c.srcWidth, c.srcHeight,
                                 want.row0(), want.step, c.dstWidth, c.dstHeight,
                                 ref::TierFusesNearestIndex(tier));
            break;
        case ExportKind::Linear: {
            const ref::LinearSourceImage source{im.planes[0].row0(), im.planes[0].step,
                                                c.srcWidth, c.srcHeight};
            ref::ResizeLinearReference(tier, source, c.dstWidth, c.dstHeight, 0, 0, c.dstWidth,
                                       c.dstHeight, 1, want.row0(), want.step);
            break;
        }
        case ExportKind::Bgr:
        case ExportKind::Rgb: {
            const ref::YuvOrder order =
                c.kind == ExportKind::Bgr ? ref::YuvOrder::Bgr : ref::YuvOrder::Rgb;
            const uint8_t* const planes[3] = {im.planes[0].row0(), im.planes[1].row0(),
                                              im.planes[2].row0()};
            const int32_t steps[3] = {im.planes[0].step, im.planes[1].step, im.planes[2].step};
            ref::ConvertYuv420(order, ref::TierArithmetic(tier, order), planes, steps,
                               want.row0(), want.step, c.srcWidth, c.srcHeight);
            break;
        }
    }
    return want.bytes;
}

// The order of the draws is part of what a seed means: a draw added or moved changes the fields
// drawn after it. maxSide must be at least 2 for kinds other than Nearest.
ExportCase RandomExportCase(ExportKind kind, int32_t maxSide, uint64_t seed) {
    Rng rng(seed);
    ExportCase c{};
    c.kind = kind;
    c.seed = seed;
    const int32_t minSource = kind == ExportKind::Nearest ? 1 : 2;
    c.srcWidth = rng.Range(minSource, maxSide);
    c.srcHeight = rng.Range(minSource, maxSide);
    if (!IsResize(kind)) {
        // Clearing the low bit rounds down to even, 37 to 36; the minimum of 2 keeps the result
        // from reaching 0.
        c.srcWidth &= ~1;
        c.srcHeight &= ~1;
    }
    c.dstWidth = rng.Range(1, maxSide);
    c.dstHeight = rng.Range(1, maxSide);
    c.srcPadding = rng.Range(0, 7);
    c.dstPadding = rng.Range(0, 7);
    c.srcBottomUp = rng.Range(0, 1) == 1;
    c.dstBottomUp = rng.Range(0, 1) == 1;
    return c;
}

}  // namespace test
}  // namespace zelk

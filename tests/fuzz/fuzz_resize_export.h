// One resize export, fuzzed: the input picks the tier the export runs at,
// the sizes, signed steps with padding, which end of each image touches a
// no-access page, and the pixels. Source and destination blocks hold
// exactly the rows the arguments describe. A successful call must give
// the reference's bytes; a refused one must leave the destination as it
// was.
#pragma once

#include <cstdio>
#include <vector>

#include "ZelkImageUtils.h"
#include "cpu/cpu_probe.h"
#include "fuzz_input.h"
#include "reference_linear.h"
#include "reference_nearest.h"
#include "scoped_setting.h"
#include "tiers.h"

namespace zelk {
namespace fuzz {

inline int FuzzResizeExport(const uint8_t* data, std::size_t size, bool linear) {
    FuzzInput in(data, size);
    const int tier = in.Range(0, test::HostTier());
    // Mostly small images, now and then a wide or tall one, and rarely one
    // whose rows (of up to 18 KB) are longer than the fixed-point kernels
    // prefetch ahead (16 KiB).
    const int32_t limit = in.Range(0, 15) == 0 ? 6000 : in.Flag() ? 600 : 48;
    const int32_t srcWidth = in.Range(0, limit), srcHeight = in.Range(0, 48);
    const int32_t dstWidth = in.Range(0, limit), dstHeight = in.Range(0, 48);
    const int32_t srcStep = TakeStep(in, 3 * srcWidth);
    const int32_t dstStep = TakeStep(in, 3 * dstWidth);
    const test::GuardSide srcSide = TakeSide(in), dstSide = TakeSide(in);
    const bool nullSource = in.Byte() == 0xFF;

    test::GuardedImage src(3 * srcWidth, srcHeight, srcStep, srcSide);
    test::GuardedImage dst(3 * dstWidth, dstHeight, dstStep, dstSide);
    in.Fill(src.block(), src.blockSize());
    std::memset(dst.block(), 0xA5, dst.blockSize());

    test::ScopedTier forced(tier);
    auto resize = linear ? &ResizeRGB24Linear : &ResizeRGB24Nearest;
    const int32_t result = resize(nullSource ? nullptr : src.row0(), srcStep, srcWidth, srcHeight,
                                  dst.row0(), dstStep, dstWidth, dstHeight);
    const bool valid = !nullSource && srcWidth > 0 && srcHeight > 0 && dstWidth > 0 &&
                       dstHeight > 0 && (!linear || (srcWidth >= 2 && srcHeight >= 2));
    if (result != (valid ? 1 : 0)) Mismatch("result");

    std::vector<uint8_t> want(dst.blockSize(), 0xA5);
    if (valid) {
        uint8_t* row0 = want.data() + (dst.row0() - dst.block());
        if (linear) {
            const ref::LinearSourceImage source{src.row0(), srcStep, srcWidth, srcHeight};
            ref::ResizeLinearReference(tier, source, dstWidth, dstHeight, 0, 0, dstWidth,
                                       dstHeight, 1, row0, dstStep);
        } else {
            ref::ResizeNearestC3(src.row0(), srcStep, srcWidth, srcHeight, row0, dstStep,
                                 dstWidth, dstHeight, ref::TierFusesNearestIndex(tier));
        }
    }
    if (dst.blockSize() > 0 && std::memcmp(want.data(), dst.block(), want.size()) != 0) {
        Mismatch("destination bytes");
    }
    return 0;
}

}  // namespace fuzz
}  // namespace zelk

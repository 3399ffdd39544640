// One conversion export, fuzzed: tier, size (odd sizes included), the
// three planes' and the destination's signed steps with padding, guard
// sides and pixels. Planes hold exactly the rows the conversion reads; on
// success the destination must be the reference's, on an odd size its
// even part, on a refusal untouched. Now and then the frame is tall
// enough for the destination to pass the size from which the kernels
// stream their stores past the caches (512 KiB).
#pragma once

#include <memory>
#include <vector>

#include "ZelkImageUtils.h"
#include "cpu/cpu_probe.h"
#include "fuzz_input.h"
#include "reference_yuv.h"
#include "scoped_setting.h"
#include "tiers.h"

namespace zelk {
namespace fuzz {

inline int FuzzConvertExport(const uint8_t* data, std::size_t size, bool rgb) {
    FuzzInput in(data, size);
    const int tier = in.Range(0, test::HostTier());
    const int32_t width = in.Range(in.Flag() ? -3 : 0, in.Flag() ? 700 : 40);
    const int32_t height = in.Range(0, in.Range(0, 7) == 0 ? 480 : 40);
    const int32_t w = width > 0 ? width : 0, h = height > 0 ? height : 0;
    // The converted part is even; the planes cover it (and no more).
    const int32_t ew = w & ~1, eh = h & ~1;
    const int32_t planeBytes[3] = {ew, ew / 2, ew / 2};
    const int32_t planeRows[3] = {eh, eh / 2, eh / 2};
    std::vector<std::unique_ptr<test::GuardedImage>> planes;
    const uint8_t* rows[3];
    int32_t steps[3];
    for (int p = 0; p < 3; ++p) {
        steps[p] = TakeStep(in, planeBytes[p]);
        planes.emplace_back(new test::GuardedImage(planeBytes[p], planeRows[p], steps[p],
                                                   TakeSide(in)));
        rows[p] = planes[p]->row0();
    }
    const int32_t dstStep = TakeStep(in, 3 * w);
    test::GuardedImage dst(3 * ew, eh, dstStep, TakeSide(in));
    for (auto& plane : planes) in.Fill(plane->block(), plane->blockSize());
    std::memset(dst.block(), 0xA5, dst.blockSize());

    test::ScopedTier forced(tier);
    const int32_t result = rgb ? ConvertYUV420ToRGB(rows, steps, dst.row0(), dstStep, width, height)
                               : ConvertYUV420ToBGR(rows, steps, dst.row0(), dstStep, width, height);
    const bool even = ((w | h) & 1) == 0;
    const bool converts = ew > 0 && eh > 0;
    if (result != (converts && even && width > 0 ? 1 : 0)) Mismatch("result");

    std::vector<uint8_t> want(dst.blockSize(), 0xA5);
    if (converts && width > 0) {
        const ref::YuvOrder order = rgb ? ref::YuvOrder::Rgb : ref::YuvOrder::Bgr;
        ref::ConvertYuv420(order, ref::TierArithmetic(tier, order), rows, steps,
                           want.data() + (dst.row0() - dst.block()), dstStep, width, height);
    }
    if (dst.blockSize() > 0 && std::memcmp(want.data(), dst.block(), want.size()) != 0) {
        Mismatch("destination bytes");
    }
    return 0;
}

}  // namespace fuzz
}  // namespace zelk

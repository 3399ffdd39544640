// Shared pieces of the YUV 4:2:0 tests: the routine of a tier, images in
// guarded memory, and the comparison of a tier's output with the reference.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/types.h"
#include "cpu/dispatch.h"
#include "guarded_memory.h"
#include "random.h"
#include "reference_yuv.h"

namespace zelk {
namespace test {

using ref::YuvOrder;

constexpr uint8_t kSentinel = 0xA7;

inline Yuv420ToC3Fn* Yuv420Routine(YuvOrder order, int tier) {
    return order == YuvOrder::Bgr ? kYuv420ToBgrC3Table[tier] : kYuv420ToRgbC3Table[tier];
}

inline const char* OrderName(YuvOrder order) { return order == YuvOrder::Bgr ? "BGR" : "RGB"; }

// Where the three planes and the destination of one case lie.
struct Yuv420Layout {
    int32_t width;
    int32_t height;
    int32_t pad[4];        // bytes after each row: Y, U, V, destination
    bool bottomUp[4];      // negative step
    GuardSide side;
    // The buffers hold only the converted region (the last converted byte,
    // or with negative steps and GuardSide::Start the first one, touches a
    // no-access page); otherwise they hold the whole image, odd column and
    // row included.
    bool regionOnly;
};

inline std::string Describe(const Yuv420Layout& l) {
    std::string s = std::to_string(l.width) + "x" + std::to_string(l.height) + " pad";
    for (int p = 0; p < 4; ++p) s += " " + std::to_string(l.bottomUp[p] ? -l.pad[p] : l.pad[p]);
    s += l.side == GuardSide::End ? " guard-end" : " guard-start";
    s += l.regionOnly ? " region" : " whole";
    return s;
}

// Planes and destination of a case in guarded memory, the planes filled
// with random bytes and the destination with the sentinel.
class Yuv420Images {
public:
    Yuv420Images(const Yuv420Layout& l, uint64_t seed) {
        const int32_t halfWidth = l.width > 0 ? l.width / 2 : 0;
        const int32_t halfHeight = l.height > 0 ? l.height / 2 : 0;
        const int32_t w = l.width > 0 ? l.width : 0;
        const int32_t h = l.height > 0 ? l.height : 0;
        const int32_t rowBytes[4] = {l.regionOnly ? 2 * halfWidth : w,
                                     l.regionOnly ? halfWidth : (w + 1) / 2,
                                     l.regionOnly ? halfWidth : (w + 1) / 2,
                                     l.regionOnly ? 6 * halfWidth : 3 * w};
        const int32_t rows[4] = {l.regionOnly ? 2 * halfHeight : h,
                                 l.regionOnly ? halfHeight : (h + 1) / 2,
                                 l.regionOnly ? halfHeight : (h + 1) / 2,
                                 l.regionOnly ? 2 * halfHeight : h};
        Rng rng(seed);
        for (int p = 0; p < 4; ++p) {
            const int32_t stride = rowBytes[p] + l.pad[p];
            images_[p].reset(new GuardedImage(rowBytes[p], rows[p],
                                              l.bottomUp[p] ? -stride : stride, l.side));
            if (p < 3) {
                rng.Fill(images_[p]->block(), images_[p]->blockSize());
                planes_[p] = images_[p]->row0();
                steps_[p] = images_[p]->step();
            } else {
                std::memset(images_[p]->block(), kSentinel, images_[p]->blockSize());
            }
        }
    }

    const uint8_t* const* planes() const { return planes_; }
    const int32_t* steps() const { return steps_; }
    GuardedImage& plane(int p) const { return *images_[p]; }
    GuardedImage& dst() const { return *images_[3]; }

    // The destination block as the reference fills it.
    std::vector<uint8_t> Expected(YuvOrder order, ref::YuvArithmetic arithmetic, int32_t width,
                                  int32_t height) const {
        std::vector<uint8_t> out(dst().blockSize(), kSentinel);
        // An empty destination has no block to offset into.
        if (out.empty()) return out;
        ref::ConvertYuv420(order, arithmetic, planes_, steps_,
                           out.data() + (dst().row0() - dst().block()), dst().step(), width,
                           height);
        return out;
    }

private:
    std::unique_ptr<GuardedImage> images_[4];
    const uint8_t* planes_[3] = {};
    int32_t steps_[3] = {};
};

// The status a valid call of `order` returns for this size.
inline int32_t ExpectedStatus(YuvOrder order, int32_t width, int32_t height) {
    if (order == YuvOrder::Bgr ? (width >> 1) <= 0 || (height >> 1) <= 0
                               : width <= 0 || height <= 0) {
        return StatusSizeError;
    }
    return ((width | height) & 1) != 0 ? StatusOddSize : StatusOk;
}

// Runs the tier's routine and compares every destination byte, padding and
// untouched rows and columns included, with the reference.
inline void ExpectMatchesReference(YuvOrder order, int tier, const Yuv420Layout& layout,
                                   uint64_t seed) {
    SCOPED_TRACE(std::string(OrderName(order)) + " " + Describe(layout));
    Yuv420Images images(layout, seed);
    const int32_t expectedStatus = ExpectedStatus(order, layout.width, layout.height);
    std::vector<uint8_t> expected(images.dst().blockSize(), kSentinel);
    if (expectedStatus >= 0) {
        expected = images.Expected(order, ref::TierArithmetic(tier, order), layout.width,
                                   layout.height);
    }
    EXPECT_EQ(Yuv420Routine(order, tier)(images.planes(), images.steps(), images.dst().row0(),
                                         images.dst().step(), layout.width, layout.height),
              expectedStatus);
    const uint8_t* got = images.dst().block();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (got[i] != expected[i]) {
            const std::ptrdiff_t at = got + i - images.dst().row0();
            ADD_FAILURE() << "destination byte " << i << " (row-0 offset " << at << "): got "
                          << int(got[i]) << ", expected " << int(expected[i]);
            return;
        }
    }
}

}  // namespace test
}  // namespace zelk

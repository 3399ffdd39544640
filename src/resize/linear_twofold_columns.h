// The column layout of a twofold enlargement, shared by the fixed-point
// horizontal pass and the single-pass enlargement kernels (static: see the
// linkage rule in common/tier_unit.h).
//
// Eight columns from a column of either phase have their left pixels at
// byte offsets 0, 3, 3, 6, 6, 9, 9, 12 (phase 0, the first column at
// e = 12288) or 0, 0, 3, 3, 6, 6, 9, 9 (phase 1, at e = 4096) from the
// first one's. Their 24 values form three groups of eight; each group's
// byte pairs lie within one 16-byte window starting kTwofoldWindow bytes
// after the first pair, and kTwofoldMasks gathers them with one shuffle.
#pragma once

#include <stdint.h>

namespace zelk {

static constexpr int32_t kTwofoldColumns[2][8] = {{0, 3, 3, 6, 6, 9, 9, 12},
                                                  {0, 0, 3, 3, 6, 6, 9, 9}};
static constexpr int32_t kTwofoldWindow[2][3] = {{0, 0, 2}, {0, 0, 0}};  // per value group

struct TwofoldMasks {
    uint8_t group[2][3][16];  // [phase][group]: the byte pair (a, b) of each value
};

static constexpr TwofoldMasks MakeTwofoldMasks() {
    TwofoldMasks masks{};
    for (int phase = 0; phase < 2; ++phase) {
        for (int g = 0; g < 3; ++g) {
            for (int t = 0; t < 8; ++t) {
                const int value = 8 * g + t;
                const int a = kTwofoldColumns[phase][value / 3] + value % 3 -
                              kTwofoldWindow[phase][g];
                masks.group[phase][g][2 * t] = static_cast<uint8_t>(a);
                masks.group[phase][g][2 * t + 1] = static_cast<uint8_t>(a + 3);
            }
        }
    }
    return masks;
}

alignas(16) static constexpr TwofoldMasks kTwofoldMasks = MakeTwofoldMasks();

}  // namespace zelk

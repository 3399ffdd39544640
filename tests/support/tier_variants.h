// One routine's per-tier variants as a table indexed by tier, built from
// the one tier list, for tests that call kernels directly. A variant that
// only some tiers define (the bilinear float and fixed-point sets, for
// instance, are declared in every tier namespace but defined in one or the
// other) is referred to only where `wanted` holds; elsewhere the slot is
// null. The tier is a template parameter there, so the untaken branches
// are discarded and never name the undefined variants.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "common/tier_list.h"
#include "common/types.h"

namespace zelk {
namespace test {

template <typename Fn, typename Pick, std::size_t... tier>
std::array<Fn*, kTierCount> CollectTierVariants(Pick pick, std::index_sequence<tier...>) {
    return {{pick(std::integral_constant<int, int(tier)>())...}};
}

}  // namespace test
}  // namespace zelk

#define ZELK_TEST_VARIANT_OF_TIER(value, Enum, ns, Fallback, note, name) \
    if constexpr (tier == value) return &::zelk::ns::name;

// A std::array<Fn*, kTierCount>: slot t holds tier t's `name` (the overload
// of type Fn) when the constant expression `wanted`, which may use the
// tier's number as `tier`, holds for t, and null otherwise. For example
//   ZELK_TIER_VARIANTS(FloatVerticalFn, LinearVerticalPass, LinearUsesFloat(tier))
#define ZELK_TIER_VARIANTS(Fn, name, wanted)                                              \
    ::zelk::test::CollectTierVariants<Fn>(                                                \
        [](auto tierConstant) -> Fn* {                                                    \
            constexpr int tier = decltype(tierConstant)::value;                           \
            if constexpr (wanted) {                                                       \
                ZELK_FOR_EACH_TIER(ZELK_TEST_VARIANT_OF_TIER, name)                       \
            }                                                                             \
            return nullptr;                                                               \
        },                                                                                \
        std::make_index_sequence<::zelk::kTierCount>())

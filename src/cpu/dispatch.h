// The dispatched engine routines, built from their one declaration in
// common/routines.h. For each routine this gives, at compile time:
//   routine::<Name>     its description: type, tiers with builds, variants
//   k<Name>Table        its seven slots; slot t holds the variant that runs
//                       at CpuTier t (its own, or its fallback's)
//   zelk::<Name>        the forwarder: reads the selected tier and calls that
//                       slot with its arguments unchanged (a tail call)
#pragma once

// Tier units are built with wider instruction sets than the baseline; an
// inline forwarder instantiated there could be the copy the linker keeps.
#if defined(ZELK_TIER)
#error "tier units never include the dispatch"
#endif

#include <atomic>
#include <cstddef>
#include <utility>

#include "common/routines.h"
#include "common/tier_info.h"
#include "cpu/cpu_probe.h"

namespace zelk {

template <typename Fn>
struct DispatchTable {
    Fn* slot[kTierCount];
};

namespace routine {

// Variant<t>() names tier t's build; it exists only for tiers with a build
// (discarded branches never refer to the others).
#define ZELK_VARIANT_OF_TIER(value, Enum, ns, Fallback, note, name) \
    if constexpr (tier == value) return &ns::name;
#define ZELK_DESCRIBE_ROUTINE(name, type, builtTiers)                                     \
    struct name {                                                                          \
        using Fn = type;                                                                   \
        static constexpr TierSet built = builtTiers;                                       \
        static_assert(TierSetHas(built, TierGeneric), #name " needs a generic build");     \
        template <int tier>                                                                \
        static constexpr Fn* Variant() {                                                   \
            static_assert(TierSetHas(built, tier), "no build of " #name " at this tier");  \
            ZELK_FOR_EACH_TIER(ZELK_VARIANT_OF_TIER, name)                                 \
            return nullptr;                                                                \
        }                                                                                  \
    };

ZELK_DISPATCHED_ROUTINES(ZELK_DESCRIBE_ROUTINE)

#undef ZELK_DESCRIBE_ROUTINE
#undef ZELK_VARIANT_OF_TIER

}  // namespace routine

template <typename Routine, std::size_t... tier>
constexpr DispatchTable<typename Routine::Fn> BuildDispatchTable(std::index_sequence<tier...>) {
    return {{Routine::template Variant<ServingTier(Routine::built, tier)>()...}};
}

// Constant-initialised: the tables are filled before any code runs.
template <typename Routine>
inline constexpr DispatchTable<typename Routine::Fn> kDispatchTable =
    BuildDispatchTable<Routine>(std::make_index_sequence<kTierCount>());

template <typename Routine, typename Fn = typename Routine::Fn>
struct Forwarder;

template <typename Routine, typename R, typename... A>
struct Forwarder<Routine, R(A...)> {
    static R Call(A... args) {
        return kDispatchTable<Routine>.slot[selectedTier.load(std::memory_order_relaxed)](args...);
    }
};

#define ZELK_DEFINE_DISPATCH(name, type, built)                                       \
    inline constexpr type* const(&k##name##Table)[kTierCount] =                         \
        kDispatchTable<routine::name>.slot;                                            \
    inline constexpr type& name = Forwarder<routine::name>::Call;

ZELK_DISPATCHED_ROUTINES(ZELK_DEFINE_DISPATCH)

#undef ZELK_DEFINE_DISPATCH

}  // namespace zelk

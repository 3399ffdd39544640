#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "common/tier_info.h"
#include "cpu/cpu_probe.h"
#include "cpu/dispatch.h"
#include "scoped_setting.h"

namespace zelk {
// Argument records compare by value, so recorded calls can be checked
// with tuple equality.
static bool operator==(ImageSize a, ImageSize b) {
    return a.width == b.width && a.height == b.height;
}
static bool operator==(ImagePoint a, ImagePoint b) { return a.x == b.x && a.y == b.y; }
}  // namespace zelk

namespace {

using zelk::kTierCount;
using zelk::TierSet;

// Tier t's own build of routine R, or null where R has none at t.
template <typename R, int tier>
const void* OwnBuild() {
    if constexpr (zelk::TierSetHas(R::built, tier)) {
        return reinterpret_cast<const void*>(R::template Variant<tier>());
    } else {
        return nullptr;
    }
}

template <typename R, int... tier>
std::array<const void*, kTierCount> OwnBuilds(std::integer_sequence<int, tier...>) {
    return {OwnBuild<R, tier>()...};
}

template <typename R>
std::array<const void*, kTierCount> SlotsOf() {
    std::array<const void*, kTierCount> slots;
    for (int t = 0; t < kTierCount; ++t) {
        slots[t] = reinterpret_cast<const void*>(zelk::kDispatchTable<R>.slot[t]);
    }
    return slots;
}

struct TableCase {
    const char* name;
    std::array<const void*, kTierCount> slots;
    std::array<const void*, kTierCount> builds;
    int servedBy[kTierCount];  // the tier whose build each slot must hold
};

#define ZELK_TABLE_CASE(name, ...)                                                       \
    TableCase {                                                                          \
        #name, SlotsOf<zelk::routine::name>(),                                           \
            OwnBuilds<zelk::routine::name>(std::make_integer_sequence<int, kTierCount>()), \
        {                                                                                \
            __VA_ARGS__                                                                  \
        }                                                                                \
    }

TEST(DispatchTables, EverySlotHoldsTheBuildTheTierRulesGiveIt) {
    const TableCase cases[] = {
        ZELK_TABLE_CASE(QueryResizeSizes, 0, 1, 2, 3, 4, 5, 6),
        ZELK_TABLE_CASE(InitResizeNearest, 0, 1, 2, 3, 4, 5, 6),
        ZELK_TABLE_CASE(QueryResizeBufferSize, 0, 1, 2, 3, 4, 5, 6),
        ZELK_TABLE_CASE(ResizeNearestC3, 0, 1, 2, 3, 4, 5, 6),
        ZELK_TABLE_CASE(InitResizeLinear, 0, 1, 2, 3, 4, 5, 6),
        ZELK_TABLE_CASE(ResizeLinearC3, 0, 1, 2, 3, 4, 5, 6),
        // Three builds of the allocator serve all seven tiers.
        ZELK_TABLE_CASE(AlignedAlloc, 0, 1, 2, 2, 1, 1, 1),
        ZELK_TABLE_CASE(AlignedFree, 0, 1, 2, 2, 1, 1, 1),
        // The MOVBE tier converts with the SSSE3 build.
        ZELK_TABLE_CASE(Yuv420ToBgrC3, 0, 1, 2, 2, 4, 5, 6),
        ZELK_TABLE_CASE(Yuv420ToRgbC3, 0, 1, 2, 2, 4, 5, 6),
    };
    for (const TableCase& c : cases) {
        for (int t = 0; t < kTierCount; ++t) {
            const void* build = c.builds[c.servedBy[t]];
            ASSERT_NE(build, nullptr) << c.name << ": no build at tier " << c.servedBy[t];
            EXPECT_EQ(c.slots[t], build) << c.name << " slot " << t;
            // Separate builds are separate code.
            for (int u = 0; u < t; ++u) {
                if (c.builds[t] != nullptr && c.builds[u] != nullptr) {
                    EXPECT_NE(c.builds[t], c.builds[u]) << c.name << " tiers " << u << ", " << t;
                }
            }
        }
    }
}

// Whatever tiers have builds, a tier is served by a build of its own
// tier or of one its selection rules guarantee the instructions of.
TEST(DispatchTables, AFallbackNeverRunsInstructionsTheTierMayLack) {
    // The lower tiers each tier's selection rule guarantees.
    const TierSet runs[kTierCount] = {
        0x01,  // generic
        0x03,  // SSE2
        0x07,  // SSSE3
        0x0f,  // SSSE3 and MOVBE
        0x13,  // SSE4.1: SSSE3 is not tested
        0x23,  // AVX: neither SSSE3 nor SSE4.1 is tested
        0x63,  // AVX2 group
    };
    for (TierSet built = 1; built < (TierSet(1) << kTierCount); built += 2) {
        for (int t = 0; t < kTierCount; ++t) {
            const int served = zelk::ServingTier(built, t);
            EXPECT_TRUE(zelk::TierSetHas(built, served)) << built << " at " << t;
            EXPECT_TRUE(zelk::TierSetHas(runs[t], served)) << built << " at " << t;
            if (zelk::TierSetHas(built, t)) EXPECT_EQ(served, t);
        }
    }
}

// Records the calls of one slot of one routine type: a plain function a
// slot can hold, one per (type, slot) pair.
template <typename Fn, int Slot>
struct Spy;

template <typename R, typename... A, int Slot>
struct Spy<R(A...), Slot> {
    static int calls;
    static std::tuple<A...> args;
    static R Result() {
        if constexpr (std::is_pointer_v<R>) {
            return reinterpret_cast<R>(uintptr_t{0x5150} + Slot);
        } else if constexpr (!std::is_void_v<R>) {
            return static_cast<R>(0x5150 + Slot);
        }
    }
    static R Call(A... a) {
        ++calls;
        args = std::make_tuple(a...);
        return Result();
    }
};
template <typename R, typename... A, int Slot>
int Spy<R(A...), Slot>::calls = 0;
template <typename R, typename... A, int Slot>
std::tuple<A...> Spy<R(A...), Slot>::args;

// A routine of type Fn whose builds at the tiers of `Built` are spies.
template <typename FnType, TierSet Built>
struct SpyRoutine {
    using Fn = FnType;
    static constexpr TierSet built = Built;
    template <int tier>
    static constexpr Fn* Variant() {
        return &Spy<Fn, tier>::Call;
    }
};

// For each tier: sets it, calls the forwarder of a spy routine of the real
// routine's type, and checks that only the spy of the build serving that
// tier ran, saw exactly those arguments, and that its result came back.
template <typename Real, TierSet Built, int... Slot, typename... A>
void ExpectForwardsToSelectedSlot(const char* name, std::integer_sequence<int, Slot...>,
                                  A... args) {
    using Fn = typename Real::Fn;
    using Routine = SpyRoutine<Fn, Built>;
    static_assert(std::is_same_v<decltype(&zelk::Forwarder<Real>::Call), Fn*>, "forwarder type");
    for (int tier = 0; tier < kTierCount; ++tier) {
        SCOPED_TRACE(::testing::Message() << name << " at tier " << tier);
        const int served = zelk::ServingTier(Built, tier);
        ((Spy<Fn, Slot>::calls = 0), ...);
        ((Spy<Fn, Slot>::args = {}), ...);
        zelk::test::ScopedTier forced(tier);
        using R = decltype(zelk::Forwarder<Routine>::Call(args...));
        if constexpr (std::is_void_v<R>) {
            zelk::Forwarder<Routine>::Call(args...);
        } else {
            const R results[kTierCount] = {Spy<Fn, Slot>::Result()...};
            EXPECT_EQ(zelk::Forwarder<Routine>::Call(args...), results[served]);
        }
        const int calls[kTierCount] = {Spy<Fn, Slot>::calls...};
        const bool sawArgs[kTierCount] = {(Spy<Fn, Slot>::args == std::make_tuple(args...))...};
        for (int slot = 0; slot < kTierCount; ++slot) {
            EXPECT_EQ(calls[slot], slot == served ? 1 : 0) << "slot " << slot;
        }
        EXPECT_TRUE(sawArgs[served]);
    }
}

#define ZELK_EXPECT_FORWARDS(name, ...)                                                   \
    do {                                                                                  \
        static_assert(&zelk::name == &zelk::Forwarder<zelk::routine::name>::Call,         \
                      "the forwarder is the generated one");                              \
        ExpectForwardsToSelectedSlot<zelk::routine::name, zelk::routine::name::built>(    \
            #name, std::make_integer_sequence<int, kTierCount>(), __VA_ARGS__);           \
    } while (0)

TEST(DispatchForwarders, CallTheSlotOfTheSelectedTierWithTheirArguments) {
    const int32_t tierBefore = zelk::selectedTier;
    uint8_t bytes[64];
    uint8_t* const p = bytes;
    const uint8_t* const q = bytes + 7;
    uint32_t u1 = 0, u2 = 0;
    const zelk::ImageSize src = {1234, -5};
    const zelk::ImageSize dst = {77, 88};
    const zelk::ImagePoint at = {-3, 9};
    const uint8_t* const planes[3] = {bytes, bytes + 1, bytes + 2};
    const int32_t steps[3] = {10, 20, 30};

    ZELK_EXPECT_FORWARDS(QueryResizeSizes, src, dst, int32_t{2}, int32_t{-1}, &u1, &u2);
    ZELK_EXPECT_FORWARDS(InitResizeNearest, src, dst, p);
    ZELK_EXPECT_FORWARDS(QueryResizeBufferSize, q, dst, int32_t{3}, &u1);
    ZELK_EXPECT_FORWARDS(ResizeNearestC3, q, int32_t{-300}, p, int32_t{600}, at, dst, q + 1,
                         p + 2);
    ZELK_EXPECT_FORWARDS(InitResizeLinear, dst, src, p + 3);
    ZELK_EXPECT_FORWARDS(ResizeLinearC3, q, int32_t{-300}, p, int32_t{600}, at, dst,
                         int32_t{0x41}, q + 2, q + 3, p + 4);
    ZELK_EXPECT_FORWARDS(AlignedAlloc, int32_t{4096});
    ZELK_EXPECT_FORWARDS(AlignedFree, static_cast<void*>(p));
    ZELK_EXPECT_FORWARDS(Yuv420ToBgrC3, &planes[0], &steps[0], p, int32_t{-99}, int32_t{6},
                         int32_t{4});
    ZELK_EXPECT_FORWARDS(Yuv420ToRgbC3, &planes[0], &steps[0], p, int32_t{99}, int32_t{2},
                         int32_t{8});
    EXPECT_EQ(zelk::selectedTier, tierBefore);
}

}  // namespace

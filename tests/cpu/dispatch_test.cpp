#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "cpu/cpu_probe.h"
#include "cpu/dispatch.h"
#include "guarded_memory.h"

namespace zelk {
// Argument records compare by value, so recorded calls can be checked
// with tuple equality.
static bool operator==(ImageSize a, ImageSize b) {
    return a.width == b.width && a.height == b.height;
}
static bool operator==(ImagePoint a, ImagePoint b) { return a.x == b.x && a.y == b.y; }
}  // namespace zelk

namespace {

using Entry = const void*;

template <typename Fn>
Entry E(Fn fn) {
    return reinterpret_cast<Entry>(fn);
}

// The seven slots of a table, named by the namespace of the variant each
// slot must hold.
#define ZELK_SLOTS(fn, t0, t1, t2, t3, t4, t5, t6)                                     \
    {                                                                                  \
        E(&zelk::t0::fn), E(&zelk::t1::fn), E(&zelk::t2::fn), E(&zelk::t3::fn),       \
            E(&zelk::t4::fn), E(&zelk::t5::fn), E(&zelk::t6::fn)                       \
    }
#define ZELK_OWN_SLOTS(fn) ZELK_SLOTS(fn, generic, sse2, ssse3, ssse3movbe, sse41, avx, avx2)

TEST(DispatchTables, EverySlotHoldsTheVariantOfItsTier) {
    struct Row {
        const char* name;
        const void* table;  // seven function pointers
        Entry expected[zelk::kTierCount];
    };
    const Row rows[] = {
        {"QueryResizeSizes", zelk::kQueryResizeSizesTable, ZELK_OWN_SLOTS(QueryResizeSizes)},
        {"InitResizeNearest", zelk::kInitResizeNearestTable, ZELK_OWN_SLOTS(InitResizeNearest)},
        {"QueryResizeBufferSize", zelk::kQueryResizeBufferSizeTable,
         ZELK_OWN_SLOTS(QueryResizeBufferSize)},
        {"ResizeNearestC3", zelk::kResizeNearestC3Table, ZELK_OWN_SLOTS(ResizeNearestC3)},
        {"InitResizeLinear", zelk::kInitResizeLinearTable, ZELK_OWN_SLOTS(InitResizeLinear)},
        {"ResizeLinearC3", zelk::kResizeLinearC3Table, ZELK_OWN_SLOTS(ResizeLinearC3)},
        // Three builds of the allocator serve all seven tiers.
        {"AlignedAlloc", zelk::kAlignedAllocTable,
         ZELK_SLOTS(AlignedAlloc, generic, sse2, ssse3, ssse3, sse2, sse2, sse2)},
        {"AlignedFree", zelk::kAlignedFreeTable,
         ZELK_SLOTS(AlignedFree, generic, sse2, ssse3, ssse3, sse2, sse2, sse2)},
        // The MOVBE tier converts with the SSSE3 variant.
        {"Yuv420ToBgrC3", zelk::kYuv420ToBgrC3Table,
         ZELK_SLOTS(Yuv420ToBgrC3, generic, sse2, ssse3, ssse3, sse41, avx, avx2)},
        {"Yuv420ToRgbC3", zelk::kYuv420ToRgbC3Table,
         ZELK_SLOTS(Yuv420ToRgbC3, generic, sse2, ssse3, ssse3, sse41, avx, avx2)},
    };
    for (const Row& row : rows) {
        Entry slots[zelk::kTierCount];
        static_assert(sizeof(zelk::QueryResizeSizesFn) == sizeof(Entry), "flat pointers");
        std::memcpy(slots, row.table, sizeof(slots));
        for (int t = 0; t < zelk::kTierCount; ++t) {
            EXPECT_EQ(slots[t], row.expected[t]) << row.name << " slot " << t;
        }
    }
}

// Records the calls of one slot of one routine type: a plain function a
// table slot can hold, one per (type, slot) pair.
template <typename Fn, int Slot>
struct Spy;

template <typename R, typename... A, int Slot>
struct Spy<R (*)(A...), Slot> {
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
int Spy<R (*)(A...), Slot>::calls = 0;
template <typename R, typename... A, int Slot>
std::tuple<A...> Spy<R (*)(A...), Slot>::args;

// The tables are constant and live in read-only memory; the test opens
// the page for the moment it fills a table with spies.
template <typename Fn>
class TableSwap {
public:
    TableSwap(const Fn* table, const Fn (&replacement)[zelk::kTierCount])
        : table_(const_cast<Fn*>(table)) {
        std::memcpy(original_, table, sizeof(original_));
        Protect(PROT_READ | PROT_WRITE);
        std::memcpy(static_cast<void*>(table_), replacement, sizeof(original_));
    }
    ~TableSwap() {
        std::memcpy(static_cast<void*>(table_), original_, sizeof(original_));
        Protect(PROT_READ);
    }
    TableSwap(const TableSwap&) = delete;
    TableSwap& operator=(const TableSwap&) = delete;

private:
    void Protect(int prot) {
        const uintptr_t page = zelk::test::PageSize();
        const uintptr_t first = reinterpret_cast<uintptr_t>(table_) & ~(page - 1);
        const uintptr_t end = reinterpret_cast<uintptr_t>(table_ + zelk::kTierCount);
        ASSERT_EQ(mprotect(reinterpret_cast<void*>(first), end - first, prot), 0);
    }

    Fn* table_;
    Fn original_[zelk::kTierCount];
};

class TierOverride {
public:
    explicit TierOverride(int tier) : saved_(zelk::selectedTier) { zelk::selectedTier = tier; }
    ~TierOverride() { zelk::selectedTier = saved_; }

private:
    int32_t saved_;
};

// For each tier: fills the table with one spy per slot, sets the tier,
// calls the forwarder with `args`, and checks that only that tier's spy
// ran, saw exactly those arguments, and that its result came back.
template <typename Fn, typename Forwarder, int... Slot, typename... A>
void ExpectForwardsToSelectedSlot(const char* name, const Fn* table, Forwarder forwarder,
                                  std::integer_sequence<int, Slot...>, A... args) {
    const Fn spies[zelk::kTierCount] = {&Spy<Fn, Slot>::Call...};
    for (int tier = 0; tier < zelk::kTierCount; ++tier) {
        SCOPED_TRACE(::testing::Message() << name << " at tier " << tier);
        ((Spy<Fn, Slot>::calls = 0), ...);
        ((Spy<Fn, Slot>::args = {}), ...);
        TableSwap<Fn> swap(table, spies);
        TierOverride override(tier);
        using R = decltype(forwarder(args...));
        if constexpr (std::is_void_v<R>) {
            forwarder(args...);
        } else {
            const R results[zelk::kTierCount] = {Spy<Fn, Slot>::Result()...};
            EXPECT_EQ(forwarder(args...), results[tier]);
        }
        const int calls[zelk::kTierCount] = {Spy<Fn, Slot>::calls...};
        const bool sawArgs[zelk::kTierCount] = {(Spy<Fn, Slot>::args ==
                                                 std::make_tuple(args...))...};
        for (int slot = 0; slot < zelk::kTierCount; ++slot) {
            EXPECT_EQ(calls[slot], slot == tier ? 1 : 0) << "slot " << slot;
        }
        EXPECT_TRUE(sawArgs[tier]);
    }
}

#define ZELK_EXPECT_FORWARDS(routine, ...)                                          \
    ExpectForwardsToSelectedSlot(#routine, zelk::k##routine##Table, zelk::routine,      \
                                 std::make_integer_sequence<int, zelk::kTierCount>(), \
                                 __VA_ARGS__)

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
    // A real block, so that a forwarder that wrongly reaches a real
    // variant frees it instead of crashing the test.
    uint8_t* block = zelk::generic::AlignedAlloc(64);
    ZELK_EXPECT_FORWARDS(AlignedFree, static_cast<void*>(block));
    ZELK_EXPECT_FORWARDS(Yuv420ToBgrC3, &planes[0], &steps[0], p, int32_t{-99}, int32_t{6},
                         int32_t{4});
    ZELK_EXPECT_FORWARDS(Yuv420ToRgbC3, &planes[0], &steps[0], p, int32_t{99}, int32_t{2},
                         int32_t{8});
    EXPECT_EQ(zelk::selectedTier, tierBefore);
    zelk::generic::AlignedFree(block);
}

}  // namespace

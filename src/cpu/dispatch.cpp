// Every dispatch table of the engine, filled in this one place. Slot n
// holds the variant that runs at CpuTier n; where a tier has no variant of
// its own, the slot names the lower tier whose code it shares.
#include "cpu/dispatch.h"

#include "cpu/cpu_probe.h"

namespace zelk {

// Initialisers are positional, in the order generic, SSE2, SSSE3, SSSE3 with MOVBE, SSE4.1, AVX,
// AVX2; a variant in too low a slot could run on a processor that lacks its instructions. Slot 0
// is what the zero-initialised selectedTier picks until InitDispatch has run.
const QueryResizeSizesFn kQueryResizeSizesTable[kTierCount] = {
    generic::QueryResizeSizes, sse2::QueryResizeSizes, ssse3::QueryResizeSizes,
    ssse3movbe::QueryResizeSizes, sse41::QueryResizeSizes, avx::QueryResizeSizes,
    avx2::QueryResizeSizes};

// Like the other resize tables, this one has a separate build in each slot, so under one selected
// tier a spec is sized, filled and read by the same tier's code.
const InitResizeFn kInitResizeNearestTable[kTierCount] = {
    generic::InitResizeNearest, sse2::InitResizeNearest, ssse3::InitResizeNearest,
    ssse3movbe::InitResizeNearest, sse41::InitResizeNearest, avx::InitResizeNearest,
    avx2::InitResizeNearest};

const QueryResizeBufferSizeFn kQueryResizeBufferSizeTable[kTierCount] = {
    generic::QueryResizeBufferSize, sse2::QueryResizeBufferSize, ssse3::QueryResizeBufferSize,
    ssse3movbe::QueryResizeBufferSize, sse41::QueryResizeBufferSize, avx::QueryResizeBufferSize,
    avx2::QueryResizeBufferSize};

const ResizeNearestC3Fn kResizeNearestC3Table[kTierCount] = {
    generic::ResizeNearestC3, sse2::ResizeNearestC3, ssse3::ResizeNearestC3,
    ssse3movbe::ResizeNearestC3, sse41::ResizeNearestC3, avx::ResizeNearestC3,
    avx2::ResizeNearestC3};

const InitResizeFn kInitResizeLinearTable[kTierCount] = {
    generic::InitResizeLinear, sse2::InitResizeLinear, ssse3::InitResizeLinear,
    ssse3movbe::InitResizeLinear, sse41::InitResizeLinear, avx::InitResizeLinear,
    avx2::InitResizeLinear};

const ResizeLinearC3Fn kResizeLinearC3Table[kTierCount] = {
    generic::ResizeLinearC3, sse2::ResizeLinearC3, ssse3::ResizeLinearC3,
    ssse3movbe::ResizeLinearC3, sse41::ResizeLinearC3, avx::ResizeLinearC3,
    avx2::ResizeLinearC3};

// The allocator has three builds; the higher tiers reuse the lower ones.
const AlignedAllocFn kAlignedAllocTable[kTierCount] = {
    generic::AlignedAlloc, sse2::AlignedAlloc, ssse3::AlignedAlloc, ssse3::AlignedAlloc,
    sse2::AlignedAlloc,    sse2::AlignedAlloc, sse2::AlignedAlloc};

// Names the same build in each slot as kAlignedAllocTable, so a block goes back to the build that
// allocated it while the tier stands. A change to one table needs the same change in the other.
const AlignedFreeFn kAlignedFreeTable[kTierCount] = {
    generic::AlignedFree, sse2::AlignedFree, ssse3::AlignedFree, ssse3::AlignedFree,
    sse2::AlignedFree,    sse2::AlignedFree, sse2::AlignedFree};

// The MOVBE tier runs the SSSE3 conversion.
const Yuv420ToC3Fn kYuv420ToBgrC3Table[kTierCount] = {
    generic::Yuv420ToBgrC3, sse2::Yuv420ToBgrC3, ssse3::Yuv420ToBgrC3, ssse3::Yuv420ToBgrC3,
    sse41::Yuv420ToBgrC3,   avx::Yuv420ToBgrC3,  avx2::Yuv420ToBgrC3};

// Slots match the BGR table: at tier 3 both conversions run SSSE3 code, while the resize routines
// run their MOVBE builds.
const Yuv420ToC3Fn kYuv420ToRgbC3Table[kTierCount] = {
    generic::Yuv420ToRgbC3, sse2::Yuv420ToRgbC3, ssse3::Yuv420ToRgbC3, ssse3::Yuv420ToRgbC3,
    sse41::Yuv420ToRgbC3,   avx::Yuv420ToRgbC3,  avx2::Yuv420ToRgbC3};

// Each forwarder reads the tier and tail-calls the slot with its arguments
// unchanged.
int32_t QueryResizeSizes(ImageSize srcSize, ImageSize dstSize, int32_t kind,
                         int32_t antialiasing, uint32_t* specSize, uint32_t* setupBufferSize) {
    // The index has no range check, so selectedTier must stay within 0 to kTierCount - 1;
    // InitDispatch stores a ChooseTier result. With 4 stored, the call reaches
    // sse41::QueryResizeSizes. The implicit atomic read is sequentially consistent, on x86 still a
    // plain move.
    return kQueryResizeSizesTable[selectedTier](srcSize, dstSize, kind, antialiasing, specSize,
                                                setupBufferSize);
}

int32_t InitResizeNearest(ImageSize srcSize, ImageSize dstSize, uint8_t* spec) {
    return kInitResizeNearestTable[selectedTier](srcSize, dstSize, spec);
}

int32_t QueryResizeBufferSize(const uint8_t* spec, ImageSize dstSize, int32_t channels,
                              uint32_t* bufferSize) {
    // The spec passes through unexamined, and the variant's result comes back as it is.
    return kQueryResizeBufferSizeTable[selectedTier](spec, dstSize, channels, bufferSize);
}

int32_t ResizeNearestC3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                        ImagePoint dstOffset, ImageSize dstSize, const uint8_t* spec,
                        uint8_t* buffer) {
    return kResizeNearestC3Table[selectedTier](src, srcStep, dst, dstStep, dstOffset, dstSize,
                                               spec, buffer);
}

int32_t InitResizeLinear(ImageSize srcSize, ImageSize dstSize, uint8_t* spec) {
    return kInitResizeLinearTable[selectedTier](srcSize, dstSize, spec);
}

int32_t ResizeLinearC3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                       ImagePoint dstOffset, ImageSize dstSize, int32_t border,
                       const uint8_t* borderValue, const uint8_t* spec, uint8_t* buffer) {
    // Border mode and value have no counterpart in the nearest routine, so the two resize tables
    // have different function types.
    return kResizeLinearC3Table[selectedTier](src, srcStep, dst, dstStep, dstOffset, dstSize,
                                              border, borderValue, spec, buffer);
}

uint8_t* AlignedAlloc(int32_t size) { return kAlignedAllocTable[selectedTier](size); }

// If InitDispatch runs between allocation and release, the two calls can take different slots, so
// the builds must agree on the block layout; all three compile the same aligned_alloc.inl.
void AlignedFree(void* ptr) { kAlignedFreeTable[selectedTier](ptr); }

// Has the same function type as the RGB routine below, so the compiler would accept either table
// here; only the table's name keeps the two apart.
int32_t Yuv420ToBgrC3(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
    return kYuv420ToBgrC3Table[selectedTier](planes, steps, dst, dstStep, width, height);
}

int32_t Yuv420ToRgbC3(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
    return kYuv420ToRgbC3Table[selectedTier](planes, steps, dst, dstStep, width, height);
}

}  // namespace zelk

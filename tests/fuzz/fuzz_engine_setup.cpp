// The engine's size queries and setups, fuzzed at a tier the input picks
// (the tier variants are called directly): any sizes, kinds and
// antialiasing flags for QueryResizeSizes; when it accepts, a record block
// of exactly the size it gave (at any misalignment, against a no-access
// page) built by the setup of that kind, whose index tables must be the
// reference's; then QueryResizeBufferSize with any region and channel
// count, whose answer must follow the formula.
#include <vector>

#include "cpu/dispatch.h"
#include "fuzz_input.h"
#include "reference_linear.h"
#include "reference_nearest.h"
#include "resize/resize_spec.h"
#include "tiers.h"

namespace {

using namespace zelk;
using zelk::fuzz::FuzzInput;
using zelk::fuzz::Mismatch;

int32_t TakeLength(FuzzInput& in) {
    switch (in.Range(0, 7)) {
        case 0: return in.Range(-4, 4);
        case 1: return in.Range(2147483600, 2147483647);
        case 2: return in.Range(46000, 47000);
        case 3: return int32_t(in.Bits(32));
        default: return in.Range(1, 700);
    }
}

int64_t Align32(int64_t n) { return (n + 31) / 32 * 32; }

void CheckIndexTable(const AxisMap& map, const std::vector<int32_t>& want) {
    for (int32_t i = 0; i < map.dstLength; ++i) {
        if (map.indexTable[i] != want[i]) Mismatch("index table");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int tier = in.Range(0, test::HostTier());
    const ImageSize src{TakeLength(in), TakeLength(in)};
    const ImageSize dst{TakeLength(in), TakeLength(in)};
    const int32_t kinds[] = {0, 1, 2, 3, 6, 8, 16, -1};
    const int32_t kind = in.Flag() ? kinds[in.Range(0, 7)] : in.Range(1, 2);
    const int32_t antialiasing = in.Range(0, 7) == 0 ? 1 : 0;
    uint32_t specSize = 0xDEADBEEF, setupSize = 0xDEADBEEF;
    const int32_t status =
        kQueryResizeSizesTable[tier](src, dst, kind, antialiasing, &specSize, &setupSize);
    if (status != StatusOk) {
        if (specSize != 0xDEADBEEF || setupSize != 0xDEADBEEF) Mismatch("wrote on refusal");
        return 0;
    }
    if (kind != InterpolationNearest && kind != InterpolationLinear) return 0;
    const int64_t perEntry = kind == InterpolationNearest ? 4 : 8;
    if (specSize != perEntry * (Align32(dst.width) + Align32(dst.height)) + 244) {
        Mismatch("record size");
    }
    // Records over 8 MB are skipped: the build is proportional to them and
    // the fuzzer's time is better spent elsewhere.
    if (specSize > (8u << 20)) return 0;
    // The block exactly as large as the query said, at a misalignment the
    // input picks (the record sits at the next 64-byte boundary).
    const int32_t misalign = in.Range(0, 63);
    test::GuardedBlock block(specSize + misalign, zelk::fuzz::TakeSide(in));
    uint8_t* spec = block.data() + misalign;
    const int32_t built = (kind == InterpolationNearest ? kInitResizeNearestTable
                                                        : kInitResizeLinearTable)[tier](src, dst, spec);
    if (built != StatusOk) return 0;
    const ResizeSpec* record = LocateResizeSpec(spec);
    if (kind == InterpolationNearest) {
        const bool fused = ref::TierFusesNearestIndex(tier);
        CheckIndexTable(record->verticalMap, ref::NearestIndexTable(src.height, dst.height, fused));
        CheckIndexTable(record->horizontalMap, ref::NearestIndexTable(src.width, dst.width, fused));
    } else if (dst.width <= 4096 && dst.height <= 4096) {
        CheckIndexTable(record->verticalMap, ref::LinearAxisReference(tier, src.height, dst.height).index);
        CheckIndexTable(record->horizontalMap, ref::LinearAxisReference(tier, src.width, dst.width).index);
    }

    const ImageSize region{in.Flag() ? TakeLength(in) : dst.width, in.Flag() ? TakeLength(in) : dst.height};
    const int32_t channels = in.Flag() ? in.Range(-1, 5) : 3;
    uint32_t bufferSize = 0xDEADBEEF;
    const int32_t sized = kQueryResizeBufferSizeTable[tier](spec, region, channels, &bufferSize);
    if (sized == StatusOk || sized == StatusSizeTruncated) {
        const int64_t w = std::min(region.width, dst.width), h = std::min(region.height, dst.height);
        int64_t want = Align32(4 * w) + Align32(4 * h) + 64;
        if (kind == InterpolationLinear) want += 2 * Align32(4 * int64_t(channels) * w);
        if (bufferSize != want) Mismatch("work buffer size");
        const bool cut = region.width > dst.width || region.height > dst.height;
        if ((sized == StatusSizeTruncated) != cut) Mismatch("truncation status");
    } else if (bufferSize != 0xDEADBEEF) {
        Mismatch("wrote a refused buffer size");
    }
    return 0;
}

// Size queries for resize records and work buffers. All arithmetic is exact
// 64-bit; anything of 2^31 bytes or more is refused.
#include "common/tier_unit.h"

#include "resize/resize_region.h"
#include "resize/resize_spec.h"

namespace zelk {
namespace ZELK_TIER {

namespace {

constexpr int64_t kSizeLimit = int64_t(1) << 31;

int64_t Align32(int64_t n) { return (n + 31) & ~int64_t(31); }

bool KnownKind(int32_t kind) {
    return kind == 0 || kind == 1 || kind == 2 || kind == 6 || kind == 8 || kind == 16;
}

// Per-entry bytes of a record's tables, per destination row and column.
int64_t RecordBytesPerEntry(int32_t kind) { return kind == InterpolationNearest ? 4 : 8; }

}  // namespace

int32_t QueryResizeSizes(ImageSize srcSize, ImageSize dstSize, int32_t kind,
                         int32_t antialiasing, uint32_t* specSize, uint32_t* setupBufferSize) {
    if (specSize == nullptr || setupBufferSize == nullptr) return StatusNullPointer;
    const int32_t sizes = CheckResizeSizes(srcSize, dstSize);
    if (sizes != StatusOk) return sizes;
    if (!KnownKind(kind)) return StatusInterpolationError;
    if (antialiasing != 0 && (kind == 1 || kind == 8)) return StatusModeUnsupported;
    if (kind == 0) return StatusModeUnsupported;
    if (kind == InterpolationLinear && (srcSize.width < 2 || srcSize.height < 2)) {
        return StatusSizeError;
    }

    // 244 bytes hold the header and the offset of up to 63 bytes to the
    // record's 64-byte boundary. Kinds this library does not build (6, 8,
    // 16) are sized like linear records.
    const int64_t entries = Align32(dstSize.width) + Align32(dstSize.height);
    const int64_t bytes = RecordBytesPerEntry(kind) * entries + 244;
    if (bytes >= kSizeLimit) return StatusSizeError;
    *specSize = static_cast<uint32_t>(bytes);
    *setupBufferSize = 64;
    return StatusOk;
}

int32_t QueryResizeBufferSize(const uint8_t* spec, ImageSize dstSize, int32_t channels,
                              uint32_t* bufferSize) {
    if (spec == nullptr || bufferSize == nullptr) return StatusNullPointer;
    if (dstSize.width == 0 || dstSize.height == 0) return StatusNoOperation;
    const ResizeSpec* record = LocateResizeSpec(spec);
    if (record->magic != kResizeSpecMagic) return StatusContextMismatch;
    if (channels != 1 && channels != 3 && channels != 4) return StatusChannelCountError;
    if (dstSize.width < 0 || dstSize.height < 0) return StatusSizeError;
    if (record->kind == 0) return StatusModeUnsupported;

    const int32_t hDst = record->horizontalMap.dstLength;
    const int32_t vDst = record->verticalMap.dstLength;
    const int64_t w = dstSize.width < hDst ? dstSize.width : hDst;
    const int64_t h = dstSize.height < vDst ? dstSize.height : vDst;

    int64_t bytes = Align32(4 * w) + Align32(4 * h) + 64;
    if (record->kind != InterpolationNearest) {
        bytes += 2 * int64_t(record->verticalRadius) * Align32(4 * int64_t(channels) * w);
    }
    if (bytes >= kSizeLimit) return StatusSizeError;
    *bufferSize = static_cast<uint32_t>(bytes);
    if (dstSize.width > hDst || dstSize.height > vDst) return StatusSizeTruncated;
    return StatusOk;
}

}  // namespace ZELK_TIER
}  // namespace zelk

// The seven exported functions: thin wrappers over the dispatched engine
// that turn its statuses into 1 (StatusOk only) or 0.
#include "ZelkImageUtils.h"

#include "cpu/dispatch.h"

namespace {

using namespace zelk;

// Both resize exports write the whole destination from its first pixel.
constexpr ImagePoint kWholeImageOrigin = {0, 0};

int32_t Succeeded(int32_t status) { return status == StatusOk ? 1 : 0; }

// Sizes, allocates and builds a record, then sizes and allocates the work
// buffer; every failure releases what was obtained. On success the caller
// owns *spec and *buffer.
int32_t PrepareResize(ImageSize srcSize, ImageSize dstSize, int32_t kind, uint8_t** spec,
                      uint8_t** buffer) {
    uint32_t specSize = 0;
    uint32_t setupBufferSize = 0;  // neither setup routine takes one
    if (QueryResizeSizes(srcSize, dstSize, kind, 0, &specSize, &setupBufferSize) != StatusOk) {
        return 0;
    }
    uint8_t* record = AlignedAlloc(static_cast<int32_t>(specSize));
    if (record == nullptr) return 0;  // nothing obtained, nothing to release
    const int32_t built = kind == InterpolationNearest
                              ? InitResizeNearest(srcSize, dstSize, record)
                              : InitResizeLinear(srcSize, dstSize, record);
    if (built != StatusOk) {
        AlignedFree(record);
        return 0;
    }
    uint32_t bufferSize = 0;
    if (QueryResizeBufferSize(record, dstSize, 3, &bufferSize) != StatusOk) {
        AlignedFree(record);
        return 0;
    }
    uint8_t* work = AlignedAlloc(static_cast<int32_t>(bufferSize));
    if (work == nullptr) {
        AlignedFree(record);
        return 0;
    }
    *spec = record;
    *buffer = work;
    return 1;
}

// The whole export: record and work buffer for one call, the resize of the
// whole destination, both blocks released on every path. A null image
// pointer can only end in the resize routine's StatusNullPointer, so it is
// answered before a record of a possibly huge destination is allocated and
// built; the engine routines keep their own check order.
int32_t ResizeWholeImage(int32_t kind, const uint8_t* src, int32_t srcStep, ImageSize srcSize,
                         uint8_t* dst, int32_t dstStep, ImageSize dstSize) {
    if (src == nullptr || dst == nullptr) return 0;
    uint8_t* spec = nullptr;
    uint8_t* buffer = nullptr;
    if (PrepareResize(srcSize, dstSize, kind, &spec, &buffer) == 0) return 0;
    const int32_t status =
        kind == InterpolationNearest
            ? ResizeNearestC3(src, srcStep, dst, dstStep, kWholeImageOrigin, dstSize, spec, buffer)
            : ResizeLinearC3(src, srcStep, dst, dstStep, kWholeImageOrigin, dstSize,
                             BorderReplicate, nullptr, spec, buffer);
    AlignedFree(spec);
    AlignedFree(buffer);
    return Succeeded(status);
}

}  // namespace

extern "C" {

int32_t ZELK_CALL ResizeRGB24Nearest(const uint8_t* src, int32_t srcStep, int32_t srcWidth,
                                     int32_t srcHeight, uint8_t* dst, int32_t dstStep,
                                     int32_t dstWidth, int32_t dstHeight) {
    return ResizeWholeImage(InterpolationNearest, src, srcStep, {srcWidth, srcHeight}, dst,
                            dstStep, {dstWidth, dstHeight});
}

int32_t ZELK_CALL ResizeRGB24Linear(const uint8_t* src, int32_t srcStep, int32_t srcWidth,
                                    int32_t srcHeight, uint8_t* dst, int32_t dstStep,
                                    int32_t dstWidth, int32_t dstHeight) {
    return ResizeWholeImage(InterpolationLinear, src, srcStep, {srcWidth, srcHeight}, dst,
                            dstStep, {dstWidth, dstHeight});
}

int32_t ZELK_CALL ConvertYUV420ToBGR(const uint8_t* const planes[3], const int32_t steps[3],
                                     uint8_t* dst, int32_t dstStep, int32_t width,
                                     int32_t height) {
    return Succeeded(Yuv420ToBgrC3(planes, steps, dst, dstStep, width, height));
}

int32_t ZELK_CALL ConvertYUV420ToRGB(const uint8_t* const planes[3], const int32_t steps[3],
                                     uint8_t* dst, int32_t dstStep, int32_t width,
                                     int32_t height) {
    return Succeeded(Yuv420ToRgbC3(planes, steps, dst, dstStep, width, height));
}

// GetMinorVersion is this same function under a second export name (the
// Windows .def file, or an alias below).
int32_t ZELK_CALL GetMajorVersion(void) { return 1; }

int32_t ZELK_CALL GetBugfixVersion(void) { return 0; }

#if !defined(_WIN32)
int32_t GetMinorVersion(void) __attribute__((alias("GetMajorVersion")));
#endif

}  // extern "C"

/*
 * Hands each libFuzzer input to the shared resize check, choosing ResizeRGB24Linear.
 */
#include "fuzz_resize_export.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return zelk::fuzz::FuzzResizeExport(data, size, true);
}

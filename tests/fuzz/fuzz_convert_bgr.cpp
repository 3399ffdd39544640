/*
 * Hands fuzzer bytes to the shared conversion check.
 */
#include "fuzz_convert_export.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // False selects BGR for both export and reference.
    return zelk::fuzz::FuzzConvertExport(data, size, false);
}

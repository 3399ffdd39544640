// The memory-traffic floor of a job: read every source byte once and write
// every destination byte once, with 32-byte AVX2 loads and stores and no
// arithmetic worth the name. No kernel that must move those bytes can be
// faster on the same buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelk {
namespace bench {

bool TrafficFloorSupported();
// Cached stores: the better choice while the destination fits in cache.
void TrafficFloorStore(const uint8_t* src, std::size_t srcBytes, uint8_t* dst,
                       std::size_t dstBytes);
// Non-temporal stores: skip the read-for-ownership of destination lines.
void TrafficFloorStream(const uint8_t* src, std::size_t srcBytes, uint8_t* dst,
                        std::size_t dstBytes);

}  // namespace bench
}  // namespace zelk

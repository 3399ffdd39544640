// Source and destination buffers of one job: set 0 serves the hot rows
// (the same bytes every call); the cold rows walk through all sets, whose
// total is several times the last-level cache, so each call finds its
// buffers evicted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bench_jobs.h"

namespace zelk {
namespace bench {

struct BufferSet {
    uint8_t* src;
    uint8_t* dst;
};

struct BufferPool {
    std::size_t srcBytes;
    std::size_t dstBytes;
    int setCount;
    BufferSet* sets;
    void* storage;  // what FreePool releases
};

// The cold pool holds this many times the last-level cache.
constexpr std::size_t kColdPoolFactor = 4;

// A pool of sets that hold coldBytes together (at least two sets), every
// page touched and the sources filled.
BufferPool* BuildPool(const BenchJob& job, std::size_t coldBytes);
void FreePool(BufferPool* pool);

}  // namespace bench
}  // namespace zelk

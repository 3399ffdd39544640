// Source and destination buffers of one job: set 0 serves the hot rows
// (the same bytes every call); the cold rows walk through all sets, whose
// total is several times the last-level cache, so each call finds its
// buffers evicted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
};

// The cold pool holds this many times the last-level cache.
constexpr std::size_t kColdPoolFactor = 4;

struct CacheInfo {
    std::size_t lastLevelBytes;
    std::string source;  // where the size was read
};

// Largest data or unified cache of the processor this thread runs on.
CacheInfo LastLevelCache();

// The pool of the given job, built on first use and kept until exit.
const BufferPool& PoolForJob(int jobIndex);

}  // namespace bench
}  // namespace zelk

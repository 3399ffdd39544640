// The buffer pools of the benchmark's jobs (buffer_pool.h), sized by the
// last-level cache of the processor it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench_jobs.h"
#include "buffer_pool.h"

namespace zelk {
namespace bench {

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

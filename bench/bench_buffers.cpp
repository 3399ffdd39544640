/*
 * Finds the size of the processor's last-level cache and hands out one buffer pool per job, sized
 * from it. LastLevelCache tries sysfs first, then sysconf, then a fixed 64 MiB, and records which
 * source answered. PoolForJob turns that size into a cold-byte target, builds the pool on the
 * first request and returns the same one afterwards.
 */
#include "bench_buffers.h"

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace zelk {
namespace bench {

namespace {

// "32768K" / "8M" / "512" as sysfs writes cache sizes.
std::size_t ParseCacheSize(const std::string& text) {
    // strtoull stops at the suffix, which then picks the scale: "32768K" gives 32768 * 1024 =
    // 33554432. Empty text gives 0, which LastLevelCache takes as no size.
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    std::size_t scale = 1;
    if (end != nullptr && (*end == 'K' || *end == 'k')) scale = 1024;
    if (end != nullptr && (*end == 'M' || *end == 'm')) scale = 1024 * 1024;
    return static_cast<std::size_t>(value) * scale;
}

std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Built on first use and kept: rows may run in any order (interleaved
// repetitions), and rebuilding a pool would cost more than the rows.
BufferPool* pools[64];

}  // namespace

CacheInfo LastLevelCache() {
    int cpu = sched_getcpu();
    if (cpu < 0) cpu = 0;
    const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cache/";
    int bestLevel = 0;
    std::size_t bestBytes = 0;
    for (int index = 0; index < 16; ++index) {
        const std::string base = dir + "index" + std::to_string(index) + "/";
        const std::string type = ReadLine(base + "type");
        // ReadLine returns an empty string for a file that cannot be opened, so the first missing
        // index ends the scan.
        if (type.empty()) break;
        if (type == "Instruction") continue;
        const int level = std::atoi(ReadLine(base + "level").c_str());
        const std::size_t bytes = ParseCacheSize(ReadLine(base + "size"));
        // Strictly greater, so among entries of one level the first with a nonzero size is kept.
        if (level > bestLevel && bytes > 0) {
            bestLevel = level;
            bestBytes = bytes;
        }
    }
    if (bestBytes > 0) {
        return {bestBytes, "sysfs (cpu" + std::to_string(cpu) + ", L" +
                               std::to_string(bestLevel) + ")"};
    }
    const long l3 = sysconf(_SC_LEVEL3_CACHE_SIZE);
    if (l3 > 0) return {static_cast<std::size_t>(l3), "sysconf L3"};
    const long l2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
    if (l2 > 0) return {static_cast<std::size_t>(l2), "sysconf L2"};
    return {std::size_t(64) << 20, "assumed (no cache size found)"};
}

const BufferPool& PoolForJob(int jobIndex) {
    // The index must fit both the job table and the pools array.
    if (jobIndex < 0 || jobIndex >= kBenchJobCount ||
        jobIndex >= static_cast<int>(sizeof(pools) / sizeof(pools[0]))) {
        std::abort();
    }
    if (pools[jobIndex] == nullptr) {
        // With a 32 MiB cache the target is 4 * 32 = 128 MiB.
        pools[jobIndex] = BuildPool(kBenchJobs[jobIndex],
                                    kColdPoolFactor * LastLevelCache().lastLevelBytes);
    }
    return *pools[jobIndex];
}

}  // namespace bench
}  // namespace zelk

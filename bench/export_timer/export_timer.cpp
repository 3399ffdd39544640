// The exports of one build timed on the benchmark's jobs, hot and cold, for
// the builds the benchmark program cannot measure itself: the 32-bit DLL
// (under Wine) and the linux-i386 library, and the x86-64 library beside
// them with the same timer. Plain C++ and the public header only, so it
// builds with every toolchain of the project.
//
// usage: zelk_export_timer --row NAME --cold-bytes N --min-time SECONDS
//                          --repetitions R --out FILE [--filter REGEX]
//
// Writes FILE in the layout of Google Benchmark's JSON output, one entry
// per repetition, rows named <job>/<hot|cold>/<NAME>, so that
// bench/report.py reads them beside the benchmark's own rows. One job at a
// time, its hot and cold repetitions interleaved in random order: all
// jobs' pools at once would not fit the address space of a 32-bit
// process. A filter keeps the rows whose name REGEX matches part of, as
// the benchmark's filter does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "bench_jobs.h"
#include "buffer_pool.h"
#include "export_call.h"

namespace zelk {
namespace bench {
namespace {

struct Options {
    std::string row = "export";
    std::size_t coldBytes = std::size_t(128) << 20;
    double minTime = 0.05;
    int repetitions = 5;
    std::string out;
    std::string filter;
};

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--row") {
            o->row = value;
        } else if (key == "--cold-bytes") {
            o->coldBytes = static_cast<std::size_t>(std::strtoull(value, nullptr, 10));
        } else if (key == "--min-time") {
            o->minTime = std::atof(value);
        } else if (key == "--repetitions") {
            o->repetitions = std::atoi(value);
        } else if (key == "--out") {
            o->out = value;
        } else if (key == "--filter") {
            o->filter = value;
        } else {
            return false;
        }
    }
    return !o->out.empty() && o->repetitions > 0 && o->minTime > 0;
}

struct Row {
    int job;
    bool cold;
    std::string name;
    int poolSets;  // buffer sets the row walks
};

// One repetition: calls until minTime has passed, the mean time per call
// in nanoseconds; hot calls reuse set 0, cold ones walk the pool.
double TimeRepetition(const Row& row, const BufferPool& pool, double minTime) {
    const BenchJob& job = kBenchJobs[row.job];
    const int sets = row.cold ? pool.setCount : 1;
    int next = 0;
    long calls = 0;
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    do {
        for (int k = 0; k < 8; ++k) {
            const BufferSet& set = pool.sets[next];
            if (CallExport(job, set.src, set.dst) != 1) std::abort();
            if (++next == sets) next = 0;
            ++calls;
        }
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < minTime);
    return elapsed * 1e9 / static_cast<double>(calls);
}

}  // namespace
}  // namespace bench
}  // namespace zelk

int main(int argc, char** argv) {
    using namespace zelk::bench;
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: zelk_export_timer --row NAME --cold-bytes N --min-time SECONDS "
                     "--repetitions R --out FILE [--filter REGEX]\n");
        return 2;
    }
    std::vector<Row> rows;
    std::vector<std::vector<double>> times;
    std::mt19937 shuffle(12345);
    for (int job = 0; job < kBenchJobCount; ++job) {
        const size_t first = rows.size();
        for (bool cold : {false, true}) {
            const std::string name =
                JobName(kBenchJobs[job]) + (cold ? "/cold/" : "/hot/") + options.row;
            if (!options.filter.empty() && !std::regex_search(name, std::regex(options.filter))) {
                continue;
            }
            rows.push_back({job, cold, name, 0});
        }
        if (rows.size() == first) continue;
        BufferPool* pool = BuildPool(kBenchJobs[job], options.coldBytes);
        std::vector<size_t> order;
        for (int r = 0; r < options.repetitions; ++r) {
            for (size_t i = first; i < rows.size(); ++i) order.push_back(i);
        }
        std::shuffle(order.begin(), order.end(), shuffle);
        times.resize(rows.size());
        for (size_t i = first; i < rows.size(); ++i) {
            rows[i].poolSets = rows[i].cold ? pool->setCount : 1;
        }
        for (size_t i : order) times[i].push_back(TimeRepetition(rows[i], *pool, options.minTime));
        FreePool(pool);
    }

    std::FILE* out = std::fopen(options.out.c_str(), "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "{\n  \"context\": {\"zelk_timer_row\": \"%s\"},\n  \"benchmarks\": [",
                 options.row.c_str());
    bool first = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        const BenchJob& job = kBenchJobs[rows[i].job];
        for (double t : times[i]) {
            std::fprintf(out,
                         "%s\n    {\"name\": \"%s/real_time\", \"run_name\": \"%s\", "
                         "\"family_index\": %d, \"run_type\": \"iteration\", "
                         "\"real_time\": %.3f, \"time_unit\": \"ns\", \"out_pixels\": %.0f, "
                         "\"pool_sets\": %d}",
                         first ? "" : ",", rows[i].name.c_str(), rows[i].name.c_str(),
                         100000 + rows[i].job, t, OutputPixels(job),
                         rows[i].poolSets);
            first = false;
        }
    }
    std::fprintf(out, "\n  ]\n}\n");
    std::fclose(out);
    return 0;
}

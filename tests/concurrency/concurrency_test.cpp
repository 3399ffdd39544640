// Concurrent calls: 16 threads calling the four working exports at once,
// one shared record per kind and tier serving 8 threads that each write
// their own tile, and the library's start-up (loading the shared library,
// and the start-up routine run again) while other threads call it. Every
// result is compared with the plain reference.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ZelkImageUtils.h"
#include "cpu/cpu_probe.h"
#include "cpu/dispatch.h"
#include "export_case.h"
#include "random.h"
#include "resize/resize_spec.h"
#include "tier_test.h"

namespace {

using namespace zelk;
using namespace zelk::test;

constexpr int kExportThreads = 16;
constexpr int kCallsPerThread = 1000;
constexpr int kTileThreads = 8;

// Runs `calls` random export calls; returns how many differed from the
// reference (the first is described in *firstFailure).
int RunRandomCalls(int thread, int calls, std::string* firstFailure) {
    const ExportKind kinds[] = {ExportKind::Nearest, ExportKind::Linear, ExportKind::Bgr,
                                ExportKind::Rgb};
    int failures = 0;
    for (int i = 0; i < calls; ++i) {
        const uint64_t seed = uint64_t(thread) * 1000003u + i;
        const ExportCase c = RandomExportCase(kinds[(thread + i) % 4], 48, seed);
        ExportImages images(c);
        const int32_t result = CallExport(images);
        if (result != 1 || images.dst.bytes != ExpectedDestination(images, HostTier())) {
            if (failures++ == 0) *firstFailure = Describe(c);
        }
    }
    return failures;
}

TEST(Concurrency, SixteenThreadsCallEveryExport) {
    std::vector<std::thread> threads;
    std::vector<int> failures(kExportThreads, 0);
    std::vector<std::string> first(kExportThreads);
    for (int t = 0; t < kExportThreads; ++t) {
        threads.emplace_back([&, t] { failures[t] = RunRandomCalls(t, kCallsPerThread, &first[t]); });
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kExportThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t << ", first: " << first[t];
    }
}

// One record of each kind built once at each tier, read by 8 threads at
// once; each thread has its own work buffer and writes its own tiles of a
// shared destination. The assembled image equals one whole-image call.
class SharedRecord : public PerTierTest {};

TEST_P(SharedRecord, TilesFromEightThreadsAssembleTheWholeImage) {
    const int t = tier();
    const ImageSize src{173, 121}, dst{301, 217};
    const int32_t srcStep = 3 * src.width + 5, dstStep = 3 * dst.width + 3;
    std::vector<uint8_t> source(size_t(srcStep) * src.height);
    Rng(uint64_t(t) + 5).Fill(source.data(), source.size());
    for (int32_t kind : {int32_t(InterpolationNearest), int32_t(InterpolationLinear)}) {
        SCOPED_TRACE(kind == InterpolationNearest ? "nearest" : "linear");
        uint32_t specSize = 0, setupSize = 0;
        ASSERT_EQ(kQueryResizeSizesTable[t](src, dst, kind, 0, &specSize, &setupSize), StatusOk);
        std::vector<uint8_t> spec(specSize);
        ASSERT_EQ((kind == InterpolationNearest ? kInitResizeNearestTable
                                                : kInitResizeLinearTable)[t](src, dst, spec.data()),
                  StatusOk);
        const ResizeSpec* record = LocateResizeSpec(spec.data());
        const double vRatio =
            double(record->verticalMap.srcReduced) / record->verticalMap.dstReduced;
        const double hRatio =
            double(record->horizontalMap.srcReduced) / record->horizontalMap.dstReduced;
        auto resize = [&](ImagePoint at, ImageSize size, uint8_t* out, uint8_t* buffer) {
            uint8_t* region = out + std::ptrdiff_t(at.y) * dstStep + 3 * at.x;
            // The source pixel under the region's top-left corner.
            const uint8_t* from = source.data() +
                                  std::ptrdiff_t(srcStep) * int32_t(std::floor(vRatio * at.y)) +
                                  3 * std::ptrdiff_t(std::floor(hRatio * at.x));
            return kind == InterpolationNearest
                       ? kResizeNearestC3Table[t](from, srcStep, region, dstStep, at,
                                                  size, spec.data(), buffer)
                       : kResizeLinearC3Table[t](from, srcStep, region, dstStep, at,
                                                 size, BorderReplicate, nullptr, spec.data(),
                                                 buffer);
        };
        auto bufferFor = [&](ImageSize size) {
            uint32_t bytes = 0;
            EXPECT_EQ(kQueryResizeBufferSizeTable[t](spec.data(), size, 3, &bytes), StatusOk);
            return std::vector<uint8_t>(bytes + 64);
        };
        std::vector<uint8_t> whole(size_t(dstStep) * dst.height, 0x5A);
        {
            std::vector<uint8_t> buffer = bufferFor(dst);
            ASSERT_EQ(resize({0, 0}, dst, whole.data(), buffer.data()), StatusOk);
        }
        // Tiles of 43 x 31 (the edges smaller), dealt out round-robin.
        std::vector<uint8_t> tiled(whole.size(), 0x5A);
        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        for (int thread = 0; thread < kTileThreads; ++thread) {
            threads.emplace_back([&, thread] {
                const ImageSize tile{43, 31};
                std::vector<uint8_t> buffer = bufferFor(tile);
                int index = 0;
                for (int32_t y = 0; y < dst.height; y += tile.height) {
                    for (int32_t x = 0; x < dst.width; x += tile.width, ++index) {
                        if (index % kTileThreads != thread) continue;
                        const ImageSize size{std::min(tile.width, dst.width - x),
                                             std::min(tile.height, dst.height - y)};
                        if (resize({x, y}, size, tiled.data(), buffer.data()) != StatusOk) {
                            ++failures;
                        }
                    }
                }
            });
        }
        for (std::thread& th : threads) th.join();
        EXPECT_EQ(failures.load(), 0);
        EXPECT_EQ(tiled, whole);
    }
}

ZELK_INSTANTIATE_PER_TIER(SharedRecord);

// The library's start-up while threads call it. Threads keep calling the
// linear resize, alternately in the copy linked into this program and in
// the shared library, while this thread
// - loads the shared library (its first load, with the probe and tier
//   selection of its start-up, happens during the calls);
// - loads and unloads a fresh copy of it under another name each round,
//   so that a real load, start-up and unload runs every time (a second
//   dlopen of the same file only counts a reference; that is done too);
// - runs the linked copy's start-up routine again, as the DLL's entry point
//   does at every thread attach and detach: it stores the tier anew while
//   the calls read it.
// Every call still gives the bytes of the probed tier.
TEST(Concurrency, LoadingTheLibraryDuringCallsChangesNothing) {
    using ResizeFn = int32_t (*)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int32_t,
                                 int32_t, int32_t);
    constexpr int kRounds = 20;
    auto call = [](ResizeFn fn, uint64_t seed) {
        const ExportCase c = RandomExportCase(ExportKind::Linear, 40, seed);
        ExportImages images(c);
        const int32_t result = fn(images.planes[0].row0(), images.planes[0].step, c.srcWidth,
                                  c.srcHeight, images.dst.row0(), images.dst.step, c.dstWidth,
                                  c.dstHeight);
        return result == 1 && images.dst.bytes == ExpectedDestination(images, HostTier());
    };
    std::atomic<bool> stop{false};
    std::atomic<ResizeFn> shared{nullptr};
    std::atomic<int> failures{0};
    std::atomic<int> calls{0};
    std::atomic<int> sharedCalls{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; !stop.load() || i < 50; ++i) {
                ResizeFn fn = (i % 2 == 0) ? shared.load() : nullptr;
                if (fn != nullptr) ++sharedCalls;
                if (!call(fn != nullptr ? fn : &ResizeRGB24Linear, 77u * t + i)) ++failures;
                ++calls;
                if (i == 0) ++ready;
            }
        });
    }
    // Every caller is under way before the first load.
    while (ready.load() < 4) std::this_thread::yield();
    const int callsBeforeLoading = calls.load();
    void* first = dlopen(ZELK_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(first, nullptr) << dlerror();
    shared.store(reinterpret_cast<ResizeFn>(dlsym(first, "ResizeRGB24Linear")));

    // Under a lowered test tier the linked copy does not run the probed
    // tier, and its start-up would raise it.
    const bool rerunStartUp = SelectedTier() == ProbedTier();
    char directory[] = "/tmp/zelk-loading-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    std::vector<char> image;
    {
        std::FILE* in = std::fopen(ZELK_SHARED_LIBRARY, "rb");
        ASSERT_NE(in, nullptr);
        char chunk[65536];
        for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), in)) > 0;) {
            image.insert(image.end(), chunk, chunk + n);
        }
        std::fclose(in);
    }
    int freshLoads = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string copy = std::string(directory) + "/copy" + std::to_string(round) + ".so";
        std::FILE* out = std::fopen(copy.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), out), image.size());
        std::fclose(out);
        void* fresh = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(fresh, nullptr) << dlerror();
        const auto freshResize = reinterpret_cast<ResizeFn>(dlsym(fresh, "ResizeRGB24Linear"));
        EXPECT_NE(freshResize, shared.load()) << "not a second copy";
        EXPECT_TRUE(call(freshResize, 5000u + round)) << "the fresh copy, round " << round;
        EXPECT_EQ(dlclose(fresh), 0);
        std::remove(copy.c_str());
        ++freshLoads;

        void* again = dlopen(ZELK_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(again, nullptr) << dlerror();
        EXPECT_EQ(again, first);
        EXPECT_EQ(dlclose(again), 0);

        if (rerunStartUp) InitDispatch();
    }
    std::remove(directory);
    const int callsWhileLoading = calls.load() - callsBeforeLoading;
    stop.store(true);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(dlclose(first), 0);
    EXPECT_EQ(freshLoads, kRounds);
    EXPECT_GT(callsWhileLoading, 0);
    EXPECT_GT(sharedCalls.load(), 0);
    EXPECT_EQ(failures.load(), 0) << "of " << calls.load() << " calls";
    if (rerunStartUp) EXPECT_EQ(int(SelectedTier()), HostTier());
}

}  // namespace

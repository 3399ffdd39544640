// Concurrent calls: 16 threads calling the four working exports at once,
// one shared record per kind and tier serving 8 threads that each write
// their own tile, and the shared library loaded and unloaded while other
// threads call it. Every result is compared with the plain reference.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "ZelkImageUtils.h"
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

// Threads keep calling the exports of the shared library while the main
// thread loads it again and again (a new handle each time, and a full
// unload and reload of a second handle-holder's copy is impossible while
// it is in use, so the library's start-up runs concurrently with calls the
// first time). Every call still gives the bytes of the probed tier.
TEST(Concurrency, LoadingTheLibraryDuringCallsChangesNothing) {
    using ResizeFn = int32_t (*)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int32_t,
                                 int32_t, int32_t);
    std::atomic<bool> stop{false};
    std::atomic<ResizeFn> shared{nullptr};
    std::atomic<int> failures{0};
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; !stop.load() || i < 50; ++i) {
                const ExportCase c = RandomExportCase(ExportKind::Linear, 40, 77u * t + i);
                ExportImages images(c);
                ResizeFn fn = shared.load();
                if (fn == nullptr) fn = &ResizeRGB24Linear;  // the static copy until loaded
                const int32_t result = fn(images.planes[0].row0(), images.planes[0].step,
                                          c.srcWidth, c.srcHeight, images.dst.row0(),
                                          images.dst.step, c.dstWidth, c.dstHeight);
                if (result != 1 || images.dst.bytes != ExpectedDestination(images, HostTier())) {
                    ++failures;
                }
                ++calls;
            }
        });
    }
    void* first = dlopen(ZELK_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(first, nullptr) << dlerror();
    shared.store(reinterpret_cast<ResizeFn>(dlsym(first, "ResizeRGB24Linear")));
    for (int round = 0; round < 40; ++round) {
        void* again = dlopen(ZELK_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(again, nullptr) << dlerror();
        // A thread started and ended during calls (thread attach/detach on
        // Windows) changes nothing either.
        std::thread([] {}).join();
        EXPECT_EQ(dlclose(again), 0);
    }
    stop.store(true);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(dlclose(first), 0);
    EXPECT_EQ(failures.load(), 0) << "of " << calls.load() << " calls";
}

}  // namespace

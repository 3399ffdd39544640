// The DLL's entry point runs again whenever a thread of the process starts
// or ends (thread attach and detach), and each run selects and stores the
// tier anew, while other threads are inside the exports. Here caller
// threads call the four working exports in a loop on fixed images while
// other threads start and end all the time and another thread loads and
// frees the DLL again (reference counting); every result must stay the
// bytes of the probed tier.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "export_case.h"
#include "tiers.h"

namespace {

using zelk::test::ExpectedDestination;
using zelk::test::ExportCase;
using zelk::test::ExportImages;
using zelk::test::ExportKind;
using zelk::test::kExportSentinel;
using zelk::test::RandomExportCase;

using ResizeFn = int32_t(__stdcall*)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*,
                                     int32_t, int32_t, int32_t);
using ConvertFn = int32_t(__stdcall*)(const uint8_t* const*, const int32_t*, uint8_t*, int32_t,
                                      int32_t, int32_t);

constexpr int kCallerThreads = 4;
constexpr int kChurnThreads = 2;
constexpr int kThreadsPerChurner = 150;
constexpr int kReloads = 150;
constexpr int kMinimumRounds = 20;

struct DllExports {
    ResizeFn nearest;
    ResizeFn linear;
    ConvertFn bgr;
    ConvertFn rgb;
};

int32_t CallThrough(const DllExports& dll, ExportImages& im) {
    const ExportCase& c = im.c;
    const uint8_t* const planes[3] = {
        im.planes[0].row0(), im.planes.size() > 1 ? im.planes[1].row0() : nullptr,
        im.planes.size() > 2 ? im.planes[2].row0() : nullptr};
    const int32_t steps[3] = {im.planes[0].step, im.planes.size() > 1 ? im.planes[1].step : 0,
                              im.planes.size() > 2 ? im.planes[2].step : 0};
    switch (c.kind) {
        case ExportKind::Nearest:
        case ExportKind::Linear:
            return (c.kind == ExportKind::Nearest ? dll.nearest : dll.linear)(
                planes[0], steps[0], c.srcWidth, c.srcHeight, im.dst.row0(), im.dst.step,
                c.dstWidth, c.dstHeight);
        case ExportKind::Bgr:
        case ExportKind::Rgb:
            return (c.kind == ExportKind::Bgr ? dll.bgr : dll.rgb)(
                planes, steps, im.dst.row0(), im.dst.step, c.srcWidth, c.srcHeight);
    }
    return -1;
}

// One fixed call per export, with the bytes the probed tier must give.
struct FixedCall {
    ExportImages images;
    std::vector<uint8_t> expected;
};

std::vector<FixedCall> FixedCalls() {
    std::vector<FixedCall> calls;
    const ExportKind kinds[] = {ExportKind::Nearest, ExportKind::Linear, ExportKind::Bgr,
                                ExportKind::Rgb};
    for (ExportKind kind : kinds) {
        ExportImages images(RandomExportCase(kind, 40, 9100u + uint64_t(kind)));
        std::vector<uint8_t> expected = ExpectedDestination(images, zelk::test::HostTier());
        calls.push_back(FixedCall{std::move(images), std::move(expected)});
    }
    return calls;
}

// Runs every fixed call once on its own copy of the images; returns the
// number of calls whose result or bytes differed, describing the first.
int RunRound(const DllExports& dll, const std::vector<FixedCall>& calls, std::string* first) {
    int failures = 0;
    for (const FixedCall& call : calls) {
        ExportImages images = call.images;
        std::fill(images.dst.bytes.begin(), images.dst.bytes.end(), kExportSentinel);
        const int32_t result = CallThrough(dll, images);
        if (result != 1 || images.dst.bytes != call.expected) {
            if (failures++ == 0 && first->empty()) {
                *first = zelk::test::Describe(images.c) + " gave " + std::to_string(result);
            }
        }
    }
    return failures;
}

DWORD WINAPI EndAtOnce(LPVOID) { return 0; }

TEST(DllThreads, CallsKeepTheirResultsWhileThreadsComeAndGoAndTheDllIsLoadedAgain) {
    HMODULE module = LoadLibraryA("ZelkImageUtils.dll");
    ASSERT_NE(module, nullptr) << "LoadLibrary error " << GetLastError();
    const DllExports dll = {
        reinterpret_cast<ResizeFn>(GetProcAddress(module, "ResizeRGB24Nearest")),
        reinterpret_cast<ResizeFn>(GetProcAddress(module, "ResizeRGB24Linear")),
        reinterpret_cast<ConvertFn>(GetProcAddress(module, "ConvertYUV420ToBGR")),
        reinterpret_cast<ConvertFn>(GetProcAddress(module, "ConvertYUV420ToRGB"))};
    ASSERT_TRUE(dll.nearest && dll.linear && dll.bgr && dll.rgb);

    const std::vector<FixedCall> calls = FixedCalls();
    {
        std::string first;
        ASSERT_EQ(RunRound(dll, calls, &first), 0) << "before any thread started: " << first;
    }

    // The callers each finish a round before the churn starts, and keep
    // going until it has ended, so every attach, detach and reload below
    // happens while calls are running.
    std::atomic<int> callersReady{0};
    std::atomic<bool> churnDone{false};
    std::atomic<int> failures{0};
    std::atomic<int> rounds{0};
    std::vector<std::string> firstFailure(kCallerThreads);
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallerThreads; ++t) {
        callers.emplace_back([&, t] {
            for (int round = 0; round < kMinimumRounds || !churnDone.load(); ++round) {
                failures += RunRound(dll, calls, &firstFailure[t]);
                ++rounds;
                if (round == 0) ++callersReady;
            }
        });
    }
    while (callersReady.load() < kCallerThreads) Sleep(0);

    std::atomic<int> started{0};
    std::vector<std::thread> churners;
    for (int t = 0; t < kChurnThreads; ++t) {
        churners.emplace_back([&] {
            for (int i = 0; i < kThreadsPerChurner; ++i) {
                HANDLE thread = CreateThread(nullptr, 0, EndAtOnce, nullptr, 0, nullptr);
                if (thread == nullptr) continue;
                WaitForSingleObject(thread, INFINITE);
                CloseHandle(thread);
                ++started;
            }
        });
    }
    int reloads = 0;
    for (int i = 0; i < kReloads; ++i) {
        HMODULE again = LoadLibraryA("ZelkImageUtils.dll");
        if (again == nullptr) break;
        // The same module, counted once more, not a second copy.
        EXPECT_EQ(again, module);
        EXPECT_EQ(reinterpret_cast<ResizeFn>(GetProcAddress(again, "ResizeRGB24Linear")),
                  dll.linear);
        EXPECT_NE(FreeLibrary(again), 0);
        ++reloads;
    }
    for (std::thread& t : churners) t.join();
    churnDone.store(true);
    for (std::thread& t : callers) t.join();

    EXPECT_EQ(reloads, kReloads);
    EXPECT_EQ(started.load(), kChurnThreads * kThreadsPerChurner);
    EXPECT_EQ(failures.load(), 0) << "of " << 4 * rounds.load() << " calls";
    for (int t = 0; t < kCallerThreads; ++t) {
        EXPECT_TRUE(firstFailure[t].empty()) << "caller " << t << ": " << firstFailure[t];
    }
    {
        std::string first;
        EXPECT_EQ(RunRound(dll, calls, &first), 0) << "after the threads ended: " << first;
    }
    RecordProperty("calls", 4 * rounds.load());
    RecordProperty("threads_started", started.load());
    EXPECT_NE(FreeLibrary(module), 0);
}

}  // namespace

// Loads ZelkImageUtils.dll the way a host that never saw the import
// library does (LoadLibrary and GetProcAddress), and checks what such a
// host relies on: loading and thread notifications leave the floating-point
// control state alone, every export is found under its name and its
// ordinal, and (32-bit) every export removes its own arguments from the
// stack.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host_fpu.h"
#include "tiers.h"

namespace {

using zelk::test::ReadMxcsr;
using zelk::test::ReadX87ControlWord;
using zelk::test::WriteMxcsr;
using zelk::test::WriteX87ControlWord;

// Valid but unlike any start-up default: round down, 24-bit precision,
// all exceptions masked; SSE rounding up with flush-to-zero.
constexpr uint16_t kOddControlWord = 0x047F;
constexpr uint32_t kOddMxcsr = 0xDF80;

struct Export {
    const char* name;
    int ordinal;
    int argumentWords;
};

const Export kExports[] = {
    {"ResizeRGB24Nearest", 1, 8}, {"ResizeRGB24Linear", 2, 8}, {"ConvertYUV420ToBGR", 3, 6},
    {"ConvertYUV420ToRGB", 4, 6}, {"GetMajorVersion", 5, 0},   {"GetMinorVersion", 6, 0},
    {"GetBugfixVersion", 7, 0},
};

struct LoadRecord {
    HMODULE module;
    uint16_t controlWordAfter;
    uint32_t mxcsrAfter;
};

LoadRecord LoadWithOddControlState() {
    LoadRecord record = {};
    const uint16_t savedWord = ReadX87ControlWord();
    const uint32_t savedMxcsr = ReadMxcsr();
    WriteX87ControlWord(kOddControlWord);
    WriteMxcsr(kOddMxcsr);
    record.module = LoadLibraryA("ZelkImageUtils.dll");
    record.controlWordAfter = ReadX87ControlWord();
    record.mxcsrAfter = ReadMxcsr();
    WriteX87ControlWord(savedWord);
    WriteMxcsr(savedMxcsr);
    return record;
}

// Loaded once, by whichever test asks first; process detach comes at exit.
const LoadRecord& Library() {
    static const LoadRecord record = LoadWithOddControlState();
    return record;
}

using NotificationFn = void(WINAPI*)(HMODULE, DWORD, LPVOID);

// What the loader calls in a new or ending thread: the module's TLS
// callbacks, then its entry point (the C runtime's, which calls DllMain).
std::vector<NotificationFn> ThreadNotifications(HMODULE module) {
    const uint8_t* image = reinterpret_cast<const uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    std::vector<NotificationFn> calls;
    const IMAGE_DATA_DIRECTORY& tls = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    if (tls.Size != 0) {
        const auto* directory =
            reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(image + tls.VirtualAddress);
        const auto* callback = reinterpret_cast<const NotificationFn*>(
            static_cast<uintptr_t>(directory->AddressOfCallBacks));
        for (; callback != nullptr && *callback != nullptr; ++callback) calls.push_back(*callback);
    }
    calls.push_back(reinterpret_cast<NotificationFn>(
        const_cast<uint8_t*>(image) + nt->OptionalHeader.AddressOfEntryPoint));
    return calls;
}

FARPROC Find(const char* name) { return GetProcAddress(Library().module, name); }
FARPROC Find(int ordinal) {
    return GetProcAddress(Library().module, MAKEINTRESOURCEA(ordinal));
}

TEST(DllLoading, LoadsFromTheProgramDirectory) {
    ASSERT_NE(Library().module, nullptr) << "LoadLibrary error " << GetLastError();
}

TEST(DllLoading, LeavesTheFloatingPointControlStateAlone) {
    ASSERT_NE(Library().module, nullptr);
    EXPECT_EQ(Library().controlWordAfter, kOddControlWord);
    if (zelk::test::HostTier() >= 1) EXPECT_EQ(Library().mxcsrAfter, kOddMxcsr);
}

// Thread attach and detach run in the thread that starts or ends, whose
// floating-point state belongs to the host's code. The notifications are
// made here directly, in this thread: Wine reloads a new thread's initial
// context once the attach notifications are done, which would hide a
// change made there.
TEST(DllLoading, ThreadNotificationsLeaveTheFloatingPointControlStateAlone) {
    ASSERT_NE(Library().module, nullptr);
    const std::vector<NotificationFn> calls = ThreadNotifications(Library().module);
    for (DWORD reason : {DWORD{DLL_THREAD_ATTACH}, DWORD{DLL_THREAD_DETACH}}) {
        const uint16_t savedWord = ReadX87ControlWord();
        const uint32_t savedMxcsr = ReadMxcsr();
        WriteX87ControlWord(kOddControlWord);
        WriteMxcsr(kOddMxcsr);
        for (NotificationFn call : calls) call(Library().module, reason, nullptr);
        const uint16_t word = ReadX87ControlWord();
        const uint32_t mxcsr = ReadMxcsr();
        WriteX87ControlWord(savedWord);
        WriteMxcsr(savedMxcsr);
        EXPECT_EQ(word, kOddControlWord) << "reason " << reason;
        if (zelk::test::HostTier() >= 1) EXPECT_EQ(mxcsr, kOddMxcsr) << "reason " << reason;
    }
}

TEST(DllExports, EachIsFoundByNameAndByOrdinalAtOneAddress) {
    ASSERT_NE(Library().module, nullptr);
    for (const Export& e : kExports) {
        const FARPROC byName = Find(e.name);
        EXPECT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(byName, Find(e.ordinal)) << e.name << " @" << e.ordinal;
    }
    EXPECT_EQ(Find("GetMajorVersion"), Find("GetMinorVersion"));
    EXPECT_NE(Find("GetMajorVersion"), Find("GetBugfixVersion"));
    EXPECT_EQ(Find(8), nullptr);
}

TEST(DllExports, NoDecoratedNames) {
    ASSERT_NE(Library().module, nullptr);
    EXPECT_EQ(Find("GetMajorVersion@0"), nullptr);
    EXPECT_EQ(Find("_GetMajorVersion@0"), nullptr);
    EXPECT_EQ(Find("ResizeRGB24Nearest@32"), nullptr);
    EXPECT_EQ(Find("_ConvertYUV420ToBGR@24"), nullptr);
}

#if defined(__i386__)
// One call made the way a stdcall caller makes it: arguments pushed right
// to left below a stack pointer at a chosen offset from a 16-byte boundary
// (hosts built with other compilers keep only 4-byte alignment), the
// callee expected to pop them. The thunk keeps its own state in
// callee-saved registers, so a callee that pops nothing, or pops too
// much, cannot derail it.
struct StackCall {
    FARPROC fn;
    const uint32_t* args;
    uint32_t count;
    uint32_t misalignment;
    uint32_t espBeforePush;
    uint32_t espAfterReturn;
    uint32_t result;
};

void CallLikeAStdcallHost(StackCall* call) {
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "andl $-16, %%esp\n\t"
        "subl 12(%%ebx), %%esp\n\t"
        "movl %%esp, 16(%%ebx)\n\t"
        "movl 8(%%ebx), %%ecx\n\t"
        "movl 4(%%ebx), %%edx\n\t"
        "testl %%ecx, %%ecx\n\t"
        "jz 2f\n"
        "1:\n\t"
        "pushl -4(%%edx,%%ecx,4)\n\t"
        "decl %%ecx\n\t"
        "jnz 1b\n"
        "2:\n\t"
        "call *(%%ebx)\n\t"
        "movl %%esp, 20(%%ebx)\n\t"
        "movl %%eax, 24(%%ebx)\n\t"
        "movl %%esi, %%esp"
        :
        : "b"(call)
        : "eax", "ecx", "edx", "esi", "memory", "cc");
}

uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
uint32_t Word(int32_t v) { return static_cast<uint32_t>(v); }

#endif  // __i386__

// Arguments that make each export do real work on small images.
struct Images {
    uint8_t src[4 * 4 * 3];
    uint8_t dst[6 * 5 * 3];
    uint8_t y[4 * 2];
    uint8_t u[2];
    uint8_t v[2];
    const uint8_t* planes[3];
    int32_t steps[3];
    Images() {
        for (size_t i = 0; i < sizeof(src); ++i) src[i] = static_cast<uint8_t>(i * 37);
        std::memset(y, 120, sizeof(y));
        u[0] = u[1] = 90;
        v[0] = v[1] = 200;
        planes[0] = y;
        planes[1] = u;
        planes[2] = v;
        steps[0] = 4;
        steps[1] = steps[2] = 2;
    }
#if defined(__i386__)
    std::vector<uint32_t> ArgumentsFor(int ordinal) const {
        switch (ordinal) {
            case 1:
            case 2:
                return {Word(src), Word(12), Word(4), Word(4), Word(dst), Word(18), Word(6),
                        Word(5)};
            case 3:
            case 4:
                return {Word(planes), Word(steps), Word(dst), Word(12), Word(4), Word(2)};
            default:
                return {};
        }
    }
#endif
};

int32_t ExpectedResult(int ordinal) {
    return ordinal == 7 ? 0 : 1;  // GetBugfixVersion is 0; every other call succeeds
}

#if defined(__i386__)
TEST(DllExports, EveryExportRemovesItsArgumentsFromTheStack) {
    ASSERT_NE(Library().module, nullptr);
    Images images;
    for (const Export& e : kExports) {
        const std::vector<uint32_t> args = images.ArgumentsFor(e.ordinal);
        ASSERT_EQ(static_cast<int>(args.size()), e.argumentWords) << e.name;
        for (uint32_t misalignment : {0u, 4u, 8u, 12u}) {
            StackCall call = {Find(e.name), args.data(), static_cast<uint32_t>(args.size()),
                              misalignment, 0, 0, 0xFFFFFFFFu};
            ASSERT_NE(call.fn, nullptr) << e.name;
            CallLikeAStdcallHost(&call);
            EXPECT_EQ(static_cast<int32_t>(call.espAfterReturn - call.espBeforePush), 0)
                << e.name << " left the stack off by that many bytes (stack misaligned by "
                << misalignment << ")";
            EXPECT_EQ(static_cast<int32_t>(call.result), ExpectedResult(e.ordinal))
                << e.name << " (stack misaligned by " << misalignment << ")";
        }
    }
}
#endif  // __i386__

using VersionFn = int32_t(__stdcall*)();
using ConvertFn = int32_t(__stdcall*)(const uint8_t* const*, const int32_t*, uint8_t*, int32_t,
                                      int32_t, int32_t);

TEST(DllExports, VersionIsOnePointOneZero) {
    ASSERT_NE(Library().module, nullptr);
    EXPECT_EQ(reinterpret_cast<VersionFn>(Find("GetMajorVersion"))(), 1);
    EXPECT_EQ(reinterpret_cast<VersionFn>(Find("GetMinorVersion"))(), 1);
    EXPECT_EQ(reinterpret_cast<VersionFn>(Find("GetBugfixVersion"))(), 0);
}

TEST(DllExports, ConversionOfASmallImage) {
    ASSERT_NE(Library().module, nullptr);
    Images images;
    for (const char* name : {"ConvertYUV420ToBGR", "ConvertYUV420ToRGB"}) {
        const ConvertFn convert = reinterpret_cast<ConvertFn>(Find(name));
        ASSERT_NE(convert, nullptr) << name;
        std::memset(images.dst, 0xEE, sizeof(images.dst));
        EXPECT_EQ(convert(images.planes, images.steps, images.dst, 12, 4, 2),
                  ExpectedResult(3))
            << name;
        EXPECT_EQ(convert(images.planes, images.steps, nullptr, 12, 4, 2), 0) << name;
    }
}

DWORD WINAPI DoNothing(LPVOID) { return 0; }

// Thread attach and detach run DllMain again; the library must keep
// answering exactly as before.
TEST(DllExports, ResultsSurviveThreadAttachAndDetach) {
    ASSERT_NE(Library().module, nullptr);
    const ConvertFn convert = reinterpret_cast<ConvertFn>(Find("ConvertYUV420ToBGR"));
    Images images;
    std::memset(images.dst, 0xEE, sizeof(images.dst));
    const int32_t before = convert(images.planes, images.steps, images.dst, 12, 4, 2);
    std::vector<uint8_t> first(images.dst, images.dst + sizeof(images.dst));
    for (int i = 0; i < 4; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    std::memset(images.dst, 0xEE, sizeof(images.dst));
    EXPECT_EQ(convert(images.planes, images.steps, images.dst, 12, 4, 2), before);
    EXPECT_EQ(std::vector<uint8_t>(images.dst, images.dst + sizeof(images.dst)), first);
}

}  // namespace

// What a 64-bit Windows host may rely on across every call into the DLL:
// the registers the x64 calling convention makes callee-saved (rbx, rbp,
// rdi, rsi, rsp, r12-r15, xmm6-xmm15) and the floating-point control state
// (MXCSR, x87 control word) come back as they went in. The compiler of a
// host keeps live values there across the call, so a routine that spills
// xmm6 without restoring it corrupts the host, not itself.
//
// An assembly thunk seeds each of those registers with a pattern, passes
// the arguments as the convention does (four in rcx, rdx, r8, r9, the rest
// on the stack above 32 bytes of home space), calls the export and records
// every register afterwards. The 32-bit arguments go in with garbage in
// their upper halves, which the convention leaves undefined and hosts do
// leave there; the results must not depend on it.
#if defined(__x86_64__)

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host_fpu.h"

namespace {

struct X64Call {
    uint64_t fn;
    uint64_t args[8];
    uint64_t gprIn[8];  // rbx rbp rdi rsi r12 r13 r14 r15
    uint64_t gprOut[8];
    uint8_t xmmIn[10][16];  // xmm6 .. xmm15
    uint8_t xmmOut[10][16];
    uint64_t rspBefore;
    uint64_t rspAfter;
    uint64_t result;
    uint32_t mxcsrIn;
    uint32_t mxcsrOut;
    uint16_t controlWordIn;
    uint16_t controlWordOut;
};
static_assert(offsetof(X64Call, args) == 8, "thunk offsets");
static_assert(offsetof(X64Call, gprIn) == 72, "thunk offsets");
static_assert(offsetof(X64Call, gprOut) == 136, "thunk offsets");
static_assert(offsetof(X64Call, xmmIn) == 200, "thunk offsets");
static_assert(offsetof(X64Call, xmmOut) == 360, "thunk offsets");
static_assert(offsetof(X64Call, rspBefore) == 520, "thunk offsets");
static_assert(offsetof(X64Call, mxcsrIn) == 544, "thunk offsets");
static_assert(offsetof(X64Call, controlWordIn) == 552, "thunk offsets");

extern "C" void ZelkCallCheckedX64(X64Call* call);

// The thunk keeps its way back in two statics rather than in any register
// or stack slot the callee could disturb; the tests run on one thread.
__asm__(
    "    .bss\n"
    "    .p2align 3\n"
    "zelk_x64_saved_rsp: .space 8\n"
    "zelk_x64_call: .space 8\n"
    "    .text\n"
    "    .globl ZelkCallCheckedX64\n"
    "    .def ZelkCallCheckedX64; .scl 2; .type 32; .endef\n"
    "ZelkCallCheckedX64:\n"
    // The host's own callee-saved state; 8 pushes and 168 bytes leave rsp
    // 16-byte aligned.
    "    pushq %rbx\n    pushq %rbp\n    pushq %rdi\n    pushq %rsi\n"
    "    pushq %r12\n    pushq %r13\n    pushq %r14\n    pushq %r15\n"
    "    subq $168, %rsp\n"
    "    movdqu %xmm6, 0(%rsp)\n    movdqu %xmm7, 16(%rsp)\n"
    "    movdqu %xmm8, 32(%rsp)\n    movdqu %xmm9, 48(%rsp)\n"
    "    movdqu %xmm10, 64(%rsp)\n    movdqu %xmm11, 80(%rsp)\n"
    "    movdqu %xmm12, 96(%rsp)\n    movdqu %xmm13, 112(%rsp)\n"
    "    movdqu %xmm14, 128(%rsp)\n    movdqu %xmm15, 144(%rsp)\n"
    "    stmxcsr 160(%rsp)\n    fnstcw 164(%rsp)\n"
    "    movq %rsp, zelk_x64_saved_rsp(%rip)\n"
    "    movq %rcx, zelk_x64_call(%rip)\n"
    "    movq %rcx, %rax\n"
    // Home space for four registers, then arguments 5 to 8.
    "    subq $64, %rsp\n"
    "    movq 40(%rax), %r10\n    movq %r10, 32(%rsp)\n"
    "    movq 48(%rax), %r10\n    movq %r10, 40(%rsp)\n"
    "    movq 56(%rax), %r10\n    movq %r10, 48(%rsp)\n"
    "    movq 64(%rax), %r10\n    movq %r10, 56(%rsp)\n"
    "    ldmxcsr 544(%rax)\n    fldcw 552(%rax)\n"
    "    movdqu 200(%rax), %xmm6\n    movdqu 216(%rax), %xmm7\n"
    "    movdqu 232(%rax), %xmm8\n    movdqu 248(%rax), %xmm9\n"
    "    movdqu 264(%rax), %xmm10\n    movdqu 280(%rax), %xmm11\n"
    "    movdqu 296(%rax), %xmm12\n    movdqu 312(%rax), %xmm13\n"
    "    movdqu 328(%rax), %xmm14\n    movdqu 344(%rax), %xmm15\n"
    "    movq 72(%rax), %rbx\n    movq 80(%rax), %rbp\n"
    "    movq 88(%rax), %rdi\n    movq 96(%rax), %rsi\n"
    "    movq 104(%rax), %r12\n    movq 112(%rax), %r13\n"
    "    movq 120(%rax), %r14\n    movq 128(%rax), %r15\n"
    "    movq 8(%rax), %rcx\n    movq 16(%rax), %rdx\n"
    "    movq 24(%rax), %r8\n    movq 32(%rax), %r9\n"
    "    movq %rsp, 520(%rax)\n"
    "    callq *0(%rax)\n"
    "    movq zelk_x64_call(%rip), %r11\n"
    "    movq %rsp, 528(%r11)\n    movq %rax, 536(%r11)\n"
    "    movq %rbx, 136(%r11)\n    movq %rbp, 144(%r11)\n"
    "    movq %rdi, 152(%r11)\n    movq %rsi, 160(%r11)\n"
    "    movq %r12, 168(%r11)\n    movq %r13, 176(%r11)\n"
    "    movq %r14, 184(%r11)\n    movq %r15, 192(%r11)\n"
    "    movdqu %xmm6, 360(%r11)\n    movdqu %xmm7, 376(%r11)\n"
    "    movdqu %xmm8, 392(%r11)\n    movdqu %xmm9, 408(%r11)\n"
    "    movdqu %xmm10, 424(%r11)\n    movdqu %xmm11, 440(%r11)\n"
    "    movdqu %xmm12, 456(%r11)\n    movdqu %xmm13, 472(%r11)\n"
    "    movdqu %xmm14, 488(%r11)\n    movdqu %xmm15, 504(%r11)\n"
    "    stmxcsr 548(%r11)\n    fnstcw 554(%r11)\n"
    "    movq zelk_x64_saved_rsp(%rip), %rsp\n"
    "    ldmxcsr 160(%rsp)\n    fldcw 164(%rsp)\n"
    "    movdqu 0(%rsp), %xmm6\n    movdqu 16(%rsp), %xmm7\n"
    "    movdqu 32(%rsp), %xmm8\n    movdqu 48(%rsp), %xmm9\n"
    "    movdqu 64(%rsp), %xmm10\n    movdqu 80(%rsp), %xmm11\n"
    "    movdqu 96(%rsp), %xmm12\n    movdqu 112(%rsp), %xmm13\n"
    "    movdqu 128(%rsp), %xmm14\n    movdqu 144(%rsp), %xmm15\n"
    "    addq $168, %rsp\n"
    "    popq %r15\n    popq %r14\n    popq %r13\n    popq %r12\n"
    "    popq %rsi\n    popq %rdi\n    popq %rbp\n    popq %rbx\n"
    "    retq\n");

const char* const kGprNames[8] = {"rbx", "rbp", "rdi", "rsi", "r12", "r13", "r14", "r15"};

// Valid but unlike any start-up default: round up with flush-to-zero and
// denormals-are-zero; x87 rounding down at 24-bit precision.
constexpr uint32_t kOddMxcsr = 0xDFC0;
constexpr uint16_t kOddControlWord = 0x047F;
constexpr uint32_t kMxcsrControlBits = 0xFFC0;

HMODULE Library() {
    static const HMODULE module = LoadLibraryA("ZelkImageUtils.dll");
    return module;
}

// A 32-bit argument as a host may leave it in a 64-bit register or slot.
uint64_t Int32Argument(int32_t value, uint64_t garbage) {
    return (garbage << 32) | static_cast<uint32_t>(value);
}
uint64_t PointerArgument(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Small images that make each export do real work, and destinations with
// a sentinel margin.
struct Images {
    uint8_t src[7 * 5 * 3];
    uint8_t dst[13 * 9 * 3 + 16];
    uint8_t y[8 * 6];
    uint8_t u[4 * 3];
    uint8_t v[4 * 3];
    const uint8_t* planes[3];
    int32_t steps[3];
    Images() {
        for (size_t i = 0; i < sizeof(src); ++i) src[i] = static_cast<uint8_t>(i * 37 + 11);
        for (size_t i = 0; i < sizeof(y); ++i) y[i] = static_cast<uint8_t>(i * 53 + 7);
        for (size_t i = 0; i < sizeof(u); ++i) u[i] = static_cast<uint8_t>(i * 71 + 90);
        for (size_t i = 0; i < sizeof(v); ++i) v[i] = static_cast<uint8_t>(i * 29 + 200);
        planes[0] = y;
        planes[1] = u;
        planes[2] = v;
        steps[0] = 8;
        steps[1] = steps[2] = 4;
        std::memset(dst, 0xEE, sizeof(dst));
    }
    std::vector<uint64_t> ArgumentsFor(int ordinal, uint64_t garbage) const {
        switch (ordinal) {
            case 1:
            case 2:
                return {PointerArgument(src),         Int32Argument(21, garbage),
                        Int32Argument(7, garbage),    Int32Argument(5, garbage),
                        PointerArgument(dst),         Int32Argument(39, garbage),
                        Int32Argument(13, garbage),   Int32Argument(9, garbage)};
            case 3:
            case 4:
                return {PointerArgument(planes),      PointerArgument(steps),
                        PointerArgument(dst),         Int32Argument(24, garbage),
                        Int32Argument(8, garbage),    Int32Argument(6, garbage)};
            default:
                return {};
        }
    }
};

struct Export {
    const char* name;
    int ordinal;
    int32_t result;
};
const Export kExports[] = {
    {"ResizeRGB24Nearest", 1, 1}, {"ResizeRGB24Linear", 2, 1}, {"ConvertYUV420ToBGR", 3, 1},
    {"ConvertYUV420ToRGB", 4, 1}, {"GetMajorVersion", 5, 1},   {"GetMinorVersion", 6, 1},
    {"GetBugfixVersion", 7, 0},
};

// Two complementary seed sets, so a callee that reloads some fixed value
// cannot match both by chance.
void Seed(X64Call* call, uint64_t pattern) {
    for (int r = 0; r < 8; ++r) call->gprIn[r] = pattern ^ (0x0101010101010101ull * (r + 1));
    for (int r = 0; r < 10; ++r)
        for (int b = 0; b < 16; ++b)
            call->xmmIn[r][b] = static_cast<uint8_t>((pattern >> (b % 8 * 8)) ^ (r * 16 + b));
    call->mxcsrIn = kOddMxcsr;
    call->controlWordIn = kOddControlWord;
}

// The bytes the export writes when called the ordinary way, with the same
// control state.
std::vector<uint8_t> DirectCallBytes(FARPROC fn, int ordinal) {
    Images images;
    const std::vector<uint64_t> a = images.ArgumentsFor(ordinal, 0);
    const uint16_t savedWord = zelk::test::ReadX87ControlWord();
    const uint32_t savedMxcsr = zelk::test::ReadMxcsr();
    zelk::test::WriteX87ControlWord(kOddControlWord);
    zelk::test::WriteMxcsr(kOddMxcsr);
    if (ordinal <= 2) {
        using ResizeFn = int32_t (*)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int32_t,
                                     int32_t, int32_t);
        reinterpret_cast<ResizeFn>(fn)(images.src, 21, 7, 5, images.dst, 39, 13, 9);
    } else if (ordinal <= 4) {
        using ConvertFn = int32_t (*)(const uint8_t* const*, const int32_t*, uint8_t*, int32_t,
                                      int32_t, int32_t);
        reinterpret_cast<ConvertFn>(fn)(images.planes, images.steps, images.dst, 24, 8, 6);
    }
    zelk::test::WriteX87ControlWord(savedWord);
    zelk::test::WriteMxcsr(savedMxcsr);
    return std::vector<uint8_t>(images.dst, images.dst + sizeof(images.dst));
}

TEST(DllX64Convention, EveryExportPreservesTheCalleeSavedRegistersAndControlState) {
    ASSERT_NE(Library(), nullptr) << "LoadLibrary error " << GetLastError();
    for (const Export& e : kExports) {
        const FARPROC fn = GetProcAddress(Library(), e.name);
        ASSERT_NE(fn, nullptr) << e.name;
        const std::vector<uint8_t> expected = DirectCallBytes(fn, e.ordinal);
        for (uint64_t pattern : {0xA5C3F00F5A3C0FF0ull, ~0xA5C3F00F5A3C0FF0ull}) {
            Images images;
            const std::vector<uint64_t> args = images.ArgumentsFor(e.ordinal, pattern >> 32);
            X64Call call = {};
            call.fn = reinterpret_cast<uint64_t>(fn);
            std::copy(args.begin(), args.end(), call.args);
            Seed(&call, pattern);
            ZelkCallCheckedX64(&call);
            EXPECT_EQ(static_cast<int32_t>(call.result), e.result) << e.name;
            EXPECT_EQ(call.rspAfter, call.rspBefore) << e.name << ": rsp";
            for (int r = 0; r < 8; ++r)
                EXPECT_EQ(call.gprOut[r], call.gprIn[r]) << e.name << ": " << kGprNames[r];
            for (int r = 0; r < 10; ++r)
                EXPECT_EQ(std::memcmp(call.xmmOut[r], call.xmmIn[r], 16), 0)
                    << e.name << ": xmm" << r + 6;
            // The exception flags (bits 0-5) are status, which any inexact
            // operation sets; the rest is the host's control state.
            EXPECT_EQ(call.mxcsrOut & kMxcsrControlBits, call.mxcsrIn & kMxcsrControlBits)
                << e.name << ": MXCSR";
            EXPECT_EQ(call.controlWordOut, call.controlWordIn) << e.name << ": x87 control word";
            EXPECT_EQ(std::vector<uint8_t>(images.dst, images.dst + sizeof(images.dst)), expected)
                << e.name << ": output with garbage in the upper halves of 32-bit arguments";
        }
    }
}

// The thunk itself must see a clobbered register, or the test above
// proves nothing: a callee that trashes every callee-saved register.
__asm__(
    "    .text\n"
    "zelk_x64_clobber_all:\n"
    "    xorl %ebx, %ebx\n    xorl %ebp, %ebp\n    xorl %edi, %edi\n    xorl %esi, %esi\n"
    "    xorl %r12d, %r12d\n    xorl %r13d, %r13d\n    xorl %r14d, %r14d\n    xorl %r15d, %r15d\n"
    "    pxor %xmm6, %xmm6\n    pxor %xmm15, %xmm15\n"
    "    subq $8, %rsp\n    movl $0x1F80, (%rsp)\n    ldmxcsr (%rsp)\n"
    "    movw $0x037F, (%rsp)\n    fldcw (%rsp)\n    addq $8, %rsp\n"
    "    movl $7, %eax\n"
    "    retq\n"
    "    .globl ZelkX64ClobberAll\n"
    "ZelkX64ClobberAll: jmp zelk_x64_clobber_all\n");
extern "C" int32_t ZelkX64ClobberAll();

TEST(DllX64Convention, TheCheckSeesAClobberingCallee) {
    X64Call call = {};
    call.fn = reinterpret_cast<uint64_t>(&ZelkX64ClobberAll);
    Seed(&call, 0xA5C3F00F5A3C0FF0ull);
    ZelkCallCheckedX64(&call);
    EXPECT_EQ(call.result, 7u);
    EXPECT_EQ(call.rspAfter, call.rspBefore);
    for (int r = 0; r < 8; ++r) EXPECT_NE(call.gprOut[r], call.gprIn[r]) << kGprNames[r];
    EXPECT_NE(std::memcmp(call.xmmOut[0], call.xmmIn[0], 16), 0);
    EXPECT_EQ(std::memcmp(call.xmmOut[1], call.xmmIn[1], 16), 0);
    EXPECT_NE(std::memcmp(call.xmmOut[9], call.xmmIn[9], 16), 0);
    EXPECT_EQ(call.mxcsrOut, 0x1F80u);
    EXPECT_EQ(call.controlWordOut, 0x037F);
}

}  // namespace

#endif  // __x86_64__

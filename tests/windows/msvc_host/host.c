/*
 * A host built the way Windows programs are: compiled by clang-cl for the
 * MSVC ABI, linked by lld-link with /SAFESEH against ZelkImageUtils.lib and
 * the installed header, nothing else of the library. It has no C runtime
 * (its own entry point, /NODEFAULTLIB) and calls kernel32 directly.
 *
 * On 32-bit x86 every export is called through a thunk that pushes the arguments the way
 * a stdcall caller does, below a stack pointer misaligned by 0, 4, 8 or 12
 * bytes, with patterns in ebx, esi, edi and ebp; afterwards esp must be
 * back where the pushes began (the callee removed its arguments) and the
 * four registers must hold their patterns. Each call's line of output (see
 * cases.h) goes to standard output for comparison with the Linux build's;
 * a broken register or stack pointer is reported on its own line starting
 * with "FAIL" and gives exit status 1.
 */
#include "cases.h"

#define STD_OUTPUT_HANDLE ((unsigned long)-11)
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

/* The compiler may emit calls to these for loops and copies; without a
 * runtime the host brings its own. */
void* __cdecl memset(void* dst, int value, size_t count) {
    unsigned char* d = (unsigned char*)dst;
    while (count--) *d++ = (unsigned char)value;
    return dst;
}
void* __cdecl memcpy(void* dst, const void* src, size_t count) {
    unsigned char* d = (unsigned char*)dst;
    const unsigned char* s = (const unsigned char*)src;
    while (count--) *d++ = *s++;
    return dst;
}

static void* g_out;
static int g_failures;

static void Write(const char* text, int length) {
    unsigned long written = 0;
    WriteFile(g_out, text, (unsigned long)length, &written, 0);
}

#if defined(_M_IX86)
static uint32_t g_calls;

static void WriteText(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    Write(text, n);
}

static void Fail(int ordinal, const char* what) {
    static const char* const kNames[8] = {"", "ResizeRGB24Nearest", "ResizeRGB24Linear",
                                          "ConvertYUV420ToBGR", "ConvertYUV420ToRGB",
                                          "GetMajorVersion", "GetMinorVersion",
                                          "GetBugfixVersion"};
    WriteText("FAIL ");
    WriteText(kNames[ordinal]);
    WriteText(": ");
    WriteText(what);
    WriteText("\n");
    ++g_failures;
}

typedef struct {
    uintptr_t fn;          /* 0 */
    uint32_t args[8];      /* 4 */
    uint32_t count;        /* 36 */
    uint32_t misalignment; /* 40 */
    uint32_t espBefore;    /* 44: before the first push */
    uint32_t espAfter;     /* 48: after the return */
    uint32_t regs[4];      /* 52: ebx, esi, edi, ebp after the return */
    uint32_t result;       /* 68 */
} HostCall;

/* The patterns the thunk loads (written out again in its assembly). */
static const uint32_t kSeeds[4] = {0xB0B1C2D3u, 0x5151A5A5u, 0xD1D10F0Fu, 0xB9B93C3Cu};

/* The way back is kept in statics, out of reach of a callee that leaves
 * the stack pointer or any register wrong. */
static HostCall* g_call;
static uint32_t g_savedEsp;

static __declspec(naked) void __cdecl CallChecked(void) {
    __asm {
        push ebx
        push esi
        push edi
        push ebp
        mov g_savedEsp, esp
        mov eax, g_call
        and esp, -16
        sub esp, [eax + 40]
        mov [eax + 44], esp
        mov ecx, [eax + 36]
    next_argument:
        test ecx, ecx
        jz call_export
        push dword ptr [eax + ecx * 4]
        dec ecx
        jmp next_argument
    call_export:
        mov ebx, 0B0B1C2D3h
        mov esi, 05151A5A5h
        mov edi, 0D1D10F0Fh
        mov ebp, 0B9B93C3Ch
        call dword ptr [eax]
        mov ecx, g_call
        mov [ecx + 48], esp
        mov [ecx + 52], ebx
        mov [ecx + 56], esi
        mov [ecx + 60], edi
        mov [ecx + 64], ebp
        mov [ecx + 68], eax
        mov esp, g_savedEsp
        pop ebp
        pop edi
        pop esi
        pop ebx
        ret
    }
}

/* A callee that breaks every rule the thunk checks: it clobbers the four
 * registers and returns without removing its one argument. */
static __declspec(naked) void __cdecl BreakEveryRule(void) {
    __asm {
        xor ebx, ebx
        xor esi, esi
        xor edi, edi
        xor ebp, ebp
        mov eax, 7
        ret
    }
}

static int CheckCall(HostCall* call) {
    int broken = 0;
    int i;
    g_call = call;
    CallChecked();
    broken += call->espAfter != call->espBefore;
    for (i = 0; i < 4; ++i) broken += call->regs[i] != kSeeds[i];
    return broken;
}

static int32_t Invoke(int ordinal, const uintptr_t* args, int count) {
    static const char* const kRegisterNames[4] = {"ebx changed", "esi changed", "edi changed",
                                                  "ebp changed"};
    /* Taken here, through the import library's __imp_ pointers. */
    const uintptr_t exports[8] = {0,
                                  (uintptr_t)&ResizeRGB24Nearest,
                                  (uintptr_t)&ResizeRGB24Linear,
                                  (uintptr_t)&ConvertYUV420ToBGR,
                                  (uintptr_t)&ConvertYUV420ToRGB,
                                  (uintptr_t)&GetMajorVersion,
                                  (uintptr_t)&GetMinorVersion,
                                  (uintptr_t)&GetBugfixVersion};
    static HostCall call;
    int i;
    call.fn = exports[ordinal];
    for (i = 0; i < count; ++i) call.args[i] = (uint32_t)args[i];
    call.count = (uint32_t)count;
    call.misalignment = (g_calls++ % 4u) * 4u;
    CheckCall(&call);
    if (call.espAfter != call.espBefore) Fail(ordinal, "stack pointer not restored");
    for (i = 0; i < 4; ++i)
        if (call.regs[i] != kSeeds[i]) Fail(ordinal, kRegisterNames[i]);
    return (int32_t)call.result;
}

#else
/* x86-64: one calling convention, no thunk; the gtest suite of the DLL
 * checks the callee-saved registers there. */
#include "direct_invoke.h"
#define Invoke ZelkInvokeDirect
#endif

void __cdecl HostMain(void) {
    g_out = GetStdHandle(STD_OUTPUT_HANDLE);
#if defined(_M_IX86)
    static HostCall selfCheck;
    /* The thunk must see a broken callee, or its checks prove nothing. */
    selfCheck.fn = (uintptr_t)&BreakEveryRule;
    selfCheck.count = 1;
    if (CheckCall(&selfCheck) != 5 || selfCheck.result != 7) {
        WriteText("FAIL the register check does not see a clobbering callee\n");
        ExitProcess(1);
    }
#endif
    ZelkRunCases(Invoke, Write);
    ExitProcess(g_failures == 0 ? 0u : 1u);
}

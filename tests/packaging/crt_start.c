/* The entry point a C runtime gives an MSVC-ABI console program, for hosts
 * linked here without one (no Windows SDK or Visual C++ runtime on the
 * build machine): main's result becomes the exit status. */
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

int main(void);

void __cdecl mainCRTStartup(void) { ExitProcess((unsigned int)main()); }

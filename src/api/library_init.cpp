// Library start-up: select the processor tier once the C runtime is up.
#include "cpu/cpu_probe.h"

#if defined(_WIN32)
#include <windows.h>

// Runs for every reason code; the probe is cached, so each call stores the
// same tier again. Never fails, so the library always loads.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    zelk::InitDispatch();
    return TRUE;
}
#else
// The ELF counterpart of process attach.
__attribute__((constructor)) static void ZelkLibraryInit() { zelk::InitDispatch(); }
#endif

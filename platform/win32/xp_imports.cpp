// The import slot of GetTickCount64, defined by the library itself so that
// Sendora.dll loads on Windows XP.
//
// The static MinGW-w64 winpthreads (its timed waits, misc.c) calls
// GetTickCount64 through the import slot __imp__GetTickCount64@0. Left to
// the kernel32 import library, that slot makes the DLL import a function XP
// lacks, and XP refuses to load the DLL. This object is linked into the DLL
// itself, so its definition of the slot is there before the import library
// is searched and the import never appears. The slot points at
// TickCount64, which calls the real function where Windows has it.
#include <windows.h>

#include "platform/win32/tick_count.h"

namespace {

ULONGLONG WINAPI TickCount64ForImportSlot() { return platform::win32::TickCount64(); }

}  // namespace

extern "C" {
extern ULONGLONG(WINAPI* const importedGetTickCount64)() __asm__("__imp__GetTickCount64@0");
ULONGLONG(WINAPI* const importedGetTickCount64)() = TickCount64ForImportSlot;
}

// The library's own module handle, where its icon and bitmap resources live.
#pragma once

#include <windows.h>

// The linker's symbol for the start of the running image: the DLL itself,
// whichever program loaded it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace config_dialog {

inline HINSTANCE ThisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Runs a window or dialog procedure body: an exception must not unwind
// through the dialog manager's frames, so it ends here as "not handled".
template <typename F>
INT_PTR CatchAtCallback(F&& body) {
    try {
        return body();
    } catch (...) {
        return FALSE;
    }
}

}  // namespace config_dialog

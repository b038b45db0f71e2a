// dialog-pager.exe: turns the pages of a configuration window that another
// program (sendora-host.exe --configure) has open, for taking pictures of it.
//
//   dialog-pager.exe wait     waits for the window; prints its screen
//                             rectangle as "x y width height"
//   dialog-pager.exe tab N    selects tab N, as a click on it would
//   dialog-pager.exe close    closes the window
#include <windows.h>
// commctrl.h needs the types of windows.h first.
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int TabStrip = 1001;

BOOL CALLBACK FindConfigWindow(HWND window, LPARAM found) {
    char caption[64] = {}, cls[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    GetClassNameA(window, cls, sizeof cls);
    if (std::strcmp(caption, "Sendora") == 0 && std::strcmp(cls, "#32770") == 0 &&
        GetDlgItem(window, TabStrip) && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The open configuration window, waiting up to 30 seconds for it.
HWND WaitForWindow() {
    for (int attempt = 0; attempt < 300; ++attempt) {
        HWND found = nullptr;
        EnumWindows(FindConfigWindow, reinterpret_cast<LPARAM>(&found));
        if (found) return found;
        Sleep(100);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialog-pager.exe wait | tab N | close\n");
        return 2;
    }
    HWND window = WaitForWindow();
    if (!window) {
        std::fprintf(stderr, "dialog-pager: no configuration window\n");
        return 1;
    }
    if (std::strcmp(argv[1], "wait") == 0) {
        RECT rect = {};
        GetWindowRect(window, &rect);
        std::printf("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        return 0;
    }
    if (std::strcmp(argv[1], "tab") == 0 && argc == 3) {
        // Moving the focus to a tab selects it with the notifications of a
        // click, and needs no pointer into the other process.
        SendDlgItemMessageA(window, TabStrip, TCM_SETCURFOCUS, std::atoi(argv[2]), 0);
        return 0;
    }
    if (std::strcmp(argv[1], "close") == 0) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    std::fprintf(stderr, "dialog-pager: unknown command %s\n", argv[1]);
    return 2;
}

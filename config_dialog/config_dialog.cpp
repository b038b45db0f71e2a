// The configuration window: common controls, the main window from an
// in-memory template with its title, picture, tab strip and save button,
// its fonts, and the two pages switched by the tabs.
#include "config_dialog/config_dialog.h"

#include <windows.h>
// commctrl.h needs the types of windows.h first.
#include <commctrl.h>

#include <array>
#include <utility>

#include "config_dialog/dialog_template.h"
#include "config_dialog/fonts.h"
#include "config_dialog/pages.h"
#include "config_dialog/this_module.h"
#include "platform/win32/handles.h"

namespace config_dialog {
namespace {

constexpr WORD TabStrip = 1001;
constexpr WORD TitleLabel = 1021;
constexpr WORD SaveButton = 1068;
constexpr WORD IconResource = 105;
constexpr WORD TvBitmapResource = 108;

constexpr DialogRect WindowRect = {223, 159, 130, 200};
constexpr DialogRect PagePlace = {6, 49, 117, 129};
constexpr DWORD WindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WindowExtendedStyle = WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;

// In creation order, which is also the keyboard order.
const std::array<ControlRow, 4> WindowControls = {{
    {TabStrip, ControlKind::TabStrip, "", {5, 35, 120, 145}},
    {TitleLabel, ControlKind::Label, "Sendora", {40, 0, 110, 25}},
    {SaveButton, ControlKind::PushButton, "Gem", {45, 185, 35, 10}},
    {1070, ControlKind::Picture, "", {0, 0, 40, 31}, TvBitmapResource},
}};

// False while the open window's pages still have to be filled from the
// settings; each opening clears it.
bool ControlsFilled = false;

// What one open window owns: its pages and the fonts it made. The bold font
// serves the save button and both pages' "?" buttons.
struct DialogWindow {
    HWND window = nullptr;
    Pages pages;
    UniqueFont titleFont;
    UniqueFont boldFont;

    HWND PageAt(LRESULT tabIndex) const {
        if (tabIndex == 0) return pages.generelt;
        if (tabIndex == 1) return pages.download;
        return nullptr;
    }
};

// The window that is open now, if any; there is never more than one.
DialogWindow* openWindow = nullptr;

// Uses InitCommonControlsEx when the installed library has it, and the
// older InitCommonControls otherwise; a missing library is not an error.
// InitCommonControls is imported, so the library stays loaded, with the
// tab strip's window class, after this handle is released.
void MakeCommonControlsReady() {
    platform::win32::UniqueModule comctl32(LoadLibraryA("COMCTL32.DLL"));
    if (!comctl32) return;
    using InitEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto initEx = reinterpret_cast<InitEx>(
        reinterpret_cast<void*>(GetProcAddress(comctl32.Get(), "InitCommonControlsEx")));
    if (initEx) {
        INITCOMMONCONTROLSEX classes = {sizeof classes,
                                        ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_INTERNET_CLASSES};
        initEx(&classes);
    } else {
        InitCommonControls();
    }
}

void SetIcons(HWND window) {
    for (auto [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
        const int size = GetSystemMetrics(metric);
        // Shared icons stay with the module; nobody destroys them.
        HANDLE icon =
            LoadImageA(ThisModule(), MAKEINTRESOURCEA(IconResource), IMAGE_ICON, size, size, LR_SHARED);
        SendMessageA(window, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    }
}

void InsertTab(HWND tabStrip, int index, const char* text) {
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(text);
    item.iImage = -1;
    SendMessageA(tabStrip, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
}

// Puts a page inside the tab strip, below its tabs and above it in the
// z-order, so that the strip is drawn behind the page.
void PlacePage(HWND window, HWND page) {
    RECT place = {PagePlace.x, PagePlace.y, 0, 0};
    MapDialogRect(window, &place);
    SetWindowPos(page, HWND_TOP, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// The work of the initialisation message, once the template has made the
// window and its controls.
void BuildWindow(DialogWindow& state, HWND window) {
    state.window = window;
    SetIcons(window);
    state.titleFont.Reset(MakeFont("Impact", 28, NormalWeight));
    state.boldFont.Reset(MakeBoldButtonFont());
    SendDlgItemMessageA(window, TitleLabel, WM_SETFONT, reinterpret_cast<WPARAM>(state.titleFont.Get()),
                        FALSE);
    SendDlgItemMessageA(window, SaveButton, WM_SETFONT, reinterpret_cast<WPARAM>(state.boldFont.Get()),
                        FALSE);
    HWND tabStrip = GetDlgItem(window, TabStrip);
    InsertTab(tabStrip, 0, "Generelt");
    InsertTab(tabStrip, 1, "Download");
    state.pages.generelt = BuildGenereltPage(window, state.boldFont.Get());
    state.pages.download = BuildDownloadPage(window, state.boldFont.Get());
    PlacePage(window, state.pages.generelt);
    PlacePage(window, state.pages.download);
    ShowWindow(state.pages.download, SW_HIDE);
    SendMessageA(tabStrip, TCM_SETCURSEL, 0, 0);
}

// The page of the tab selected at this moment: hidden when it is being
// left, shown when it has just been selected.
void OnTabNotification(const DialogWindow& state, const NMHDR& notification) {
    if (notification.idFrom != TabStrip) return;
    if (notification.code != static_cast<UINT>(TCN_SELCHANGING) &&
        notification.code != static_cast<UINT>(TCN_SELCHANGE))
        return;
    HWND page = state.PageAt(SendMessageA(notification.hwndFrom, TCM_GETCURSEL, 0, 0));
    if (page) ShowWindow(page, notification.code == static_cast<UINT>(TCN_SELCHANGE) ? SW_SHOW : SW_HIDE);
}

INT_PTR HandleMessage(DialogWindow& state, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NOTIFY:
            OnTabNotification(state, *reinterpret_cast<const NMHDR*>(lParam));
            return FALSE;  // a tab change is never refused
        case WM_COMMAND:
            if (LOWORD(wParam) == SaveButton && HIWORD(wParam) == BN_CLICKED) {
                SaveControls(state.pages);
                // Shown whether or not the registry took the values.
                MessageBoxA(nullptr, "Gemt", "Sendora", MB_OK);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            // The close command of the title bar and the system menu.
            EndDialog(state.window, 0);
            return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CatchAtCallback([&]() -> INT_PTR {
        if (message == WM_INITDIALOG) {
            BuildWindow(*reinterpret_cast<DialogWindow*>(lParam), window);
            SetWindowLongPtrA(window, DWLP_USER, lParam);
        }
        // Messages that come before the window is built (its font, and those
        // that building it sends) find no state and get the standard handling.
        auto* state = reinterpret_cast<DialogWindow*>(GetWindowLongPtrA(window, DWLP_USER));
        if (!state) return FALSE;
        INT_PTR handled = message == WM_INITDIALOG ? TRUE : HandleMessage(*state, message, wParam, lParam);
        // The first message with the window built is the initialisation, so
        // the controls are filled before the window is shown.
        if (!ControlsFilled) {
            FillControls(state->pages);
            ControlsFilled = true;
        }
        return handled;
    });
}

void BringToFront(HWND window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

}  // namespace

void ShowConfigDialog() {
    if (openWindow) {
        // The host's windows keep working while the window is open, so the
        // host can ask again; the open window, with its edits, stays the one.
        if (openWindow->window) BringToFront(openWindow->window);
        return;
    }
    ControlsFilled = false;
    MakeCommonControlsReady();
    // Without WS_VISIBLE the window stays hidden until its modal loop runs.
    DialogTemplate window(WindowStyle, WindowExtendedStyle, WindowRect, "Sendora");
    for (const ControlRow& row : WindowControls) window.Add(row);
    DialogWindow state;
    openWindow = &state;
    DialogBoxIndirectParamA(ThisModule(), window.Get(), nullptr, WindowProc,
                            reinterpret_cast<LPARAM>(&state));
    openWindow = nullptr;
    // `state` goes now, and with it the fonts of the window and its pages.
}

}  // namespace config_dialog

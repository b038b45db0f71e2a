// The two pages of the configuration window: "Generelt" (the log switch and
// the texts of the overview meter) and "Download" (the category pages).
#pragma once

#include <windows.h>

#include <string>

namespace config_dialog {

// The two page windows of one configuration window, children of it: tab
// index 0 shows `generelt`, index 1 `download`.
struct Pages {
    HWND generelt = nullptr;
    HWND download = nullptr;
};

// Create the page with its controls and page procedure as a child dialog of
// `mainWindow`, with `helpButtonFont` (owned by the caller) on its "?"
// button, show it and return it; null when the dialog manager refused it.
HWND BuildGenereltPage(HWND mainWindow, HFONT helpButtonFont);
HWND BuildDownloadPage(HWND mainWindow, HFONT helpButtonFont);

// Fills every control of both pages from the settings, storing the default
// of a setting that reads empty, then enables the category boxes by the
// stored "AdvancedDownload" text.
void FillControls(const Pages& pages);

// Writes every control of both pages to its setting, changed or not; write
// failures are silent.
void SaveControls(const Pages& pages);

// Enables the 22 category boxes of `downloadPage` when `text`, trimmed of
// blanks and upper-cased, is exactly "1"; disables them otherwise. Their
// check marks stay as they are.
void SetCategoriesEnabled(HWND downloadPage, const std::string& text);

}  // namespace config_dialog

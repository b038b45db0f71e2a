#include "config_dialog/fonts.h"

#include <cstring>

namespace config_dialog {
namespace {

// Vertical pixels per inch of the screen, asked when a window is built.
int ScreenPixelsPerInchY() {
    HDC screen = GetDC(nullptr);
    int perInch = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return perInch;
}

}  // namespace

HFONT MakeFont(const char* face, int points, int weight) {
    LOGFONTA description = {};
    // The integer division truncates, as the height rule asks.
    description.lfHeight = -(points * ScreenPixelsPerInchY() / 72);
    description.lfWeight = weight;
    std::strncpy(description.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&description);
}

HFONT MakeBoldButtonFont() { return MakeFont("MS Sans Serif", 8, BoldWeight); }

}  // namespace config_dialog

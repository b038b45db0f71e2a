// Fonts of the configuration window, made from a logical font description.
#pragma once

#include <windows.h>

#include "platform/win32/handles.h"

namespace config_dialog {

struct FontTraits {
    using Handle = HFONT;
    static HFONT Invalid() { return nullptr; }
    static void Close(HFONT font) { DeleteObject(font); }
};
using UniqueFont = platform::win32::Unique<FontTraits>;

inline constexpr int NormalWeight = 400;
inline constexpr int BoldWeight = 700;

// A font of `face` at `points` on the screen's vertical resolution, with
// `weight` and every other field zero; null when it cannot be made. The
// caller owns it: keep it in a UniqueFont.
HFONT MakeFont(const char* face, int points, int weight);

// "MS Sans Serif" 8 point bold, the font of the save and help buttons.
HFONT MakeBoldButtonFont();

}  // namespace config_dialog

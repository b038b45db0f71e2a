#include "config_dialog/dialog_template.h"

#include "platform/win32/code_page.h"

namespace config_dialog {
namespace {

// Predefined window classes of a dialog item, named by their ordinals.
constexpr WORD ButtonClass = 0x0080;
constexpr WORD EditClass = 0x0081;
constexpr WORD StaticClass = 0x0082;
constexpr WORD OrdinalMarker = 0xFFFF;

struct KindShape {
    WORD classOrdinal;         // 0 for a class given by name
    const wchar_t* className;  // for classes without an ordinal
    DWORD style;
};

KindShape ShapeOf(ControlKind kind) {
    constexpr DWORD child = WS_CHILD | WS_VISIBLE;
    switch (kind) {
        case ControlKind::TabStrip:
            // Clipping its siblings keeps the strip from painting over the
            // pages that lie on top of it.
            return {0, L"SysTabControl32", child | WS_TABSTOP | WS_CLIPSIBLINGS};
        case ControlKind::Label:
            return {StaticClass, nullptr, child | SS_LEFT};
        case ControlKind::PushButton:
            return {ButtonClass, nullptr, child | WS_TABSTOP | BS_PUSHBUTTON};
        case ControlKind::CheckBox:
            return {ButtonClass, nullptr, child | WS_TABSTOP | BS_AUTOCHECKBOX};
        case ControlKind::TextField:
            return {EditClass, nullptr, child | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL};
        case ControlKind::GroupFrame:
            return {ButtonClass, nullptr, child | BS_GROUPBOX};
        case ControlKind::Picture:
            return {StaticClass, nullptr, child | SS_BITMAP | SS_CENTERIMAGE};
    }
    return {StaticClass, nullptr, child};
}

}  // namespace

DialogTemplate::DialogTemplate(DWORD style, DWORD extendedStyle, DialogRect rect, std::string_view title) {
    AddDword(style | DS_SETFONT);
    AddDword(extendedStyle);
    AddWord(0);  // item count, counted up by Add
    for (short value : {rect.x, rect.y, rect.width, rect.height}) AddWord(static_cast<WORD>(value));
    AddWord(0);  // no menu
    AddWord(0);  // the standard dialog class
    AddText(title);
    AddWord(8);
    AddText("MS Sans Serif");
}

void DialogTemplate::Add(const ControlRow& row) {
    const KindShape shape = ShapeOf(row.kind);
    AlignToDword();
    AddDword(shape.style);
    AddDword(0);  // extended style
    for (short value : {row.rect.x, row.rect.y, row.rect.width, row.rect.height})
        AddWord(static_cast<WORD>(value));
    AddWord(row.id);
    if (shape.classOrdinal) {
        AddWord(OrdinalMarker);
        AddWord(shape.classOrdinal);
    } else {
        for (const wchar_t* c = shape.className; *c; ++c) AddWord(static_cast<WORD>(*c));
        AddWord(0);
    }
    if (row.kind == ControlKind::Picture) {
        // A picture's title names its bitmap resource by number.
        AddWord(OrdinalMarker);
        AddWord(row.bitmap);
    } else {
        AddText(row.text);
    }
    AddWord(0);   // no creation data
    ++words_[4];  // DLGTEMPLATE::cdit, after the two DWORDs
}

void DialogTemplate::AddDword(DWORD dword) {
    AddWord(LOWORD(dword));
    AddWord(HIWORD(dword));
}

// Texts inside the program are Windows-1252; the template holds UTF-16.
void DialogTemplate::AddText(std::string_view text) {
    for (wchar_t c : platform::win32::CodePageToWide(text.data(), text.size(), 1252))
        AddWord(static_cast<WORD>(c));
    AddWord(0);
}

void DialogTemplate::AlignToDword() {
    if (words_.size() % 2) AddWord(0);
}

}  // namespace config_dialog

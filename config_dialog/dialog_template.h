// In-memory dialog templates: the library carries no dialog resource, so
// the window and its pages are described at run time and handed to the
// dialog manager.
#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

namespace config_dialog {

// Position and size in dialog units.
struct DialogRect {
    short x, y, width, height;
};

enum class ControlKind { TabStrip, Label, PushButton, CheckBox, TextField, GroupFrame, Picture };

// One row of a window's control table. A Picture shows the bitmap resource
// `bitmap` of the template's module and ignores `text`.
struct ControlRow {
    WORD id;
    ControlKind kind;
    std::string_view text;  // Windows-1252
    DialogRect rect;
    WORD bitmap = 0;
};

// A DLGTEMPLATE with its DLGITEMTEMPLATEs, laid out as the format wants:
// the header, then each item on a 4-byte boundary, texts as UTF-16.
class DialogTemplate {
public:
    // The dialog itself; DS_SETFONT is added, with "MS Sans Serif" 8 point.
    DialogTemplate(DWORD style, DWORD extendedStyle, DialogRect rect, std::string_view title);

    // Appends a control; controls keep the order in which they are added.
    void Add(const ControlRow& row);

    // The finished template, valid while this object lives and is unchanged.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void AddWord(WORD word) { words_.push_back(word); }
    void AddDword(DWORD dword);
    void AddText(std::string_view text);
    void AlignToDword();

    // WORD storage: the allocation is aligned for any type, so a 4-byte
    // boundary is an even number of words from its start.
    std::vector<WORD> words_;
};

}  // namespace config_dialog

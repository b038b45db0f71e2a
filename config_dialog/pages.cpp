// The two pages: their control tables, the table of controls and settings
// that filling and saving share, the category enable rule, and the page
// procedures with their help boxes.
#include "config_dialog/pages.h"

#include <array>
#include <string_view>
#include <vector>

#include "config_dialog/dialog_template.h"
#include "config_dialog/this_module.h"
#include "settings/category_table.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace config_dialog {
namespace {

// ---- Control tables -------------------------------------------------------

constexpr DialogRect PageRect = {0, 0, 117, 129};
// There is no WS_VISIBLE here, so a page stays hidden until BuildPage shows it. DS_CONTROL lets
// the Tab key move between the page's controls and those of the main window.
constexpr DWORD PageStyle = WS_CHILD | DS_CONTROL;

// Controls that code looks up later have named ids; the bare numbers in the tables below are only
// drawn. Lookups go by page and id, so an id must be unique within its page.
constexpr WORD LogBox = 1032;
constexpr WORD DefaultStringField = 1023;
constexpr WORD NoCurrentShowField = 1027;
constexpr WORD NoNextShowField = 1029;
constexpr WORD NoDescriptionField = 1104;
constexpr WORD GenereltHelpButton = 1063;
constexpr WORD DownloadHelpButton = 1060;
constexpr WORD AdvancedDownloadBox = 1072;
constexpr WORD FirstCategoryBox = 1073;  // one per category, in CategoryTable order
// Eleven rows of 10 units starting at y = 12 end at 122, inside the 127-unit frame; a twelfth
// would end at 132, below the page's 129.
constexpr int CategoriesPerColumn = 11;

// Row order is creation order and so the keyboard order. The array size must match the rows: with
// too few, the zeroed remainder would still be added as controls.
const std::array<ControlRow, 11> GenereltControls = {{
    {1024, ControlKind::GroupFrame, "Generelt", {1, 0, 115, 127}},
    {LogBox, ControlKind::CheckBox, "Log", {5, 10, 30, 10}},
    {1025, ControlKind::Label, "Visning:", {5, 20, 30, 10}},
    {DefaultStringField, ControlKind::TextField, "", {5, 30, 105, 11}},
    {1026, ControlKind::Label, "Ingen Nuværende Udsendelse:", {5, 45, 105, 10}},
    {NoCurrentShowField, ControlKind::TextField, "", {5, 55, 105, 11}},
    {1030, ControlKind::Label, "Ingen Næste Udsendelse:", {5, 70, 90, 10}},
    {NoNextShowField, ControlKind::TextField, "", {5, 80, 105, 11}},
    {GenereltHelpButton, ControlKind::PushButton, "?", {105, 0, 10, 10}},
    {1103, ControlKind::Label, "Ingen Beskrivelse:", {5, 95, 65, 10}},
    {NoDescriptionField, ControlKind::TextField, "", {5, 105, 105, 11}},
}};

// A category box shows its setting's name, but "Underholdning" does not fit
// the column.
std::string_view CategoryBoxText(std::string_view category) {
    // Only the caption is shortened. SettingControls takes the full name from the category table,
    // so the setting is still read and saved under it.
    return category == "Underholdning" ? std::string_view("Underhold.") : category;
}

// The download page: frame, help button, the master box, then the category
// boxes top to bottom, the first eleven on the left and the rest on the right.
std::vector<ControlRow> DownloadControls() {
    std::vector<ControlRow> rows = {
        {1035, ControlKind::GroupFrame, "", {1, 0, 115, 127}},
        {DownloadHelpButton, ControlKind::PushButton, "?", {105, 0, 10, 10}},
        {AdvancedDownloadBox, ControlKind::CheckBox, "Advanceret Download", {4, 0, 85, 10}},
    };
    for (int i = 0; i < static_cast<int>(settings::CategoryTable.size()); ++i) {
        // For example, i = 12 gives x = 59, y = 12 + 10 * 1 = 22 and id 1085. There are only two
        // columns, so from i = 22 on the boxes would land on top of the right-hand one.
        const short x = i < CategoriesPerColumn ? 4 : 59;
        const short y = static_cast<short>(12 + 10 * (i % CategoriesPerColumn));
        rows.push_back({static_cast<WORD>(FirstCategoryBox + i),
                        ControlKind::CheckBox,
                        CategoryBoxText(settings::CategoryTable[i].name),
                        {x, y, 55, 10}});
    }
    return rows;
}

// ---- Controls and settings ------------------------------------------------

// A flag is ticked for a setting that reads as a whole number other than 0
// and saved as "1" or "0"; a text is shown and saved as it is.
enum class ValueForm { Flag, Text };

// Ties one control to one setting. FillControls and SaveControls both walk these rows, so a new
// setting needs a row here as well as a control with the same id in its page's table.
struct SettingControl {
    bool onDownloadPage;
    WORD id;
    std::string name;
    ValueForm form;
};

// Every control that shows a setting, in the order of filling and saving.
const std::vector<SettingControl>& SettingControls() {
    // Built on the first call and kept for the life of the module, so the returned reference stays
    // valid.
    static const std::vector<SettingControl> table = [] {
        std::vector<SettingControl> rows = {
            {false, LogBox, "Log", ValueForm::Flag},
            {false, DefaultStringField, "DefaultString", ValueForm::Text},
            {false, NoCurrentShowField, "NoCurrentShow", ValueForm::Text},
            {false, NoNextShowField, "NoNextShow", ValueForm::Text},
            {false, NoDescriptionField, "NoDescription", ValueForm::Text},
            {true, AdvancedDownloadBox, "AdvancedDownload", ValueForm::Flag},
        };
        // The index must run over CategoryTable just as in DownloadControls, because box and
        // setting are matched only by FirstCategoryBox + i.
        for (size_t i = 0; i < settings::CategoryTable.size(); ++i)
            rows.push_back({true, static_cast<WORD>(FirstCategoryBox + i),
                            std::string(settings::CategoryTable[i].name), ValueForm::Flag});
        return rows;
    }();
    return table;
}

HWND PageOf(const Pages& pages, const SettingControl& control) {
    return control.onDownloadPage ? pages.download : pages.generelt;
}

// Leading blanks skipped, the leading number rounded half to even; a text
// without a leading number reads as 0.
bool ReadsAsOn(const std::string& value) { return text::RoundHalfEven(text::ReadLeadingNumber(value)) != 0; }

// The reported length leaves out the terminating null, hence the extra character in the buffer.
// The resize then cuts the string to the count really copied; an empty field gives a one-character
// buffer, a count of 0 and an empty string.
std::string FieldText(HWND page, WORD id) {
    HWND field = GetDlgItem(page, id);
    std::string value(GetWindowTextLengthA(field) + 1, '\0');
    value.resize(GetWindowTextA(field, value.data(), static_cast<int>(value.size())));
    return value;
}

// ---- Page procedures ------------------------------------------------------

constexpr const char* HelpCaption = "Hjælp til indstilling";

constexpr const char* GenereltHelp =
    "Log:\r\n"
    "Hvis slået til vil Sendora oprette filen Sendora.log i dit samurize bibliotek.\r\n"
    "\r\n"
    "Visning:\r\n"
    "Hvis du ikke angiver noget i Parameteret \"Visning\" fra Funktionen \"Program Oversigt\" vil det\r\n"
    "som standart bruge det du skriver her.\r\n"
    "\r\n"
    "Ingen Nuværende Udsendelse:\r\n"
    "Det Sendora vil skrive hvis der ingen nuværende udsendelse er.\r\n"
    "\r\n"
    "Ingen Næste Udsendelse:\r\n"
    "Det Sendora vil skrive hvis der ingen næste udsendelse er.\r\n"
    "\r\n"
    "Ingen Beskrivelse:\r\n"
    "Det Sendora vil skrive hvis der ingen beskrivelse til udsendelsen er.\r\n"
    "\r\n"
    "\r\n";

constexpr const char* DownloadHelp =
    "Vælg de kategorier Sendora skal finde til udsendelserne,\r\n"
    "vælg kun dem du skal bruge da der skal downloades en hel side par kategori par kanal,\r\n"
    "så det kan nemt løbe op.\r\n";

// WM_COMMAND carries the control id in the low word and the notification code in the high word.
// Testing both keeps other notifications from the same control from counting as clicks.
bool IsClickOn(WPARAM command, WORD id) { return LOWORD(command) == id && HIWORD(command) == BN_CLICKED; }

// The help boxes belong to no window, like the "Gemt" box.
void ShowHelp(const char* help) { MessageBoxA(nullptr, help, HelpCaption, MB_OK); }

// Only the help button needs handling: edits and the Log tick stay in their controls until
// SaveControls reads them. FALSE leaves a message to the dialog manager's standard handling.
INT_PTR CALLBACK GenereltProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    return CatchAtCallback([&]() -> INT_PTR {
        if (message == WM_COMMAND && IsClickOn(wParam, GenereltHelpButton)) {
            ShowHelp(GenereltHelp);
            return TRUE;
        }
        return FALSE;
    });
}

INT_PTR CALLBACK DownloadProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    return CatchAtCallback([&]() -> INT_PTR {
        if (message != WM_COMMAND) return FALSE;
        if (IsClickOn(wParam, AdvancedDownloadBox)) {
            // An automatic check box has already changed its state when BN_CLICKED arrives, so
            // this reads the new one. The state is passed on as "1" or "0", the form in which it
            // would be saved.
            SetCategoriesEnabled(page,
                                 IsDlgButtonChecked(page, AdvancedDownloadBox) == BST_CHECKED ? "1" : "0");
            return TRUE;
        }
        if (IsClickOn(wParam, DownloadHelpButton)) {
            ShowHelp(DownloadHelp);
            return TRUE;
        }
        return FALSE;
    });
}

// Creates a modeless child dialog and returns at once, with null if creation fails. The main
// window owns the page and destroys it with itself. WM_SETFONT does not hand over the font, so the
// caller must keep it alive as long as the button uses it.
HWND BuildPage(HWND mainWindow, const DialogTemplate& page, DLGPROC procedure, WORD helpButton,
               HFONT helpButtonFont) {
    HWND built = CreateDialogIndirectParamA(ThisModule(), page.Get(), mainWindow, procedure, 0);
    if (!built) return nullptr;
    SendDlgItemMessageA(built, helpButton, WM_SETFONT, reinterpret_cast<WPARAM>(helpButtonFont), FALSE);
    ShowWindow(built, SW_SHOW);
    return built;
}

}  // namespace

HWND BuildGenereltPage(HWND mainWindow, HFONT helpButtonFont) {
    // The page's title is never displayed.
    DialogTemplate page(PageStyle, 0, PageRect, "Generalt");
    // The template copies each row's text and is read during the creation call, so it can be a
    // local object.
    for (const ControlRow& row : GenereltControls) page.Add(row);
    return BuildPage(mainWindow, page, GenereltProc, GenereltHelpButton, helpButtonFont);
}

HWND BuildDownloadPage(HWND mainWindow, HFONT helpButtonFont) {
    DialogTemplate page(PageStyle, 0, PageRect, "Download");
    for (const ControlRow& row : DownloadControls()) page.Add(row);
    return BuildPage(mainWindow, page, DownloadProc, DownloadHelpButton, helpButtonFont);
}

// Expects both pages to be built already. Each setting is read afresh, which replaces whatever the
// controls held.
void FillControls(const Pages& pages) {
    for (const SettingControl& control : SettingControls()) {
        const std::string value = settings::GetSetting(control.name);
        HWND page = PageOf(pages, control);
        if (control.form == ValueForm::Flag)
            CheckDlgButton(page, control.id, ReadsAsOn(value) ? BST_CHECKED : BST_UNCHECKED);
        else
            SetDlgItemTextA(page, control.id, value.c_str());
    }
    // CheckDlgButton sends no click notification, so DownloadProc does not run while the boxes are
    // being filled; the enabled state has to be set here.
    SetCategoriesEnabled(pages.download, settings::GetSetting("AdvancedDownload"));
}

// Writes every row, changed or not. Category boxes that are disabled are saved too, so their ticks
// survive while the advanced download is off.
void SaveControls(const Pages& pages) {
    for (const SettingControl& control : SettingControls()) {
        HWND page = PageOf(pages, control);
        const std::string value =
            control.form == ValueForm::Flag
                ? std::string(IsDlgButtonChecked(page, control.id) == BST_CHECKED ? "1" : "0")
                : FieldText(page, control.id);
        settings::WriteRegistryText(settings::RegistryRoot::CurrentUser, settings::SettingsKey, control.name,
                                    value);
    }
}

// Called with the stored setting when filling and with "1" or "0" after a click. Disabling only
// greys the boxes and blocks input; their ticks are kept and return when the master box is ticked
// again.
void SetCategoriesEnabled(HWND downloadPage, const std::string& text) {
    // This compares text, not a number: "1" with blanks around it enables the boxes, while "0",
    // "2" and an empty text disable them.
    const bool enabled = text::UpperAscii(text::TrimBlanks(text)) == "1";
    for (size_t i = 0; i < settings::CategoryTable.size(); ++i)
        EnableWindow(GetDlgItem(downloadPage, static_cast<int>(FirstCategoryBox + i)), enabled);
}

}  // namespace config_dialog

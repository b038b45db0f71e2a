// The two pages of the configuration window: their controls, filling them
// from the settings, saving them, the category enable rule and the help
// boxes, all through the real window.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/dialog/support/dialog_driver.h"
#include "tests/windows/support/registry_access.h"

namespace {

using namespace dialogtest;
using wintest::SettingsKey;

// Ids of controls on the page held in `open_.generelt`. The named ones are used both as rows of
// the expected layout and to reach the controls in the other tests.
constexpr int LogBox = 1032, DefaultStringField = 1023, NoCurrentShowField = 1027, NoNextShowField = 1029,
              NoDescriptionField = 1104, GenereltHelp = 1063;
constexpr int AdvancedBox = 1072, DownloadHelp = 1060;

// Ties a check box on the Download page to the registry value it is filled from and saved to.
// `setting` is also the box's caption, except for id 1091.
struct Category {
    int id;
    const char* setting;
};
// The order matters twice: the layout test works out each box's place from its index here, and the
// tick test pairs the 22 entries by index with its own 22 stored values. An entry added or moved
// here needs both tests adjusted.
const std::vector<Category> Categories = {
    {1073, "Alment"},  {1074, "Børn"},    {1075, "Debat"},         {1076, "Dokumentar"},
    {1077, "Erhverv"}, {1078, "Erotik"},  {1079, "Film"},          {1080, "Forbruger"},
    {1081, "IT"},      {1082, "Kultur"},  {1083, "Lotteri"},       {1084, "Madlavning"},
    {1085, "Musik"},   {1086, "Nyheder"}, {1087, "Politik"},       {1088, "Quiz"},
    {1089, "Serier"},  {1090, "Sport"},   {1091, "Underholdning"}, {1092, "Undervisning"},
    {1093, "Ungdom"},  {1094, "Økonomi"},
};

// Checks each category box's own enabled flag, which can be read even while the Download page is
// hidden behind the other one. The trace names the category in a failure, since all of them share
// one line.
void ExpectCategoriesEnabled(HWND download, bool enabled) {
    for (const Category& category : Categories) {
        SCOPED_TRACE(category.setting);
        EXPECT_EQ(IsWindowEnabled(Item(download, category.id)) != FALSE, enabled);
    }
}

// A fresh fixture is built for each test, so each one starts with a cleared registry and a newly
// loaded DLL. Members are destroyed in reverse order: the script, whose steps point into `open_`,
// goes first and the DLL goes last.
class Pages : public ::testing::Test {
protected:
    LoadedPlugin plugin_;
    OpenWindow open_;
    DialogScript script_;
};

TEST_F(Pages, HoldEveryControlInOrderWithItsTextAndPlace) {
    // `Then` only queues a step. Nothing touches the window until `Run` opens it, so the order of
    // these calls is the order of events.
    script_.Then("open", open_.Found());
    // The checks have to run as a step because the window exists only while configure is running.
    // They use EXPECT, as ASSERT returns without a value and cannot stand in a lambda returning
    // bool; after a failure the script still goes on to close the window.
    script_.Then("check", [&] {
        EXPECT_EQ(TextOf(open_.generelt), "Generalt");
        EXPECT_EQ(TextOf(open_.download), "Download");
        for (HWND page : {open_.generelt, open_.download}) {
            const DWORD style = static_cast<DWORD>(GetWindowLongA(page, GWL_STYLE));
            EXPECT_TRUE(style & WS_CHILD);
            // WS_CAPTION is two style bits together, so this holds only when the page has neither
            // a border nor a dialog frame.
            EXPECT_FALSE(style & WS_CAPTION);
            RECT client = {};
            GetClientRect(page, &client);
            // The group frame on each page spans 1 to 116 across and 0 to 127 down, so a page of
            // 117 by 129 units leaves one unit free at the right and two below.
            RECT want = DialogUnits(page, 0, 0, 117, 129);
            EXPECT_EQ(client.right, want.right);
            EXPECT_EQ(client.bottom, want.bottom);
        }
        {
            SCOPED_TRACE("Generelt");
            ExpectControls(
                open_.generelt,
                {
                    {1024, Kind::GroupFrame, "Generelt", 1, 0, 115, 127},
                    {LogBox, Kind::CheckBox, "Log", 5, 10, 30, 10},
                    {1025, Kind::Label, "Visning:", 5, 20, 30, 10},
                    {DefaultStringField, Kind::TextField, "%start %program %kategori", 5, 30, 105, 11},
                    {1026, Kind::Label, "Ingen Nuværende Udsendelse:", 5, 45, 105, 10},
                    {NoCurrentShowField, Kind::TextField, "Ingen Nuværende Udsendelse", 5, 55, 105, 11},
                    {1030, Kind::Label, "Ingen Næste Udsendelse:", 5, 70, 90, 10},
                    {NoNextShowField, Kind::TextField, "Ingen Næste Udsendelse", 5, 80, 105, 11},
                    {GenereltHelp, Kind::PushButton, "?", 105, 0, 10, 10},
                    {1103, Kind::Label, "Ingen Beskrivelse:", 5, 95, 65, 10},
                    {NoDescriptionField, Kind::TextField, "Ingen Beskrivelse", 5, 105, 105, 11},
                });
        }
        {
            SCOPED_TRACE("Download");
            // Rows are compared by position in the z-order, so the frame, the help button and the
            // advanced box must come before the categories.
            std::vector<ExpectedControl> rows = {
                {1035, Kind::GroupFrame, "", 1, 0, 115, 127},
                {DownloadHelp, Kind::PushButton, "?", 105, 0, 10, 10},
                {AdvancedBox, Kind::CheckBox, "Advanceret Download", 4, 0, 85, 10},
            };
            for (size_t i = 0; i < Categories.size(); ++i) {
                // One caption is shortened on screen, while its setting keeps the full name
                // "Underholdning".
                std::string text = Categories[i].id == 1091 ? "Underhold." : Categories[i].setting;
                // Two columns of eleven, filled downwards: index 0 is at (4, 12), index 10 at (4,
                // 112), index 11 at (59, 12) and index 21 at (59, 112). The cast is needed because
                // a size_t may not narrow to int inside braces.
                rows.push_back({Categories[i].id, Kind::CheckBox, text, i < 11 ? 4 : 59,
                                static_cast<int>(12 + 10 * (i % 11)), 55, 10});
            }
            ExpectControls(open_.download, rows);
        }
        // The "?" buttons are bold; everything else keeps the page font.
        for (auto [page, help, other] : {std::tuple{open_.generelt, GenereltHelp, LogBox},
                                         std::tuple{open_.download, DownloadHelp, AdvancedBox}}) {
            LOGFONTA bold = FontOf(Item(page, help));
            EXPECT_STREQ(bold.lfFaceName, "MS Sans Serif");
            EXPECT_EQ(bold.lfWeight, 700);
            EXPECT_EQ(bold.lfHeight, FontHeight(8));
            // Compares font handles, so the control must use the very same font object as its page
            // and not just one that looks alike.
            EXPECT_EQ(SendMessageA(Item(page, other), WM_GETFONT, 0, 0),
                      SendMessageA(page, WM_GETFONT, 0, 0));
        }
        return true;
    });
    script_.Then("close", open_.Close());
    EXPECT_EQ(script_.Run(plugin_), 0);
}

// The fixture has just cleared the registry, so what the fields show can only be defaults. The
// second half reads the registry after a close without a save, to prove that opening alone writes
// them.
TEST_F(Pages, FreshRegistryShowsEveryDefaultAndLeavesItStored) {
    script_.Then("open", open_.Found());
    script_.Then("check", [&] {
        EXPECT_FALSE(IsTicked(Item(open_.generelt, LogBox)));
        EXPECT_EQ(TextOf(Item(open_.generelt, DefaultStringField)), "%start %program %kategori");
        EXPECT_EQ(TextOf(Item(open_.generelt, NoCurrentShowField)), "Ingen Nuværende Udsendelse");
        EXPECT_EQ(TextOf(Item(open_.generelt, NoNextShowField)), "Ingen Næste Udsendelse");
        EXPECT_EQ(TextOf(Item(open_.generelt, NoDescriptionField)), "Ingen Beskrivelse");
        EXPECT_FALSE(IsTicked(Item(open_.download, AdvancedBox)));
        // The advanced box must stay usable while the categories are disabled, as it is what
        // enables them.
        EXPECT_TRUE(IsWindowEnabled(Item(open_.download, AdvancedBox)));
        for (const Category& category : Categories) EXPECT_FALSE(IsTicked(Item(open_.download, category.id)));
        ExpectCategoriesEnabled(open_.download, false);
        return true;
    });
    script_.Then("close", open_.Close());
    EXPECT_EQ(script_.Run(plugin_), 0);

    // Opening stored the defaults; nothing was saved.
    EXPECT_EQ(Stored("Log"), "0");
    EXPECT_EQ(Stored("DefaultString"), "%start %program %kategori");
    EXPECT_EQ(Stored("NoCurrentShow"), "Ingen Nuværende Udsendelse");
    EXPECT_EQ(Stored("NoNextShow"), "Ingen Næste Udsendelse");
    EXPECT_EQ(Stored("NoDescription"), "Ingen Beskrivelse");
    EXPECT_EQ(Stored("AdvancedDownload"), "0");
    for (const Category& category : Categories) {
        SCOPED_TRACE(category.setting);
        // Read directly rather than through `Stored`, because the registry type is checked too.
        // The ASSERT stops the test before a missing value is dereferenced.
        auto value = wintest::ReadValue(SettingsKey, category.setting);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, static_cast<unsigned long>(REG_SZ));
        EXPECT_EQ(value->data, "");
    }
}

// Every check box shows a setting that reads as a whole number other than 0
// as ticked, and saves "1" or "0".
TEST_F(Pages, BoxesAreTickedForWholeNumbersOtherThanZeroAndSavedAsOneOrZero) {
    // One box with the text put in the registry before opening and the tick it should lead to.
    // `onDownloadPage` picks the page whose control has this id.
    struct Row {
        int id;
        bool onDownloadPage;
        const char* setting;
        const char* stored;
        bool ticked;
    };
    // "2" for Log shows that saving normalises: the box is ticked, so "1" replaces the "2". " 1 "
    // must both tick the advanced box and enable the categories.
    std::vector<Row> rows = {
        {LogBox, false, "Log", "2", true},
        {AdvancedBox, true, "AdvancedDownload", " 1 ", true},
    };
    // Paired by index with `Categories`, so "Debat" gets "0.5" and "Kultur" gets "0.6". Those two
    // fix the rule as rounding and not cutting off: 0.5 goes to 0 and is unticked, 0.6 goes to 1
    // and is ticked. "3x" counts by its leading number, while "x3" has none.
    const std::vector<std::pair<const char*, bool>> values = {
        {"1", true},    {"0", false},    {"0.5", false},  {"1.5", true}, {"2.5", true}, {"  7", true},
        {"abc", false}, {"-1", true},    {"0.4", false},  {"0.6", true}, {"3x", true},  {"x3", false},
        {" 0 ", false}, {"-0.4", false}, {"+1", true},    {".", false},  {"00", false}, {"1", true},
        {"1", true},    {"", false},     {"TRUE", false}, {"1", true},
    };
    for (size_t i = 0; i < Categories.size(); ++i)
        rows.push_back({Categories[i].id, true, Categories[i].setting, values[i].first, values[i].second});
    // Written before `Run`, since the window fills its boxes as it opens. The fixture cleared the
    // registry earlier, so these values survive.
    for (const Row& row : rows) wintest::WriteText(SettingsKey, row.setting, row.stored);

    script_.Then("open", open_.Found());

    script_.Then("check", [&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.setting) + " stored as \"" + row.stored + "\"");
            EXPECT_EQ(IsTicked(Item(row.onDownloadPage ? open_.download : open_.generelt, row.id)),
                      row.ticked);
        }
        // " 1 " enables the categories.
        ExpectCategoriesEnabled(open_.download, true);
        return true;
    });
    // Queued after the check, so the ticks are examined as loaded, before saving rewrites the
    // settings.
    AddSaveSteps(script_, open_);
    script_.Then("close", open_.Close());
    EXPECT_EQ(script_.Run(plugin_), 0);

    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.setting) + " stored as \"" + row.stored + "\"");
        // The saved text depends on the tick alone: "Dokumentar" goes from "1.5" to "1", and
        // "Debat" from "0.5" to "0".
        EXPECT_EQ(Stored(row.setting), row.ticked ? "1" : "0");
    }
}

// The categories are enabled by the stored text itself, trimmed, being "1":
// a value that ticks the box is not always one that enables them.
TEST_F(Pages, CategoriesAreEnabledOnlyWhenTheStoredTextTrimmedIsOne) {
    struct Row {
        const char* stored;
        bool ticked;
        bool enabled;
    };
    // "1.0" and "2" are the telling rows: both read as a number other than 0 and tick the box, yet
    // neither is the text "1", so the categories stay disabled.
    for (const Row& row : {Row{"1", true, true}, Row{"  1", true, true}, Row{"1.0", true, false},
                           Row{"2", true, false}, Row{"0", false, false}}) {
        SCOPED_TRACE(std::string("AdvancedDownload stored as \"") + row.stored + "\"");
        wintest::WriteText(SettingsKey, "AdvancedDownload", row.stored);
        // Each row needs its own window record and script, because a script never goes back to its
        // first step. The plugin stays loaded, so configure is called five times on the same DLL.
        OpenWindow open;
        DialogScript script;
        script.Then("open", open.Found());
        script.Then("check", [&] {
            EXPECT_EQ(IsTicked(Item(open.download, AdvancedBox)), row.ticked);
            ExpectCategoriesEnabled(open.download, row.enabled);
            return true;
        });
        script.Then("close", open.Close());
        EXPECT_EQ(script.Run(plugin_), 0);
    }
}

// Clicks are posted, so their effect shows only at a later tick. Each step therefore waits for the
// box to change before it checks the categories and posts the next click.
TEST_F(Pages, TickingAdvancedDownloadEnablesTheCategoriesAtOnceAndStoresNothing) {
    script_.Then("open", open_.Found());
    script_.Then("tick", [&] {
        Click(Item(open_.download, AdvancedBox));
        return true;
    });
    script_.Then("enabled", [&] {
        // Returning before the first EXPECT matters: a step is repeated until it is done, and a
        // check made too early would record a failure that a later success cannot undo.
        if (!IsTicked(Item(open_.download, AdvancedBox))) return false;
        ExpectCategoriesEnabled(open_.download, true);
        // The "0" was written when the window opened. It must still be there while the box is
        // ticked, as only a save may change it.
        EXPECT_EQ(Stored("AdvancedDownload"), "0");
        Click(Item(open_.download, AdvancedBox));
        return true;
    });
    script_.Then("disabled", [&] {
        if (IsTicked(Item(open_.download, AdvancedBox))) return false;
        ExpectCategoriesEnabled(open_.download, false);
        Click(Item(open_.download, AdvancedBox));
        return true;
    });
    // Ticks the box a second time, to show that the rule still works after the categories have
    // been disabled once.
    script_.Then("enabled again", [&] {
        if (!IsTicked(Item(open_.download, AdvancedBox))) return false;
        ExpectCategoriesEnabled(open_.download, true);
        return true;
    });
    script_.Then("close", open_.Close());
    EXPECT_EQ(script_.Run(plugin_), 0);
    // The window closed with the box ticked but without a save, so the stored text is unchanged.
    EXPECT_EQ(Stored("AdvancedDownload"), "0");
}

// Covers both ways to a ticked but disabled box: "Sport" (1090) is ticked from the registry and
// never enabled by its own setting, while "IT" (1081) is ticked by a click and disabled
// afterwards.
TEST_F(Pages, ATickedBoxThatIsDisabledIsStillSavedAsOne) {
    wintest::WriteText(SettingsKey, "Sport", "1");
    script_.Then("open", open_.Found());
    script_.Then("stored tick, disabled", [&] {
        EXPECT_TRUE(IsTicked(Item(open_.download, 1090)));
        EXPECT_FALSE(IsWindowEnabled(Item(open_.download, 1090)));
        // Enable, tick "IT", disable again.
        Click(Item(open_.download, AdvancedBox));
        return true;
    });
    script_.Then("tick IT", [&] {
        // Waits until the advanced click has taken effect, so that "IT" is clicked only when a
        // user could click it too.
        if (!IsWindowEnabled(Item(open_.download, 1081))) return false;
        Click(Item(open_.download, 1081));
        return true;
    });
    script_.Then("disable", [&] {
        // The tick must have landed before the categories are disabled again; otherwise the test
        // would not show that disabling keeps it.
        if (!IsTicked(Item(open_.download, 1081))) return false;
        Click(Item(open_.download, AdvancedBox));
        return true;
    });
    script_.Then("IT ticked, disabled", [&] {
        if (IsWindowEnabled(Item(open_.download, 1081))) return false;
        EXPECT_TRUE(IsTicked(Item(open_.download, 1081)));
        return true;
    });
    AddSaveSteps(script_, open_);
    script_.Then("close", open_.Close());
    EXPECT_EQ(script_.Run(plugin_), 0);
    // The advanced box was ticked and unticked again, so it saves "0". "Film" was never ticked and
    // shows that being disabled does not by itself lead to "1".
    EXPECT_EQ(Stored("AdvancedDownload"), "0");
    EXPECT_EQ(Stored("Sport"), "1");
    EXPECT_EQ(Stored("IT"), "1");
    EXPECT_EQ(Stored("Film"), "0");
}

TEST_F(Pages, TextsAreSavedAsTypedAndAnEmptiedOneComesBackAsItsDefault) {
    // 300 characters would be cut by a 256-byte buffer anywhere between the field and the
    // registry. 'ø' has to be a single byte in the compiler's narrow character set for this to
    // fill the string correctly.
    const std::string longText(300, 'ø');
    script_.Then("open", open_.Found());
    script_.Then("edit", [&] {
        SetWindowTextA(Item(open_.generelt, NoDescriptionField), "");
        // The spaces on both sides show that neither saving nor loading trims the text.
        SetWindowTextA(Item(open_.generelt, DefaultStringField), "  %titel  ");
        SetWindowTextA(Item(open_.generelt, NoCurrentShowField), longText.c_str());
        return true;
    });
    AddSaveSteps(script_, open_);
    script_.Then("close", open_.Close());
    EXPECT_EQ(script_.Run(plugin_), 0);

    auto emptied = wintest::ReadValue(SettingsKey, "NoDescription");
    ASSERT_TRUE(emptied);
    EXPECT_EQ(emptied->data, "");
    // The one byte is the terminating null, which a registry string counts in its size. So the
    // value exists as a proper empty string and was not deleted.
    EXPECT_EQ(emptied->size, 1u);
    EXPECT_EQ(Stored("DefaultString"), "  %titel  ");
    EXPECT_EQ(Stored("NoCurrentShow"), longText);

    // The first script has used up its steps, so the second opening gets its own. It runs on the
    // same loaded DLL and the registry as the save left it.
    OpenWindow again;
    DialogScript reopen;
    reopen.Then("open again", again.Found());
    reopen.Then("check", [&] {
        EXPECT_EQ(TextOf(Item(again.generelt, NoDescriptionField)), "Ingen Beskrivelse");
        EXPECT_EQ(TextOf(Item(again.generelt, DefaultStringField)), "  %titel  ");
        EXPECT_EQ(TextOf(Item(again.generelt, NoCurrentShowField)), longText);
        return true;
    });
    reopen.Then("close", again.Close());
    EXPECT_EQ(reopen.Run(plugin_), 0);
    // Nothing was saved this time: opening the window replaced the emptied text with the default
    // in the registry as well as in the field.
    EXPECT_EQ(Stored("NoDescription"), "Ingen Beskrivelse");
}

TEST_F(Pages, HelpButtonsShowTheirHelpInABoxOfNoWindow) {
    // Compared exactly, so line breaks, including the blank lines at the end, and spelling must
    // match the box character for character.
    const std::string generelt =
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
    const std::string download =
        "Vælg de kategorier Sendora skal finde til udsendelserne,\r\n"
        "vælg kun dem du skal bruge da der skal downloades en hel side par kategori par kanal,\r\n"
        "så det kan nemt løbe op.\r\n";
    // Shared by the steps that find the help box and the later ones that wait for it to vanish. It
    // holds the box found last.
    auto box = std::make_shared<HWND>(nullptr);
    // Makes a step for one help text. The step keeps its own copy of the text, since it runs long
    // after this call has returned.
    auto expectHelp = [box](const std::string& text) {
        return [box, text] {
            *box = FindMessageBox("Hjælp til indstilling");
            if (!*box) return false;
            EXPECT_EQ(MessageBoxText(*box), text);
            EXPECT_EQ(MessageBoxButtons(*box), std::vector<int>{IDOK});
            // A box without an owner leaves the configuration window enabled while it is open.
            EXPECT_EQ(GetWindow(*box, GW_OWNER), nullptr);
            Dismiss(*box);
            return true;
        };
    };
    script_.Then("open", open_.Found());
    script_.Then("Generelt ?", [&] {
        Click(Item(open_.generelt, GenereltHelp));
        return true;
    });
    script_.Then("Generelt help", expectHelp(generelt));
    script_.Then("to Download", [&] {
        // `Dismiss` only posts a click, so the box may still be there at the next tick. Once it is
        // gone, tab 1, counted from 0, is the Download page.
        if (IsWindow(*box)) return false;
        ClickTab(Item(open_.window, 1001), 1);
        return true;
    });
    script_.Then("Download ?", [&] {
        // The tab click is posted as well; the page being visible shows that it has been handled.
        if (!IsWindowVisible(open_.download)) return false;
        Click(Item(open_.download, DownloadHelp));
        return true;
    });
    script_.Then("Download help", expectHelp(download));
    // Keeps the close command back until the last box is gone, so that the window is not closed
    // underneath an open message box.
    script_.Then("help gone", [&] { return !IsWindow(*box); });
    script_.Then("close", open_.Close());
    EXPECT_EQ(script_.Run(plugin_), 0);
}

}  // namespace

// The configuration window: its shape, controls, tabs and fonts, saving with
// "Gem", switching pages, closing, and a second configure while it is open.
#include <gtest/gtest.h>
#include <windows.h>
// commctrl.h needs the types of windows.h first.
#include <commctrl.h>

#include <memory>
#include <string>

#include "tests/dialog/support/dialog_driver.h"
#include "tests/windows/support/registry_access.h"

namespace {

using namespace dialogtest;
using wintest::SettingsKey;

// Apart from the resource test, the tests queue steps in a script and then call Run, which blocks
// inside the plugin's configure while a timer in the window's message loop works through the
// steps. Checks inside a step therefore see the open window, and checks after Run see what is left
// once it has closed. Clicks are posted, so a step that needs their result comes later and returns
// false until it shows. The last step closes the window, which lets configure return and Run end.
constexpr int TabStrip = 1001, TitleLabel = 1021, SaveButton = 1068, Picture = 1070;
constexpr int LogBox = 1032, DefaultStringField = 1023, NoCurrentShowField = 1027, NoNextShowField = 1029;
constexpr int AdvancedBox = 1072, FilmBox = 1079;

// Gives the zero-based index, or -1 when no tab is selected. The steps poll it after a posted tab
// click.
LRESULT SelectedTab(HWND window) { return SendDlgItemMessageA(window, TabStrip, TCM_GETCURSEL, 0, 0); }

// The item starts zeroed, so a failed query gives an empty text and image 0. That differs from the
// -1 of a tab without an image, so the callers' checks would fail.
std::string TabText(HWND tabStrip, int index, int& image) {
    char text[64] = {};
    TCITEMA item = {};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabStrip, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item));
    image = item.iImage;
    return text;
}

// Members are destroyed in reverse order, so the library stays loaded until the script and its
// steps are gone. Each test gets a new fixture, and loading the plugin clears the registry, so no
// settings carry over between tests.
class ConfigWindow : public ::testing::Test {
protected:
    LoadedPlugin plugin_;
    // The handles are null until the Found step has run, so the steps read them when they execute,
    // not when they are queued.
    OpenWindow open_;
    DialogScript script_;
};

TEST_F(ConfigWindow, ResourcesHoldTheIconAndA64By50TvPictureOf24Bits) {
    HMODULE module = plugin_.Module();
    ASSERT_NE(FindResourceA(module, MAKEINTRESOURCEA(105), MAKEINTRESOURCEA(14)), nullptr);  // RT_GROUP_ICON
    HRSRC bitmap = FindResourceA(module, MAKEINTRESOURCEA(108), MAKEINTRESOURCEA(2));        // RT_BITMAP
    ASSERT_NE(bitmap, nullptr);
    // A bitmap resource is stored without the file header, so its data begins directly with the
    // info header. The memory belongs to the loaded module and is not freed here.
    auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, bitmap)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 64);
    // A positive height means rows stored bottom up; a top-down bitmap would give -50 and fail.
    EXPECT_EQ(header->biHeight, 50);
    EXPECT_EQ(header->biBitCount, 24);
}

TEST_F(ConfigWindow, HasItsCaptionPlaceStylesAndIcons) {
    script_.Then("open", open_.Found());
    script_.Then("check", [&] {
        HWND window = open_.window;
        EXPECT_EQ(ClassOf(window), "#32770");
        EXPECT_EQ(TextOf(window), "Sendora");
        // Without an owner, the modal dialog has no window to disable while it is open.
        EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
        // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the masked value is compared with
        // the whole constant. A plain truth test would pass with only one of them set.
        EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
        EXPECT_TRUE(style & WS_SYSMENU);
        EXPECT_TRUE(style & WS_MINIMIZEBOX);
        EXPECT_FALSE(style & WS_MAXIMIZEBOX);
        EXPECT_FALSE(style & WS_THICKFRAME);
        EXPECT_FALSE(style & WS_CHILD);
        const DWORD extended = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
        EXPECT_TRUE(extended & WS_EX_WINDOWEDGE);
        EXPECT_TRUE(extended & WS_EX_CONTROLPARENT);

        // The expected place is that of the client area, without caption and frame. With base
        // units of 6 by 13 pixels, for example, 130 units of width are 130 * 6 / 4 = 195 pixels
        // and 200 of height are 200 * 13 / 8 = 325.
        RECT want = DialogUnits(window, 223, 159, 130, 200);
        POINT origin = {0, 0};
        ClientToScreen(window, &origin);
        RECT client = {};
        GetClientRect(window, &client);
        EXPECT_EQ(origin.x, want.left);
        EXPECT_EQ(origin.y, want.top);
        EXPECT_EQ(client.right, want.right - want.left);
        EXPECT_EQ(client.bottom, want.bottom - want.top);

        // Shared icons of the library's resource 105, at both sizes.
        for (auto [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
            const int size = GetSystemMetrics(metric);
            // LR_SHARED gives the same handle again for the same module, resource and size, so
            // equal handles show that the window uses the shared icon. Shared icons must not be
            // destroyed, so nothing is released.
            HANDLE icon =
                LoadImageA(plugin_.Module(), MAKEINTRESOURCEA(105), IMAGE_ICON, size, size, LR_SHARED);
            EXPECT_NE(icon, nullptr);
            EXPECT_EQ(reinterpret_cast<HANDLE>(SendMessageA(window, WM_GETICON, which, 0)), icon) << which;
        }
        return true;
    });
    script_.Then("close", open_.Close());
    EXPECT_EQ(script_.Run(plugin_), 0);
}

TEST_F(ConfigWindow, HoldsItsControlsTabsFontsAndPages) {
    script_.Then("open", open_.Found());
    script_.Then("check", [&] {
        HWND window = open_.window;
        // The order of the list counts too, since it is the z-order and so the keyboard order. The
        // two pages are child dialogs, which this check leaves out; they are examined below.
        ExpectControls(window, {
                                   {TabStrip, Kind::TabStrip, "", 5, 35, 120, 145},
                                   {TitleLabel, Kind::Label, "Sendora", 40, 0, 110, 25},
                                   {SaveButton, Kind::PushButton, "Gem", 45, 185, 35, 10},
                                   {Picture, Kind::Picture, "", 0, 0, 40, 31},
                               });
        BITMAP picture = {};
        auto shown =
            reinterpret_cast<HBITMAP>(SendDlgItemMessageA(window, Picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
        EXPECT_TRUE(shown && GetObjectA(shown, sizeof picture, &picture));
        EXPECT_EQ(picture.bmWidth, 64);
        EXPECT_EQ(picture.bmHeight, 50);

        LOGFONTA title = FontOf(Item(window, TitleLabel));
        EXPECT_STREQ(title.lfFaceName, "Impact");
        EXPECT_EQ(title.lfWeight, 400);
        EXPECT_EQ(title.lfHeight, FontHeight(28));
        LOGFONTA save = FontOf(Item(window, SaveButton));
        EXPECT_STREQ(save.lfFaceName, "MS Sans Serif");
        EXPECT_EQ(save.lfWeight, 700);
        EXPECT_EQ(save.lfHeight, FontHeight(8));
        // Equal handles mean that the tab strip draws with the dialog's own font.
        EXPECT_EQ(SendDlgItemMessageA(window, TabStrip, WM_GETFONT, 0, 0),
                  SendMessageA(window, WM_GETFONT, 0, 0));

        HWND tabs = Item(window, TabStrip);
        EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
        int image = 0;
        EXPECT_EQ(TabText(tabs, 0, image), "Generelt");
        EXPECT_EQ(image, -1);
        EXPECT_EQ(TabText(tabs, 1, image), "Download");
        EXPECT_EQ(image, -1);
        EXPECT_EQ(SelectedTab(window), 0);

        // In units of the main window, the pages span 6 to 123 across and 49 to 178 down, which
        // lies inside the tab strip's 5 to 125 and 35 to 180.
        RECT place = DialogUnits(window, 6, 49, 117, 129);
        for (HWND page : {open_.generelt, open_.download}) {
            SCOPED_TRACE(TextOf(page));
            EXPECT_EQ(GetParent(page), window);
            RECT got = RectInParent(page);
            EXPECT_EQ(got.left, place.left);
            EXPECT_EQ(got.top, place.top);
            EXPECT_EQ(got.right, place.right);
            EXPECT_EQ(got.bottom, place.bottom);
        }
        EXPECT_TRUE(IsWindowVisible(open_.generelt));
        // IsWindowVisible also depends on the parents, but the main window is already shown here,
        // so a false result means the page itself is hidden.
        EXPECT_FALSE(IsWindowVisible(open_.download));
        return true;
    });
    script_.Then("close", open_.Close());
    EXPECT_EQ(script_.Run(plugin_), 0);
}

// Each save writes every setting, changed or not, and shows "Gemt"; the
// window stays open.
TEST_F(ConfigWindow, GemSavesEverySettingEachTimeAndKeepsTheWindowOpen) {
    script_.Then("open", open_.Found());
    script_.Then("edit", [&] {
        // Only this field is edited, so the other settings checked later are ones the user left
        // alone.
        SetWindowTextA(Item(open_.generelt, NoNextShowField), "Intet mere");
        return true;
    });
    AddSaveSteps(script_, open_);
    script_.Then("saved once", [&] {
        EXPECT_TRUE(IsWindowVisible(open_.window));
        EXPECT_EQ(Stored("NoNextShow"), "Intet mere");
        EXPECT_EQ(Stored("Log"), "0");
        // Changed behind the window's back: the next save writes them again.
        wintest::WriteText(SettingsKey, "Log", "7");
        wintest::WriteText(SettingsKey, "Sport", "x");
        wintest::WriteText(SettingsKey, "NoNextShow", "y");
        return true;
    });
    AddSaveSteps(script_, open_);
    script_.Then("saved twice", [&] {
        EXPECT_TRUE(IsWindowVisible(open_.window));
        EXPECT_EQ(Stored("Log"), "0");
        EXPECT_EQ(Stored("Sport"), "0");
        EXPECT_EQ(Stored("NoNextShow"), "Intet mere");
        return true;
    });
    script_.Then("close", open_.Close());
    EXPECT_EQ(script_.Run(plugin_), 0);
}

TEST_F(ConfigWindow, TabsSwitchThePagesAndKeepUnsavedEdits) {
    script_.Then("open", open_.Found());
    script_.Then("edit, to Download", [&] {
        SetWindowTextA(Item(open_.generelt, DefaultStringField), "%titel");
        // The click is only posted, so the page changes after this step has returned; the next
        // step waits for it.
        ClickTab(Item(open_.window, TabStrip), 1);
        return true;
    });
    script_.Then("on Download", [&] {
        // The wait comes before the expectations, because a failed EXPECT would be recorded even
        // if the step were tried again.
        if (SelectedTab(open_.window) != 1) return false;
        EXPECT_FALSE(IsWindowVisible(open_.generelt));
        EXPECT_TRUE(IsWindowVisible(open_.download));
        Click(Item(open_.download, FilmBox));
        return true;
    });
    script_.Then("to Generelt", [&] {
        // Waits until the posted click has ticked the box, so that the edit exists before its page
        // is hidden.
        if (!IsTicked(Item(open_.download, FilmBox))) return false;
        ClickTab(Item(open_.window, TabStrip), 0);
        return true;
    });
    script_.Then("on Generelt", [&] {
        if (SelectedTab(open_.window) != 0) return false;
        EXPECT_TRUE(IsWindowVisible(open_.generelt));
        EXPECT_FALSE(IsWindowVisible(open_.download));
        EXPECT_EQ(TextOf(Item(open_.generelt, DefaultStringField)), "%titel");
        ClickTab(Item(open_.window, TabStrip), 1);
        return true;
    });
    script_.Then("on Download again", [&] {
        if (SelectedTab(open_.window) != 1) return false;
        EXPECT_FALSE(IsWindowVisible(open_.generelt));
        EXPECT_TRUE(IsWindowVisible(open_.download));
        EXPECT_TRUE(IsTicked(Item(open_.download, FilmBox)));
        return true;
    });
    script_.Then("close", open_.Close());
    EXPECT_EQ(script_.Run(plugin_), 0);
    // Gem was never clicked, so the registry must still hold the values from before the edits,
    // although both edits survived the page switches.
    EXPECT_EQ(Stored("DefaultString"), "%start %program %kategori");
    EXPECT_EQ(Stored("Film"), "");
}

TEST_F(ConfigWindow, ClosingWithoutGemDiscardsTheEdits) {
    // Must follow the fixture's loading of the plugin, which clears the registry, and precede Run,
    // so that the window opens with this text.
    wintest::WriteText(SettingsKey, "NoCurrentShow", "Intet nu");
    script_.Then("open", open_.Found());
    script_.Then("edit", [&] {
        SetWindowTextA(Item(open_.generelt, NoCurrentShowField), "Andet");
        Click(Item(open_.generelt, LogBox));
        Click(Item(open_.download, AdvancedBox));
        return true;
    });
    script_.Then("close", [&] {
        // Clicks are handled in the order they were posted, so once this box is ticked the earlier
        // click on the log box has been handled too. Closing sooner could leave no edits to
        // discard.
        if (!IsTicked(Item(open_.download, AdvancedBox))) return false;
        CloseWithSystemMenu(open_.window);
        return true;
    });
    EXPECT_EQ(script_.Run(plugin_), 0);
    EXPECT_EQ(Stored("NoCurrentShow"), "Intet nu");
    EXPECT_EQ(Stored("Log"), "0");
    EXPECT_EQ(Stored("AdvancedDownload"), "0");

    // The first window's handles are dead and its script is used up, so the second opening gets
    // its own. The plugin stays loaded, so this also shows that it keeps no discarded edits in
    // memory.
    OpenWindow again;
    DialogScript reopen;
    reopen.Then("open again", again.Found());
    reopen.Then("check", [&] {
        EXPECT_EQ(TextOf(Item(again.generelt, NoCurrentShowField)), "Intet nu");
        EXPECT_FALSE(IsTicked(Item(again.generelt, LogBox)));
        EXPECT_FALSE(IsTicked(Item(again.download, AdvancedBox)));
        return true;
    });
    reopen.Then("close", again.Close());
    EXPECT_EQ(reopen.Run(plugin_), 0);
}

// The host's windows keep working while the window is open, so configure
// can come again: it brings the open window forward, edits and all, and
// returns at once.
TEST_F(ConfigWindow, SecondConfigureBringsTheOpenWindowForward) {
    // STATIC is a system class, so none has to be registered. The window belongs to the test's
    // thread, so the dialog's message loop serves it as well.
    HWND other = CreateWindowExA(0, "STATIC", "Andet vindue", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    script_.Then("open", open_.Found());
    script_.Then("edit, activate another window", [&] {
        SetWindowTextA(Item(open_.generelt, NoNextShowField), "redigeret");
        SetForegroundWindow(other);
        return true;
    });
    script_.Then("configure again", [&] {
        if (GetForegroundWindow() != other) return false;
        // This call is nested in the first configure, from a timer callback of its message loop.
        // It has to return without running a loop of its own, or this step would not finish while
        // that loop ran.
        EXPECT_EQ(plugin_.Configure(), 0);
        return true;
    });
    script_.Then("one window, in front, edits kept", [&] {
        // Comparing the whole list checks both that there is just one window and that it is the
        // one opened first.
        EXPECT_EQ(FindConfigWindows(), std::vector<HWND>{open_.window});
        EXPECT_EQ(GetForegroundWindow(), open_.window);
        EXPECT_EQ(TextOf(Item(open_.generelt, NoNextShowField)), "redigeret");
        return true;
    });
    script_.Then("close", open_.Close());
    EXPECT_EQ(script_.Run(plugin_), 0);
    // A window can only be destroyed by the thread that created it, and no step needs it once Run
    // has returned.
    DestroyWindow(other);
    EXPECT_EQ(Stored("NoNextShow"), "Ingen Næste Udsendelse");
}

}  // namespace

/*
 * Runs a list of steps against the configuration window on the thread that shows it. `Run` starts
 * a timer and calls configure, which blocks until the window closes; meanwhile each tick tries the
 * current step and moves on when it returns true. Steps find windows among those of the current
 * thread, read them directly and post their clicks, so the effect of a click is seen by a later
 * step. `running` links the timer callback to its script and allows one script at a time. Past the
 * deadline the dialogs are ended by force, so that configure can return.
 */
#include "tests/dialog/support/dialog_driver.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/registry_access.h"

namespace dialogtest {
namespace {

constexpr int TabStripId = 1001;
// With the default bound of 20000 ms this allows a step about 1000 tries at most.
constexpr UINT TickMs = 20;

// The script whose configure call is running; one at a time per thread.
DialogScript* running = nullptr;

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// Yields top-level windows only: the configuration window and message boxes, but not the pages,
// which are child windows and are found through `Children`.
std::vector<HWND> ThreadWindows() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The system's class for dialogs. The configuration window, its pages and message boxes all have
// it, so callers also look at the caption and the tab strip to tell them apart.
bool IsDialog(HWND window) { return ClassOf(window) == "#32770"; }

}  // namespace

// The registry is cleared before loading, so the DLL cannot pick up settings left by an earlier
// test. A failed load is recorded as a test failure and leaves `module_` null.
LoadedPlugin::LoadedPlugin() {
    wintest::ClearRegistry();
    module_ = LoadLibraryA((wintest::BinFolder() + "Sendora.dll").c_str());
    if (!module_) ADD_FAILURE() << "cannot load Sendora.dll";
}

LoadedPlugin::~LoadedPlugin() {
    if (module_) FreeLibrary(module_);
}

int LoadedPlugin::Configure() const {
    using Int0 = int(__stdcall*)();
    auto configure = reinterpret_cast<Int0>(reinterpret_cast<void*>(GetProcAddress(module_, "configure")));
    if (!configure) {
        ADD_FAILURE() << "Sendora.dll has no configure";
        return -1;
    }
    return configure();
}

void DialogScript::Then(std::string name, Step step) { steps_.push_back({std::move(name), std::move(step)}); }

// A script is good for one run, because `next_` and `gaveUp_` are not reset. `running` is set
// before the timer starts and cleared after it is killed, so that a tick finds the right script.
int DialogScript::Run(const LoadedPlugin& plugin, DWORD boundMs) {
    if (running) {
        ADD_FAILURE() << "a dialog script is already running";
        return -1;
    }
    running = this;
    deadline_ = GetTickCount() + boundMs;
    // Without a window the timer belongs to the thread and the id passed in is ignored; the
    // returned one is needed to kill it.
    UINT_PTR timer = SetTimer(nullptr, 0, TickMs, Tick);
    int result = plugin.Configure();
    KillTimer(nullptr, timer);
    running = nullptr;
    // Reports a window that closed too early. After giving up, the failure has already been
    // recorded and is not repeated.
    if (!gaveUp_ && next_ < steps_.size())
        ADD_FAILURE() << "the window closed before step \"" << steps_[next_].name << "\"";
    return result;
}

void CALLBACK DialogScript::Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (running) running->Advance();
}

void DialogScript::Advance() {
    // The signed difference stays right when the tick count wraps: with a deadline of 0x10 and a
    // count of 0xFFFFFFF0 it is -32, so time is left. This comes before the `inStep_` test, so
    // that a step stuck in a nested message loop is still ended.
    if (static_cast<LONG>(GetTickCount() - deadline_) > 0) {
        GiveUp();
        return;
    }
    // A step that calls into the window can let the timer fire inside it;
    // that tick waits for the next one.
    if (inStep_ || next_ >= steps_.size()) return;
    inStep_ = true;
    bool done = steps_[next_].step();
    inStep_ = false;
    // At most one step finishes per tick, which lets the window handle posted clicks before the
    // next step looks at it.
    if (done) ++next_;
}

// Called again at every tick after the deadline until configure returns. The failure is recorded
// once, but the windows are ended each time, which also catches a box that opens late. "closing"
// means that all steps were done and the window stayed open.
void DialogScript::GiveUp() {
    if (!gaveUp_) {
        gaveUp_ = true;
        ADD_FAILURE() << "gave up waiting at step \""
                      << (next_ < steps_.size() ? steps_[next_].name : std::string("closing")) << "\"";
    }
    // Ended directly rather than asked to close, so that a window that
    // ignores its close command cannot hang the test.
    for (HWND window : ThreadWindows())
        if (IsDialog(window)) EndDialog(window, GetDlgItem(window, TabStripId) ? 0 : IDOK);
}

// The caption is not enough, as the box shown after a save is also called "Sendora"; only the
// configuration window has the tab strip. Hidden windows count too.
std::vector<HWND> FindConfigWindows() {
    std::vector<HWND> found;
    for (HWND window : ThreadWindows())
        if (IsDialog(window) && TextOf(window) == "Sendora" && GetDlgItem(window, TabStripId))
            found.push_back(window);
    return found;
}

HWND FindConfigWindow() {
    std::vector<HWND> found = FindConfigWindows();
    return found.empty() ? nullptr : found.front();
}

// Leaves out dialogs with the tab strip, because the configuration window can have the same
// caption as the box.
HWND FindMessageBox(const std::string& caption) {
    for (HWND window : ThreadWindows())
        if (IsDialog(window) && IsWindowVisible(window) && TextOf(window) == caption &&
            !GetDlgItem(window, TabStripId))
            return window;
    return nullptr;
}

// Takes the longest static text, since an icon in a message box is a static control as well.
std::string MessageBoxText(HWND box) {
    std::string shown;
    for (HWND child : Children(box))
        if (ClassOf(child) == "Static" && TextOf(child).size() > shown.size()) shown = TextOf(child);
    return shown;
}

std::vector<int> MessageBoxButtons(HWND box) {
    std::vector<int> ids;
    for (HWND child : Children(box))
        if (ClassOf(child) == "Button" && IsWindowVisible(child)) ids.push_back(GetDlgCtrlID(child));
    return ids;
}

HWND FindPage(HWND window, const std::string& title) {
    for (HWND child : Children(window))
        if (IsDialog(child) && TextOf(child) == title) return child;
    return nullptr;
}

// Walks the siblings, because EnumChildWindows would also go down into the pages and mix their
// controls with those of the window.
std::vector<HWND> Children(HWND window) {
    std::vector<HWND> found;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        found.push_back(child);
    return found;
}

// The extra character is room for the terminating null. The reported length may be larger than the
// text, so the string is cut to what was really copied.
std::string TextOf(HWND window) {
    std::string text(GetWindowTextLengthA(window) + 1, '\0');
    text.resize(GetWindowTextA(window, text.data(), static_cast<int>(text.size())));
    return text;
}

std::string ClassOf(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

void Click(HWND control) { PostMessageA(control, BM_CLICK, 0, 0); }

// Clicks the middle of the tab: a tab from 2 to 62 across and 2 to 20 down is clicked at (32, 11).
// The rectangle can be passed by pointer because the control lives in this process.
void ClickTab(HWND tabStrip, int index) {
    RECT item = {};
    SendMessageA(tabStrip, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    PostMessageA(tabStrip, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(tabStrip, WM_LBUTTONUP, 0, at);
}

void Dismiss(HWND messageBox) {
    if (HWND ok = GetDlgItem(messageBox, IDOK))
        Click(ok);
    else
        PostMessageA(messageBox, WM_COMMAND, IDOK, 0);
}

void CloseWithSystemMenu(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

bool IsTicked(HWND checkBox) { return SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

RECT DialogUnits(HWND window, int x, int y, int width, int height) {
    // The dialog manager converts the position and the size each on its
    // own, so the far edge is their sum in pixels.
    RECT place = {x, y, width, height};
    // Mapping the far edge directly could be a pixel off. At 6 pixels to 4 units, x 1 and width 1
    // are 1.5 pixels each; rounded separately they add up to 2 or 4, while an edge at 2 units is
    // 3.
    MapDialogRect(window, &place);
    return {place.left, place.top, place.left + place.right, place.top + place.bottom};
}

RECT RectInParent(HWND child) {
    RECT rect = {};
    GetWindowRect(child, &rect);
    // A null source window means screen coordinates. The rectangle is passed as its two corner
    // points, hence the count of 2.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

LOGFONTA FontOf(HWND control) {
    LOGFONTA font = {};
    auto handle = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    if (!handle || !GetObjectA(handle, sizeof font, &font)) ADD_FAILURE() << "no font on " << TextOf(control);
    return font;
}

// Negative, as a LOGFONT then means the character height without internal leading. The division
// cuts off: 8 points at 96 dots per inch is 10.67 and gives -10.
int FontHeight(int points) {
    HDC screen = GetDC(nullptr);
    int perInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return -(points * perInch / 72);
}

namespace {

// The visible flag is read from the control's own style, because IsWindowVisible would be false
// for every control on a hidden page. Button and static types are numbers within a mask, not
// single flags, so they are compared after masking.
void ExpectKind(HWND control, Kind kind) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    const std::string cls = ClassOf(control);
    const bool tabStop = style & WS_TABSTOP;
    EXPECT_TRUE(style & WS_VISIBLE);
    switch (kind) {
        case Kind::TabStrip:
            EXPECT_EQ(cls, "SysTabControl32");
            EXPECT_TRUE(tabStop);
            break;
        case Kind::Label:
            EXPECT_EQ(cls, "Static");
            EXPECT_EQ(style & SS_TYPEMASK, static_cast<DWORD>(SS_LEFT));
            break;
        case Kind::Picture:
            EXPECT_EQ(cls, "Static");
            EXPECT_EQ(style & SS_TYPEMASK, static_cast<DWORD>(SS_BITMAP));
            EXPECT_TRUE(style & SS_CENTERIMAGE);
            break;
        case Kind::PushButton:
            EXPECT_EQ(cls, "Button");
            EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
            EXPECT_TRUE(tabStop);
            break;
        case Kind::CheckBox:
            EXPECT_EQ(cls, "Button");
            EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
            EXPECT_TRUE(tabStop);
            break;
        case Kind::TextField:
            EXPECT_EQ(cls, "Edit");
            // The dialog manager draws an edit field's border as a sunken
            // client edge.
            EXPECT_TRUE((style & WS_BORDER) || (GetWindowLongA(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
            EXPECT_TRUE(style & ES_AUTOHSCROLL);
            EXPECT_TRUE(tabStop);
            break;
        case Kind::GroupFrame:
            EXPECT_EQ(cls, "Button");
            EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_GROUPBOX));
            break;
    }
}

}  // namespace

// The ASSERT on the count keeps the loop from indexing past the controls. It leaves only this
// function, so the calling step goes on and the window still gets closed.
void ExpectControls(HWND parent, const std::vector<ExpectedControl>& expected) {
    std::vector<HWND> controls;
    for (HWND child : Children(parent))
        if (!IsDialog(child)) controls.push_back(child);
    ASSERT_EQ(controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ExpectedControl& row = expected[i];
        SCOPED_TRACE("control " + std::to_string(row.id));
        HWND control = controls[i];
        EXPECT_EQ(GetDlgCtrlID(control), row.id);
        ExpectKind(control, row.kind);
        if (row.kind != Kind::Picture && row.kind != Kind::TabStrip) {
            EXPECT_EQ(TextOf(control), row.text);
        }
        RECT want = DialogUnits(parent, row.x, row.y, row.width, row.height);
        RECT got = RectInParent(control);
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.top, want.top);
        EXPECT_EQ(got.right, want.right);
        EXPECT_EQ(got.bottom, want.bottom);
    }
}

// The step keeps `this`, so the object must stay in place until the script has run. A window that
// is not shown yet is simply retried; once it is visible, both pages are expected to exist.
Step OpenWindow::Found() {
    return [this] {
        window = FindConfigWindow();
        if (!window || !IsWindowVisible(window)) return false;
        generelt = FindPage(window, "Generalt");
        download = FindPage(window, "Download");
        EXPECT_NE(generelt, nullptr);
        EXPECT_NE(download, nullptr);
        return generelt && download;
    };
}

Step OpenWindow::Close() {
    return [this] {
        CloseWithSystemMenu(window);
        return true;
    };
}

// `open` is captured by reference because its handles are still null when the steps are queued and
// are filled in by `Found`. It must therefore outlive the script.
void AddSaveSteps(DialogScript& script, OpenWindow& open) {
    auto box = std::make_shared<HWND>(nullptr);
    script.Then("click Gem", [&open] {
        Click(Item(open.window, 1068));
        return true;
    });
    script.Then("the Gemt box", [box] {
        *box = FindMessageBox("Sendora");
        if (!*box) return false;
        EXPECT_EQ(MessageBoxText(*box), "Gemt");
        EXPECT_EQ(MessageBoxButtons(*box), std::vector<int>{IDOK});
        EXPECT_EQ(GetWindow(*box, GW_OWNER), nullptr);
        Dismiss(*box);
        return true;
    });
    // The dismissing click is posted, so this waits for the box to be destroyed before steps added
    // later touch the window.
    script.Then("the Gemt box gone", [box] { return !IsWindow(*box); });
}

// The marker keeps a missing value apart from one stored as empty text.
std::string Stored(const std::string& name) {
    auto value = wintest::ReadValue(wintest::SettingsKey, name);
    return value ? value->data : "<missing>";
}

}  // namespace dialogtest

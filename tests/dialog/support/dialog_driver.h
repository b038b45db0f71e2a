// Drives the real configuration window from the test's own thread: the DLL
// is loaded into the test process, its configure entry runs the window's
// modal loop, and a thread timer, whose callbacks that loop (and the loops
// of the message boxes) dispatches, walks through a script of steps.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace dialogtest {

// Sendora.dll from the test program's folder, loaded after clearing the
// registry and freed again at the end.
class LoadedPlugin {
public:
    LoadedPlugin();
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    HMODULE Module() const { return module_; }
    // Calls the exported configure entry; -1 when it is missing.
    int Configure() const;

private:
    HMODULE module_ = nullptr;
};

// One step of a script: true when it is done, false to be tried again at the
// next tick (for a window that has not appeared yet).
using Step = std::function<bool()>;

class DialogScript {
public:
    // Appends a step; `name` says in a failure which step never finished.
    void Then(std::string name, Step step);

    // Runs `plugin`'s configure with the timer ticking until it returns, and
    // returns what configure returned. After `boundMs` the script gives up:
    // it fails the test, closes every window and message box of this thread,
    // and so lets configure return instead of hanging.
    int Run(const LoadedPlugin& plugin, DWORD boundMs = 20000);

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void Advance();
    void GiveUp();

    struct Named {
        std::string name;
        Step step;
    };
    std::vector<Named> steps_;
    size_t next_ = 0;
    bool inStep_ = false;
    bool gaveUp_ = false;
    DWORD deadline_ = 0;
};

// ---- Finding windows ------------------------------------------------------

// The configuration window of this thread (caption "Sendora", with the tab
// strip 1001), or null.
HWND FindConfigWindow();
// Every configuration window of this thread.
std::vector<HWND> FindConfigWindows();
// A message box of this thread with `caption`, or null.
HWND FindMessageBox(const std::string& caption);
// The text a message box shows.
std::string MessageBoxText(HWND box);
// The visible push buttons of a message box, by id.
std::vector<int> MessageBoxButtons(HWND box);

// The child dialog of `window` whose title is `title` ("Generalt", "Download").
HWND FindPage(HWND window, const std::string& title);

// The direct children of `window`, in z-order (the keyboard order).
std::vector<HWND> Children(HWND window);

std::string TextOf(HWND window);
std::string ClassOf(HWND window);

// ---- Acting as the user ---------------------------------------------------
// Clicks are posted, so that a message box they open runs its loop from the
// window's loop, not from inside a step.

void Click(HWND control);
void ClickTab(HWND tabStrip, int index);
void Dismiss(HWND messageBox);
void CloseWithSystemMenu(HWND window);

bool IsTicked(HWND checkBox);

// Control `id` of `page`.
inline HWND Item(HWND page, int id) { return GetDlgItem(page, id); }

// A rectangle of dialog units of `window` in pixels.
RECT DialogUnits(HWND window, int x, int y, int width, int height);
// The rectangle of `child` in the client coordinates of its parent.
RECT RectInParent(HWND child);

// The logical font a control draws with.
LOGFONTA FontOf(HWND control);
// The height of a font of `points` made for this screen.
int FontHeight(int points);

// ---- Expectations ---------------------------------------------------------

enum class Kind { TabStrip, Label, PushButton, CheckBox, TextField, GroupFrame, Picture };

struct ExpectedControl {
    int id;
    Kind kind;
    std::string text;
    int x, y, width, height;  // dialog units
};

// The controls of `parent` (its children other than child dialogs), in
// z-order: ids, window classes and styles of their kind, texts, places.
void ExpectControls(HWND parent, const std::vector<ExpectedControl>& expected);

// ---- The window as the tests meet it --------------------------------------

// The configuration window and its pages, found by the step `Found`.
struct OpenWindow {
    HWND window = nullptr;
    HWND generelt = nullptr;
    HWND download = nullptr;

    // Waits for the window to be shown, then finds its two pages.
    Step Found();
    // Closes the window with its system menu's close command.
    Step Close();
};

// Appends the steps of one save: click "Gem", find the "Gemt" box (caption
// "Sendora", text "Gemt", OK only, no owner) and dismiss it.
void AddSaveSteps(DialogScript& script, OpenWindow& open);

// A setting's stored text, or "<missing>".
std::string Stored(const std::string& name);

}  // namespace dialogtest

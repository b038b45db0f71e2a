// Skin file: one meter a line, fields separated by "|" (blanks around a
// field are dropped), lines starting with "#" are comments:
//
//   text  | label | Program Oversigt | instance | Kanal | Nummer | Visning
//   bar   | label | Program Oversigt | instance | Kanal | Nummer | %procentgået
//   picture | label | Ikon           | instance | Kanal | Form
//   lines | label | ToolTip          | instance | Kanal
//
// "text" prints the answer with its link split off, "bar" draws the number
// the answer starts with as a progress bar, "picture" prints the picture's
// path and whether the file is there (the plug-in only names it), "lines"
// prints one line per CR LF-separated entry.
#include "tools/host/skin.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "text/text.h"

namespace {

struct Meter {
    std::string kind, label, function;
    int instance = 0;
    std::vector<std::string> params;
};

std::vector<std::string> SplitBars(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t bar = line.find('|', start);
        fields.push_back(text::TrimBlanks(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return fields;
}

// Skin files are UTF-8 like every other file of the project; the plug-in
// speaks Windows-1252.
std::string Utf8ToCp1252(const std::string& utf8) {
    int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), wideLength);
    int length = WideCharToMultiByte(1252, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(1252, 0, wide.data(), wideLength, out.data(), length, nullptr, nullptr);
    return out;
}

bool ReadSkin(const std::string& path, std::vector<Meter>& meters, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string trimmed = text::TrimBlanks(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        std::vector<std::string> f = SplitBars(Utf8ToCp1252(line));
        if (f.size() < 5) {
            error = path + ":" + std::to_string(number) + ": expected kind | label | function | instance | parameters";
            return false;
        }
        Meter meter{f[0], f[1], f[2], std::atoi(f[3].c_str()), std::vector<std::string>(f.begin() + 4, f.end())};
        meter.params.resize(3);
        meters.push_back(meter);
    }
    return true;
}

std::string Call(Plugin& plugin, const Meter& m) {
    const char* answer = nullptr;
    if (m.function == "Program Oversigt" && plugin.programOversigt)
        answer = plugin.programOversigt(m.instance, m.params[0].c_str(), m.params[1].c_str(), m.params[2].c_str());
    else if (m.function == "Ikon" && plugin.ikon)
        answer = plugin.ikon(m.instance, m.params[0].c_str(), m.params[1].c_str());
    else if (m.function == "ToolTip" && plugin.toolTip)
        answer = plugin.toolTip(m.instance, m.params[0].c_str());
    return answer ? answer : "(no such meter function: " + m.function + ")";
}

std::string Show(const Meter& m, const std::string& answer) {
    std::string shown = answer, link;
    size_t at = answer.find("%l");
    if (at != std::string::npos) {
        shown = answer.substr(0, at);
        link = answer.substr(at + 2);
    }
    std::string out = "  " + m.label + ":";
    if (m.kind == "bar") {
        int percent = text::RoundHalfEven(text::ReadLeadingNumber(shown));
        int filled = percent < 0 ? 0 : percent > 100 ? 20 : percent / 5;
        out += " [" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(20 - filled), '-') +
               "] " + std::to_string(percent) + "%\n";
    } else if (m.kind == "lines") {
        out += "\n";
        size_t start = 0;
        while (start < shown.size()) {
            size_t end = shown.find("\r\n", start);
            out += "      " + shown.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
            if (end == std::string::npos) break;
            start = end + 2;
        }
        if (shown.empty()) out += "      (tom)\n";
    } else if (m.kind == "picture" && !link.empty()) {
        // Only an answer with a link names a picture; the others are messages.
        bool there = GetFileAttributesA(shown.c_str()) != INVALID_FILE_ATTRIBUTES;
        out += " " + shown + (there ? "\n" : "  (not there: the pictures come with a skin)\n");
    } else {
        out += " " + shown + "\n";
    }
    if (!link.empty()) out += "      link: " + link + "\n";
    return out;
}

// Where the plug-in keeps its cache files, with the first lines of each, so
// that a person sees what reached the disk.
std::string CacheFilesReport(const std::string& cacheFolder) {
    std::string out = "Cache files in " + cacheFolder + ":\n";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((cacheFolder + "*.txt").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return out + "  (none)\n";
    do {
        out += "  " + std::string(found.cFileName) + "\n";
        std::ifstream in(cacheFolder + found.cFileName, std::ios::binary);
        std::string line;
        for (int i = 0; i < 3 && std::getline(in, line); ++i) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out += "      " + line + "\n";
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return out;
}

// One run of a skin: its meters are refreshed from a timer of a message-only
// window, as a host refreshes them from its message loop.
struct SkinRun {
    Plugin* plugin = nullptr;
    const SkinOptions* options = nullptr;
    const std::function<void(const std::string&)>* print = nullptr;
    std::vector<Meter> meters;
    int round = 0;
};
SkinRun skinRun;

void RefreshRound() {
    SkinRun& run = skinRun;
    ++run.round;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "--- %02d:%02d:%02d ---\n", now.wHour, now.wMinute, now.wSecond);
    std::string screen = stamp;
    for (const Meter& m : run.meters) screen += Show(m, Call(*run.plugin, m));
    if (run.round == 1) screen.append("\n").append(CacheFilesReport(run.options->cacheFolder));
    (*run.print)(screen + "\n");
    std::fflush(stdout);
    if (run.options->rounds != 0 && run.round >= run.options->rounds) PostQuitMessage(0);
}

LRESULT CALLBACK SkinProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        RefreshRound();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int RunSkin(Plugin& plugin, const SkinOptions& options, const std::function<void(const std::string&)>& print) {
    skinRun.plugin = &plugin;
    skinRun.options = &options;
    skinRun.print = &print;
    std::string error;
    if (!ReadSkin(options.path, skinRun.meters, error)) {
        std::fprintf(stderr, "sendora-host: %s\n", error.c_str());
        return 2;
    }
    WNDCLASSA type = {};
    type.lpfnWndProc = SkinProcedure;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = "SendoraHostSkin";
    RegisterClassA(&type);
    HWND window = CreateWindowExA(0, type.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                                  nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "sendora-host: no message window\n");
        return 2;
    }
    plugin.dllstartup(0, 0);
    // The first round at once, then one a timer interval.
    PostMessageA(window, WM_TIMER, 1, 0);
    SetTimer(window, 1, static_cast<UINT>(options.intervalSeconds * 1000), nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    KillTimer(window, 1);
    DestroyWindow(window);
    return 0;
}

// The stand-in Rainmeter.dll: a small skin engine with the functions a
// plug-in calls (RmReadString and the others, __stdcall, exported under
// undecorated names) and StandInRun, the whole program, which
// Rainmeter.exe calls.
//
// It reads one skin's .ini: [Rainmeter] Update=, [Variables], and the
// sections with Measure=Plugin, whose Plugin= names a DLL in the Plugins
// folder beside this one. A plug-in measure is made as the host makes it:
// LoadLibrary, Initialize, Reload; then a timer of the skin's Update
// interval drives Update and GetString from the message loop (Reload first
// on a measure with DynamicVariables=1); a skin refresh finalizes every
// measure, frees its library and makes them anew; closing the skin
// finalizes and frees them. Each update prints every measure's number and
// string.
//
// Sections: texts; the skin file; the measures; the exported functions;
// the program.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------------ texts

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
    return out;
}

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

std::wstring Trim(const std::wstring& s) {
    size_t begin = s.find_first_not_of(L" \t");
    if (begin == std::wstring::npos) return {};
    size_t end = s.find_last_not_of(L" \t\r");
    return s.substr(begin, end - begin + 1);
}

// A string as one printable line: backslash, tab, CR and LF escaped.
std::string Escaped(const std::wstring& text) {
    std::string out;
    for (char c : Utf8(text)) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

std::wstring FolderOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring ModuleFolder(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return FolderOf(path);
}

HMODULE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

void Out(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// -------------------------------------------------------------- the skin

// One section's options in file order; names compare without letter case.
struct Section {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> options;

    const std::wstring* Find(const std::wstring& option) const {
        std::wstring wanted = Lower(option);
        for (const auto& [key, value] : options)
            if (Lower(key) == wanted) return &value;
        return nullptr;
    }
};

// The file's text: UTF-16 LE with its byte-order mark, otherwise UTF-8
// (with or without one), as the host reads skins.
std::wstring ReadSkinText(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    std::string bytes = all.str();
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    return Wide(bytes);
}

std::vector<Section> ParseSkin(const std::wstring& text) {
    std::vector<Section> sections;
    std::wistringstream lines(text);
    std::wstring line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == L';') continue;
        if (line[0] == L'[' && line.back() == L']') {
            sections.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        size_t equals = line.find(L'=');
        if (equals == std::wstring::npos || sections.empty()) continue;
        std::wstring value = Trim(line.substr(equals + 1));
        // A value in double quotes keeps its blanks; the quotes go.
        if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
        sections.back().options.emplace_back(Trim(line.substr(0, equals)), value);
    }
    return sections;
}

// ------------------------------------------------------------ the measures

using InitializeFn = void (*)(void**, void*);
using ReloadFn = void (*)(void*, void*, double*);
using UpdateFn = double (*)(void*);
using GetStringFn = LPCWSTR (*)(void*);
using ExecuteBangFn = void (*)(void*, LPCWSTR);
using FinalizeFn = void (*)(void*);

struct Skin;

struct Measure {
    Skin* skin = nullptr;
    const Section* section = nullptr;
    HMODULE module = nullptr;
    InitializeFn initialize = nullptr;
    ReloadFn reload = nullptr;
    UpdateFn update = nullptr;
    GetStringFn getString = nullptr;
    ExecuteBangFn executeBang = nullptr;
    FinalizeFn finalize = nullptr;
    void* data = nullptr;
    double maxValue = 1;
    double number = 0;
    std::wstring text;
    bool dynamic = false;
    // What the last Rm* call answered, kept until the next one.
    std::wstring answer;
};

struct Skin {
    std::wstring path;
    std::wstring settingsFile;
    std::wstring resources;  // #@#
    HWND window = nullptr;
    int updateMilliseconds = 1000;
    std::vector<Section> sections;
    std::map<std::wstring, std::wstring> variables;  // lower-case names
    std::vector<std::unique_ptr<Measure>> measures;
    std::wstring answer;  // of RmReplaceVariables and RmPathToAbsolute without a measure
};

std::wstring ReplaceVariables(const Skin& skin, const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == L'#') {
            size_t close = text.find(L'#', i + 1);
            if (close != std::wstring::npos) {
                auto found = skin.variables.find(Lower(text.substr(i + 1, close - i - 1)));
                if (found != skin.variables.end()) {
                    out += found->second;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

// [Name] of a measure as its string, as the host replaces section
// variables; other brackets stay.
std::wstring ReplaceMeasures(const Skin& skin, const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == L'[') {
            size_t close = text.find(L']', i + 1);
            if (close != std::wstring::npos) {
                std::wstring name = Lower(text.substr(i + 1, close - i - 1));
                const Measure* named = nullptr;
                for (const auto& measure : skin.measures)
                    if (Lower(measure->section->name) == name) named = measure.get();
                if (named) {
                    out += named->text;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

std::wstring Absolute(const Skin& skin, const std::wstring& path) {
    if (path.size() >= 2 && (path[1] == L':' || (path[0] == L'\\' && path[1] == L'\\'))) return path;
    return FolderOf(skin.path) + path;
}

void PrepareVariables(Skin& skin) {
    skin.variables.clear();
    std::wstring folder = FolderOf(skin.path);
    // The root config is the folder right under "Skins"; without one, the
    // skin's own folder.
    std::wstring lower = Lower(folder);
    size_t skins = lower.rfind(L"\\skins\\");
    std::wstring root = folder;
    if (skins != std::wstring::npos) {
        size_t end = folder.find(L'\\', skins + 7);
        if (end != std::wstring::npos) root = folder.substr(0, end + 1);
    }
    skin.resources = root + L"@Resources\\";
    skin.variables[L"@"] = skin.resources;
    skin.variables[L"currentpath"] = folder;
    skin.variables[L"rootconfigpath"] = root;
    skin.variables[L"settingspath"] = FolderOf(skin.settingsFile);
    skin.variables[L"programpath"] = ModuleFolder(ThisModule());
    skin.variables[L"crlf"] = L"\r\n";
    for (const Section& section : skin.sections)
        if (Lower(section.name) == L"variables")
            for (const auto& [key, value] : section.options) skin.variables[Lower(key)] = value;
    // Variables may use variables.
    for (auto& [key, value] : skin.variables) value = ReplaceVariables(skin, value);
}

bool IsPluginMeasure(const Section& section) {
    const std::wstring* kind = section.Find(L"Measure");
    return kind && Lower(*kind) == L"plugin";
}

// "Sendora", "Sendora.dll" or "Plugins\Sendora.dll": the DLL in Plugins\.
std::wstring PluginPath(const std::wstring& name) {
    std::wstring file = name.substr(name.find_last_of(L"\\/") == std::wstring::npos ? 0 : name.find_last_of(L"\\/") + 1);
    if (Lower(file).size() < 4 || Lower(file).substr(Lower(file).size() - 4) != L".dll") file += L".dll";
    return ModuleFolder(ThisModule()) + L"Plugins\\" + file;
}

template <typename F>
F Entry(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void CreateMeasures(Skin& skin) {
    for (const Section& section : skin.sections) {
        if (!IsPluginMeasure(section)) continue;
        const std::wstring* plugin = section.Find(L"Plugin");
        if (!plugin) continue;
        auto measure = std::make_unique<Measure>();
        measure->skin = &skin;
        measure->section = &section;
        const std::wstring* dynamic = section.Find(L"DynamicVariables");
        measure->dynamic = dynamic && *dynamic == L"1";
        std::wstring path = PluginPath(*plugin);
        measure->module = LoadLibraryW(path.c_str());
        if (!measure->module) {
            Out("error\t" + Utf8(section.name) + "\tcannot load " + Utf8(path));
            continue;
        }
        measure->initialize = Entry<InitializeFn>(measure->module, "Initialize");
        measure->reload = Entry<ReloadFn>(measure->module, "Reload");
        measure->update = Entry<UpdateFn>(measure->module, "Update");
        measure->getString = Entry<GetStringFn>(measure->module, "GetString");
        measure->executeBang = Entry<ExecuteBangFn>(measure->module, "ExecuteBang");
        measure->finalize = Entry<FinalizeFn>(measure->module, "Finalize");
        skin.measures.push_back(std::move(measure));
    }
    // Every measure exists before any reads its options, so that [Measure]
    // references find their measure.
    for (auto& measure : skin.measures) {
        if (measure->initialize) measure->initialize(&measure->data, measure.get());
        if (measure->reload) measure->reload(measure->data, measure.get(), &measure->maxValue);
    }
}

void DestroyMeasures(Skin& skin) {
    for (auto& measure : skin.measures) {
        if (measure->finalize) measure->finalize(measure->data);
        if (measure->module) FreeLibrary(measure->module);
    }
    skin.measures.clear();
}

bool LoadSkin(Skin& skin) {
    std::wstring text = ReadSkinText(skin.path);
    if (text.empty()) return false;
    skin.sections = ParseSkin(text);
    PrepareVariables(skin);
    skin.updateMilliseconds = 1000;
    for (const Section& section : skin.sections)
        if (Lower(section.name) == L"rainmeter")
            if (const std::wstring* update = section.Find(L"Update")) skin.updateMilliseconds = _wtoi(update->c_str());
    if (skin.updateMilliseconds <= 0) skin.updateMilliseconds = 1000;
    CreateMeasures(skin);
    return true;
}

Measure* FindMeasure(Skin& skin, const std::wstring& name) {
    for (auto& measure : skin.measures)
        if (Lower(measure->section->name) == Lower(name)) return measure.get();
    return nullptr;
}

Skin* currentSkin = nullptr;

// !CommandMeasure "Name" "Args" and the other bangs a plug-in may run:
// printed, as the host would run them; a bang on a measure is delivered.
void RunBang(Skin& skin, const std::wstring& command) {
    Out("execute\t" + Escaped(command));
    std::wstring lower = Lower(command);
    const std::wstring prefix = L"[!commandmeasure ";
    if (lower.rfind(prefix, 0) != 0) return;
    std::wstring rest = command.substr(prefix.size());
    if (!rest.empty() && rest.back() == L']') rest.pop_back();
    std::vector<std::wstring> fields;
    for (size_t i = 0; i < rest.size();) {
        if (rest[i] == L' ') {
            ++i;
            continue;
        }
        if (rest[i] == L'"') {
            size_t close = rest.find(L'"', i + 1);
            fields.push_back(rest.substr(i + 1, close == std::wstring::npos ? std::wstring::npos : close - i - 1));
            i = close == std::wstring::npos ? rest.size() : close + 1;
        } else {
            size_t blank = rest.find(L' ', i);
            fields.push_back(rest.substr(i, blank == std::wstring::npos ? std::wstring::npos : blank - i));
            i = blank == std::wstring::npos ? rest.size() : blank;
        }
    }
    if (fields.size() < 2) return;
    if (Measure* measure = FindMeasure(skin, fields[0]))
        if (measure->executeBang) measure->executeBang(measure->data, fields[1].c_str());
}

}  // namespace

// ------------------------------------------------------ exported functions

extern "C" {

__declspec(dllexport) LPCWSTR __stdcall RmReadString(void* rm, LPCWSTR option, LPCWSTR defValue,
                                                     BOOL replaceMeasures) {
    auto* measure = static_cast<Measure*>(rm);
    if (!measure || !option) return defValue ? defValue : L"";
    const std::wstring* value = measure->section->Find(option);
    if (!value) return defValue ? defValue : L"";
    measure->answer = ReplaceVariables(*measure->skin, *value);
    if (replaceMeasures) measure->answer = ReplaceMeasures(*measure->skin, measure->answer);
    return measure->answer.c_str();
}

__declspec(dllexport) double __stdcall RmReadFormula(void* rm, LPCWSTR option, double defValue) {
    LPCWSTR text = RmReadString(rm, option, L"", TRUE);
    if (!text || !*text) return defValue;
    std::wstring value = text;
    // A formula in parentheses of one number is that number; the stand-in
    // reads numbers only.
    while (value.size() >= 2 && value.front() == L'(' && value.back() == L')') value = value.substr(1, value.size() - 2);
    wchar_t* end = nullptr;
    double number = std::wcstod(value.c_str(), &end);
    return end == value.c_str() ? defValue : number;
}

__declspec(dllexport) LPCWSTR __stdcall RmReplaceVariables(void* rm, LPCWSTR text) {
    auto* measure = static_cast<Measure*>(rm);
    if (!measure || !text) return L"";
    measure->answer = ReplaceVariables(*measure->skin, text);
    return measure->answer.c_str();
}

__declspec(dllexport) LPCWSTR __stdcall RmPathToAbsolute(void* rm, LPCWSTR relativePath) {
    auto* measure = static_cast<Measure*>(rm);
    if (!measure || !relativePath) return L"";
    measure->answer = Absolute(*measure->skin, relativePath);
    return measure->answer.c_str();
}

__declspec(dllexport) void __stdcall RmExecute(void* skin, LPCWSTR command) {
    if (skin && command) RunBang(*static_cast<Skin*>(skin), command);
}

__declspec(dllexport) void* __stdcall RmGet(void* rm, int type) {
    auto* measure = static_cast<Measure*>(rm);
    if (!measure) return nullptr;
    switch (type) {
        case 0: return const_cast<wchar_t*>(measure->section->name.c_str());
        case 1: return measure->skin;
        case 2: return const_cast<wchar_t*>(measure->skin->settingsFile.c_str());
        case 3: return const_cast<wchar_t*>(L"Sendora\\Sendora.ini");
        case 4: return measure->skin->window;
        default: return nullptr;
    }
}

__declspec(dllexport) void __stdcall RmLog(void* rm, int level, LPCWSTR message) {
    auto* measure = static_cast<Measure*>(rm);
    static const char* const kinds[] = {"?", "Error", "Warning", "Notice", "Debug"};
    Out(std::string("log\t") + kinds[level >= 1 && level <= 4 ? level : 0] + "\t" +
        (measure ? Utf8(measure->section->name) : std::string()) + "\t" + Escaped(message ? message : L""));
}

}  // extern "C"

// ------------------------------------------------------------- the program

namespace {

// What happens at which update: the skin refreshed, a bang to a measure,
// the skin closed (its measures finalized, their libraries freed) while the
// host runs on; the host stops after the last update.
struct Schedule {
    int updates = 0;  // 0: until the window is closed
    std::multimap<int, std::wstring> refreshes, bangs;
    int closeAt = 0;
    bool quiet = false;  // the numbers and strings only of the last update
};

struct Run {
    Skin skin;
    Schedule schedule;
    int done = 0;
    bool closed = false;
    LARGE_INTEGER frequency{};
};

Run* run = nullptr;

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(run->frequency.QuadPart);
}

void UpdateSkin() {
    ++run->done;
    int n = run->done;
    Skin& skin = run->skin;
    for (auto [at, end] = run->schedule.refreshes.equal_range(n); at != end; ++at) {
        Out("refresh\t" + std::to_string(n));
        DestroyMeasures(skin);
        LoadSkin(skin);
    }
    for (auto [at, end] = run->schedule.bangs.equal_range(n); at != end; ++at) RunBang(skin, at->second);
    if (run->schedule.closeAt == n && !run->closed) {
        Out("close\t" + std::to_string(n));
        LARGE_INTEGER start, stop;
        QueryPerformanceCounter(&start);
        std::vector<std::wstring> plugins;
        for (auto& measure : skin.measures)
            if (const std::wstring* plugin = measure->section->Find(L"Plugin"))
                if (std::find(plugins.begin(), plugins.end(), PluginPath(*plugin)) == plugins.end())
                    plugins.push_back(PluginPath(*plugin));
        DestroyMeasures(skin);
        QueryPerformanceCounter(&stop);
        Out("closed\t" + Number(Milliseconds(start, stop)));
        // Every measure freed its library: none may stay loaded.
        for (const std::wstring& plugin : plugins)
            Out(std::string(GetModuleHandleW(plugin.c_str()) ? "loaded\t" : "unloaded\t") + Utf8(plugin));
        run->closed = true;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds);
    bool print = !run->schedule.quiet || n == run->schedule.updates;
    if (print) Out("update\t" + std::to_string(n) + "\t" + stamp);
    for (auto& measure : skin.measures) {
        LARGE_INTEGER start, stop;
        QueryPerformanceCounter(&start);
        if (measure->dynamic && measure->reload) measure->reload(measure->data, measure.get(), &measure->maxValue);
        if (measure->update) measure->number = measure->update(measure->data);
        LPCWSTR text = measure->getString ? measure->getString(measure->data) : nullptr;
        measure->text = text ? std::wstring(text) : Wide(Number(measure->number));
        QueryPerformanceCounter(&stop);
        if (print)
            Out("measure\t" + Utf8(measure->section->name) + "\t" + Number(measure->number) + "\t" +
                Number(Milliseconds(start, stop)) + "\t" + Escaped(measure->text));
    }
    if (run->schedule.updates > 0 && n >= run->schedule.updates) PostQuitMessage(0);
}

LRESULT CALLBACK SkinWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        UpdateSkin();
        return 0;
    }
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: Rainmeter.exe SKIN.ini [--settings FILE] [--updates N] [--refresh-at N]...\n"
                 "                     [--bang-at N MEASURE ARGS]... [--close-at N] [--quiet]\n");
    return 2;
}

}  // namespace

extern "C" __declspec(dllexport) int StandInRun(int argc, wchar_t** argv) {
    Run state;
    run = &state;
    QueryPerformanceFrequency(&state.frequency);
    std::vector<std::wstring> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(args[0].c_str(), MAX_PATH, full, nullptr);
    state.skin.path = full;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        bool more = i + 1 < args.size();
        if (arg == L"--settings" && more) {
            GetFullPathNameW(args[++i].c_str(), MAX_PATH, full, nullptr);
            state.skin.settingsFile = full;
        } else if (arg == L"--updates" && more) {
            state.schedule.updates = _wtoi(args[++i].c_str());
        } else if (arg == L"--refresh-at" && more) {
            state.schedule.refreshes.emplace(_wtoi(args[++i].c_str()), L"");
        } else if (arg == L"--bang-at" && i + 3 < args.size()) {
            int at = _wtoi(args[i + 1].c_str());
            state.schedule.bangs.emplace(at, L"[!CommandMeasure \"" + args[i + 2] + L"\" \"" + args[i + 3] + L"\"]");
            i += 3;
        } else if (arg == L"--close-at" && more) {
            state.schedule.closeAt = _wtoi(args[++i].c_str());
        } else if (arg == L"--quiet") {
            state.schedule.quiet = true;
        } else {
            return Usage();
        }
    }
    // The host's own settings file lies in the user's application data,
    // as an installed host's does.
    if (state.skin.settingsFile.empty()) {
        wchar_t appData[MAX_PATH] = {};
        GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
        std::wstring folder = std::wstring(appData) + L"\\Rainmeter";
        CreateDirectoryW(folder.c_str(), nullptr);
        state.skin.settingsFile = folder + L"\\Rainmeter.ini";
    }
    CreateDirectoryW(FolderOf(state.skin.settingsFile).c_str(), nullptr);
    if (GetFileAttributesW(state.skin.settingsFile.c_str()) == INVALID_FILE_ATTRIBUTES)
        std::ofstream(state.skin.settingsFile.c_str()) << "[Rainmeter]\n";

    // The host's thread has COM ready, as a desktop program's has.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = SkinWindow;
    windowClass.hInstance = ThisModule();
    windowClass.lpszClassName = L"SendoraStandInSkin";
    RegisterClassW(&windowClass);
    state.skin.window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"Sendora", WS_POPUP, 0, 0,
                                        200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    currentSkin = &state.skin;
    if (!LoadSkin(state.skin)) {
        std::fprintf(stderr, "Rainmeter.exe: cannot read %s\n", Utf8(state.skin.path).c_str());
        return 2;
    }
    Out("skin\t" + Utf8(state.skin.path) + "\t" + std::to_string(state.skin.updateMilliseconds) + " ms\t" +
        std::to_string(state.skin.measures.size()) + " measures");
    // The first update comes at once, the others at the skin's interval.
    UpdateSkin();
    SetTimer(state.skin.window, 1, static_cast<UINT>(state.skin.updateMilliseconds), nullptr);
    MSG message;
    if (state.schedule.updates == 0 || state.done < state.schedule.updates)
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    KillTimer(state.skin.window, 1);
    if (!state.closed) DestroyMeasures(state.skin);
    DestroyWindow(state.skin.window);
    Out("end");
    CoUninitialize();
    return 0;
}

// The stand-in Rainmeter.dll: a small skin engine with the functions a
// plug-in calls (RmReadString and the others, __stdcall, exported under
// undecorated names) and StandInRun, the whole program, which
// Rainmeter.exe calls.
//
// It reads skins' .ini files: [Rainmeter] Update=, [Variables], and the
// sections with Measure=Plugin, whose Plugin= names a DLL in the user's
// Plugins folder (beside the settings) or the one beside this library; the
// files a section includes (@Include). A plug-in measure is made as the host makes it:
// LoadLibrary, Initialize, Reload; then a timer of the skin's Update
// interval drives Update and GetString from the message loop (Reload first
// on a measure with DynamicVariables=1); a skin refresh finalizes every
// measure, frees its library and makes them anew; closing the skin
// finalizes and frees them. Each update prints every measure's number and
// string. As the host does, it runs every skin's measures in series on its
// one thread: a measure that waits there delays every other skin.
//
// Sections: texts; the skin file; the measures; the exported functions;
// the program.
// GDI+'s header needs the Windows declarations before it.
// clang-format off
#include <windows.h>
#include <gdiplus.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    double maxValue = 1;  // the MaxValue option, before Reload may change it
    double number = 0;
    std::wstring text;
    bool dynamic = false;
    // What the last Rm* call answered, kept until the next one.
    std::wstring answer;
};

struct Skin {
    std::wstring path;
    std::wstring settingsFile;  // Rainmeter.ini
    std::wstring dataFile;      // Rainmeter.data beside it: RMG_SETTINGSFILE
    std::wstring resources;  // #@#
    std::wstring config;     // the skin's folder below Skins\ (RMG_SKINNAME)
    HWND window = nullptr;
    int updateMilliseconds = 1000;
    std::vector<Section> sections;
    std::map<std::wstring, std::wstring> variables;  // lower-case names
    std::vector<std::unique_ptr<Measure>> measures;
    std::wstring answer;  // of RmReplaceVariables and RmPathToAbsolute without a measure
    int done = 0;         // updates so far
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
    skin.config = skins == std::wstring::npos ? folder : folder.substr(skins + 7);
    if (!skin.config.empty() && skin.config.back() == L'\\') skin.config.pop_back();
    skin.variables[L"@"] = skin.resources;
    skin.variables[L"currentpath"] = folder;
    skin.variables[L"rootconfigpath"] = root;
    skin.variables[L"settingspath"] = FolderOf(skin.settingsFile);
    skin.dataFile = FolderOf(skin.settingsFile) + L"Rainmeter.data";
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

// "Sendora", "Sendora.dll" or "Plugins\Sendora.dll": the DLL in the user's
// Plugins folder beside the settings, where the skin installer puts it, or
// else in the one beside the host's program, as the host looks for it.
std::wstring PluginPath(const Skin& skin, const std::wstring& name) {
    std::wstring file = name.substr(name.find_last_of(L"\\/") == std::wstring::npos ? 0 : name.find_last_of(L"\\/") + 1);
    if (Lower(file).size() < 4 || Lower(file).substr(Lower(file).size() - 4) != L".dll") file += L".dll";
    std::wstring user = FolderOf(skin.settingsFile) + L"Plugins\\" + file;
    if (GetFileAttributesW(user.c_str()) != INVALID_FILE_ATTRIBUTES) return user;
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
        std::wstring path = PluginPath(skin, *plugin);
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
        if (const std::wstring* maximum = measure->section->Find(L"MaxValue"))
            measure->maxValue = std::wcstod(ReplaceVariables(skin, *maximum).c_str(), nullptr);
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

// @Include, @Include2, ... of a section: the sections of the file it names
// (read as the skin is), after that section, the option itself gone.
void ExpandIncludes(Skin& skin) {
    std::vector<Section> expanded;
    for (Section& section : skin.sections) {
        std::vector<Section> included;
        std::vector<std::pair<std::wstring, std::wstring>> kept;
        for (auto& option : section.options) {
            if (Lower(option.first).rfind(L"@include", 0) != 0) {
                kept.push_back(option);
                continue;
            }
            std::wstring path = Absolute(skin, ReplaceVariables(skin, option.second));
            for (Section& more : ParseSkin(ReadSkinText(path))) included.push_back(std::move(more));
        }
        section.options = std::move(kept);
        expanded.push_back(std::move(section));
        for (Section& more : included) expanded.push_back(std::move(more));
    }
    skin.sections = std::move(expanded);
}

bool LoadSkin(Skin& skin) {
    std::wstring text = ReadSkinText(skin.path);
    if (text.empty()) return false;
    skin.sections = ParseSkin(text);
    PrepareVariables(skin);
    ExpandIncludes(skin);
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
        case 2:
            return const_cast<wchar_t*>(measure->skin->dataFile.c_str());
        case 3: return const_cast<wchar_t*>(measure->skin->config.c_str());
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
    bool show = false;   // for a person: a block of every measure's answer
    int printEvery = 1;  // printed: every n-th update (and the first)
};

struct Run {
    Skin skin;
    // The other skins the host runs beside it (--skin), each on its own
    // timer and window, all on the same thread.
    std::vector<std::unique_ptr<Skin>> others;
    Schedule schedule;
    int done = 0;
    bool closed = false;
    std::vector<std::wstring> closedPlugins;  // the libraries of the closed skin
    bool visible = false;  // the skin's window shown on the desktop
    LARGE_INTEGER frequency{};
};

Run* run = nullptr;

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(run->frequency.QuadPart);
}

// A measure for a person: its name, its number, its string's lines.
void Show(const Measure& measure) {
    char name[64];
    std::snprintf(name, sizeof name, "  %-14s %5s  ", Utf8(measure.section->name).c_str(),
                  Number(measure.number).c_str());
    std::wstring text = measure.text;
    std::string indent(std::strlen(name), ' ');
    std::string line = name;
    for (size_t from = 0;;) {
        size_t end = text.find(L"\r\n", from);
        line += Utf8(text.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from));
        Out(line);
        if (end == std::wstring::npos) break;
        from = end + 2;
        line = indent;
    }
}

// ------------------------------------------------------- drawing the meters

// An option of a meter, or of the section its MeterStyle names.
const std::wstring* MeterOption(const Skin& skin, const Section& meter, const wchar_t* option) {
    if (const std::wstring* value = meter.Find(option)) return value;
    if (const std::wstring* style = meter.Find(L"MeterStyle"))
        for (const Section& section : skin.sections)
            if (Lower(section.name) == Lower(*style)) return section.Find(option);
    return nullptr;
}

int MeterNumber(const Skin& skin, const Section& meter, const wchar_t* option, int otherwise) {
    const std::wstring* value = MeterOption(skin, meter, option);
    return value ? _wtoi(ReplaceVariables(skin, *value).c_str()) : otherwise;
}

// "R,G,B[,A]" over the desktop's colour, the alpha mixed in.
COLORREF MeterColour(const Skin& skin, const Section& meter, const wchar_t* option, COLORREF otherwise,
                     COLORREF below) {
    const std::wstring* value = MeterOption(skin, meter, option);
    if (!value) return otherwise;
    int rgba[4] = {0, 0, 0, 255};
    std::swscanf(value->c_str(), L"%d,%d,%d,%d", &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    auto mix = [&](int top, int under) { return (top * rgba[3] + under * (255 - rgba[3])) / 255; };
    return RGB(mix(rgba[0], GetRValue(below)), mix(rgba[1], GetGValue(below)), mix(rgba[2], GetBValue(below)));
}

const Measure* MeterMeasure(const Skin& skin, const Section& meter, const wchar_t* option) {
    const std::wstring* name = meter.Find(option);
    if (!name) return nullptr;
    for (const auto& measure : skin.measures)
        if (Lower(measure->section->name) == Lower(*name)) return measure.get();
    return nullptr;
}

constexpr COLORREF Desktop = RGB(38, 50, 66);

// String, Bar and Image meters, drawn as the host lays them out: a String
// meter's Text with %1 and %2 its measures' strings, a Bar the number of
// its measure against the measure's maximum, an Image the frame of its
// picture with the picture's file name (the stand-in reads no pictures).
// Returns the bounds of everything drawn.
RECT DrawMeters(const Skin& skin, HDC dc) {
    RECT bounds = {0, 0, 0, 0};
    auto grow = [&](const RECT& r) { UnionRect(&bounds, &bounds, &r); };
    SetBkMode(dc, TRANSPARENT);
    for (const Section& meter : skin.sections) {
        const std::wstring* kind = meter.Find(L"Meter");
        if (!kind) continue;
        int x = MeterNumber(skin, meter, L"X", 0), y = MeterNumber(skin, meter, L"Y", 0);
        int w = MeterNumber(skin, meter, L"W", 0), h = MeterNumber(skin, meter, L"H", 0);
        std::wstring type = Lower(*kind);
        if (type == L"string") {
            std::wstring text = MeterOption(skin, meter, L"Text") ? *MeterOption(skin, meter, L"Text") : L"%1";
            text = ReplaceVariables(skin, text);
            const Measure* first = MeterMeasure(skin, meter, L"MeasureName");
            const Measure* second = MeterMeasure(skin, meter, L"MeasureName2");
            for (auto [mark, measure] : {std::pair{L"%1", first}, std::pair{L"%2", second}})
                for (size_t at; measure && (at = text.find(mark)) != std::wstring::npos;)
                    text.replace(at, 2, measure->text);
            const std::wstring* face = MeterOption(skin, meter, L"FontFace");
            int size = MeterNumber(skin, meter, L"FontSize", 10);
            HFONT font = CreateFontW(-MulDiv(size, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                                     face ? face->c_str() : L"Tahoma");
            HGDIOBJ old = SelectObject(dc, font);
            SetTextColor(dc, MeterColour(skin, meter, L"FontColor", RGB(255, 255, 255), Desktop));
            RECT r = {x, y, x + 2000, y + 2000};
            DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
            DrawTextW(dc, text.c_str(), -1, &r, DT_NOPREFIX);
            SelectObject(dc, old);
            DeleteObject(font);
            grow(r);
        } else if (type == L"bar") {
            RECT r = {x, y, x + w, y + h};
            HBRUSH back = CreateSolidBrush(MeterColour(skin, meter, L"SolidColor", Desktop, Desktop));
            FillRect(dc, &r, back);
            DeleteObject(back);
            const Measure* measure = MeterMeasure(skin, meter, L"MeasureName");
            double part = measure && measure->maxValue > 0 ? measure->number / measure->maxValue : 0;
            RECT filled = {x, y, x + static_cast<int>(w * (part < 0 ? 0 : part > 1 ? 1 : part) + 0.5), y + h};
            HBRUSH bar = CreateSolidBrush(MeterColour(skin, meter, L"BarColor", RGB(0, 255, 0), Desktop));
            FillRect(dc, &filled, bar);
            DeleteObject(bar);
            grow(r);
        } else if (type == L"image") {
            // The measure's picture scaled into the meter, through GDI+;
            // nothing where it names none or one that is not there.
            RECT r = {x, y, x + w, y + h};
            const Measure* measure = MeterMeasure(skin, meter, L"MeasureName");
            Gdiplus::GpImage* image = nullptr;
            if (measure && !measure->text.empty() &&
                Gdiplus::DllExports::GdipLoadImageFromFile(measure->text.c_str(), &image) == Gdiplus::Ok) {
                Gdiplus::GpGraphics* graphics = nullptr;
                if (Gdiplus::DllExports::GdipCreateFromHDC(dc, &graphics) == Gdiplus::Ok) {
                    Gdiplus::DllExports::GdipSetInterpolationMode(
                        graphics, Gdiplus::InterpolationModeHighQualityBicubic);
                    Gdiplus::DllExports::GdipDrawImageRectI(graphics, image, x, y, w, h);
                    Gdiplus::DllExports::GdipDeleteGraphics(graphics);
                }
                Gdiplus::DllExports::GdipDisposeImage(image);
            }
            grow(r);
        }
    }
    return bounds;
}

// An Image meter whose measure names a picture that is not there logs it
// at every update, as the host's image meter does; an empty name shows
// nothing and logs nothing.
void LogMissingImages(const Skin& skin) {
    for (const Section& meter : skin.sections) {
        const std::wstring* kind = meter.Find(L"Meter");
        const std::wstring* name = meter.Find(L"MeasureName");
        if (!kind || Lower(*kind) != L"image" || !name) continue;
        for (const auto& measure : skin.measures)
            if (Lower(measure->section->name) == Lower(*name) && !measure->text.empty() &&
                GetFileAttributesW(measure->text.c_str()) == INVALID_FILE_ATTRIBUTES)
                Out("log\tError\t" + Utf8(meter.name) + "\tUnable to open: " + Escaped(measure->text));
    }
}

// One update of every measure of the skin, in order: Reload first under
// DynamicVariables=1, Update, GetString; each printed with its number, the
// time the measure took, its string and its maximum.
void UpdateMeasures(Skin& skin, bool print, bool show) {
    for (auto& measure : skin.measures) {
        LARGE_INTEGER start, stop;
        QueryPerformanceCounter(&start);
        if (measure->dynamic && measure->reload)
            measure->reload(measure->data, measure.get(), &measure->maxValue);
        if (measure->update) measure->number = measure->update(measure->data);
        LPCWSTR text = measure->getString ? measure->getString(measure->data) : nullptr;
        measure->text = text ? std::wstring(text) : Wide(Number(measure->number));
        QueryPerformanceCounter(&stop);
        if (print && !show)
            Out("measure\t" + Utf8(measure->section->name) + "\t" + Number(measure->number) + "\t" +
                Number(Milliseconds(start, stop)) + "\t" + Escaped(measure->text) + "\t" +
                Number(measure->maxValue));
        if (print && show) Show(*measure);
    }
    LogMissingImages(skin);
    if (skin.window) InvalidateRect(skin.window, nullptr, TRUE);
}

std::string Stamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds);
    return stamp;
}

// An update of a skin beside the first: "update N stamp CONFIG" and its
// measures.
void UpdateOtherSkin(Skin& skin) {
    ++skin.done;
    Out("update\t" + std::to_string(skin.done) + "\t" + Stamp() + "\t" + Utf8(skin.config));
    UpdateMeasures(skin, true, false);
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
                if (std::find(plugins.begin(), plugins.end(), PluginPath(skin, *plugin)) == plugins.end())
                    plugins.push_back(PluginPath(skin, *plugin));
        DestroyMeasures(skin);
        QueryPerformanceCounter(&stop);
        Out("closed\t" + Number(Milliseconds(start, stop)));
        // Every measure freed its library; a plug-in's own thread may keep
        // it loaded until that thread has ended, which the host never
        // waits for: "end" tells whether it is loaded still.
        for (const std::wstring& plugin : plugins)
            Out(std::string(GetModuleHandleW(plugin.c_str()) ? "loaded\t" : "unloaded\t") + Utf8(plugin));
        run->closedPlugins = plugins;
        run->closed = true;
    }
    std::string stamp = Stamp();
    bool print = !run->schedule.quiet || n == run->schedule.updates;
    print = print && (n == 1 || (n - 1) % run->schedule.printEvery == 0);
    if (print && !run->schedule.show) Out("update\t" + std::to_string(n) + "\t" + stamp);
    if (print && run->schedule.show) Out(std::string("--- ") + stamp + " ---");
    UpdateMeasures(skin, print, run->schedule.show);
    if (run->schedule.updates > 0 && n >= run->schedule.updates) PostQuitMessage(0);
}

LRESULT CALLBACK SkinWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        if (wParam == 1)
            UpdateSkin();
        else if (auto* other = reinterpret_cast<Skin*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            UpdateOtherSkin(*other);
        return 0;
    }
    if (message == WM_PAINT && run && GetWindowLongPtrW(window, GWLP_USERDATA) != 0) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_PAINT && run) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT all;
        GetClientRect(window, &all);
        HBRUSH desktop = CreateSolidBrush(Desktop);
        FillRect(dc, &all, desktop);
        DeleteObject(desktop);
        RECT bounds = DrawMeters(run->skin, dc);
        EndPaint(window, &paint);
        // The window grows to what its meters need, as DynamicWindowSize.
        int width = bounds.right + 8, height = bounds.bottom + 8;
        if (width != all.right || height != all.bottom) {
            SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            Out("window\t0 0 " + std::to_string(width) + " " + std::to_string(height));
        }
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
                 "                     [--bang-at N MEASURE ARGS]... [--close-at N] [--quiet]\n"
                 "                     [--show] [--print-every N] [--visible] [--skin OTHER.ini]...\n");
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
        } else if (arg == L"--show") {
            state.schedule.show = true;
        } else if (arg == L"--print-every" && more) {
            state.schedule.printEvery = std::max(1, _wtoi(args[++i].c_str()));
        } else if (arg == L"--visible") {
            state.visible = true;
        } else if (arg == L"--skin" && more) {
            GetFullPathNameW(args[++i].c_str(), MAX_PATH, full, nullptr);
            state.others.push_back(std::make_unique<Skin>());
            state.others.back()->path = full;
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

    // The host's thread has COM ready, as a desktop program's has; GDI+
    // draws the pictures.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplus = 0;
    Gdiplus::GdiplusStartup(&gdiplus, &gdiplusInput, nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = SkinWindow;
    windowClass.hInstance = ThisModule();
    windowClass.lpszClassName = L"SendoraStandInSkin";
    RegisterClassW(&windowClass);
    state.skin.window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"Sendora", WS_POPUP, 0, 0,
                                        200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (state.visible) ShowWindow(state.skin.window, SW_SHOWNOACTIVATE);
    if (!LoadSkin(state.skin)) {
        std::fprintf(stderr, "Rainmeter.exe: cannot read %s\n", Utf8(state.skin.path).c_str());
        return 2;
    }
    Out("skin\t" + Utf8(state.skin.path) + "\t" + std::to_string(state.skin.updateMilliseconds) + " ms\t" +
        std::to_string(state.skin.measures.size()) + " measures");
    // The other skins, each in a window of its own, drawn by no one.
    for (auto& other : state.others) {
        other->settingsFile = state.skin.settingsFile;
        other->window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"Sendora", WS_POPUP, 0,
                                        0, 10, 10, nullptr, nullptr, windowClass.hInstance, nullptr);
        SetWindowLongPtrW(other->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(other.get()));
        if (!LoadSkin(*other)) {
            std::fprintf(stderr, "Rainmeter.exe: cannot read %s\n", Utf8(other->path).c_str());
            return 2;
        }
        Out("skin\t" + Utf8(other->path) + "\t" + std::to_string(other->updateMilliseconds) + " ms\t" +
            std::to_string(other->measures.size()) + " measures");
    }
    // The first update comes at once, the others at the skin's interval.
    Out("start\t" + Stamp());
    UpdateSkin();
    SetTimer(state.skin.window, 1, static_cast<UINT>(state.skin.updateMilliseconds), nullptr);
    for (auto& other : state.others) {
        UpdateOtherSkin(*other);
        SetTimer(other->window, 2, static_cast<UINT>(other->updateMilliseconds), nullptr);
    }
    MSG message;
    if (state.schedule.updates == 0 || state.done < state.schedule.updates)
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    KillTimer(state.skin.window, 1);
    for (auto& other : state.others) {
        KillTimer(other->window, 2);
        DestroyMeasures(*other);
        DestroyWindow(other->window);
    }
    if (!state.closed) DestroyMeasures(state.skin);
    DestroyWindow(state.skin.window);
    for (const std::wstring& plugin : state.closedPlugins)
        Out(std::string(GetModuleHandleW(plugin.c_str()) ? "loaded at the end\t" : "unloaded at the end\t") +
            Utf8(plugin));
    Out("end");
    Gdiplus::GdiplusShutdown(gdiplus);
    CoUninitialize();
    return 0;
}

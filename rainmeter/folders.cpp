// The plug-in's folder service, in place of the library's (which derives
// every folder from the host's executable): the settings file's folder F
// is the host folder, with the cache files in F\Sendora\, the logos in
// F\Sendora\TvIkoner\ and the log in F\Sendora\Sendora.log.
#include "rainmeter/folders.h"

#include <windows.h>

#include <string>

#include "platform/folders.h"
#include "platform/host_layout.h"
#include "platform/win32/code_page.h"

namespace rainmeter {
namespace {

std::string settingsFolder;  // with its trailing backslash; empty: none given

// The folder in the ANSI code page the core's file calls use, whichever it
// is (UTF-8 included). A folder with characters the code page lacks goes by
// its short name, which is ASCII.
std::string AnsiFolder(const std::wstring& folder) {
    auto convert = [](const std::wstring& wide, bool& lossy) {
        std::string ansi = platform::win32::WideToCodePage(wide.data(), wide.size(), CP_ACP);
        lossy = platform::win32::CodePageToWide(ansi.data(), ansi.size(), CP_ACP) != wide;
        return ansi;
    };
    bool lossy = false;
    std::string ansi = convert(folder, lossy);
    if (!lossy) return ansi;
    wchar_t shortName[MAX_PATH] = {};
    DWORD length = GetShortPathNameW(folder.c_str(), shortName, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return ansi;
    return convert(std::wstring(shortName, length), lossy);
}

std::string HostExecutablePath() {
    char buffer[260] = {};
    DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return std::string(buffer, length < sizeof buffer ? length : sizeof buffer - 1);
}

}  // namespace

void UseSettingsFile(const wchar_t* settingsFile) {
    std::wstring path = settingsFile ? settingsFile : L"";
    size_t slash = path.find_last_of(L"\\/");
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    for (wchar_t& c : folder)
        if (c == L'/') c = L'\\';
    // The log lies in the cache folder, so it is there from the load on
    // (the library's log lies in the host's folder, which always is). Made
    // before the folder is named for the core: a short name needs it there.
    if (!folder.empty()) CreateDirectoryW((folder + L"Sendora").c_str(), nullptr);
    settingsFolder = folder.empty() ? std::string() : AnsiFolder(folder);
}

}  // namespace rainmeter

namespace platform {

std::string SubFolder(const std::string& folder, std::string_view name) {
    return folder + std::string(name) + "\\";
}

Folders LocateFolders() {
    if (rainmeter::settingsFolder.empty()) return FoldersBesideHost(rainmeter::HostExecutablePath());
    Folders folders;
    folders.host = rainmeter::settingsFolder;
    folders.cache = SubFolder(folders.host, "Sendora");
    folders.icons = SubFolder(folders.cache, "TvIkoner");
    folders.log = folders.cache + "Sendora.log";
    return folders;
}

}  // namespace platform

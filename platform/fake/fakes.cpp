// Test doubles of every platform service, linked into the native tests in
// place of platform/win32/.
#include "platform/fake/fakes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/registry.h"

namespace {

// Letter case folded as the Windows registry folds Windows-1252 names:
// a-z and the Latin-1 letters à..þ (except ÷) map to their capitals.
std::string FoldCase(const std::string& s) {
    std::string out(s);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 32);
    }
    return out;
}

std::string KeyOf(std::string keyPath) {
    while (!keyPath.empty() && keyPath.back() == '\\') keyPath.pop_back();
    return FoldCase(keyPath);
}

struct Failure {
    int countdown = 0;  // 0: disarmed; 1: the next operation fails
    bool fromThenOn = false;
    bool failing = false;
    bool Next() {
        if (failing) return true;
        if (countdown == 0) return false;
        if (--countdown > 0) return false;
        if (fromThenOn) failing = true;
        return true;
    }
};

struct State {
    std::map<std::string, std::map<std::string, std::string>> registry;  // folded key -> folded name -> data
    int registryReads = 0;
    int registryWrites = 0;
    Failure registryFailure;
    platform::LocalTime now;
    int clockReads = 0;
    std::string hostPath = "C:\\Host\\host.exe";
    std::function<std::string(const platform::HttpGet&)> responder;
    std::vector<platform::HttpGet> requests;
    Failure fileFailure;
    int fileReads = 0;
    std::vector<std::string> tempFolders;
};

State& S() {
    static State state;
    return state;
}

std::string NativePath(const std::string& path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

}  // namespace

namespace fake {

void Reset() {
    for (const std::string& folder : S().tempFolders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    S() = State{};
    S().now = platform::LocalTime{2024, 10, 18, 5, 12, 0, 0, 0};
}

bool RegistryHas(const std::string& keyPath, const std::string& name) {
    auto key = S().registry.find(KeyOf(keyPath));
    return key != S().registry.end() && key->second.count(FoldCase(name)) != 0;
}

std::string RegistryValue(const std::string& keyPath, const std::string& name) {
    auto key = S().registry.find(KeyOf(keyPath));
    if (key == S().registry.end()) return {};
    auto value = key->second.find(FoldCase(name));
    return value == key->second.end() ? std::string() : value->second;
}

void RegistrySet(const std::string& keyPath, const std::string& name, const std::string& data) {
    S().registry[KeyOf(keyPath)][FoldCase(name)] = data;
}

void RegistryDelete(const std::string& keyPath, const std::string& name) {
    auto key = S().registry.find(KeyOf(keyPath));
    if (key != S().registry.end()) key->second.erase(FoldCase(name));
}

int RegistryValueCount(const std::string& keyPath) {
    auto key = S().registry.find(KeyOf(keyPath));
    return key == S().registry.end() ? 0 : static_cast<int>(key->second.size());
}

int RegistryReads() { return S().registryReads; }
int RegistryWrites() { return S().registryWrites; }

void FailRegistryWrite(int nth, bool fromThenOn) { S().registryFailure = Failure{nth, fromThenOn, false}; }

void SetNow(const platform::LocalTime& now) { S().now = now; }

void SetTimeOfDay(int hour, int minute, int second, int millisecond) {
    S().now.hour = hour;
    S().now.minute = minute;
    S().now.second = second;
    S().now.millisecond = millisecond;
}

int ClockReads() { return S().clockReads; }

void SetHostExecutablePath(const std::string& path) { S().hostPath = path; }

void SetHttpResponder(std::function<std::string(const platform::HttpGet&)> responder) {
    S().responder = std::move(responder);
}

const std::vector<platform::HttpGet>& HttpRequests() { return S().requests; }

void ForgetHttpRequests() { S().requests.clear(); }

void FailFileWrite(int nth, bool fromThenOn) { S().fileFailure = Failure{nth, fromThenOn, false}; }

int FileReads() { return S().fileReads; }

std::string MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sendora-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    S().tempFolders.push_back(made);
    return made;
}

}  // namespace fake

namespace platform {

bool RegistryWriteText(const std::string& keyPath, const std::string& name, const std::string& data) {
    ++S().registryWrites;
    if (S().registryFailure.Next()) return false;
    fake::RegistrySet(keyPath, name, data.substr(0, data.find('\0')));
    return true;
}

std::string RegistryReadText(const std::string& keyPath, const std::string& name) {
    ++S().registryReads;
    return fake::RegistryValue(keyPath, name);
}

LocalTime Now() {
    ++S().clockReads;
    return S().now;
}

// The library's layout: everything beside the host's executable.
std::string SubFolder(const std::string& folder, std::string_view name) {
    return folder + std::string(name) + "\\";
}

Folders LocateFolders() {
    const std::string& exe = S().hostPath;
    size_t slash = exe.rfind('\\');
    Folders folders;
    folders.host = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    folders.cache = SubFolder(folders.host, "Sendora");
    folders.icons = SubFolder(SubFolder(folders.host, "Skins"), "TvIkoner");
    folders.log = folders.host + "Sendora.log";
    return folders;
}

std::string HttpGetText(const HttpGet& request) {
    S().requests.push_back(request);
    return S().responder ? S().responder(request) : std::string();
}

bool CreateFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::create_directory(NativePath(path), error);
}

bool PathExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(NativePath(path), error);
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
    ++S().fileReads;
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    contents = buffer.str();
    return true;
}

bool AppendToFile(const std::string& path, const std::string& data) {
    if (S().fileFailure.Next()) return false;
    std::ofstream out(NativePath(path), std::ios::binary | std::ios::app);
    if (!out) return false;
    out << data;
    return static_cast<bool>(out.flush());
}

bool ReplaceFile(const std::string& path, const std::string& contents) {
    if (S().fileFailure.Next()) return false;
    std::string target = NativePath(path);
    std::string temporary = target + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << contents;
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) std::remove(temporary.c_str());
    return !error;
}

}  // namespace platform

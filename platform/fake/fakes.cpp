// Test doubles of every platform service, linked into the native tests in
// place of platform/win32/.
#include "platform/fake/fakes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/host_layout.h"
#include "platform/process.h"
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
    // folded key -> the names as first written, in the order they were made
    std::map<std::string, std::vector<std::string>> registryNames;
    int registryReads = 0;
    int registryWrites = 0;
    Failure registryFailure;
    platform::LocalTime now;
    int clockReads = 0;
    std::string hostPath = "C:\\Host\\host.exe";
    std::function<std::string(const platform::HttpGet&)> responder;
    std::function<int64_t(const platform::HttpGet&)> delay;
    std::vector<platform::HttpGet> requests;
    std::vector<fake::TransferRecord> transfers;
    int transfersUnderWay = 0;
    uint64_t steadyMilliseconds = 1000000;
    bool wallClockFollowsWaits = false;
    std::string settingsProblem;
    int resets = 0;
    std::string standardOutput;
    std::string standardError;
    std::string standardInput;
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
    int resets = S().resets + 1;
    S() = State{};
    S().resets = resets;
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
    auto [at, added] = S().registry[KeyOf(keyPath)].insert_or_assign(FoldCase(name), data);
    // A value keeps the spelling of its first write, as the registry keeps it.
    if (added) S().registryNames[KeyOf(keyPath)].push_back(name);
}

void RegistryDelete(const std::string& keyPath, const std::string& name) {
    auto key = S().registry.find(KeyOf(keyPath));
    if (key == S().registry.end()) return;
    key->second.erase(FoldCase(name));
    std::vector<std::string>& names = S().registryNames[KeyOf(keyPath)];
    std::erase_if(names, [&name](const std::string& n) { return FoldCase(n) == FoldCase(name); });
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

uint64_t SteadyNow() { return S().steadyMilliseconds; }

namespace {

// Days from 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, platform::LocalTime& date) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    date.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    date.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2));
}

}  // namespace

void AdvanceSteadyClock(uint64_t milliseconds) {
    S().steadyMilliseconds += milliseconds;
    if (!S().wallClockFollowsWaits) return;
    platform::LocalTime& now = S().now;
    constexpr uint64_t Day = 24ull * 3600 * 1000;
    uint64_t total = ((now.hour * 60ull + now.minute) * 60 + now.second) * 1000 + now.millisecond + milliseconds;
    if (total >= Day) {
        int64_t days = DaysFromCivil(now.year, now.month, now.day) + static_cast<int64_t>(total / Day);
        CivilFromDays(days, now);
        now.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
        total %= Day;
    }
    now.millisecond = static_cast<int>(total % 1000);
    now.second = static_cast<int>(total / 1000 % 60);
    now.minute = static_cast<int>(total / 60000 % 60);
    now.hour = static_cast<int>(total / 3600000);
}

void WallClockFollowsWaits(bool follows) { S().wallClockFollowsWaits = follows; }

void SetHostExecutablePath(const std::string& path) { S().hostPath = path; }

void SetHttpResponder(std::function<std::string(const platform::HttpGet&)> responder) {
    S().responder = std::move(responder);
}

void SetHttpDelay(std::function<int64_t(const platform::HttpGet&)> delay) { S().delay = std::move(delay); }

const std::vector<platform::HttpGet>& HttpRequests() { return S().requests; }

const std::vector<TransferRecord>& Transfers() { return S().transfers; }

int TransfersUnderWay() { return S().transfersUnderWay; }

void SetSettingsStoreProblem(const std::string& problem) { S().settingsProblem = problem; }

const std::string& StandardOutput() { return S().standardOutput; }
const std::string& StandardError() { return S().standardError; }

void SetStandardInput(const std::string& input) { S().standardInput = input; }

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

std::vector<std::string> RegistryValueNames(const std::string& keyPath) {
    ++S().registryReads;
    auto names = S().registryNames.find(KeyOf(keyPath));
    return names == S().registryNames.end() ? std::vector<std::string>() : names->second;
}

LocalTime Now() {
    ++S().clockReads;
    return S().now;
}

// The library's layout: everything beside the host's executable.
std::string SubFolder(const std::string& folder, std::string_view name) {
    return folder + std::string(name) + "\\";
}

Folders LocateFolders() { return FoldersBesideHost(S().hostPath); }

// A transfer ends `delay` milliseconds of the steady clock after its start
// (at once without a delay set); a negative delay never ends it.
struct HttpTransfer {
    int resets;     // the Reset count at its start: a transfer from before it has no record now
    size_t record;  // index into the transfer records
    std::string text;
    uint64_t endsAt = 0;
    bool endsNever = false;
    bool ended = false;
};

void HttpTransferRelease::operator()(HttpTransfer* transfer) const {
    if (!transfer->ended && transfer->resets == S().resets) {
        fake::TransferRecord& record = S().transfers[transfer->record];
        record.aborted = true;
        record.endedAt = S().steadyMilliseconds;
        --S().transfersUnderWay;
    }
    delete transfer;
}

HttpTransferPtr StartHttpGet(const HttpGet& request) {
    S().requests.push_back(request);
    HttpTransferPtr transfer(new HttpTransfer);
    transfer->resets = S().resets;
    transfer->record = S().transfers.size();
    S().transfers.push_back({request.url, S().steadyMilliseconds, 0, false});
    ++S().transfersUnderWay;
    transfer->text = S().responder ? S().responder(request) : std::string();
    int64_t delay = S().delay ? S().delay(request) : 0;
    transfer->endsNever = delay < 0;
    transfer->endsAt = S().steadyMilliseconds + static_cast<uint64_t>(delay < 0 ? 0 : delay);
    return transfer;
}

bool HttpTransferEnded(HttpTransfer& transfer) {
    if (transfer.resets != S().resets) return true;
    if (!transfer.ended && !transfer.endsNever && S().steadyMilliseconds >= transfer.endsAt) {
        transfer.ended = true;
        S().transfers[transfer.record].endedAt = S().steadyMilliseconds;
        --S().transfersUnderWay;
    }
    return transfer.ended;
}

std::string HttpTransferText(HttpTransfer& transfer) { return transfer.ended ? transfer.text : std::string(); }

// Simulated time: the wait passes on the steady clock at once.
void WaitForHttpProgress(int milliseconds) { fake::AdvanceSteadyClock(milliseconds > 0 ? milliseconds : 0); }

uint64_t SteadyMilliseconds() { return S().steadyMilliseconds; }

std::string SettingsStoreProblem() { return S().settingsProblem; }

void WriteStandardOutput(std::string_view utf8) { S().standardOutput += utf8; }
void WriteStandardError(std::string_view utf8) { S().standardError += utf8; }

// A pipe: no prompt, the line as it comes.
bool ReadHiddenLine(std::string_view, std::string& text) {
    std::string& input = S().standardInput;
    if (input.empty()) return false;
    size_t end = input.find('\n');
    text = input.substr(0, end);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    input.erase(0, end == std::string::npos ? std::string::npos : end + 1);
    return true;
}

// Tests hand the program's own texts: taken as they are, in both forms.
std::vector<CommandArgument> CommandLineArguments(int argc, char** argv) {
    std::vector<CommandArgument> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back({argv[i], argv[i]});
    return arguments;
}

void PrepareCommandProcess() {}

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

bool RemoveFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::remove(NativePath(path), error);
}

bool FileAgeSeconds(const std::string& path, double& seconds) {
    std::error_code error;
    auto written = std::filesystem::last_write_time(NativePath(path), error);
    if (error) return false;
    seconds = std::chrono::duration<double>(std::filesystem::file_time_type::clock::now() - written).count();
    return true;
}

std::vector<std::string> ListFiles(const std::string& folder, std::string_view suffix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(NativePath(folder), error)) {
        std::string name = item.path().filename().string();
        if (item.is_regular_file() && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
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

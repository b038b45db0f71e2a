// Test doubles of the registry, HTTP, the host's folders and the console,
// and the knobs of the clock, linked into the native tests in place of
// platform/win32/. The clock's platform functions are in clock.cpp and the
// files in files_disk.cpp or files_memory.cpp, so that a program can link
// another clock or other files beside these.
#include "platform/fake/fakes.h"

#include <new>
#include <utility>

#include "platform/console.h"
#include "platform/fake/fake_state.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/host_layout.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace fake::detail {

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

}  // namespace fake::detail

namespace {

using fake::detail::S;

// Letter case folded as the Windows registry folds Windows-1252 names:
// a-z and the Latin-1 letters à..þ (except ÷) map to their capitals. Into
// a buffer of the caller's, so that a lookup allocates nothing.
const std::string& FoldInto(std::string& buffer, std::string_view s) {
    buffer.assign(s);
    for (char& c : buffer) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 32);
    }
    return buffer;
}

// The folded key path without its trailing backslashes.
const std::string& KeyOf(const std::string& keyPath) {
    static std::string buffer;
    std::string_view key(keyPath);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return FoldInto(buffer, key);
}

const std::string& NameOf(const std::string& name) {
    static std::string buffer;
    return FoldInto(buffer, name);
}

// Notes the value's data before its first change since MarkRegistry, so
// that RollBackRegistry can put it back.
void Journal(const std::string& key, const std::string& name) {
    if (!S().journaling) return;
    auto& journal = S().journal;
    size_t& length = S().journalLength;
    for (size_t i = 0; i < length; ++i)
        if (journal[i].name == name && journal[i].key == key) return;
    if (length == journal.size()) journal.emplace_back();
    fake::detail::RegistryJournalEntry& entry = journal[length++];
    entry.key = key;
    entry.name = name;
    entry.before.reset();
    auto values = S().registry.find(key);
    if (values != S().registry.end()) {
        auto value = values->second.find(name);
        if (value != values->second.end()) entry.before = value->second;
    }
}

}  // namespace

namespace fake {

void Reset() {
    detail::ResetFiles();
    int resets = S().resets + 1;
    S() = detail::State{};
    S().resets = resets;
    S().now = platform::LocalTime{2024, 10, 18, 5, 12, 0, 0, 0};
}

bool RegistryHas(const std::string& keyPath, const std::string& name) {
    auto key = S().registry.find(KeyOf(keyPath));
    return key != S().registry.end() && key->second.count(NameOf(name)) != 0;
}

std::string RegistryValue(const std::string& keyPath, const std::string& name) {
    auto key = S().registry.find(KeyOf(keyPath));
    if (key == S().registry.end()) return {};
    auto value = key->second.find(NameOf(name));
    return value == key->second.end() ? std::string() : value->second;
}

void RegistrySet(const std::string& keyPath, const std::string& name, const std::string& data) {
    const std::string& key = KeyOf(keyPath);
    const std::string& folded = NameOf(name);
    Journal(key, folded);
    auto [at, added] = S().registry[key].insert_or_assign(folded, data);
    // A value keeps the spelling of its first write, as the registry keeps it.
    if (added) S().registryNames[key].push_back(name);
}

void RegistryDelete(const std::string& keyPath, const std::string& name) {
    auto key = S().registry.find(KeyOf(keyPath));
    if (key == S().registry.end()) return;
    const std::string folded = NameOf(name);
    Journal(key->first, folded);
    key->second.erase(folded);
    std::erase_if(S().registryNames[key->first],
                  [&folded](const std::string& n) { return NameOf(n) == folded; });
}

void MarkRegistry() {
    S().journalLength = 0;
    S().journaling = true;
}

void RollBackRegistry() {
    auto& journal = S().journal;
    for (size_t i = S().journalLength; i-- > 0;) {
        const std::string& name = journal[i].name;
        auto& values = S().registry[journal[i].key];
        auto value = values.find(name);
        // The list of names changes only for a value made or deleted since
        // the mark; one that was only changed keeps its place and spelling.
        if (journal[i].before) {
            if (value == values.end()) {
                values.emplace(name, *journal[i].before);
                S().registryNames[journal[i].key].push_back(name);  // in its folded spelling
            } else {
                value->second = *journal[i].before;
            }
        } else if (value != values.end()) {
            values.erase(value);
            std::erase_if(S().registryNames[journal[i].key],
                          [&name](const std::string& n) { return NameOf(n) == name; });
        }
    }
    S().journalLength = 0;
}

int RegistryValueCount(const std::string& keyPath) {
    auto key = S().registry.find(KeyOf(keyPath));
    return key == S().registry.end() ? 0 : static_cast<int>(key->second.size());
}

int RegistryReads() { return S().registryReads; }
int RegistryWrites() { return S().registryWrites; }

void FailRegistryWrite(int nth, bool fromThenOn) {
    S().registryFailure = detail::Failure{nth, fromThenOn, false};
}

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
    uint64_t total =
        ((now.hour * 60ull + now.minute) * 60 + now.second) * 1000 + now.millisecond + milliseconds;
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

void SetNotifyOutcome(platform::NotifyOutcome outcome) { S().notifyOutcome = outcome; }

const std::vector<platform::Notification>& Notifications() { return S().notifications; }

void SetUserServices(const platform::UserServices& services) { S().userServices = services; }

void SetHttpResponder(std::function<std::string(const platform::HttpGet&)> responder) {
    S().responder = std::move(responder);
}

void SetHttpDelay(std::function<int64_t(const platform::HttpGet&)> delay) { S().delay = std::move(delay); }

void SetHttpFailure(std::function<platform::HttpFailure(const platform::HttpGet&)> failure) {
    S().failure = std::move(failure);
}

void SetHttpPollHook(std::function<void()> hook) { S().pollHook = std::move(hook); }

void ThrowBadAllocAt(HttpStep step, int nth, bool fromThenOn) {
    detail::Failure& failure = step == HttpStep::Start ? S().startThrows : S().textThrows;
    failure = detail::Failure{nth, fromThenOn, false};
}

const std::vector<platform::HttpGet>& HttpRequests() { return S().requests; }

const std::vector<TransferRecord>& Transfers() { return S().transfers; }

int TransfersUnderWay() { return S().transfersUnderWay; }

void SetSettingsStoreProblem(const std::string& problem) { S().settingsProblem = problem; }

void RefuseFolder(const std::string& folder, const std::string& why) { S().folderRefusals[folder] = why; }

const std::string& StandardOutput() { return S().standardOutput; }

void SetStandardOutputTerminal(bool terminal, int columns, bool noColour) {
    S().terminal = {terminal, columns, noColour};
}
const std::string& StandardError() { return S().standardError; }

void ForgetHttpRequests() { S().requests.clear(); }

void SetHiddenLineExact(bool exact) { S().hiddenLineExact = exact; }

void SetStandardInput(const std::string& input) { S().standardInput = input; }

void ForgetTransfers() {
    // A transfer under way keeps the index of its record.
    if (S().transfersUnderWay == 0) S().transfers.clear();
}

}  // namespace fake

namespace platform {

bool RegistryWriteText(const std::string& keyPath, const std::string& name, const std::string& data) {
    ++S().registryWrites;
    if (S().registryFailure.Next()) return false;
    fake::RegistrySet(keyPath, name, data.substr(0, data.find('\0')));
    return true;
}

// One write a value, as the registry takes them, each able to fail.
bool RegistryWriteTexts(const std::string& keyPath, const std::vector<RegistryText>& values) {
    bool all = true;
    for (const RegistryText& value : values) all &= RegistryWriteText(keyPath, value.name, value.data);
    return all;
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

// The library's layout: everything beside the host's executable.
std::string SubFolder(const std::string& folder, std::string_view name) {
    return folder + std::string(name) + "\\";
}

Folders LocateFolders() { return FoldersBesideHost(S().hostPath); }

NotifyOutcome ShowNotification(const Notification& notification) {
    S().notifications.push_back(notification);
    return S().notifyOutcome;
}

UserServices LocateUserServices() { return S().userServices; }

std::string FolderRefusal(const std::string& folder) {
    auto refused = S().folderRefusals.find(folder);
    return refused == S().folderRefusals.end() ? std::string() : refused->second;
}

// A transfer ends `delay` milliseconds of the steady clock after its start
// (at once without a delay set); a negative delay never ends it on its own.
// As the real clients do, it ends at the request's deadline at the latest,
// without a page, and a text longer than the request's bound is no page.
struct HttpTransfer {
    int resets;     // the Reset count at its start: a transfer from before it has no record now
    size_t record;  // index into the transfer records
    std::string text;
    std::string bodyFile;  // where the text goes at the end, when the request names a file
    uint64_t endsAt = 0;
    uint64_t deadline = 0;
    bool endsNever = false;
    bool ended = false;
    HttpFailure failure;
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
    if (S().startThrows.Next()) throw std::bad_alloc();
    S().requests.push_back(request);
    HttpTransferPtr transfer(new HttpTransfer);
    transfer->resets = S().resets;
    transfer->record = S().transfers.size();
    S().transfers.push_back({request.url, S().steadyMilliseconds, 0, false});
    ++S().transfersUnderWay;
    transfer->text = S().responder ? S().responder(request) : std::string();
    if (transfer->text.size() > request.mostBodyBytes) {
        transfer->text.clear();
        transfer->failure = {HttpFailureKind::PageTooLarge, static_cast<long>(request.mostBodyBytes), {}};
    } else if (S().failure) {
        transfer->failure = S().failure(request);
    }
    int64_t delay = S().delay ? S().delay(request) : 0;
    transfer->endsNever = delay < 0;
    transfer->endsAt = S().steadyMilliseconds + static_cast<uint64_t>(delay < 0 ? 0 : delay);
    transfer->deadline = S().steadyMilliseconds + static_cast<uint64_t>(request.deadlineMilliseconds);
    transfer->bodyFile = request.bodyFile;
    return transfer;
}

bool HttpTransferEnded(HttpTransfer& transfer) {
    if (transfer.resets != S().resets) return true;
    if (transfer.ended) return true;
    if (S().pollHook && !S().inPollHook) {
        // A hook that frees this transfer is a fault of the code under
        // test: the read below is where the address sanitizer reports it.
        S().inPollHook = true;
        std::function<void()> hook = S().pollHook;
        hook();
        S().inPollHook = false;
        if (transfer.resets != S().resets) return true;
    }
    uint64_t now = S().steadyMilliseconds;
    bool onItsOwn = !transfer.endsNever && now >= transfer.endsAt && transfer.endsAt < transfer.deadline;
    if (onItsOwn || now >= transfer.deadline) {
        if (!onItsOwn) {
            transfer.text.clear();
            transfer.failure = {HttpFailureKind::DeadlinePassed, 0, {}};
        }
        transfer.ended = true;
        S().transfers[transfer.record].endedAt = now;
        --S().transfersUnderWay;
        if (!transfer.bodyFile.empty()) {
            if (!ReplaceFile(transfer.bodyFile, transfer.text) &&
                transfer.failure.kind == HttpFailureKind::None)
                transfer.failure = {HttpFailureKind::BodyFile, 0, LastFileError()};
            transfer.text.clear();
        }
    }
    return transfer.ended;
}

std::string HttpTransferText(HttpTransfer& transfer) {
    if (transfer.ended && S().textThrows.Next()) throw std::bad_alloc();
    return transfer.ended ? transfer.text : std::string();
}

HttpFailure HttpTransferFailure(HttpTransfer& transfer) {
    return transfer.ended ? transfer.failure : HttpFailure{};
}

// Simulated time: the wait passes on the steady clock at once.
void WaitForHttpProgress(int milliseconds) { fake::AdvanceSteadyClock(milliseconds > 0 ? milliseconds : 0); }

std::string SettingsStoreProblem() { return S().settingsProblem; }

void WriteStandardOutput(std::string_view utf8) { S().standardOutput += utf8; }

TerminalOutput StandardOutputTerminal() { return S().terminal; }
void WriteStandardError(std::string_view utf8) { S().standardError += utf8; }

// A pipe: no prompt, the line as it comes.
bool ReadHiddenLine(std::string_view, std::string& text, bool* exact) {
    std::string& input = S().standardInput;
    if (input.empty()) return false;
    size_t end = input.find('\n');
    text = input.substr(0, end);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    input.erase(0, end == std::string::npos ? std::string::npos : end + 1);
    if (exact != nullptr) *exact = S().hiddenLineExact;
    return true;
}

// Tests hand the program's own texts: taken as they are, in both forms.
std::vector<CommandArgument> CommandLineArguments(int argc, char** argv) {
    std::vector<CommandArgument> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back({argv[i], argv[i]});
    return arguments;
}

void PrepareCommandProcess() {}

}  // namespace platform

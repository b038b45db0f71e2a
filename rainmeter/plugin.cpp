// The plug-in's exported functions as the desktop-widget host calls them:
// one measure is one meter of the library, answered by the same meter
// functions. Every entry catches at its boundary, so no exception reaches
// the host.
//
// The downloads run on the plug-in's own worker (rainmeter/download_worker),
// so no entry waits for the site or dispatches the host's messages: a
// measure shows the no-show text until its channel's page has come, and the
// show at its next update.
//
// Sections: texts between the host's UTF-16 and the core's Windows-1252;
// the measures; the load; the exports.
#include <windows.h>

#include <cwchar>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/log.h"
#include "guide/downloads.h"
#include "load/startup.h"
#include "meters/meter_functions.h"
#include "meters/parameters.h"
#include "platform/clock.h"
#include "platform/win32/code_page.h"
#include "rainmeter/download_worker.h"
#include "rainmeter/folders.h"
#include "rainmeter/rainmeter_api.h"
#include "settings/program_id_table.h"
#include "settings/settings_store.h"
#include "text/text.h"
#include "xmltv/xml_text.h"

namespace {

// ------------------------------------------------------------------ texts

// The library's texts are in the system's ANSI code page, whichever it is
// (UTF-8 included): the request object gives the pages in it, and the
// registry's and the files' texts pass through it. The host's UTF-16 is
// converted to it and from it, by the platform's one converter.
std::string ToLibrary(const wchar_t* wide) {
    if (wide == nullptr) return {};
    return platform::win32::WideToCodePage(wide, std::wcslen(wide), CP_ACP);
}

std::wstring FromLibrary(const std::string& bytes) {
    return platform::win32::CodePageToWide(bytes.data(), bytes.size(), CP_ACP);
}

// A text the site wrote as HTML, for the desktop: its references decoded
// once, as the command shows it; with Raw=1 the library's text as it is.
std::wstring Shown(const std::string& bytes, bool raw) {
    std::wstring wide = FromLibrary(bytes);
    if (raw) return wide;
    std::u16string utf16 = xmltv::ReadableUtf16(std::u16string(wide.begin(), wide.end()));
    return std::wstring(utf16.begin(), utf16.end());
}

// A meter answer cut at its link: "text%lhttp://..." gives "text" and the
// address; an answer without one (an error text, an empty meter) has none.
struct SplitAnswer {
    std::string text;
    std::string link;
};

SplitAnswer SplitAtLink(const std::string& answer) {
    size_t at = answer.rfind("%l");
    if (at == std::string::npos) return {answer, {}};
    return {answer.substr(0, at), answer.substr(at + 2)};
}

// ---------------------------------------------------------------- measures

enum class MeasureType { Now, Rest, Icon, Link };

struct Measure {
    void* rm = nullptr;
    MeasureType type = MeasureType::Now;
    std::string channel, next, showTemplate, shape;
    std::wstring logoFolder;
    bool raw = false;  // Raw=1: the library's bytes, references and all
    // Bangs run when the show changes or the channel's page has come, and
    // when its download failed.
    std::wstring finishAction, errorAction;
    uint64_t arrivalSeen = 0;  // the channel's download ends already acted on
    bool evaluated = false;
    // What went to the host's log, so that each mistake is logged once.
    std::wstring logged;
    std::string link;  // the channel page of the last answer, for Open
    // Instance numbers of the meter entries this measure uses: its answer,
    // and the percent gone of the show on now (a "%procentgået" meter).
    int32_t answerInstance = 0;
    int32_t percentInstance = 0;
    std::wstring text;
    double number = 0;
    // Calls of this measure under way: the host may enter the plug-in again
    // from inside a call (a bang the call runs, an action or Open), and a
    // measure finalized then is deleted only when its outermost call ends.
    int depth = 0;
    bool finalized = false;
};

int measureCount = 0;
// Every measure takes instance numbers unused for the longest time, so that
// no fresh answer of an earlier measure, or of its own before a Refresh, is
// reused: the meters read the low 16 bits of a number as signed, so the
// numbers go round 1 to 32767, skipping those that live measures hold.
int32_t nextInstance = 1;
std::set<int32_t> instancesInUse;

int32_t FreshInstance() {
    for (;;) {
        int32_t number = nextInstance;
        nextInstance = nextInstance == 32767 ? 1 : nextInstance + 1;
        if (instancesInUse.insert(number).second) return number;
    }
}

void ReleaseInstances(const Measure& measure) {
    instancesInUse.erase(measure.answerInstance);
    instancesInUse.erase(measure.percentInstance);
}

void Destroy(Measure* measure) {
    ReleaseInstances(*measure);
    delete measure;
}
bool loaded = false;
// Calls of any measure under way, and whether the last measure went while
// one was: what that outer call still uses is let go when it returns.
int callsUnderWay = 0;
bool goodbyePending = false;

void LastMeasureGone();

void TakeFreshInstances(Measure& measure) {
    ReleaseInstances(measure);
    measure.answerInstance = FreshInstance();
    measure.percentInstance = FreshInstance();
}

std::optional<MeasureType> ParseType(const std::string& type) {
    std::string upper = text::UpperAscii(text::TrimBlanks(type));
    if (upper == "NOW") return MeasureType::Now;
    if (upper == "REST") return MeasureType::Rest;
    if (upper == "ICON") return MeasureType::Icon;
    if (upper == "LINK") return MeasureType::Link;
    return std::nullopt;
}

// An error in the host's log, once for each mistake of the measure: Reload
// runs at every update under DynamicVariables=1.
void LogOnce(Measure& measure, const std::wstring& message) {
    if (measure.logged.find(message + L'\n') != std::wstring::npos) return;
    measure.logged += message + L'\n';
    RmLog(measure.rm, LOG_ERROR, (L"Sendora.dll: " + message).c_str());
}

// The "Ikon" meter's Form for the measure's IconShape: Round (the default)
// or Square; anything else is handed on, for the meter's own message.
std::string IconForm(const std::string& shape) {
    std::string upper = text::UpperAscii(text::TrimBlanks(shape));
    if (upper.empty() || upper == "ROUND") return "RUND";
    if (upper == "SQUARE") return "FIRKANT";
    return shape;
}

std::string ReadOption(void* rm, const wchar_t* name, const wchar_t* defaultValue) {
    return ToLibrary(RmReadString(rm, name, defaultValue, TRUE));
}

void ReadOptions(Measure& measure) {
    std::string channel = ReadOption(measure.rm, L"Channel", L"TV2");
    if (channel != measure.channel || !measure.evaluated)
        measure.arrivalSeen = rainmeter::LatestArrival(meters::ChannelKey(channel)).number;
    measure.channel = channel;
    if (settings::ListingIdNumber(settings::GetProgramID(channel)) == settings::ListingIdNumber("999"))
        LogOnce(measure, L"Channel=" + FromLibrary(channel) +
                             L" is not in the channel table (\"sendora.exe channels\" lists them)");
    std::string type = ReadOption(measure.rm, L"Type", L"Now");
    std::optional<MeasureType> parsed = ParseType(type);
    if (!parsed)
        LogOnce(measure, L"Type=" + FromLibrary(type) + L" is not Now, Rest, Icon or Link; Now is shown");
    measure.type = parsed.value_or(MeasureType::Now);
    // A number or a formula; the meters read its decimal as their Nummer.
    measure.next = text::FormatDecimal(RmReadFormula(measure.rm, L"Next", 0));
    // Empty: the meters' own default, the DefaultString setting.
    measure.showTemplate = ReadOption(measure.rm, L"Template", L"");
    measure.shape = ReadOption(measure.rm, L"IconShape", L"Round");
    // Where the skin keeps logos of its own, by default its resources'
    // TvIkoner folder; that default is a variable, which the host may hand
    // back as it is when the option is missing.
    const wchar_t* logos = RmReadString(measure.rm, L"LogoFolder", L"#@#TvIkoner", TRUE);
    measure.logoFolder = RmPathToAbsolute(measure.rm, RmReplaceVariables(measure.rm, logos ? logos : L""));
    measure.raw = RmReadFormula(measure.rm, L"Raw", 0) == 1;
    // Bangs are read as written: the host replaces what they refer to when
    // it runs them.
    const wchar_t* finish = RmReadString(measure.rm, L"FinishAction", L"", FALSE);
    measure.finishAction = finish ? finish : L"";
    const wchar_t* error = RmReadString(measure.rm, L"OnErrorAction", L"", FALSE);
    measure.errorAction = error ? error : L"";
}

// The logos are the user's pictures in the plug-in's TvIkoner folder; a
// logo missing there is copied from the skin's LogoFolder when the skin
// has it, so the path "Ikon" names is a picture. Nothing is overwritten.
void ProvideLogo(const Measure& measure, const std::string& path) {
    if (measure.logoFolder.empty() || path.empty()) return;
    std::wstring target = FromLibrary(path);
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    size_t file = target.rfind(L'\\');
    if (file == std::wstring::npos || file == 0) return;
    size_t shape = target.rfind(L'\\', file - 1);
    if (shape == std::wstring::npos) return;
    std::wstring source = measure.logoFolder;
    if (source.back() != L'\\') source += L'\\';
    source += target.substr(shape + 1);
    if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    // The folders above the logo, from the outermost: the cache folder, its
    // TvIkoner and the shape's folder.
    for (size_t at = target.find(L'\\', 3); at != std::wstring::npos && at <= file;
         at = target.find(L'\\', at + 1))
        CreateDirectoryW(target.substr(0, at).c_str(), nullptr);
    CopyFileW(source.c_str(), target.c_str(), TRUE);
}

void Evaluate(Measure& measure) {
    switch (measure.type) {
        case MeasureType::Now: {
            SplitAnswer answer = SplitAtLink(
                meters::ProgramOverview(measure.answerInstance, measure.channel, measure.next, measure.showTemplate));
            measure.text = Shown(answer.text, measure.raw);
            measure.link = answer.link;
            // The show on now, whatever Next says: the progress of the
            // channel. Error and no-show texts read as 0.
            const std::string& percent =
                meters::ProgramOverview(measure.percentInstance, measure.channel, "0", "%procentgået");
            measure.number = text::ReadLeadingNumber(SplitAtLink(percent).text);
            break;
        }
        case MeasureType::Rest:
            measure.text = Shown(meters::Tooltip(measure.answerInstance, measure.channel), measure.raw);
            measure.number = 0;
            break;
        case MeasureType::Icon: {
            const std::string& answer =
                meters::ChannelIcon(measure.answerInstance, measure.channel, IconForm(measure.shape));
            SplitAnswer split = SplitAtLink(answer);
            measure.text = FromLibrary(split.text);
            // Only a logo's answer has a link; the others are messages. A
            // logo that is not there, in the plug-in's folder or the
            // skin's, is an empty path: the host's image meter would log
            // its missing file at every update.
            if (!split.link.empty()) {
                ProvideLogo(measure, split.text);
                if (GetFileAttributesW(measure.text.c_str()) == INVALID_FILE_ATTRIBUTES) {
                    LogOnce(measure, L"no logo for Channel=" + FromLibrary(measure.channel) + L": " +
                                         measure.text + L" is missing");
                    measure.text.clear();
                }
            }
            measure.link = split.link;
            measure.number = 0;
            break;
        }
        case MeasureType::Link: {
            SplitAnswer answer = SplitAtLink(
                meters::ProgramOverview(measure.answerInstance, measure.channel, measure.next, measure.showTemplate));
            measure.text = FromLibrary(answer.link);
            measure.link = answer.link;
            measure.number = 0;
            break;
        }
    }
}

// After an update: the measure's bangs for what happened since the last.
void RunActions(Measure& measure, const std::wstring& before) {
    bool changed = measure.evaluated && measure.text != before;
    measure.evaluated = true;
    rainmeter::Arrival arrival = rainmeter::LatestArrival(meters::ChannelKey(measure.channel));
    bool arrived = arrival.number > measure.arrivalSeen;
    measure.arrivalSeen = arrival.number;
    const std::wstring* action = nullptr;
    if (arrived && arrival.failed)
        action = &measure.errorAction;
    else if (arrived || changed)
        action = &measure.finishAction;
    if (action && !action->empty()) RmExecute(RmGet(measure.rm, RMG_SKIN), action->c_str());
}

// `!CommandMeasure Refresh`: the channel's page fetched anew, at most once a
// minute a channel whoever asks, as the meters' own tries are.
std::map<std::string, uint64_t> lastRefreshFetch;  // channel: steady ms
constexpr uint64_t RefreshFetchMilliseconds = 60000;

void FetchAnew(const std::string& channel) {
    uint64_t now = platform::SteadyMilliseconds();
    auto at = lastRefreshFetch.find(channel);
    if (at != lastRefreshFetch.end() && now - at->second < RefreshFetchMilliseconds) return;
    guide::CallWait wait;
    if (guide::AskToDownload(channel, guide::DownloadKind::ListingDay, wait) != guide::DownloadPermit::Start)
        return;
    lastRefreshFetch[channel] = now;
    guide::DownloadWithinWait(channel, "0", "0", guide::DownloadKind::ListingDay, wait);
}

// Keeps a measure alive while one of its calls runs.
class MeasureCall {
public:
    explicit MeasureCall(Measure* measure) : measure_(measure) {
        ++measure_->depth;
        ++callsUnderWay;
    }
    ~MeasureCall() {
        if (--measure_->depth == 0 && measure_->finalized) Destroy(measure_);
        if (--callsUnderWay == 0 && goodbyePending) {
            goodbyePending = false;
            if (measureCount == 0) LastMeasureGone();
        }
    }
    MeasureCall(const MeasureCall&) = delete;
    MeasureCall& operator=(const MeasureCall&) = delete;

private:
    Measure* measure_;
};

// ---------------------------------------------------------------- the load

// The library's load sequence, once per load of this plug-in, when the
// first measure is made: only then does the host say where its settings
// file lies, beside which the cache files, the logos and the log are kept.
void LoadOnce(void* rm) {
    if (loaded) return;
    loaded = true;
    const wchar_t* settingsFile = static_cast<const wchar_t*>(RmGet(rm, RMG_SETTINGSFILE));
    rainmeter::UseSettingsFile(settingsFile ? settingsFile : L"");
    load::RunLoadSequence(load::LoadEntry::Omitted);
    rainmeter::UseDownloadWorker();
    if (core::LogLevel1AndAbove())
        core::WRITETOLOG("\"\r\n\"" + core::TimeStamp() + " Sendora.dll loadet af Rainmeter");
}

// The last measure gone: the downloads under way are let go, the worker
// told to abort them and end; nothing waits for it.
void LastMeasureGone() { guide::AbortDownloads(); }

}  // namespace

// ----------------------------------------------------------------- exports

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

void Initialize(void** data, void* rm) {
    try {
        if (data == nullptr) return;
        *data = nullptr;
        LoadOnce(rm);
        auto* measure = new Measure;
        measure->rm = rm;
        TakeFreshInstances(*measure);
        ++measureCount;
        *data = measure;
    } catch (...) {
    }
}

void Reload(void* data, void* rm, double* maxValue) {
    try {
        // The percent gone goes to 100, unless the skin sets a maximum.
        if (maxValue) {
            const wchar_t* own = RmReadString(rm, L"MaxValue", L"", TRUE);
            *maxValue = own && *own ? RmReadFormula(rm, L"MaxValue", 100.0) : 100.0;
        }
        if (data == nullptr) return;
        auto* measure = static_cast<Measure*>(data);
        MeasureCall call(measure);
        measure->rm = rm;
        ReadOptions(*measure);
    } catch (...) {
    }
}

double Update(void* data) {
    if (data == nullptr) return 0;
    auto* measure = static_cast<Measure*>(data);
    try {
        // A call from inside one of its own keeps the answer it has.
        if (measure->depth > 0) return measure->number;
        MeasureCall call(measure);
        std::wstring before = measure->text;
        Evaluate(*measure);
        RunActions(*measure, before);
    } catch (...) {
    }
    return measure->number;
}

LPCWSTR GetString(void* data) {
    if (data == nullptr) return L"";
    return static_cast<Measure*>(data)->text.c_str();
}

void ExecuteBang(void* data, LPCWSTR args) {
    try {
        if (data == nullptr || args == nullptr) return;
        auto* measure = static_cast<Measure*>(data);
        std::string command = text::UpperAscii(text::TrimBlanks(ToLibrary(args)));
        if (command == "REFRESH") {
            // Fresh entries: the next Update computes its answer anew, and
            // again once the page fetched anew has come.
            TakeFreshInstances(*measure);
            FetchAnew(meters::ChannelKey(measure->channel));
        } else if (command == "OPEN") {
            // The channel's page, as a click on the meter opens it.
            if (!measure->link.empty())
                RmExecute(RmGet(measure->rm, RMG_SKIN),
                          (L"[\"" + FromLibrary(measure->link) + L"\"]").c_str());
        } else {
            std::wstring message = L"Sendora: unknown command \"";
            message += args;
            message += L"\" (Refresh and Open are the commands there are)";
            RmLog(measure->rm, LOG_WARNING, message.c_str());
        }
    } catch (...) {
    }
}

void Finalize(void* data) {
    try {
        if (data == nullptr) return;
        auto* measure = static_cast<Measure*>(data);
        if (--measureCount == 0) {
            if (callsUnderWay > 0)
                goodbyePending = true;
            else
                LastMeasureGone();
        }
        if (measure->depth > 0)
            measure->finalized = true;
        else
            Destroy(measure);
    } catch (...) {
    }
}

}  // extern "C"

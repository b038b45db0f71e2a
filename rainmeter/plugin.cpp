// The plug-in's exported functions as the desktop-widget host calls them:
// one measure is one meter of the library, answered by the same meter
// functions. Every entry catches at its boundary, so no exception reaches
// the host.
//
// Sections: texts between the host's UTF-16 and the core's Windows-1252;
// the measures; the load; the exports.
#include <windows.h>

#include <set>
#include <string>

#include "core/log.h"
#include "guide/downloads.h"
#include "load/startup.h"
#include "meters/meter_functions.h"
#include "rainmeter/folders.h"
#include "rainmeter/rainmeter_api.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace {

// ------------------------------------------------------------------ texts

// The host's option text in Windows-1252, through the one codec of the
// core; characters the code page lacks become "?".
std::string ToCp1252(const wchar_t* wide) {
    if (wide == nullptr) return {};
    std::u16string utf16;
    for (; *wide != L'\0'; ++wide) utf16 += static_cast<char16_t>(*wide);
    return text::Utf16ToCp1252(utf16);
}

// An answer in the host's UTF-16; the bytes Windows-1252 leaves undefined
// show as U+FFFD, as on a terminal.
std::wstring FromCp1252(const std::string& cp1252) {
    std::u16string utf16 = text::Cp1252ToUtf16(cp1252, text::UndefinedByte::Replacement);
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
    std::string link;  // the channel page of the last answer, for Open
    // Instance numbers of the meter entries this measure uses: its answer,
    // and the percent gone of the show on now (a "%procentgået" meter).
    int32_t answerInstance = 0;
    int32_t percentInstance = 0;
    std::wstring text;
    double number = 0;
    // Calls of this measure under way: the host may enter the plug-in again
    // from inside a call (messages dispatched while it waits), and a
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
bool comInitialized = false;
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

MeasureType ParseType(const std::string& type) {
    std::string upper = text::UpperAscii(text::TrimBlanks(type));
    if (upper == "REST") return MeasureType::Rest;
    if (upper == "ICON") return MeasureType::Icon;
    if (upper == "LINK") return MeasureType::Link;
    return MeasureType::Now;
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
    return ToCp1252(RmReadString(rm, name, defaultValue, TRUE));
}

void ReadOptions(Measure& measure) {
    measure.channel = ReadOption(measure.rm, L"Channel", L"TV2");
    measure.type = ParseType(ReadOption(measure.rm, L"Type", L"Now"));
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
}

// The logos are the user's pictures in the plug-in's TvIkoner folder; a
// logo missing there is copied from the skin's LogoFolder when the skin
// has it, so the path "Ikon" names is a picture. Nothing is overwritten.
void ProvideLogo(const Measure& measure, const std::string& path) {
    if (measure.logoFolder.empty() || path.empty()) return;
    std::wstring target = FromCp1252(path);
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
    for (size_t at = target.find(L'\\', 3); at != std::wstring::npos && at <= shape; at = target.find(L'\\', at + 1))
        CreateDirectoryW(target.substr(0, at).c_str(), nullptr);
    CopyFileW(source.c_str(), target.c_str(), TRUE);
}

void Evaluate(Measure& measure) {
    switch (measure.type) {
        case MeasureType::Now: {
            SplitAnswer answer = SplitAtLink(
                meters::ProgramOverview(measure.answerInstance, measure.channel, measure.next, measure.showTemplate));
            measure.text = FromCp1252(answer.text);
            measure.link = answer.link;
            // The show on now, whatever Next says: the progress of the
            // channel. Error and no-show texts read as 0.
            const std::string& percent =
                meters::ProgramOverview(measure.percentInstance, measure.channel, "0", "%procentgået");
            measure.number = text::ReadLeadingNumber(SplitAtLink(percent).text);
            break;
        }
        case MeasureType::Rest:
            measure.text = FromCp1252(meters::Tooltip(measure.answerInstance, measure.channel));
            measure.number = 0;
            break;
        case MeasureType::Icon: {
            const std::string& answer =
                meters::ChannelIcon(measure.answerInstance, measure.channel, IconForm(measure.shape));
            SplitAnswer split = SplitAtLink(answer);
            // Only a logo's answer has a link; the others are messages.
            if (!split.link.empty()) ProvideLogo(measure, split.text);
            measure.text = FromCp1252(split.text);
            measure.link = split.link;
            measure.number = 0;
            break;
        }
        case MeasureType::Link: {
            SplitAnswer answer = SplitAtLink(
                meters::ProgramOverview(measure.answerInstance, measure.channel, measure.next, measure.showTemplate));
            measure.text = FromCp1252(answer.link);
            measure.link = answer.link;
            measure.number = 0;
            break;
        }
    }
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
    if (core::LogLevel1AndAbove())
        core::WRITETOLOG("\"\r\n\"" + core::TimeStamp() + " Sendora.dll loadet af Rainmeter");
}

// The request object needs COM on the host's thread; the host may have
// made it ready already (then this call only counts), in either model.
void PrepareCom() {
    if (comInitialized) return;
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comInitialized = SUCCEEDED(hr);
}

// The last measure gone: downloads under way are aborted here, outside the
// loader's lock, before COM is let go.
void LastMeasureGone() {
    guide::AbortDownloads();
    if (comInitialized) {
        CoUninitialize();
        comInitialized = false;
    }
}

}  // namespace

// ----------------------------------------------------------------- exports

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

void Initialize(void** data, void* rm) {
    try {
        if (data == nullptr) return;
        *data = nullptr;
        PrepareCom();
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
        if (maxValue) *maxValue = 100.0;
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
        Evaluate(*measure);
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
        std::string command = text::UpperAscii(text::TrimBlanks(ToCp1252(args)));
        if (command == "REFRESH") {
            // Fresh entries: the next Update computes its answer anew.
            TakeFreshInstances(*measure);
        } else if (command == "OPEN") {
            // The channel's page, as a click on the meter opens it.
            if (!measure->link.empty())
                RmExecute(RmGet(measure->rm, RMG_SKIN), (L"[\"" + FromCp1252(measure->link) + L"\"]").c_str());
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

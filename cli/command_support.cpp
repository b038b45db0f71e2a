#include "cli/command_support.h"

#include <algorithm>

#include "cli/output.h"
#include "guide/downloads.h"
#include "guide/run_bound.h"
#include "guide/xmltv/document_bytes.h"
#include "meters/meter_functions.h"
#include "meters/parameters.h"
#include "meters/render.h"
#include "platform/files.h"
#include "platform/http.h"
#include "settings/program_id_table.h"
#include "text/text.h"

namespace cli {

std::string ListingIdOf(const std::string& kanal) {
    return settings::GetProgramID(meters::ChannelKey(kanal));
}

TextForm FormOf(const Arguments& arguments) { return arguments.raw ? TextForm::Raw : TextForm::Readable; }

std::string OverviewAnswer(int32_t instance, const std::string& kanal, const std::string& nummer,
                           const std::string& visning) {
    const std::string& answer = meters::ProgramOverview(instance, kanal, nummer, visning);
    std::string page = meters::ChannelPageAddress(settings::ListingIdNumber(ListingIdOf(kanal)));
    return WithoutSuffix(answer, "%l" + page);
}

// A found show writes its figure with a blank or a minus before it, while
// the template without a show gives "0" as it is.
Percent PercentGone(int32_t instance, const std::string& kanal) {
    std::string figure = OverviewAnswer(instance, kanal, "0", "%procentgået");
    Percent percent;
    percent.showOn = figure != "0";
    int value = text::RoundHalfEven(text::ReadLeadingNumber(figure));
    percent.gone = percent.showOn && value > 0 ? (value > 100 ? 100 : value) : 0;
    return percent;
}

std::string ChannelOf(const Arguments& arguments) {
    return arguments.channels.empty() ? std::string("TV2") : arguments.channels.front();
}

bool IsKnownChannel(const std::string& kanal) { return ListingIdOf(kanal) != "999"; }

std::vector<std::string> KnownChannelKeys(const std::vector<std::string>& named, bool& anyUnknown) {
    std::vector<std::string> keys;
    for (const std::string& kanal : named) {
        std::string key = meters::ChannelKey(kanal);
        if (!IsKnownChannel(kanal)) {
            ReportUnknownChannel(key);
            anyUnknown = true;
        } else if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
        }
    }
    return keys;
}

std::string WithoutSuffix(const std::string& answer, const std::string& suffix) {
    if (answer.size() >= suffix.size() &&
        answer.compare(answer.size() - suffix.size(), suffix.size(), suffix) == 0)
        return answer.substr(0, answer.size() - suffix.size());
    return answer;
}

std::string LogoPath(const std::string& kanal, const std::string& form) {
    // Unlike the other meters, "Ikon" looks an empty name up as it is.
    std::string listingId = settings::GetProgramID(meters::NormalisedName(kanal));
    return WithoutSuffix(meters::ChannelIcon(0, kanal, form), "%l" + meters::IconPageAddress(listingId));
}

void ReportUnknownChannel(const std::string& channelKey) {
    PrintError("the program-ID table has no channel \"" + channelKey +
               "\" ('sendora channels' lists those it has)");
}

namespace {

// A reason from the site or the client, of at most 200 bytes and then "…":
// a site can send a status line of any length, which a person does not read.
std::string CutReason(const std::string& reason) {
    constexpr size_t MostReasonBytes = 200;
    return reason.size() <= MostReasonBytes ? reason : reason.substr(0, MostReasonBytes) + "\x85";
}

// Who failed to send what: the listings site a page, or the XMLTV guide's
// server the guide.
struct Sender {
    std::string server;
    std::string body;
    uint64_t mostBytes;
};

std::string FailureText(const platform::HttpFailure& failure, const Sender& from) {
    using platform::HttpFailureKind;
    switch (failure.kind) {
        case HttpFailureKind::None:
            break;
        case HttpFailureKind::NotStarted:
            return "the request could not be made";
        case HttpFailureKind::Unreachable:
            return from.server + " could not be reached (refused or unreachable)";
        case HttpFailureKind::TimedOut:
            return from.server + " did not answer in time";
        case HttpFailureKind::CutOff:
            return from.server + "'s answer was cut off before " + from.body + " was whole";
        case HttpFailureKind::Status: {
            std::string status = from.server + " answered " + std::to_string(failure.code);
            return failure.reason.empty() ? status : status + " " + CutReason(failure.reason);
        }
        case HttpFailureKind::PageTooLarge:
            return from.body + " was larger than " +
                   std::to_string((failure.code > 0 ? static_cast<uint64_t>(failure.code) : from.mostBytes) >>
                                  20) +
                   " MiB";
        case HttpFailureKind::DeadlinePassed:
            return from.body + " had not come whole after " +
                   std::to_string(platform::TransferDeadlineMilliseconds / 1000) + " s";
        case HttpFailureKind::RequestObject: {
            static const char hex[] = "0123456789ABCDEF";
            std::string code = "0x";
            for (int shift = 28; shift >= 0; shift -= 4)
                code += hex[(static_cast<unsigned long>(failure.code) >> shift) & 15];
            return "the request object failed with error " + code;
        }
        case HttpFailureKind::BodyFile:
            return from.body + " could not be kept in the cache folder: " + CutReason(failure.reason);
        case HttpFailureKind::Other:
            return "the transfer failed: " + CutReason(failure.reason);
    }
    return {};
}

}  // namespace

std::string ProblemText(const guide::DownloadProblem& problem) {
    if (problem.failure.kind != platform::HttpFailureKind::None) {
        if (problem.fromGuide)
            return "the XMLTV guide could not be fetched: " +
                   FailureText(problem.failure, {"its server", "the guide", guide::xmltv::MostDocumentBytes});
        return FailureText(problem.failure, {"the listings site", "the page", platform::MostPageBytes});
    }
    if (!problem.guideProblem.empty()) return "the XMLTV guide gave no listing: " + problem.guideProblem;
    if (problem.empty) return "the listings site answered with an empty page";
    if (problem.noListing) return "the page holds no listing: the site's layout may have changed";
    return "the download failed";
}

void ReportProblem(const std::string& channel, const guide::DownloadProblem& problem) {
    PrintError(channel + ": " + ProblemText(problem) + " (" + problem.url + ")");
}

bool ReportFailedDownloads() {
    const auto& problems = guide::DownloadProblems();
    for (const auto& [channel, problem] : problems) ReportProblem(channel, problem);
    return !problems.empty();
}

namespace {

// Moves the meters' downloads on, waiting a little when none has ended.
void MoveMeterDownloadsOn() {
    size_t before = guide::DownloadsUnderWay();
    guide::CallWait wait;
    guide::FinishArrivedDownloads(wait);
    if (guide::DownloadsUnderWay() == before) platform::WaitForHttpProgress(platform::HttpPollMilliseconds);
}

}  // namespace

void DownloadForMeters(const std::vector<std::string>& keys, int32_t (*instanceOf)(size_t), size_t together) {
    if (together == 0) together = 1;
    // A meter that waits for nothing leaves its download under way, to be
    // finished between the meter calls, as in the library.
    guide::SetDownloadWait(0);
    for (size_t i = 0; i < keys.size(); ++i) {
        while (guide::DownloadsUnderWay() >= together) MoveMeterDownloadsOn();
        meters::ProgramOverview(instanceOf(i), keys[i], "0", "%program");
    }
    while (guide::AnyDownloadUnderWay()) MoveMeterDownloadsOn();
    guide::SetDownloadWait(-1);
}

bool ReportFailedWrite(const guide::PlannedDownload& download, const std::string& path) {
    if (!download.writeError) return false;
    PrintError("cannot write " + text::Utf8ToCp1252(PathAsUtf8(WithoutControls(path))) + ": " +
               *download.writeError);
    return true;
}

std::string ChannelLogoFile(int32_t instance, const std::string& key) {
    std::string page = meters::IconPageAddress(settings::GetProgramID(key));
    std::string path = WithoutSuffix(meters::ChannelIcon(instance, key, "rund"), "%l" + page);
    return platform::PathExists(path) ? path : std::string();
}

bool WriteWholeOutput(const std::string& path, const std::string& contents) {
    platform::LinkEnd end = platform::ThroughOwnLinks(path);
    if (!end.othersLink.empty()) {
        PrintError("cannot write " + text::Utf8ToCp1252(PathAsUtf8(path)) + ": " +
                   text::Utf8ToCp1252(PathAsUtf8(end.othersLink)) +
                   " is a link of another user, which is not followed; nothing was written");
        return false;
    }
    if (platform::ReplaceFile(end.path, contents)) return true;
    PrintError("cannot write " + text::Utf8ToCp1252(PathAsUtf8(end.path)) + ": " + platform::LastFileError());
    return false;
}

}  // namespace cli

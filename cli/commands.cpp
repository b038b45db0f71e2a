#include "cli/commands.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "cli/output.h"
#include "guide/cache_file.h"
#include "guide/channel_download.h"
#include "guide/downloads.h"
#include "guide/listings_host.h"
#include "meters/meter_functions.h"
#include "meters/parameters.h"
#include "meters/render.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/http.h"
#include "settings/program_id_table.h"
#include "text/text.h"

namespace cli {
namespace {

// Instance numbers of the meter calls of one run; a run is a process of its
// own, so no answer is ever kept from an earlier one.
constexpr int32_t AnswerInstance = 0;
constexpr int32_t PercentInstance = 1;
constexpr int32_t ListInstance = 2;

// The empty listing pages counted before this run's downloads.
int emptyPagesBefore = 0;

// The channel's listing id as the meters look it up.
std::string ListingIdOf(const std::string& kanal) {
    return settings::GetProgramID(meters::ChannelKey(kanal));
}

// How the arguments ask the site's texts to be shown.
TextForm FormOf(const Arguments& arguments) { return arguments.raw ? TextForm::Raw : TextForm::Readable; }

}  // namespace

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

std::string WithoutSuffix(const std::string& answer, const std::string& suffix) {
    if (answer.size() >= suffix.size() &&
        answer.compare(answer.size() - suffix.size(), suffix.size(), suffix) == 0)
        return answer.substr(0, answer.size() - suffix.size());
    return answer;
}

void ReportUnknownChannel(const std::string& channelKey) {
    PrintError("the program-ID table has no channel \"" + channelKey +
               "\" ('sendora channels' lists those it has)");
}

void BeginDownloadCount() {
    emptyPagesBefore = guide::EmptyListingPages();
    guide::ForgetDownloadProblems();
}

std::string ProblemText(const guide::DownloadProblem& problem) {
    using platform::HttpFailureKind;
    const platform::HttpFailure& failure = problem.failure;
    switch (failure.kind) {
        case HttpFailureKind::None:
            break;
        case HttpFailureKind::NotStarted:
            return "the request could not be made";
        case HttpFailureKind::Unreachable:
            return "the listings site could not be reached (refused or unreachable)";
        case HttpFailureKind::TimedOut:
            return "the listings site did not answer in time";
        case HttpFailureKind::CutOff:
            return "the listings site's answer was cut off before the page was whole";
        case HttpFailureKind::Status: {
            std::string status = "the listings site answered " + std::to_string(failure.code);
            return failure.reason.empty() ? status : status + " " + failure.reason;
        }
        case HttpFailureKind::PageTooLarge:
            return "the page was larger than " +
                   std::to_string((failure.code > 0 ? static_cast<size_t>(failure.code) : platform::MostPageBytes) >>
                                  20) +
                   " MiB";
        case HttpFailureKind::DeadlinePassed:
            return "the page had not come whole after " +
                   std::to_string(platform::TransferDeadlineMilliseconds / 1000) + " s";
        case HttpFailureKind::RequestObject: {
            static const char hex[] = "0123456789ABCDEF";
            std::string code = "0x";
            for (int shift = 28; shift >= 0; shift -= 4)
                code += hex[(static_cast<unsigned long>(failure.code) >> shift) & 15];
            return "the request object failed with error " + code;
        }
        case HttpFailureKind::Other:
            return "the transfer failed: " + failure.reason;
    }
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

int RunNow(const Arguments& arguments) {
    std::string kanal = ChannelOf(arguments);
    std::string answer = OverviewAnswer(AnswerInstance, kanal, arguments.next, arguments.format.value_or(""));
    PrintShown(answer, FormOf(arguments));
    if (!IsKnownChannel(kanal)) {
        ReportUnknownChannel(meters::ChannelKey(kanal));
        return ExitFailed;
    }
    if (arguments.link) PrintLine(meters::ChannelPageAddress(settings::ListingIdNumber(ListingIdOf(kanal))));
    return ReportFailedDownloads() ? ExitFailed : ExitAnswer;
}

int RunRest(const Arguments& arguments) {
    std::string kanal = ChannelOf(arguments);
    std::string list = meters::Tooltip(AnswerInstance, kanal);
    if (!IsKnownChannel(kanal)) {
        PrintLine(list);
        ReportUnknownChannel(meters::ChannelKey(kanal));
        return ExitFailed;
    }
    if (!list.empty()) PrintShown(WithLineFeeds(list), FormOf(arguments));
    return ReportFailedDownloads() ? ExitFailed : ExitAnswer;
}

int RunIcon(const Arguments& arguments) {
    const std::string& kanal = arguments.channels.front();
    // Unlike the other meters, "Ikon" looks an empty name up as it is.
    std::string listingId = settings::GetProgramID(meters::NormalisedName(kanal));
    std::string answer = meters::ChannelIcon(AnswerInstance, kanal, arguments.form);
    if (listingId == "999") {
        PrintLine(answer);
        ReportUnknownChannel(meters::NormalisedName(kanal));
        return ExitFailed;
    }
    std::string page = "http://" + std::string(guide::ListingsHost()) + "/tv/?Periode=2&KanalID=" + listingId;
    platform::WriteStandardOutput(PathAsUtf8(WithoutControls(WithoutSuffix(answer, "%l" + page))) + "\n");
    return ExitAnswer;
}

int RunWaybar(const Arguments& arguments) {
    std::string kanal = ChannelOf(arguments);
    std::string answer = OverviewAnswer(AnswerInstance, kanal, "0", arguments.format.value_or(""));
    std::string list;
    Percent percent;
    const char* state = "error";
    if (IsKnownChannel(kanal)) {
        percent = PercentGone(PercentInstance, kanal);
        list = meters::Tooltip(ListInstance, kanal);
        state = percent.showOn ? "on" : "none";
    } else {
        ReportUnknownChannel(meters::ChannelKey(kanal));
    }
    if (ReportFailedDownloads()) state = "error";
    // Waybar's "escape" keeps it from reading the decoded texts as markup.
    std::string object = "{\"text\": " + JsonString(ShownText(answer, FormOf(arguments))) +
                         ", \"tooltip\": " + JsonString(ShownText(WithLineFeeds(list), FormOf(arguments))) +
                         ", \"percentage\": " + std::to_string(percent.gone) + ", \"class\": \"" + state +
                         "\"}\n";
    platform::WriteStandardOutput(object);
    // Waybar hides a module whose command fails, so the error goes in its class.
    return ExitAnswer;
}

void RunDownloads(std::vector<PlannedDownload>& downloads, size_t together) {
    struct Running {
        PlannedDownload* planned;
        std::unique_ptr<guide::ChannelDownload> download;
        uint64_t startedAt;
    };
    std::vector<Running> running;
    size_t next = 0;
    while (next < downloads.size() || !running.empty()) {
        while (running.size() < together && next < downloads.size()) {
            PlannedDownload& planned = downloads[next++];
            running.push_back({&planned,
                               planned.dayFile ? std::make_unique<guide::ChannelDownload>(
                                                     planned.channel, planned.dayOffset, *planned.dayFile)
                                               : std::make_unique<guide::ChannelDownload>(
                                                     planned.channel, "0", planned.dayOffset),
                               platform::SteadyMilliseconds()});
        }
        bool anyEnded = false;
        for (auto at = running.begin(); at != running.end();) {
            if (!at->download->Advance()) {
                ++at;
                continue;
            }
            at->planned->listingPageEmpty = at->download->ListingPageEmpty();
            at->planned->writeError = at->download->WriteError();
            at->planned->problem = at->download->Problem();
            at->planned->dayText = at->download->DayText();
            at->planned->shows = at->download->Shows();
            at->planned->categoryPages = at->download->CategoryPagesFetched();
            at->planned->milliseconds = platform::SteadyMilliseconds() - at->startedAt;
            at = running.erase(at);
            anyEnded = true;
        }
        if (!anyEnded && !running.empty()) platform::WaitForHttpProgress(10);
    }
}

bool ReportFailedWrite(const PlannedDownload& download, const std::string& path) {
    if (!download.writeError) return false;
    PrintError("cannot write " + text::Utf8ToCp1252(PathAsUtf8(WithoutControls(path))) + ": " +
               *download.writeError);
    return true;
}

int RunFetch(const Arguments& arguments) {
    std::vector<std::string> kanals = arguments.channels;
    if (kanals.empty()) kanals.push_back("TV2");
    int status = ExitAnswer;
    // A channel named twice is fetched once.
    std::vector<PlannedDownload> downloads;
    for (const std::string& kanal : kanals) {
        std::string key = meters::ChannelKey(kanal);
        if (!IsKnownChannel(kanal)) {
            ReportUnknownChannel(key);
            status = ExitFailed;
        } else if (std::none_of(downloads.begin(), downloads.end(),
                                [&key](const PlannedDownload& d) { return d.channel == key; })) {
            downloads.push_back({key, "0", std::nullopt});
        }
    }
    RunDownloads(downloads);
    // One line a channel: what it got, how long it took, and its file; the
    // reason on standard error when it got no listing.
    for (const PlannedDownload& download : downloads) {
        std::string got;
        if (download.problem.Any()) {
            ReportProblem(download.channel, download.problem);
            status = ExitFailed;
            got = "no listing";
        } else {
            got = download.dayText + ", " + std::to_string(download.shows) +
                  (download.shows == 1 ? " show, " : " shows, ") + std::to_string(download.categoryPages) +
                  (download.categoryPages == 1 ? " category, " : " categories, ") +
                  std::to_string(download.milliseconds / 1000) + "." +
                  std::to_string(download.milliseconds / 100 % 10) + " s";
        }
        if (ReportFailedWrite(download, guide::CacheFilePath(download.channel))) {
            status = ExitFailed;
            continue;
        }
        platform::WriteStandardOutput(
            text::Cp1252ToUtf8(WithoutControls(download.channel + ": " + got + ": ")) +
            PathAsUtf8(WithoutControls(guide::CacheFilePath(download.channel))) + "\n");
    }
    return status;
}

}  // namespace cli

// The steps of one document: the channels; the current listing day of each,
// as "Program Oversigt" keeps it; the later days in files of their own; the
// document, to standard output or into its file.
#include "cli/xmltv_command.h"

#include <memory>

#include "cli/command_support.h"
#include "cli/day_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "core/paths.h"
#include "guide/cache_file.h"
#include "guide/channel_download.h"
#include "guide/download_batch.h"
#include "meters/meter_functions.h"
#include "meters/parameters.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "settings/program_id_table.h"
#include "text/text.h"
#include "xmltv/xmltv_writer.h"

namespace cli {
namespace {

constexpr std::string_view CacheSuffix = ".txt";

// Two meter instances per channel: one for its programme, one for its logo.
int32_t OverviewInstance(size_t channel) { return static_cast<int32_t>(2 * channel); }
int32_t IconInstance(size_t channel) { return static_cast<int32_t>(2 * channel + 1); }

// The cache file's contents, or nothing when it cannot be read or is over
// the cache files' bound, as the meters read it.
std::optional<std::string> ReadFile(const std::string& path) {
    std::string contents;
    if (!platform::ReadWholeFile(path, contents, guide::MostCacheFileBytes)) return std::nullopt;
    return contents;
}

// Brings the later days of every channel up to date: removes the files of
// days that have begun, downloads the ones that are due, and waits for them.
// False when a download fetched an empty page.
bool UpdateDayFiles(const std::vector<std::string>& keys, int days, bool mayDownload) {
    const std::string folder = guide::DayFileFolder();
    if (mayDownload && days > 1) {
        platform::CreateFolder(core::Paths().CacheFolder);  // each fails when it exists, which is fine
        platform::CreateFolder(folder);
    }
    platform::LocalTime now = platform::Now();
    std::vector<guide::PlannedDownload> downloads;
    for (const std::string& key : keys) {
        xmltv::CivilDate current = CurrentListingDate(now, ReadFile(guide::CacheFilePath(key)).value_or(""));
        for (int offset = 1; offset <= MostDayOffsets; ++offset) {
            std::string name = guide::DayFileName(key, offset);
            FoundDayFile found;
            if (std::optional<std::string> contents = ReadFile(folder + name)) {
                found.exists = true;
                found.contents = std::move(*contents);
                if (!platform::FileAgeSeconds(folder + name, found.ageSeconds)) found.ageSeconds = 0;
            }
            DayFilePlan plan = PlanDayFile(now, current, offset, found, mayDownload && offset < days);
            // Beyond the days asked for, only the files of days begun are tidied away.
            if (offset >= days && plan.step != DayFileStep::Remove) continue;
            if (plan.step == DayFileStep::Remove) platform::RemoveFile(folder + name);
            if (plan.step == DayFileStep::Fetch)
                downloads.push_back({key, std::to_string(plan.dayOffset), guide::DayFile{folder, name}});
        }
    }
    guide::RunDownloads(downloads);
    bool failed = false;
    for (const guide::PlannedDownload& download : downloads) {
        if (ReportFailedWrite(download, download.dayFile->folder + download.dayFile->fileName)) failed = true;
        if (!download.problem.Any()) continue;
        PrintError(download.channel + ": " + ProblemText(download.problem) + "; its listing day " +
                   download.dayOffset + " after today is left out (" + download.problem.url + ")");
        failed = true;
    }
    return !failed;
}

// The Round logo of the channel, when that file exists, as the writer reads
// a path: in Windows-1252.
std::string IconPath(size_t index, const std::string& key) {
    std::string path = ChannelLogoFile(IconInstance(index), key);
    return path.empty() ? path : text::Utf8ToCp1252(PathAsUtf8(path));
}

xmltv::ChannelInput InputOf(size_t index, const std::string& key, int days) {
    xmltv::ChannelInput input;
    input.channelKey = key;
    input.listingId = settings::GetProgramID(key);
    input.iconPath = IconPath(index, key);
    input.days = ListingDayTexts(key, days);
    return input;
}

}  // namespace

std::optional<std::string> ListingDayText(const std::string& key, int offset) {
    std::optional<std::string> current = ReadFile(guide::CacheFilePath(key));
    if (offset == 0) return current;
    xmltv::CivilDate currentDate = CurrentListingDate(platform::Now(), current.value_or(""));
    std::optional<std::string> later = ReadFile(guide::DayFileFolder() + guide::DayFileName(key, offset));
    return later && HoldsDay(*later, currentDate, offset) ? later : std::nullopt;
}

std::vector<std::string> ListingDayTexts(const std::string& key, int days) {
    std::vector<std::string> texts;
    std::optional<std::string> current = ReadFile(guide::CacheFilePath(key));
    if (current) texts.push_back(*current);
    xmltv::CivilDate currentDate = CurrentListingDate(platform::Now(), current.value_or(""));
    for (int offset = 1; offset < days; ++offset) {
        std::optional<std::string> later = ReadFile(guide::DayFileFolder() + guide::DayFileName(key, offset));
        if (later && HoldsDay(*later, currentDate, offset)) texts.push_back(*later);
    }
    return texts;
}

bool PrepareListingDays(const std::vector<std::string>& keys, int days, bool mayDownload) {
    // The current day as the meters keep it: downloaded when missing, and the
    // next one once it is over, by the lookup of a meter showing the title.
    if (mayDownload) DownloadForMeters(keys, OverviewInstance);
    bool failed = ReportFailedDownloads();
    return UpdateDayFiles(keys, days, mayDownload) && !failed;
}

std::optional<std::string> ChannelOfCacheFileName(std::string_view fileName) {
    if (fileName.size() <= CacheSuffix.size() ||
        fileName.substr(fileName.size() - CacheSuffix.size()) != CacheSuffix)
        return std::nullopt;
    std::optional<std::string> channel =
        guide::ChannelOfSafeFileName(fileName.substr(0, fileName.size() - CacheSuffix.size()));
    // The meters name their files by the channel key, which is its own key.
    if (!channel || meters::ChannelKey(*channel) != *channel) return std::nullopt;
    return channel;
}

std::vector<std::string> ChannelsWithCacheFiles() {
    std::vector<std::string> keys;
    for (const std::string& name : platform::ListFiles(core::Paths().CacheFolder, CacheSuffix)) {
        std::optional<std::string> key = ChannelOfCacheFileName(name);
        if (key && IsKnownChannel(*key)) keys.push_back(*key);
    }
    return keys;
}

namespace {

std::string ApplyNoDownload(Arguments& arguments, const OptionValue&) {
    arguments.noDownload = true;
    return {};
}

constexpr Option Options[] = {
    DaysOption,
    OutputOption,
    {"--no-download", false, ApplyNoDownload},
};

int RunXmltv(const Arguments& arguments) {
    int status = ExitAnswer;
    bool anyUnknown = false;
    std::vector<std::string> keys = arguments.channels.empty()
                                        ? ChannelsWithCacheFiles()
                                        : KnownChannelKeys(arguments.channels, anyUnknown);
    if (anyUnknown) status = ExitFailed;
    bool mayDownload = !arguments.noDownload;

    if (!PrepareListingDays(keys, arguments.days, mayDownload)) status = ExitFailed;

    std::vector<xmltv::ChannelInput> inputs;
    for (size_t i = 0; i < keys.size(); ++i) inputs.push_back(InputOf(i, keys[i], arguments.days));
    xmltv::Document document = xmltv::WriteDocument(inputs);
    if (document.skippedProgrammes > 0)
        PrintError(std::to_string(document.skippedProgrammes) +
                   (document.skippedProgrammes == 1 ? " programme" : " programmes") +
                   " left out, with times or fields that could not be read");

    if (!arguments.outputPath) {
        platform::WriteStandardOutput(document.xml);
        return status;
    }
    // A link the user made (tv.xml -> www/tv.xml) stays a link: the document
    // replaces the file behind it, written beside that file. Another user's
    // link is not followed, as no folder of another user's is used.
    if (!WriteWholeOutput(*arguments.outputPath, document.xml)) status = ExitFailed;
    return status;
}

}  // namespace

extern const Subcommand XmltvCommand = {
    .word = "xmltv",
    .synopsis = "xmltv [CHANNEL...]",
    .summary = "an XMLTV guide of one or more days",
    .options = Options,
    .help =
        "Usage: sendora xmltv [CHANNEL...] [--days N] [--output FILE] [--no-download]\n"
        "An XMLTV document of the listings of each CHANNEL (every channel with a cache file\n"
        "when left out), to standard output or FILE.\n"
        "\n"
        "  --days N        N listing days from the current one, 1 to 7 (1 when left out);\n"
        "                  the later days are kept in the cache folder's \"Dage\" folder and\n"
        "                  downloaded again when they are older than 12 hours\n"
        "  --output FILE   the file to write, replaced whole when the document is done\n"
        "  --no-download   only the files already there\n",
    .run = RunXmltv,
};

}  // namespace cli

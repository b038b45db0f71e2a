#include "guide/channel_download.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/log.h"
#include "guide/cache_file.h"
#include "guide/category_scraper.h"
#include "guide/fetch.h"
#include "guide/listing_scraper.h"
#include "guide/xmltv/xmltv_source.h"
#include "platform/files.h"
#include "settings/category_table.h"
#include "settings/program_id_table.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace guide {
namespace {

bool keepProblems = false;

// The show lines of a scraped guide text that have a start time: the
// scraper leaves one line without a start on a page that holds no show.
int ShowsIn(std::string_view guideText) {
    int shows = 0;
    for (size_t at = guideText.find("\n=="); at != std::string_view::npos;
         at = guideText.find("\n==", at + 1))
        if (at + 3 < guideText.size() && guideText[at + 3] >= '0' && guideText[at + 3] <= '9') ++shows;
    return shows;
}

}  // namespace

void KeepDownloadProblems(bool keep) { keepProblems = keep; }

ChannelDownload::ChannelDownload(std::string channel, std::string lastDayEnd, const std::string& dayOffset)
    : channel_(std::move(channel)), lastDayEnd_(std::move(lastDayEnd)) {
    // The clock read here decides the day; the one for the source line waits
    // until the pages have arrived.
    dayOffset_ = EffectiveDayOffset(platform::Now(), dayOffset);
    listingId_ = settings::GetProgramID(channel_);
    guideSource_ = xmltv::ListingsSource();
    if (!guideSource_.empty()) {
        guideRead_ = std::make_unique<xmltv::SourceRead>(guideSource_, channel_, 0, std::nullopt);
        return;
    }
    listingTransfer_ =
        StartListingFetch(dayOffset_, listingId_, std::nullopt, keepProblems ? &problem_.url : nullptr);
}

ChannelDownload::ChannelDownload(std::string channel, const std::string& dayOffset, DayFile target)
    : channel_(std::move(channel)), lastDayEnd_("0"), dayOffset_(dayOffset), dayFile_(std::move(target)) {
    listingId_ = settings::GetProgramID(channel_);
    guideSource_ = xmltv::ListingsSource();
    if (!guideSource_.empty()) {
        // A day file's offset counts the days after the current listing day.
        guideRead_ = std::make_unique<xmltv::SourceRead>(
            guideSource_, channel_, static_cast<int>(text::ReadLeadingNumber(dayOffset_)), dayFile_);
        return;
    }
    listingTransfer_ =
        StartListingFetch(dayOffset_, listingId_, std::nullopt, keepProblems ? &problem_.url : nullptr);
}

ChannelDownload::~ChannelDownload() = default;

void ChannelDownload::StartCategoryPages() {
    if (settings::GetSetting("AdvancedDownload") != "1") return;
    categoryPages_.reserve(settings::CategoryTable.size());
    for (const settings::Category& category : settings::CategoryTable) {
        std::string name(category.name);
        if (settings::GetSetting(name) != "1") continue;
        CategoryRequest request = CategoryRequestFor(name);
        categoryPages_.push_back({request.label, StartListingFetch(dayOffset_, listingId_, request.number)});
    }
}

bool ChannelDownload::Advance() {
    if (finished_) return true;
    if (guideRead_) {
        if (!guideRead_->Advance()) return false;
        FinishFromGuide();
        return true;
    }
    if (!listingPageIn_) {
        if (!platform::HttpTransferEnded(*listingTransfer_)) return false;
        listingPage_ = platform::HttpTransferText(*listingTransfer_);
        if (keepProblems) problem_.failure = platform::HttpTransferFailure(*listingTransfer_);
        listingTransfer_.reset();
        listingPageIn_ = true;
        StartCategoryPages();
    }
    for (CategoryPage& page : categoryPages_)
        if (!platform::HttpTransferEnded(*page.transfer)) return false;
    Finish();
    return true;
}

void ChannelDownload::Finish() {
    // The source line dates the file by the moment its pages had all come.
    ScrapedListing listing =
        ScrapeListingPage(listingPage_, channel_, listingId_, lastDayEnd_, platform::Now());
    std::string guideText = std::move(listing.guideText);
    dayText_ = listing.dayText;
    shows_ = ShowsIn(guideText);
    categoryPagesFetched_ = static_cast<int>(categoryPages_.size());
    problem_.empty = listingPage_.empty();
    // The scraper cuts a day text out of any page; without its marker the
    // page holds none.
    problem_.noListing = !listingPage_.empty() && problem_.failure.kind == platform::HttpFailureKind::None &&
                         listingPage_.find("&nbsp;&nbsp;") == std::string::npos && shows_ == 0;
    // In table order, each on the text the one before left: the first
    // enabled category that lists a show labels it. The pages' texts live
    // here while the show lines are tagged from all of them in one go.
    std::vector<std::string> pageTexts;
    pageTexts.reserve(categoryPages_.size());
    std::vector<CategoryPageText> pages;
    pages.reserve(categoryPages_.size());
    for (CategoryPage& page : categoryPages_) {
        pageTexts.push_back(platform::HttpTransferText(*page.transfer));
        pages.push_back({pageTexts.back(), page.label});
    }
    guideText = TagFromCategoryPages(std::move(guideText), pages);
    categoryPages_.clear();
    guideText = text::ReplaceEvery(guideText, "[category]", "N/A");
    std::string fileName = channel_ + ".txt";
    bool written = false;
    if (dayFile_) {
        platform::CreateFolder(dayFile_->folder);  // fails when it exists, which is fine
        written = platform::ReplaceFile(dayFile_->folder + dayFile_->fileName, guideText + "\r\n");
        fileName = dayFile_->fileName;
    } else {
        written = WriteGuideCacheFile(channel_, guideText);
    }
    if (!written) writeError_ = platform::LastFileError();
    if (core::LogLevel1AndAbove())
        core::WriteLogEntry(core::TimeStamp() + " " + fileName + " for " + listing.dayText + " oprettet");
    finished_ = true;
}

// The guide's files are written; what is left is this download's own
// account of them, and the failed-download file when the guide gave none.
void ChannelDownload::FinishFromGuide() {
    const xmltv::SourceOutcome outcome = guideRead_->Outcome();
    guideRead_.reset();
    std::string fileName = dayFile_ ? dayFile_->fileName : channel_ + ".txt";
    dayText_ = outcome.dayText;
    shows_ = outcome.shows;
    if (!outcome.problem.empty()) {
        problem_.guideProblem = outcome.problem;
        problem_.url = guideSource_;
        // What a failed fetch leaves: the file of an empty page.
        std::string guideText = text::ReplaceEvery(
            ScrapeListingPage("", channel_, listingId_, lastDayEnd_, platform::Now()).guideText, "[category]",
            "N/A");
        bool written = false;
        if (dayFile_) {
            platform::CreateFolder(dayFile_->folder);
            written = platform::ReplaceFile(dayFile_->folder + dayFile_->fileName, guideText + "\r\n");
        } else {
            written = WriteGuideCacheFile(channel_, guideText);
        }
        if (!written) writeError_ = platform::LastFileError();
    } else if (!outcome.written) {
        writeError_ = platform::LastFileError();
    }
    if (core::LogLevel1AndAbove())
        core::WriteLogEntry(core::TimeStamp() + " " + fileName + " for " + dayText_ + " oprettet");
    finished_ = true;
}

void AwaitDownload(ChannelDownload& download) {
    while (!download.Advance()) platform::WaitForHttpProgress(platform::HttpPollMilliseconds);
}

void DOWNLOADTVGUIDE(const std::string& channel, const std::string& lastDayEnd,
                     const std::string& dayOffset) {
    ChannelDownload download(channel, lastDayEnd, dayOffset);
    AwaitDownload(download);
}

}  // namespace guide

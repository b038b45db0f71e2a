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

namespace {

// The category pages under way in all downloads, for MostCategoryPagesUnderWay.
size_t categoryPagesUnderWay = 0;

}  // namespace

ChannelDownload::CategoryPage::CategoryPage(CategoryPage&& other) noexcept
    : label_(std::move(other.label_)),
      number_(std::move(other.number_)),
      transfer_(std::move(other.transfer_)) {}

void ChannelDownload::CategoryPage::Start(const std::string& dayOffset, const std::string& listingId) {
    transfer_ = StartListingFetch(dayOffset, listingId, number_);
    ++categoryPagesUnderWay;
}

bool ChannelDownload::CategoryPage::Arrived() const {
    return transfer_ != nullptr && platform::HttpTransferEnded(*transfer_);
}

std::string ChannelDownload::CategoryPage::Take() {
    std::string page = platform::HttpTransferText(*transfer_);
    Release();
    return page;
}

void ChannelDownload::CategoryPage::Release() {
    if (transfer_ == nullptr) return;
    transfer_.reset();
    --categoryPagesUnderWay;
}

void ChannelDownload::PlanCategoryPages() {
    if (settings::GetSetting("AdvancedDownload") != "1") return;
    categoryPages_.reserve(settings::CategoryTable.size());
    for (const settings::Category& category : settings::CategoryTable) {
        std::string name(category.name);
        if (settings::GetSetting(name) != "1") continue;
        CategoryRequest request = CategoryRequestFor(name);
        categoryPages_.emplace_back(std::move(request.label), std::move(request.number));
    }
}

// In table order, each on the text the one before left: the first enabled
// category that lists a show labels it. A page that comes before the ones
// ahead of it waits for them, under way still.
void ChannelDownload::MoveCategoryPagesOn() {
    for (;;) {
        while (nextToTag_ < nextToStart_ && categoryPages_[nextToTag_].Arrived()) {
            CategoryPage& page = categoryPages_[nextToTag_++];
            guideText_ = TagFromCategoryPage(page.Take(), page.Label(), std::move(guideText_));
        }
        bool started = false;
        while (nextToStart_ < categoryPages_.size() && categoryPagesUnderWay < MostCategoryPagesUnderWay) {
            categoryPages_[nextToStart_++].Start(dayOffset_, listingId_);
            started = true;
        }
        if (!started) return;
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
        std::string page = platform::HttpTransferText(*listingTransfer_);
        if (keepProblems) problem_.failure = platform::HttpTransferFailure(*listingTransfer_);
        listingTransfer_.reset();
        listingPageIn_ = true;
        listingPageEmpty_ = page.empty();
        problem_.empty = page.empty();
        // The scraper cuts a day text out of any page; without its marker
        // the page holds none.
        bool dayMarker = page.find("&nbsp;&nbsp;") != std::string::npos;
        scrapedAt_ = platform::Now();
        ScrapedListing listing = ScrapeListingPage(page, channel_, listingId_, lastDayEnd_, scrapedAt_);
        page = std::string();  // the page's bytes go before the categories' come
        guideText_ = std::move(listing.guideText);
        dayText_ = std::move(listing.dayText);
        shows_ = ShowsIn(guideText_);
        problem_.noListing = !problem_.empty && problem_.failure.kind == platform::HttpFailureKind::None &&
                             !dayMarker && shows_ == 0;
        PlanCategoryPages();
    }
    MoveCategoryPagesOn();
    if (nextToTag_ < categoryPages_.size()) return false;
    Finish();
    return true;
}

void ChannelDownload::WriteOwnFile(const std::string& guideText) {
    bool written = false;
    if (dayFile_) {
        platform::CreateFolder(dayFile_->folder);  // fails when it exists, which is fine
        written = platform::ReplaceFile(dayFile_->folder + dayFile_->fileName, guideText + "\r\n");
    } else {
        written = WriteGuideCacheFile(channel_, guideText);
    }
    if (!written) writeError_ = platform::LastFileError();
}

void ChannelDownload::Finish() {
    // The source line dates the file by the moment its pages had all come.
    RedateSourceLine(guideText_, channel_, dayText_, scrapedAt_, platform::Now());
    categoryPagesFetched_ = static_cast<int>(categoryPages_.size());
    categoryPages_.clear();
    std::string guideText = text::ReplaceEvery(guideText_, "[category]", "N/A");
    guideText_ = std::string();
    std::string fileName = dayFile_ ? dayFile_->fileName : channel_ + ".txt";
    WriteOwnFile(guideText);
    if (core::LogLevel1AndAbove())
        core::WriteLogEntry(core::TimeStamp() + " " + fileName + " for " + dayText_ + " oprettet");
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
        problem_.failure = outcome.fetchFailure;
        problem_.fromGuide = outcome.fetchFailure.kind != platform::HttpFailureKind::None;
        problem_.url = guideSource_;
        // What a failed fetch leaves: the file of an empty page.
        std::string guideText = text::ReplaceEvery(
            ScrapeListingPage("", channel_, listingId_, lastDayEnd_, platform::Now()).guideText, "[category]",
            "N/A");
        WriteOwnFile(guideText);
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

// One download of one channel's listing day: the listing page, then the
// pages of the enabled categories a few at a time, then the cache file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/http.h"

namespace guide::xmltv {
class SourceRead;
}

namespace guide {

// Where a download of a later listing day goes when it is not the meters'
// cache file: a file of its own, in a folder of its own.
struct DayFile {
    std::string folder;    // ends with the platform's separator
    std::string fileName;  // also what the log entry names
};

// Why a download gave no listing, for a person to read; the meters never
// look at it.
struct DownloadProblem {
    platform::HttpFailure failure;  // of the listing page, or of the XMLTV guide's fetch
    bool fromGuide = false;         // the failure is the guide's fetch
    bool noListing = false;         // a whole page with neither a day text nor a show
    bool empty = false;             // the listing page came empty
    std::string url;                // the listing page's address, or the XMLTV guide's
    std::string guideProblem;       // why the XMLTV guide gave no listing of the channel
    bool Any() const {
        return failure.kind != platform::HttpFailureKind::None || noListing || empty || !guideProblem.empty();
    }
};

// How many category pages are under way at once, in all downloads
// together: each page's body may be as large as the page bound, so that a
// download holds its guide text and a few pages at most, and six downloads
// side by side stay well within what a 32-bit host can spare.
inline constexpr size_t MostCategoryPagesUnderWay = 3;

// Whether downloads keep their DownloadProblem (off at the start). The
// command turns it on; the library leaves it off, so that its downloads ask
// the request object nothing more than they always have.
void KeepDownloadProblems(bool keep);

// A download moves on only when asked (Advance), never waiting, so that the
// thread that runs it decides how long it waits and can go on with other
// work in between.
class ChannelDownload {
public:
    // Reads the clock for the day offset (after five in the morning "0"
    // whatever the caller asked), looks the listing id up and starts the
    // listing page.
    ChannelDownload(std::string channel, std::string lastDayEnd, const std::string& dayOffset);
    // The same download of the listing day `dayOffset` days after the
    // site's current one, taken as given (no morning rule), written to
    // `target` (its folder made when missing) instead of the cache file,
    // with the last show's end as its LastDayEnd.
    ChannelDownload(std::string channel, const std::string& dayOffset, DayFile target);
    ~ChannelDownload();
    ChannelDownload(const ChannelDownload&) = delete;
    ChannelDownload& operator=(const ChannelDownload&) = delete;

    // Moves the download on as far as what has arrived allows: once the
    // listing page is in, scrapes it, drops it and reads the category
    // settings; then starts the enabled category pages in table order as
    // the pages under way leave room (MostCategoryPagesUnderWay), and tags
    // the guide text from each in table order as soon as it and the ones
    // before it are in, dropping each page once it is tagged; once all are,
    // replaces the cache file (a failed write keeps the old one) and logs
    // it. True from then on.
    bool Advance();

    const std::string& Channel() const { return channel_; }
    const std::string& ListingId() const { return listingId_; }
    // True when the listing page came empty (a failed fetch) once finished;
    // never for a download from an XMLTV guide, which has no page.
    bool ListingPageEmpty() const { return finished_ && guideSource_.empty() && listingPageEmpty_; }
    // Once finished: why its file could not be written, or nothing when it was.
    const std::optional<std::string>& WriteError() const { return writeError_; }
    // Why the listing page gave no listing, once finished (Any() false when
    // it gave one).
    const DownloadProblem& Problem() const { return problem_; }
    // What the finished download got: the page's day text, its shows, and
    // the category pages asked for it.
    const std::string& DayText() const { return dayText_; }
    int Shows() const { return shows_; }
    int CategoryPagesFetched() const { return categoryPagesFetched_; }

private:
    // One enabled category's page: not yet started, under way (holding one
    // of the pages under way), or tagged and gone.
    class CategoryPage {
    public:
        CategoryPage(std::string label, std::string number)
            : label_(std::move(label)), number_(std::move(number)) {}
        CategoryPage(CategoryPage&& other) noexcept;
        CategoryPage& operator=(CategoryPage&&) = delete;
        ~CategoryPage() { Release(); }
        void Start(const std::string& dayOffset, const std::string& listingId);
        bool Arrived() const;
        // The page's text; the transfer, and its place, are given up.
        std::string Take();
        const std::string& Label() const { return label_; }

    private:
        void Release();
        std::string label_;
        std::string number_;
        platform::HttpTransferPtr transfer_;
    };
    void PlanCategoryPages();
    void MoveCategoryPagesOn();
    void Finish();
    void FinishFromGuide();
    // Writes this download's file (its day file, or the meters' cache file);
    // a failed write keeps the old one and sets writeError_.
    void WriteOwnFile(const std::string& guideText);

    std::string channel_;
    std::string lastDayEnd_;
    std::string dayOffset_;  // as fetched, after the morning rule
    std::string listingId_;
    std::optional<DayFile> dayFile_;  // nothing: the meters' cache file
    std::string guideSource_;         // the XMLTV guide read in place of the site, when set
    std::unique_ptr<xmltv::SourceRead> guideRead_;
    platform::HttpTransferPtr listingTransfer_;
    bool listingPageIn_ = false;
    bool listingPageEmpty_ = false;
    std::string guideText_;          // scraped from the listing page, tagged as the categories come
    platform::LocalTime scrapedAt_;  // the moment its source line was dated
    std::vector<CategoryPage> categoryPages_;
    size_t nextToStart_ = 0;
    size_t nextToTag_ = 0;
    bool finished_ = false;
    std::optional<std::string> writeError_;
    DownloadProblem problem_;
    std::string dayText_;
    int shows_ = 0;
    int categoryPagesFetched_ = 0;
};

// Downloads the channel's listing day into its cache file, blocking until
// the download has ended; a failed fetch still writes the file of an empty
// page; a failed write leaves the old file as it was.
void DOWNLOADTVGUIDE(const std::string& channel, const std::string& lastDayEnd, const std::string& dayOffset);

// Waits without a limit of its own for `download` to end; the transfers'
// time-outs and deadlines bound the wait.
void AwaitDownload(ChannelDownload& download);

}  // namespace guide

#include "guide/xmltv/xmltv_source.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "guide/cache_file.h"
#include "guide/fetch.h"
#include "guide/xmltv/document_bytes.h"
#include "guide/xmltv/kept_guide.h"
#include "guide/xmltv/xmltv_listings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/xml_reader.h"
#include "settings/program_id_table.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace guide::xmltv {
namespace {

std::string PathOf(const std::string& source) {
    const std::string scheme = "file://";
    return source.rfind(scheme, 0) == 0 ? source.substr(scheme.size()) : source;
}

bool IsAddress(const std::string& source) {
    return source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
}

// The file of one key's listing day: its cache file for the current day,
// its day file for a later one.
bool WriteDay(const std::string& key, const ConvertedDay& day) {
    if (day.dayNumber == 0) return WriteGuideCacheFile(key, day.guideText);
    const std::string folder = DayFileFolder();
    platform::CreateFolder(folder);  // fails when it exists, which is fine
    return platform::ReplaceFile(folder + DayFileName(key, day.dayNumber), day.guideText + "\r\n");
}

// What a read of the guide matches against: every key of the program-ID
// table, the XmltvChannels map, the Languages.
ConversionRequest RequestFor(const std::string& source) {
    ConversionRequest request;
    for (const settings::StoredProgramId& row : settings::StoredProgramIds())
        request.keys[row.channelKey] = row.listingId;
    request.channelMap = ChannelMap(settings::ReadSourceSetting("XmltvChannels"));
    request.languages = LanguageList(settings::ReadSourceSetting("Languages"));
    request.sourceName = source;
    request.now = platform::Now();
    return request;
}

long long UtcSecondsNow() { return SecondsOf(platform::UtcNow()); }

}  // namespace

std::string ListingsSource() {
    static const std::string name = "ListingsSource";
    return text::TrimBlanks(settings::ReadSourceSetting(name));
}

// One read of the guide for every download that asks for it while it runs:
// for an address, its kept copy when that serves, else a fetch into the
// cache folder; then the document a slice at a time; then every key's files.
// A fetched guide replaces the kept copy only once it has been read through
// without a fault, so a bad answer never costs the copy that was good; when
// the fetch fails, a kept copy that still holds the listing day is read
// however old it is.
class GuideRead {
public:
    enum class Files { Write, Leave };

    GuideRead(std::string source, ConversionRequest request, Files files)
        : source_(std::move(source)), request_(std::move(request)), files_(files) {
        currentDay_ = CurrentListingDay(request_.now);
        if (!IsAddress(source_)) {
            StartReading(PathOf(source_));
            return;
        }
        kept_ = ReadKeptGuideNote();
        if (kept_ && KeptGuideServes(*kept_, source_, UtcSecondsNow(), currentDay_)) {
            StartReading(KeptGuidePath());
            return;
        }
        platform::CreateFolder(core::Paths().CacheFolder);  // fails when it exists, which is fine
        RemoveAbandonedGuideParts();
        fetch_ = StartGuideFetch(source_, FetchingGuidePath());
    }
    ~GuideRead() {
        // A fetch or a read given up leaves no part of a guide behind.
        bool fetching = fetch_ != nullptr || readingFetched_;
        fetch_.reset();
        reading_.reset();
        if (fetching && !done_) platform::RemoveFile(FetchingGuidePath());
    }
    GuideRead(const GuideRead&) = delete;
    GuideRead& operator=(const GuideRead&) = delete;

    // Whether a download of `channel` from `source` can take its share of
    // this read: the same source, not yet done, and a key it fills, which
    // it takes on while the document is still being fetched.
    bool Join(const std::string& source, const std::string& channel) {
        if (done_ || source != source_) return false;
        if (request_.keys.count(channel) != 0) return true;
        if (reading_) return false;
        request_.keys.emplace(channel, settings::GetProgramID(channel));
        return true;
    }
    bool Done() const { return done_; }

    // Moves on as far as one slice allows; true once done.
    bool Advance() {
        if (done_) return true;
        if (fetch_) {
            if (!platform::HttpTransferEnded(*fetch_)) return false;
            platform::HttpFailure failure = platform::HttpTransferFailure(*fetch_);
            fetch_.reset();
            if (failure.kind != platform::HttpFailureKind::None) {
                platform::RemoveFile(FetchingGuidePath());
                fetchFailure_ = failure;
                if (!FallBackToKeptCopy()) {
                    result_.problem = "its address gave no guide";
                    Finish();
                }
                return done_;
            }
            readingFetched_ = true;
            StartReading(FetchingGuidePath());
        }
        const uint64_t start = platform::SteadyMilliseconds();
        for (int pieces = 0; !reading_->conversion.Step(ReadSliceNodes / 20);) {
            if (platform::SteadyMilliseconds() - start >= static_cast<uint64_t>(ReadSliceMilliseconds))
                return false;
            if (++pieces == 20) return false;
        }
        EndReading();
        return done_;
    }

    const Conversion& Result() const { return result_; }
    const platform::HttpFailure& FetchFailure() const { return fetchFailure_; }
    // Whether the key's day was written, once done.
    bool Written(const std::string& key, int dayNumber) const {
        auto found = written_.find({key, dayNumber});
        return found != written_.end() && found->second;
    }

private:
    struct Reading {
        Reading(const std::string& path, const ConversionRequest& request)
            : bytes(path),
              reader(platform::OpenXmlReader(
                  [this](char* buffer, size_t size) { return bytes.Read(buffer, size); })),
              conversion(*reader, request) {}
        DocumentBytes bytes;
        platform::XmlReaderPtr reader;
        DocumentConversion conversion;
    };

    void StartReading(const std::string& path) { reading_ = std::make_unique<Reading>(path, request_); }

    // The kept copy in place of a guide its address did not give, or gave
    // damaged; false when there is none that holds the listing day.
    bool FallBackToKeptCopy() {
        if (!kept_ || kept_->address != source_ || kept_->lastDay < currentDay_ ||
            !platform::PathExists(KeptGuidePath()))
            return false;
        readingFetched_ = false;
        StartReading(KeptGuidePath());
        return true;
    }

    void EndReading() {
        Conversion conversion = reading_->conversion.Result();
        std::string bytesProblem = reading_->bytes.Problem();
        reading_.reset();
        if (bytesProblem.empty() && conversion.problem.empty()) {
            result_ = std::move(conversion);
            if (readingFetched_) KeepFetchedGuide();
            // The kept copy gave the day that its address did not.
            fetchFailure_ = {};
            Finish();
            return;
        }
        if (readingFetched_) {
            platform::RemoveFile(FetchingGuidePath());
            if (FallBackToKeptCopy()) return;
        }
        result_ = Conversion{};
        result_.problem = bytesProblem.empty() ? conversion.problem : bytesProblem;
        Finish();
    }

    // The guide just read through becomes the kept copy, noted with the
    // moment of its fetch and the last listing day it holds.
    void KeepFetchedGuide() {
        readingFetched_ = false;
        long long lastDay = currentDay_ - 1;  // holds no day of a key
        for (const auto& [key, days] : result_.days)
            for (const ConvertedDay& day : days) lastDay = std::max(lastDay, currentDay_ + day.dayNumber);
        if (platform::RenameFile(FetchingGuidePath(), KeptGuidePath()))
            WriteKeptGuideNote({source_, UtcSecondsNow(), lastDay});
        else
            platform::RemoveFile(FetchingGuidePath());
    }

    void Finish() {
        done_ = true;
        if (files_ == Files::Leave) return;
        for (const auto& [key, days] : result_.days)
            for (const ConvertedDay& day : days) written_[{key, day.dayNumber}] = WriteDay(key, day);
    }

    std::string source_;
    ConversionRequest request_;
    Files files_;
    long long currentDay_ = 0;
    std::optional<KeptGuideNote> kept_;
    platform::HttpTransferPtr fetch_;
    bool readingFetched_ = false;  // the document being read is the one just fetched
    std::unique_ptr<Reading> reading_;
    Conversion result_;
    platform::HttpFailure fetchFailure_;
    std::map<std::pair<std::string, int>, bool> written_;
    bool done_ = false;
};

namespace {

// The read the latest downloads share, while one of them holds it.
std::weak_ptr<GuideRead>& SharedRead() {
    static std::weak_ptr<GuideRead> read;
    return read;
}

}  // namespace

SourceRead::SourceRead(const std::string& source, const std::string& channel, int dayNumber,
                       std::optional<DayFile> target)
    : source_(source), channel_(channel), dayNumber_(dayNumber), target_(std::move(target)) {
    std::shared_ptr<GuideRead> shared = SharedRead().lock();
    if (shared && !shared->Done()) {
        if (shared->Join(source, channel)) {
            read_ = std::move(shared);
            return;
        }
        // A read it cannot join would share the fetch's file: this one
        // starts once that one is done, and finds its kept copy then.
        ahead_ = std::move(shared);
        return;
    }
    StartRead();
}

void SourceRead::StartRead() {
    ConversionRequest request = RequestFor(source_);
    request.keys.try_emplace(channel_, settings::GetProgramID(channel_));
    read_ = std::make_shared<GuideRead>(source_, std::move(request), GuideRead::Files::Write);
    SharedRead() = read_;
}

SourceRead::~SourceRead() = default;

bool SourceRead::Advance() {
    if (finished_) return true;
    if (ahead_) {
        if (!ahead_->Advance()) return false;
        ahead_.reset();
        StartRead();
    }
    if (!read_->Advance()) return false;
    Finish();
    return true;
}

void SourceRead::Finish() {
    finished_ = true;
    std::shared_ptr<GuideRead> read = std::move(read_);
    const Conversion& conversion = read->Result();
    if (!conversion.problem.empty()) {
        outcome_.problem = conversion.problem;
        outcome_.fetchFailure = read->FetchFailure();
        return;
    }
    auto days = conversion.days.find(channel_);
    if (days != conversion.days.end()) {
        for (const ConvertedDay& day : days->second) {
            if (day.dayNumber != dayNumber_) continue;
            outcome_.written = read->Written(channel_, dayNumber_);
            // A file of the caller's own naming is written beside the guide's.
            if (target_ &&
                target_->folder + target_->fileName != DayFileFolder() + DayFileName(channel_, dayNumber_)) {
                platform::CreateFolder(target_->folder);
                outcome_.written =
                    platform::ReplaceFile(target_->folder + target_->fileName, day.guideText + "\r\n");
            }
            outcome_.shows = day.shows;
            outcome_.dayText = day.guideText.substr(day.guideText.rfind("Day = \"") + 7);
            outcome_.dayText.resize(outcome_.dayText.find('"'));
        }
    }
    if (outcome_.shows == 0) {
        auto matched = conversion.matchedIds.find(channel_);
        if (matched == conversion.matchedIds.end())
            outcome_.problem = "the guide has no channel that answers to " + channel_;
        else
            outcome_.problem = "the guide holds no programme of " + channel_ + " (" + matched->second +
                               ") on that listing day";
    }
}

SourceChannels ReadSourceChannels(const std::string& source) {
    SourceChannels found;
    GuideRead read(source, RequestFor(source), GuideRead::Files::Leave);
    while (!read.Advance()) platform::WaitForHttpProgress(platform::HttpPollMilliseconds);
    const Conversion& conversion = read.Result();
    found.problem = conversion.problem;
    found.fetchFailure = read.FetchFailure();
    if (!found.problem.empty()) return found;
    for (const auto& [id, name] : conversion.channels) {
        SourceChannel channel{id, name, {}};
        for (const auto& [key, matched] : conversion.matchedIds)
            if (matched == id) channel.keys.push_back(key);
        found.channels.push_back(std::move(channel));
    }
    return found;
}

}  // namespace guide::xmltv

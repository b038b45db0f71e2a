#include "guide/xmltv/xmltv_source.h"

#include <vector>

#include "core/paths.h"
#include "guide/cache_file.h"
#include "guide/xmltv/document_bytes.h"
#include "guide/xmltv/xmltv_listings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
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

bool WriteDay(const std::string& key, const ConvertedDay& day) {
    if (day.dayNumber == 0) return WriteGuideCacheFile(key, day.guideText);
    const std::string folder = platform::SubFolder(core::Paths().CacheFolder, "Dage");
    platform::CreateFolder(folder);  // fails when it exists, which is fine
    return platform::ReplaceFile(folder + SafeFileName(key) + "." + std::to_string(day.dayNumber) + ".txt",
                                 day.guideText + "\r\n");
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

bool IsAddress(const std::string& path) {
    return path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0;
}

constexpr const char* AddressProblem =
    "the guide's address is not read by this build: give the path of a local copy";

}  // namespace

std::string ListingsSource() {
    static const std::string name = "ListingsSource";
    return text::TrimBlanks(settings::ReadSourceSetting(name));
}

struct SourceRead::Reading {
    Reading(const std::string& path, ConversionRequest request)
        : bytes(path),
          reader(platform::OpenXmlReader(
              [this](char* buffer, size_t size) { return bytes.Read(buffer, size); })),
          conversion(*reader, std::move(request)) {}
    DocumentBytes bytes;
    platform::XmlReaderPtr reader;
    DocumentConversion conversion;
};

SourceRead::SourceRead(const std::string& source, const std::string& channel, int dayNumber,
                       std::optional<DayFile> target)
    : channel_(channel), dayNumber_(dayNumber), target_(std::move(target)) {
    const std::string path = PathOf(source);
    if (IsAddress(path)) {
        outcome_.problem = AddressProblem;
        finished_ = true;
        return;
    }
    ConversionRequest request = RequestFor(source);
    request.keys.try_emplace(channel, settings::GetProgramID(channel));
    reading_ = std::make_unique<Reading>(path, std::move(request));
}

SourceRead::~SourceRead() = default;

bool SourceRead::Advance() {
    if (finished_) return true;
    const uint64_t start = platform::SteadyMilliseconds();
    for (;;) {
        if (reading_->conversion.Step(ReadSliceNodes / 20)) break;
        if (platform::SteadyMilliseconds() - start >= static_cast<uint64_t>(ReadSliceMilliseconds))
            return false;
        if (++slices_ % 20 == 0) return false;
    }
    Finish();
    return true;
}

void SourceRead::Finish() {
    finished_ = true;
    Conversion conversion = reading_->conversion.Result();
    std::string bytesProblem = reading_->bytes.Problem();
    reading_.reset();
    if (!bytesProblem.empty()) {
        outcome_.problem = bytesProblem;
        return;
    }
    if (!conversion.problem.empty()) {
        outcome_.problem = conversion.problem;
        return;
    }
    for (const auto& [key, days] : conversion.days) {
        for (const ConvertedDay& day : days) {
            bool wanted = key == channel_ && day.dayNumber == dayNumber_;
            if (wanted && target_) {
                platform::CreateFolder(target_->folder);
                outcome_.written =
                    platform::ReplaceFile(target_->folder + target_->fileName, day.guideText + "\r\n");
            } else {
                bool written = WriteDay(key, day);
                if (wanted) outcome_.written = written;
            }
            if (wanted) {
                outcome_.shows = day.shows;
                outcome_.dayText = day.guideText.substr(day.guideText.rfind("Day = \"") + 7);
                outcome_.dayText.resize(outcome_.dayText.find('"'));
            }
        }
    }
    if (outcome_.shows == 0) {
        if (conversion.matchedIds.count(channel_) == 0)
            outcome_.problem = "the guide has no channel that answers to " + channel_;
        else
            outcome_.problem = "the guide holds no programme of " + channel_ + " (" +
                               conversion.matchedIds[channel_] + ") on that listing day";
    }
}

SourceChannels ReadSourceChannels(const std::string& source) {
    SourceChannels found;
    const std::string path = PathOf(source);
    if (IsAddress(path)) {
        found.problem = AddressProblem;
        return found;
    }
    DocumentBytes bytes(path);
    platform::XmlReaderPtr reader =
        platform::OpenXmlReader([&bytes](char* buffer, size_t size) { return bytes.Read(buffer, size); });
    Conversion conversion = ConvertDocument(*reader, RequestFor(source));
    found.problem = !bytes.Problem().empty() ? bytes.Problem() : conversion.problem;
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

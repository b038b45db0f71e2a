#include "guide/xmltv/xmltv_source.h"

#include <vector>

#include "core/paths.h"
#include "guide/cache_file.h"
#include "guide/xmltv/document_bytes.h"
#include "guide/xmltv/xmltv_listings.h"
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

}  // namespace

std::string ListingsSource() {
    static const std::string name = "ListingsSource";
    return text::TrimBlanks(settings::ReadSourceSetting(name));
}

SourceOutcome ConvertSource(const std::string& source, const std::string& channel, int dayNumber,
                            const std::optional<DayFile>& target) {
    SourceOutcome outcome;
    const std::string path = PathOf(source);
    if (path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0) {
        outcome.problem = "the guide's address is not read by this build: give the path of a local copy";
        return outcome;
    }
    ConversionRequest request;
    for (const settings::StoredProgramId& row : settings::StoredProgramIds())
        request.keys[row.channelKey] = row.listingId;
    request.keys.try_emplace(channel, settings::GetProgramID(channel));
    request.channelMap = ChannelMap(settings::ReadSourceSetting("XmltvChannels"));
    request.languages = LanguageList(settings::ReadSourceSetting("Languages"));
    request.sourceName = source;
    request.now = platform::Now();

    DocumentBytes bytes(path);
    platform::XmlReaderPtr reader =
        platform::OpenXmlReader([&bytes](char* buffer, size_t size) { return bytes.Read(buffer, size); });
    Conversion conversion = ConvertDocument(*reader, request);
    if (!bytes.Problem().empty()) {
        outcome.problem = bytes.Problem();
        return outcome;
    }
    if (!conversion.problem.empty()) {
        outcome.problem = conversion.problem;
        return outcome;
    }
    for (const auto& [key, days] : conversion.days) {
        for (const ConvertedDay& day : days) {
            bool wanted = key == channel && day.dayNumber == dayNumber;
            if (wanted && target) {
                platform::CreateFolder(target->folder);
                outcome.written =
                    platform::ReplaceFile(target->folder + target->fileName, day.guideText + "\r\n");
            } else {
                bool written = WriteDay(key, day);
                if (wanted) outcome.written = written;
            }
            if (wanted) {
                outcome.shows = day.shows;
                outcome.dayText = day.guideText.substr(day.guideText.rfind("Day = \"") + 7);
                outcome.dayText.resize(outcome.dayText.find('"'));
            }
        }
    }
    if (!outcome.written && outcome.shows == 0) {
        if (conversion.matchedIds.count(channel) == 0)
            outcome.problem = "the guide has no channel that answers to " + channel;
        else
            outcome.problem = "the guide holds no programme of " + channel + " (" +
                              conversion.matchedIds[channel] + ") on that listing day";
    }
    return outcome;
}

}  // namespace guide::xmltv

// Any bytes as an XMLTV guide, plain or gzip-compressed as its first bytes
// say, read by the platform's XML reader and converted into listing days:
// it ends, and it either fails with a reason and no day or gives days whose
// every line is a show line of its key's days, in the shape the meters read,
// with no line break or control character inside a field.
#include <cstdint>
#include <string>
#include <string_view>

#include "guide/xmltv/document_bytes.h"
#include "guide/xmltv/xmltv_listings.h"
#include "platform/xml_reader.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using fuzz::Require;

// 15 January 2027 at noon: the day the seeds' programmes are on.
const platform::LocalTime Noon{2027, 1, 15, 5, 12, 0, 0, 0};

void CheckDay(const guide::xmltv::ConvertedDay& day) {
    Require(day.dayNumber >= 0 && day.dayNumber <= guide::xmltv::MostLaterDays);
    std::string_view text = day.guideText;
    Require(text.rfind("[Data fra guide.xml for ", 0) == 0);
    Require(text.size() >= 2 && text.back() == ']');
    int shows = 0;
    size_t lineStart = text.find("\r\n") + 2;
    while (lineStart < text.size()) {
        size_t end = text.find("\r\n", lineStart);
        std::string_view line = text.substr(lineStart, end == std::string_view::npos ? end : end - lineStart);
        for (char c : line) Require(static_cast<unsigned char>(c) >= 0x20 && c != '\x7F');
        if (end == std::string_view::npos) {
            Require(line.rfind("[Channel Info: Day = \"", 0) == 0);
            break;
        }
        // "==HH:MM##HH:MM##title##description##category##KanalID=...###"
        Require(line.rfind("==", 0) == 0 && line.size() > 16 && line.substr(7, 2) == "##");
        Require(line.substr(line.size() - 3) == "###");
        size_t separators = 0;
        for (size_t at = line.find("##"); at != std::string_view::npos; at = line.find("##", at + 2))
            ++separators;
        Require(separators == 6);
        ++shows;
        lineStart = end + 2;
    }
    Require(shows == day.shows && shows > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A bound of 1 MiB stands for the real one, so that an expanding gzip
    // meets it within an execution.
    guide::xmltv::DocumentBytes document(guide::xmltv::DocumentBytes::InMemory{}, bytes, 1024 * 1024);
    platform::XmlReaderPtr reader =
        platform::OpenXmlReader([&document](char* buffer, size_t n) { return document.Read(buffer, n); });
    guide::xmltv::ConversionRequest request;
    request.keys = {{"DR1", "3"}, {"TV2", "1"}, {"TV2\xD8ST", "23"}};
    request.channelMap = guide::xmltv::ChannelMap("TV2=tv2.dk");
    request.languages = guide::xmltv::LanguageList("");
    request.sourceName = "guide.xml";
    request.now = Noon;
    guide::xmltv::Conversion conversion = guide::xmltv::ConvertDocument(*reader, request);
    Require(document.BytesGiven() <= 1024 * 1024 + 64 * 1024);
    if (!conversion.problem.empty() || !document.Problem().empty()) {
        Require(conversion.days.empty());
        return 0;
    }
    for (const auto& [key, days] : conversion.days) {
        Require(request.keys.count(key) == 1);
        int last = -1;
        for (const auto& day : days) {
            Require(day.dayNumber > last);
            last = day.dayNumber;
            CheckDay(day);
        }
    }
    return 0;
}

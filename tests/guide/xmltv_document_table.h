// The table of XMLTV documents that both builds convert to the same bytes:
// the native tests and the Windows tests under Wine read each fixture of
// tests/fixtures/xmltv with the platform's own XML reader and compare what
// it gives with the one expected file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "guide/xmltv/document_bytes.h"
#include "guide/xmltv/xmltv_listings.h"
#include "platform/clock.h"
#include "platform/xml_reader.h"

namespace xmltv_documents {

struct DocumentRow {
    const char* document;
    const char* expected;  // the expected file; nullptr: the document is refused
};

inline const DocumentRow DocumentTable[] = {
    {"week.xml", "week.expected"}, {"week.xml.gz", "week.expected"}, {"entities.xml", nullptr},
    {"error_page.html", nullptr},  {"not_xml.txt", nullptr},         {"truncated.xml.gz", nullptr},
    {"deep.xml", nullptr},
};

inline std::string ReadAll(const std::string& path) {
    std::string all;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) all.append(buffer, n);
        std::fclose(file);
    }
    return all;
}

inline platform::LocalTime SameAsUtc(const platform::LocalTime& utc) { return utc; }

// Every key's days as "-- KEY day N" and the day's guide text, or
// "refused" for a document that gives none. Read at 12:00 on 15 January
// 2027 in a zone that is UTC, whatever the machine's.
inline std::string ConvertedText(const std::string& path) {
    platform::SetLocalZone(SameAsUtc);
    guide::xmltv::ConversionRequest request;
    request.keys = {{"DR1", "3"}, {"DR2", "4"}, {"TV2", "1"}};
    request.languages = guide::xmltv::LanguageList("");
    request.sourceName = "guide.xml";
    request.now = {2027, 1, 15, 5, 12, 0, 0, 0};
    guide::xmltv::DocumentBytes bytes(path);
    platform::XmlReaderPtr reader =
        platform::OpenXmlReader([&bytes](char* buffer, size_t size) { return bytes.Read(buffer, size); });
    guide::xmltv::Conversion conversion = guide::xmltv::ConvertDocument(*reader, request);
    platform::SetLocalZone(nullptr);
    if (!bytes.Problem().empty() || !conversion.problem.empty()) return "refused\n";
    std::string text;
    for (const auto& [key, days] : conversion.days)
        for (const auto& day : days)
            text += "-- " + key + " day " + std::to_string(day.dayNumber) + "\r\n" + day.guideText + "\r\n";
    return text;
}

// Runs the table from `folder` (ending with its separator).
inline void ExpectEveryDocumentsFiles(const std::string& folder) {
    for (const DocumentRow& row : DocumentTable) {
        SCOPED_TRACE(row.document);
        std::string expected = row.expected ? ReadAll(folder + row.expected) : "refused\n";
        ASSERT_FALSE(expected.empty()) << "missing " << row.expected;
        EXPECT_EQ(ConvertedText(folder + row.document), expected);
    }
}

}  // namespace xmltv_documents

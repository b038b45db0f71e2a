// The table of XMLTV documents through the system's XmlLite under Wine:
// each must give the bytes that libxml2's reader gives in the native tests.
#include <gtest/gtest.h>

#include <string>

#include "tests/guide/xmltv_document_table.h"

namespace {

// The fixtures' Unix folder as Wine's drive Z: sees it.
std::string FixtureFolder() {
    std::string folder = std::string("Z:") + SENDORA_FIXTURES_DIR + "xmltv/";
    for (char& c : folder)
        if (c == '/') c = '\\';
    return folder;
}

TEST(XmltvDocuments, EachDocumentGivesTheBytesOfTheNativeBuild) {
    xmltv_documents::ExpectEveryDocumentsFiles(FixtureFolder());
}

// The reasons are the platform's own words; the refusals are the same.
TEST(XmltvDocuments, RefusalsSayWhy) {
    struct Row {
        const char* document;
        const char* reason;
    };
    const Row rows[] = {
        {"entities.xml", "declares entities"},
        {"error_page.html", "root element is <html>"},
        {"truncated.xml.gz", "gzip is truncated"},
        {"deep.xml", "deep"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.document);
        guide::xmltv::DocumentBytes bytes(FixtureFolder() + row.document);
        platform::XmlReaderPtr reader =
            platform::OpenXmlReader([&bytes](char* buffer, size_t size) { return bytes.Read(buffer, size); });
        guide::xmltv::ConversionRequest request;
        request.keys = {{"DR1", "3"}};
        guide::xmltv::Conversion conversion = guide::xmltv::ConvertDocument(*reader, request);
        std::string problem = bytes.Problem().empty() ? conversion.problem : bytes.Problem();
        EXPECT_NE(problem.find(row.reason), std::string::npos) << problem;
    }
}

}  // namespace

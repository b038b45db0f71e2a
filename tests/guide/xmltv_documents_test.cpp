// The table of XMLTV documents through libxml2's reader: the bytes the
// Windows build's XmlLite reader must give too.
#include <gtest/gtest.h>

#include "tests/guide/xmltv_document_table.h"

namespace {

TEST(XmltvDocuments, EachDocumentGivesItsExpectedDays) {
    xmltv_documents::ExpectEveryDocumentsFiles(std::string(SENDORA_FIXTURES_DIR) + "xmltv/");
}

}  // namespace

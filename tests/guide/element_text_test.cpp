#include "guide/element_text.h"

#include <gtest/gtest.h>

namespace {

TEST(CutElementText, CutsFromTheMarkersTagToTheNextLessThan) {
    struct Row {
        const char* name;
        const char* page;
        const char* marker;
        long from;
        const char* text;
        long end;
    };
    const Row rows[] = {
        // "<div>" skips its own ">" and takes the text of the element inside.
        {"div", "xx<div><b>20:00</b>", "<div>", 1, "20:00", 16},
        {"div found from a later position", "<div><b>1</b><div><b>2</b>", "<div>", 2, "2", 23},
        {"attribute marker uses the tag's own >", "<a onclick=\"v(1)\">Titel</a>", "onclick=", 1, "Titel",
         24},
        {"no < after the text runs to the end", "<div><b>20:00", "<div>", 1, "20:00", 0},
        // Not found: "<div>" looks for ">" from position 5, other markers
        // from position 0, which finds nothing, so the text starts at 1.
        {"div missing", "<html>top<body>", "<div>", 1, "top", 10},
        {"div from position 0", "<div><b>20:00</b>", "<div>", 0, "", 6},
        {"attribute missing", "head<b>x</b>", "id=", 1, "head", 5},
        {"attribute from position 0", "head<b id=\"1\">x</b>", "id=", 0, "head", 5},
        {"empty page", "", "<div>", 1, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        guide::ElementText cut = guide::CutElementText(row.page, row.marker, row.from);
        EXPECT_EQ(cut.text, row.text);
        EXPECT_EQ(cut.end, row.end);
    }
}

}  // namespace

#include "xmltv/cache_day.h"

#include <gtest/gtest.h>

namespace {

using xmltv::CivilDate;

TEST(DownloadStamp, ReadsTheDateAndTimeAfterOpdateret) {
    struct Row {
        const char* name;
        const char* line;
        bool readable;
        CivilDate date;
        int second;
    };
    const Row rows[] = {
        {"a source line",
         "[Data fra http://127.0.0.1:47080/tv/ for TV2 Fredag opdateret d. 12/06/2026 kl. 07:05:09]",
         true,
         {2026, 6, 12},
         7 * 3600 + 5 * 60 + 9},
        {"an empty day text",
         "[Data fra http://h/tv/ for TV2  opdateret d. 01/01/2027 kl. 00:00:00]",
         true,
         {2027, 1, 1},
         0},
        {"the last label counts",
         "[Data fra http://h/tv/ for X opdateret d. 99/99/9999 opdateret d. 29/02/2028 kl. 23:59:59]",
         true,
         {2028, 2, 29},
         86399},
        {"no closing bracket needed", " opdateret d. 05/10/2026 kl. 12:00:00", true, {2026, 10, 5}, 43200},
        {"no label", "[Data fra http://h/tv/ for TV2 Fredag d. 12/06/2026 kl. 07:05:09]", false, {}, 0},
        {"no such day", "[... opdateret d. 31/04/2026 kl. 07:05:09]", false, {}, 0},
        {"no such month", "[... opdateret d. 12/13/2026 kl. 07:05:09]", false, {}, 0},
        {"hour 24", "[... opdateret d. 12/06/2026 kl. 24:00:00]", false, {}, 0},
        {"minute 60", "[... opdateret d. 12/06/2026 kl. 07:60:00]", false, {}, 0},
        {"two-digit year", "[... opdateret d. 12/06/26 kl. 07:05:09]", false, {}, 0},
        {"no time", "[... opdateret d. 12/06/2026]", false, {}, 0},
        {"cut in the seconds", "[... opdateret d. 12/06/2026 kl. 07:05:0", false, {}, 0},
        {"letters for digits", "[... opdateret d. 1a/06/2026 kl. 07:05:09]", false, {}, 0},
        {"a sign for a digit", "[... opdateret d. +1/06/2026 kl. 07:05:09]", false, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<xmltv::DownloadStamp> stamp = xmltv::ReadDownloadStamp(row.line);
        ASSERT_EQ(stamp.has_value(), row.readable);
        if (!stamp) continue;
        EXPECT_EQ(stamp->date, row.date);
        EXPECT_EQ(stamp->secondOfDay, row.second);
    }
}

TEST(ShowLines, FieldsEndAtTheirSeparatorsAndACutLineHasFewer) {
    struct Row {
        const char* name;
        const char* line;
        std::vector<std::string> fields;
    };
    const Row rows[] = {
        {"a whole line",
         "==19:30##20:00##Titel A##Beskrivelse A##Nyheder##KanalID=1###",
         {"19:30", "20:00", "Titel A", "Beskrivelse A", "Nyheder"}},
        {"empty fields", "==##00:35##N/A####N/A##KanalID=5###", {"", "00:35", "N/A", "", "N/A"}},
        {"cut in the title", "==19:30##20:00##Tit", {"19:30", "20:00"}},
        {"cut after the description", "==19:30##20:00##T##D##", {"19:30", "20:00", "T", "D"}},
        {"no separator", "==19:30", {}},
        {"just the marker", "==", {}},
        {"a single # inside a title stays",
         "==19:30##20:00##Nr. #1##D##N/A##K###",
         {"19:30", "20:00", "Nr. #1", "D", "N/A"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        xmltv::ShowLine show = xmltv::SplitShowLine(row.line);
        EXPECT_EQ(show.fields, row.fields);
        EXPECT_EQ(show.Complete(), row.fields.size() == 5);
        EXPECT_EQ(show.Field(7), "");
    }
}

TEST(CachedDays, SourceLineShowLinesAndChannelInfoWhateverTheLineEnds) {
    for (const char* lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
        std::string eol = lineEnd;
        std::string file = "[Data fra http://h/tv/ for TV2 Fredag opdateret d. 12/06/2026 kl. 07:05:09]" +
                           eol + "==19:30##20:00##A##B##N/A##KanalID=1###" + eol + "not a show line" + eol +
                           eol + " ==20:00##21:00##indented##B##N/A##KanalID=1###" + eol +
                           "==20:00##21:00##B##N/A##Film##KanalID=1###" + eol +
                           "[Channel Info: Day = \"Fredag\" LastDayEnd = \"24:25\"]" + eol;
        xmltv::CachedDay day = xmltv::ReadCachedDay(file);
        ASSERT_TRUE(day.downloaded.has_value());
        EXPECT_EQ(day.downloaded->date, (CivilDate{2026, 6, 12}));
        EXPECT_EQ(day.day, "Fredag");
        ASSERT_EQ(day.shows.size(), 2u);
        EXPECT_EQ(day.shows[0].fields[2], "A");
        EXPECT_EQ(day.shows[1].fields[4], "Film");
    }
}

TEST(CachedDays, ADamagedFileKeepsWhatCanBeRead) {
    // No source line, so no date; a truncated last line; no channel info line.
    xmltv::CachedDay day = xmltv::ReadCachedDay("==06:00##07:00##A##B##N/A##K###\r\n==07:00##08:0");
    EXPECT_FALSE(day.downloaded.has_value());
    EXPECT_EQ(day.day, "");
    ASSERT_EQ(day.shows.size(), 2u);
    EXPECT_TRUE(day.shows[0].Complete());
    EXPECT_FALSE(day.shows[1].Complete());
    EXPECT_EQ(day.shows[1].Field(0), "07:00");

    // The first source line dates the file, a later one is ignored; an
    // unreadable first one leaves it undated.
    EXPECT_EQ(xmltv::ReadCachedDay(
                  "[x opdateret d. 12/06/2026 kl. 07:05:09]\n[y opdateret d. 13/06/2026 kl. 07:05:09]")
                  .downloaded->date,
              (CivilDate{2026, 6, 12}));
    EXPECT_FALSE(xmltv::ReadCachedDay("[x opdateret d. 12/06/2026]\n[y opdateret d. 13/06/2026 kl. 07:05:09]")
                     .downloaded.has_value());

    xmltv::CachedDay empty = xmltv::ReadCachedDay("");
    EXPECT_FALSE(empty.downloaded.has_value());
    EXPECT_TRUE(empty.shows.empty());
}

}  // namespace

#include "xmltv/programme_times.h"

#include <gtest/gtest.h>

namespace {

using xmltv::CivilDate;

TEST(ListingDates, TheWeekdayNameSnapsTheDownloadDatePlusTheDayNumber) {
    struct Row {
        const char* name;
        CivilDate downloaded;
        const char* time;  // HH:MM:SS
        const char* day;
        int dayNumber;
        CivilDate expected;
    };
    const Row rows[] = {
        {"the day of the download", {2026, 6, 12}, "10:00:00", "Fredag", 1, {2026, 6, 12}},
        {"after midnight the day still runs", {2026, 6, 13}, "03:00:00", "Fredag", 1, {2026, 6, 12}},
        {"the name wins over the clock", {2026, 6, 13}, "10:00:00", "Fredag", 1, {2026, 6, 12}},
        {"the site already lists tomorrow", {2026, 6, 12}, "10:00:00", "Lørdag", 1, {2026, 6, 13}},
        {"day 2", {2026, 6, 12}, "10:00:00", "Lørdag", 2, {2026, 6, 13}},
        {"day 3 named Sunday", {2026, 6, 12}, "10:00:00", "Søndag", 3, {2026, 6, 14}},
        {"three days ahead", {2026, 6, 12}, "10:00:00", "Mandag", 1, {2026, 6, 15}},
        {"four ahead is three back", {2026, 6, 12}, "10:00:00", "Tirsdag", 1, {2026, 6, 9}},
        {"across the new year", {2026, 12, 31}, "20:00:00", "Fredag", 2, {2027, 1, 1}},
        {"no name: the download date", {2026, 6, 13}, "05:00:00", "", 1, {2026, 6, 13}},
        {"no name: before 05:00 yesterday", {2026, 6, 13}, "04:59:59", "", 1, {2026, 6, 12}},
        {"no name: day 3", {2026, 6, 13}, "10:00:00", "", 3, {2026, 6, 15}},
        {"no name: before 05:00 on the 1st", {2026, 3, 1}, "00:10:00", "fredag", 2, {2026, 3, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int h = std::stoi(std::string(row.time, 2)), m = std::stoi(std::string(row.time + 3, 2)),
            s = std::stoi(std::string(row.time + 6, 2));
        xmltv::DownloadStamp stamp{row.downloaded, h * 3600 + m * 60 + s};
        EXPECT_EQ(xmltv::ListingDate(stamp, row.day, row.dayNumber), row.expected);
    }
}

struct Show {
    const char* start;
    const char* end;
};

// "start stop" of each show of one listing day, or "-" when it is left out.
std::vector<std::string> Walk(xmltv::ChannelClock& clock, const CivilDate& date,
                              const std::vector<Show>& shows) {
    clock.BeginDay(date);
    std::vector<std::string> out;
    for (const Show& show : shows) {
        std::optional<xmltv::ProgrammeTimes> times = clock.Place(show.start, show.end);
        out.push_back(times ? xmltv::XmltvTime(times->start) + " " + xmltv::XmltvTime(times->stop) : "-");
    }
    return out;
}

struct DayRow {
    const char* name;
    CivilDate date;
    std::vector<Show> shows;
    std::vector<std::string> expected;
};

class TimeTable : public testing::TestWithParam<DayRow> {};

TEST_P(TimeTable, StartsAndStopsOfOneListingDay) {
    xmltv::ChannelClock clock;
    EXPECT_EQ(Walk(clock, GetParam().date, GetParam().shows), GetParam().expected);
}

const DayRow kDays[] = {
    {"OrdinaryDay",
     {2026, 6, 12},
     {{"06:00", "09:30"}, {"09:30", "12:00"}, {"12:00", "12:00"}, {"12:00", "23:00"}},
     {"20260612060000 +0200 20260612093000 +0200", "20260612093000 +0200 20260612120000 +0200",
      "20260612120000 +0200 20260612120000 +0200",  // zero length: stop on the start's instant
      "20260612120000 +0200 20260612230000 +0200"}},
    {"PastMidnight",
     {2026, 1, 16},
     {{"22:00", "23:40"}, {"23:40", "00:25"}, {"00:25", "01:10"}, {"01:10", "02:00"}},
     {"20260116220000 +0100 20260116234000 +0100", "20260116234000 +0100 20260117002500 +0100",
      "20260117002500 +0100 20260117011000 +0100", "20260117011000 +0100 20260117020000 +0100"}},
    {"EndWritten24",
     {2026, 1, 16},
     {{"23:50", "24:25"}, {"10:00", "24:00"}},
     {"20260116235000 +0100 20260117002500 +0100",
      // A start earlier than 23:50 is the next date; its "24:00" is the midnight after it.
      "20260117100000 +0100 20260118000000 +0100"}},
    {"FirstShowAfterMidnight",
     {2026, 6, 12},
     {{"00:30", "01:00"}, {"01:00", "04:59"}, {"04:59", "06:00"}},
     {"20260613003000 +0200 20260613010000 +0200", "20260613010000 +0200 20260613045900 +0200",
      "20260613045900 +0200 20260613060000 +0200"}},
    {"FirstShowAt0500StaysOnItsDate",
     {2026, 6, 12},
     {{"05:00", "06:00"}},
     {"20260612050000 +0200 20260612060000 +0200"}},
    {"SpringForward2026",
     {2026, 3, 28},
     {{"23:30", "01:30"}, {"01:30", "02:30"}, {"02:30", "04:00"}, {"04:00", "06:00"}},
     {"20260328233000 +0100 20260329013000 +0100",
      "20260329013000 +0100 20260329033000 +0200",  // an end in the missing hour moves forward
      "20260329033000 +0200 20260329040000 +0200",  // and so does a start
      "20260329040000 +0200 20260329060000 +0200"}},
    {"SpringForward2027",
     {2027, 3, 27},
     {{"22:00", "02:00"}, {"02:00", "03:00"}, {"03:00", "05:00"}},
     {"20270327220000 +0100 20270328030000 +0200", "20270328030000 +0200 20270328030000 +0200",
      "20270328030000 +0200 20270328050000 +0200"}},
    {"FallBack2026OnePass",
     {2026, 10, 24},
     {{"23:00", "01:30"}, {"01:30", "02:30"}, {"02:30", "03:30"}},
     {"20261024230000 +0200 20261025013000 +0200", "20261025013000 +0200 20261025023000 +0200",
      "20261025023000 +0200 20261025033000 +0100"}},  // the first pass: two hours long
    {"FallBack2026SecondPass",
     {2026, 10, 24},
     {{"01:30", "02:40"}, {"02:40", "02:15"}, {"02:15", "02:50"}, {"02:50", "03:30"}, {"03:30", "05:00"}},
     {"20261025013000 +0200 20261025024000 +0200",
      "20261025024000 +0200 20261025021500 +0100",  // its stop is the second pass of 02:15
      "20261025021500 +0100 20261025025000 +0100",  // 02:15 summer would precede 02:40: winter
      "20261025025000 +0100 20261025033000 +0100",  // 02:50 summer would precede 02:15 winter
      "20261025033000 +0100 20261025050000 +0100"}},
    {"FallBack2027",
     {2027, 10, 30},
     {{"23:45", "02:20"}, {"02:20", "02:05"}, {"02:05", "02:20"}, {"02:20", "04:00"}},
     {"20271030234500 +0200 20271031022000 +0200", "20271031022000 +0200 20271031020500 +0100",
      "20271031020500 +0100 20271031022000 +0100", "20271031022000 +0100 20271031040000 +0100"}},
    {"AnEarlierStartOutsideTheRepeatedHourIsTheNextDate",
     {2026, 10, 24},
     {{"03:10", "04:00"}, {"02:30", "03:00"}},
     {"20261025031000 +0100 20261025040000 +0100",
      // 02:30 winter time would be before 03:10, so it is the next night's.
      "20261026023000 +0100 20261026030000 +0100"}},
    {"UnreadableTimesAreLeftOut",
     {2026, 6, 12},
     {{"06:00", "07:00"},
      {"", "08:00"},
      {"08:00", "N/A"},
      {"9.30", "10:00"},
      {"25:00", "26:00"},
      {"07:30", "08:00"}},
     {"20260612060000 +0200 20260612070000 +0200", "-", "-", "-", "-",
      // The unreadable end of 08:00 still moved the walk on: 07:30 is the next date.
      "20260613073000 +0200 20260613080000 +0200"}},
};

INSTANTIATE_TEST_SUITE_P(Days, TimeTable, testing::ValuesIn(kDays),
                         [](const testing::TestParamInfo<DayRow>& info) {
                             return std::string(info.param.name);
                         });

TEST(ChannelClockDays, EachDayStartsItsOwnWalkAndNothingIsPlacedBeforeADay) {
    xmltv::ChannelClock clock;
    EXPECT_FALSE(clock.Place("06:00", "07:00").has_value());
    EXPECT_EQ(Walk(clock, {2026, 6, 12}, {{"23:00", "00:30"}, {"00:30", "02:00"}}),
              (std::vector<std::string>{"20260612230000 +0200 20260613003000 +0200",
                                        "20260613003000 +0200 20260613020000 +0200"}));
    // Day 2 begins with its own date, not the one the walk reached.
    EXPECT_EQ(Walk(clock, {2026, 6, 13}, {{"06:00", "07:00"}}),
              (std::vector<std::string>{"20260613060000 +0200 20260613070000 +0200"}));
}

}  // namespace

#include "cli/grid_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr xmltv::CivilDate Day{2026, 12, 31};

xmltv::Minutes At(int hour, int minute) {
    xmltv::CivilDate date = hour < 5 ? xmltv::AddDays(Day, 1) : Day;
    return xmltv::InstantOfDanishLocal(xmltv::MinutesAt(date, hour * 60 + minute), std::nullopt).utc;
}

cli::GridShow Show(int fromHour, int fromMinute, int toHour, int toMinute) {
    return {{At(fromHour, fromMinute), 60}, {At(toHour, toMinute), 60}, "x", "", ""};
}

// Two channels whose shows start at other times, the day from 05:00 to
// 01:00 the next night, with a gap on the second from 18:00 to 18:30.
std::vector<cli::GridChannel> Channels() {
    return {{"DR1", "", {Show(5, 0, 12, 0), Show(12, 0, 19, 10), Show(19, 10, 20, 0), Show(20, 0, 1, 0)}},
            {"DR2", "", {Show(6, 0, 18, 0), Show(18, 30, 19, 40), Show(19, 40, 0, 30)}}};
}

TEST(GridWindowOf, BeginsAtTheEarliestShowOnAtTheMomentAndRunsItsHoursToTheDaysEnd) {
    struct Row {
        const char* name;
        std::optional<xmltv::Minutes> at;
        int hours;
        xmltv::Minutes start, stop;
    } rows[] = {
        {"now, on both channels", std::nullopt, 6, At(19, 10), At(1, 0)},
        {"now, three hours", std::nullopt, 3, At(19, 10), At(22, 10)},
        {"a time of the day, a long show on", At(9, 15), 2, At(8, 0), At(10, 0)},
        {"in the gap of one channel", At(18, 10), 1, At(17, 0), At(18, 0)},
        {"a show begun within the hour", At(19, 55), 1, At(19, 10), At(20, 10)},
        {"before the first show", At(5, 0) - 7, 1, At(5, 0), At(6, 0)},
        {"a later day, from its first show", xmltv::Minutes{0}, 24, At(5, 0), At(1, 0)},
        {"after the last show", At(2, 10), 6, At(2, 0), At(2, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cli::GridWindow window = cli::GridWindowOf(Channels(), At(19, 45), row.at, row.hours);
        EXPECT_EQ(window.start, row.start);
        EXPECT_EQ(window.stop, row.stop);
        EXPECT_EQ(window.now, At(19, 45));
    }
}

TEST(GridWindowOf, AMomentNoShowRunsAtBeginsAtItsHalfHour) {
    std::vector<cli::GridChannel> channels = {{"DR1", "", {Show(6, 0, 18, 0), Show(19, 0, 23, 0)}}};
    cli::GridWindow window = cli::GridWindowOf(channels, At(18, 44), std::nullopt, 6);
    EXPECT_EQ(window.start, At(18, 30));
    EXPECT_EQ(window.stop, At(23, 0));
    // Without shows the window is empty.
    window = cli::GridWindowOf({{"DR1", "", {}}}, At(18, 44), std::nullopt, 6);
    EXPECT_EQ(window.start, window.stop);
}

}  // namespace

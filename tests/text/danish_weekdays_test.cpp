#include "text/danish_weekdays.h"

#include <gtest/gtest.h>

namespace {

TEST(DanishWeekdays, NamesAreWindows1252AndMatchExactly) {
    EXPECT_EQ(text::DanishWeekdayName(0), "S\xF8ndag");
    EXPECT_EQ(text::DanishWeekdayName(6), "L\xF8rdag");
    EXPECT_EQ(text::DanishWeekdayName(5), "Fredag");
    EXPECT_EQ(text::WeekdayOfDanishName("Lørdag"), 6);  // the literal is Windows-1252 in this build
    EXPECT_EQ(text::WeekdayOfDanishName("Mandag"), 1);
    EXPECT_EQ(text::WeekdayOfDanishName("mandag"), std::nullopt);
    EXPECT_EQ(text::WeekdayOfDanishName("L\xC3\xB8rdag"), std::nullopt);  // UTF-8 is not the file's text
    EXPECT_EQ(text::WeekdayOfDanishName(""), std::nullopt);
}

TEST(DanishWeekdays, AnyWholeNumberCountsModuloSeven) {
    EXPECT_EQ(text::DanishWeekdayName(7), "S\xF8ndag");
    EXPECT_EQ(text::DanishWeekdayName(-1), "L\xF8rdag");
    EXPECT_EQ(text::DanishWeekdayName(13), "L\xF8rdag");
}

}  // namespace

#include "shell/host_entries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostEntries, ParametersMatchFunctionNamesExactly) {
    EXPECT_STREQ(shell::InitText(), "Program Oversigt|Ikon|ToolTip");
    EXPECT_STREQ(shell::ParamText("Program Oversigt"), "Kanal|Nummer|Visning|");
    EXPECT_STREQ(shell::ParamText("Ikon"), "Kanal|Form|");
    EXPECT_STREQ(shell::ParamText("ToolTip"), "Kanal|");
    EXPECT_STREQ(shell::ParamText("ikon"), "");
    EXPECT_STREQ(shell::ParamText("Program oversigt"), "");
    EXPECT_STREQ(shell::ParamText(nullptr), "");
}

TEST(HostEntries, InfoTakesTheLow16BitsAsASignedNumber) {
    EXPECT_STREQ(shell::InfoText(0), "Sendora");
    EXPECT_STREQ(shell::InfoText(65536), "Sendora");
    EXPECT_STREQ(shell::InfoText(1), "Morvane\r\nManual:\t\tPelkas\r\nIcons:\t\tOstin");
    EXPECT_STREQ(shell::InfoText(2), "0.5.0");
    EXPECT_STREQ(shell::InfoText(3), "Unknown");
    EXPECT_STREQ(shell::InfoText(4), "20 Okt 2004");
    EXPECT_STREQ(shell::InfoText(5), "N/A");
    EXPECT_NE(std::string(shell::InfoText(6)).find('@'), std::string::npos);
    EXPECT_STREQ(shell::InfoText(-1), "");
    EXPECT_STREQ(shell::InfoText(7), "");
    EXPECT_STREQ(shell::InfoText(100), "");
}

TEST(HostEntries, StartupCounterWrapsAfter32767) {
    int first = shell::CountStartup();
    EXPECT_EQ(shell::CountStartup(), first + 1);
    int value = first + 1;
    while (value != 32767) value = shell::CountStartup();
    EXPECT_EQ(shell::CountStartup(), -32768);
    EXPECT_EQ(shell::CountStartup(), -32767);
}

}  // namespace

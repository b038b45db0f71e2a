#include "shell/host_entries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The texts of getparam and getinfo, in one table each; the DLL's exports
// test keeps one row of each, through the real entry points.
TEST(HostEntries, ParametersMatchFunctionNamesExactly) {
    EXPECT_STREQ(shell::InitText(), "Program Oversigt|Ikon|ToolTip");
    struct Row {
        const char* function;
        const char* parameters;
    };
    const Row rows[] = {
        {"Program Oversigt", "Kanal|Nummer|Visning|"},
        {"Ikon", "Kanal|Form|"},
        {"ToolTip", "Kanal|"},
        {"ikon", ""},
        {"Program oversigt", ""},
        {"program oversigt", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        EXPECT_STREQ(shell::ParamText(row.function), row.parameters);
    }
    EXPECT_STREQ(shell::ParamText(nullptr), "");
}

TEST(HostEntries, InfoTakesTheLow16BitsAsASignedNumber) {
    struct Row {
        int number;
        const char* info;
    };
    const Row rows[] = {
        {0, "Sendora"},
        {65536, "Sendora"},
        {1, "Morvane\r\nManual:\t\tPelkas\r\nIcons:\t\tOstin"},
        {2, "0.5.0"},
        {3, "Unknown"},
        {4, "20 Okt 2004"},
        {5, "N/A"},
        {-1, ""},
        {7, ""},
        {100, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        EXPECT_STREQ(shell::InfoText(row.number), row.info);
    }
    EXPECT_NE(std::string(shell::InfoText(6)).find('@'), std::string::npos);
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

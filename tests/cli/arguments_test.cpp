#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::Command;

std::vector<platform::CommandArgument> Line(const std::vector<std::string>& words) {
    std::vector<platform::CommandArgument> arguments;
    for (const std::string& word : words) arguments.push_back({word, word});
    return arguments;
}

TEST(ParseArguments, ReadsEveryCommandWithItsChannelsAndOptions) {
    struct Row {
        const char* name;
        std::vector<std::string> words;
        Command command;
        std::vector<std::string> channels;
        std::string next = "0";
        std::optional<std::string> format = std::nullopt;
        bool link = false;
        std::string form = "rund";
        int days = 1;
        std::optional<std::string> output = std::nullopt;
        bool noDownload = false;
    };
    const Row rows[] = {
        {"now alone", {"now"}, Command::Now, {}},
        {"now with all its options",
         {"now", "DR1", "--next", "2", "--format", "%start", "--link"},
         Command::Now,
         {"DR1"},
         "2",
         "%start",
         true},
        {"options before the channel, = values",
         {"now", "--next=-1", "--format=a=b", "dr1"},
         Command::Now,
         {"dr1"},
         "-1",
         "a=b"},
        {"an empty template is a template", {"now", "--format", ""}, Command::Now, {}, "0", ""},
        {"a template that starts with a dash",
         {"now", "--format", "--link"},
         Command::Now,
         {},
         "0",
         "--link"},
        {"-- makes the rest channels", {"now", "--", "--link"}, Command::Now, {"--link"}},
        {"rest", {"rest", "TV2ØST"}, Command::Rest, {"TV2ØST"}},
        {"guide shows one next show unless told",
         {"guide", "DR1", "DR2"},
         Command::Guide,
         {"DR1", "DR2"},
         "1"},
        {"guide with none", {"guide", "--next", "0"}, Command::Guide, {}, "0"},
        {"find over seven days unless told",
         {"find", "Hjem", "DR1"},
         Command::Find,
         {"Hjem", "DR1"},
         "0",
         std::nullopt,
         false,
         "rund",
         7},
        {"find over one",
         {"find", "Hjem", "--days", "1"},
         Command::Find,
         {"Hjem"},
         "0",
         std::nullopt,
         false,
         "rund",
         1},
        {"completion", {"completion", "zsh"}, Command::Completion, {"zsh"}},
        {"icon in any letter case",
         {"icon", "TV2", "--form", "FirKant"},
         Command::Icon,
         {"TV2"},
         "0",
         {},
         false,
         "firkant"},
        {"icon, round when left out", {"icon", "DR1"}, Command::Icon, {"DR1"}},
        {"waybar", {"waybar", "DR1", "--format=%program"}, Command::Waybar, {"DR1"}, "0", "%program"},
        {"fetch several", {"fetch", "DR1", "DR2", "TV2"}, Command::Fetch, {"DR1", "DR2", "TV2"}},
        {"channels", {"channels"}, Command::Channels, {}},
        {"config lists", {"config"}, Command::Config, {}},
        {"config sets, a lone dash is a value",
         {"config", "ProxyPassword", "-"},
         Command::Config,
         {"ProxyPassword", "-"}},
        {"xmltv with everything",
         {"xmltv", "DR1", "TV2", "--days", "7", "--output", "/tmp/tv.xml", "--no-download"},
         Command::Xmltv,
         {"DR1", "TV2"},
         "0",
         {},
         false,
         "rund",
         7,
         "/tmp/tv.xml",
         true},
        {"xmltv, the last of a repeated option",
         {"xmltv", "--days=2", "--days=3"},
         Command::Xmltv,
         {},
         "0",
         {},
         false,
         "rund",
         3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cli::ParsedArguments parsed = cli::ParseArguments(Line(row.words));
        EXPECT_EQ(parsed.error, "");
        const cli::Arguments& a = parsed.arguments;
        EXPECT_EQ(a.command, row.command);
        EXPECT_EQ(a.channels, row.channels);
        EXPECT_EQ(a.next, row.next);
        EXPECT_EQ(a.format, row.format);
        EXPECT_EQ(a.link, row.link);
        EXPECT_EQ(a.form, row.form);
        EXPECT_EQ(a.days, row.days);
        EXPECT_EQ(a.outputPath, row.output);
        EXPECT_EQ(a.noDownload, row.noDownload);
        EXPECT_FALSE(a.help);
    }
}

TEST(ParseArguments, NamesEachUsageError) {
    struct Row {
        std::vector<std::string> words;
        const char* error;
    };
    const Row rows[] = {
        {{}, "no command given"},
        {{"later"}, "unknown command \"later\""},
        {{"NOW"}, "unknown command \"NOW\""},
        {{"now", "--nxt", "1"}, "unknown option \"--nxt\""},
        {{"now", "-x"}, "unknown option \"-x\""},
        {{"now", "--next"}, "--next needs a value"},
        {{"now", "--next", "1.5"}, "--next needs a whole number, not \"1.5\""},
        {{"now", "--next", "abc"}, "--next needs a whole number, not \"abc\""},
        {{"now", "--next", "1234567890"}, "--next needs a whole number, not \"1234567890\""},
        {{"now", "--link=yes"}, "--link takes no value"},
        {{"now", "DR1", "DR2"}, "now takes one channel"},
        {{"rest", "--format", "x"}, "rest takes no --format"},
        {{"waybar", "--next", "1"}, "waybar takes no --next"},
        {{"icon"}, "icon needs a channel"},
        {{"icon", "DR1", "--form", "round"}, "--form is rund or firkant, not \"round\""},
        {{"channels", "DR1"}, "channels takes no channel"},
        {{"config", "Log", "1", "2"}, "config takes a setting's name and at most one value"},
        {{"xmltv", "--days", "0"}, "--days is a number from 1 to 7, not \"0\""},
        {{"xmltv", "--days", "8"}, "--days is a number from 1 to 7, not \"8\""},
        {{"xmltv", "--days", "10"}, "--days is a number from 1 to 7, not \"10\""},
        {{"xmltv", "--days", "-1"}, "--days is a number from 1 to 7, not \"-1\""},
        {{"xmltv", "--output="}, "--output needs a file name"},
        {{"fetch", "--no-download"}, "fetch takes no --no-download"},
        {{"--version", "now"}, "--version takes nothing after it"},
        {{"guide", "--next", "10"}, "--next is a number from 0 to 9, not \"10\""},
        {{"guide", "--at", "24:00"}, "--at needs a time as HH:MM, not \"24:00\""},
        {{"guide", "--at", "9:30"}, "--at needs a time as HH:MM, not \"9:30\""},
        {{"guide", "--at", "21:60"}, "--at needs a time as HH:MM, not \"21:60\""},
        {{"now", "--at", "21:00"}, "now takes no --at"},
        {{"xmltv", "--raw"}, "xmltv takes no --raw"},
        {{"find"}, "find needs a text to look for"},
        {{"find", ""}, "find needs a text to look for, not an empty one"},
        {{"find", "x", "--days", "8"}, "--days is a number from 1 to 7, not \"8\""},
        {{"completion"}, "completion needs a shell: bash or zsh"},
        {{"completion", "bash", "zsh"}, "completion takes one shell: bash or zsh"},
        // The first mistake is the one told.
        {{"now", "--bad", "--next", "x"}, "unknown option \"--bad\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        EXPECT_EQ(cli::ParseArguments(Line(row.words)).error, row.error);
    }
}

TEST(ParseArguments, HelpWinsOverOtherMistakesButNotOverAnUnknownCommand) {
    struct Row {
        std::vector<std::string> words;
        Command command;
    };
    const Row rows[] = {
        {{"--help"}, Command::None},         {{"-h"}, Command::None},
        {{"now", "--help"}, Command::Now},   {{"xmltv", "--days", "9", "-h"}, Command::Xmltv},
        {{"icon", "--help"}, Command::Icon},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(cli::CommandWord(row.command));
        cli::ParsedArguments parsed = cli::ParseArguments(Line(row.words));
        EXPECT_EQ(parsed.error, "");
        EXPECT_TRUE(parsed.arguments.help);
        EXPECT_EQ(parsed.arguments.command, row.command);
        EXPECT_NE(cli::HelpText(row.command).find("Usage: sendora"), std::string::npos);
    }
    EXPECT_EQ(cli::ParseArguments(Line({"later", "--help"})).error, "unknown command \"later\"");
    EXPECT_TRUE(cli::ParseArguments(Line({"--version"})).arguments.version);
}

TEST(ParseArguments, TheOutputFileKeepsThePathFormOfItsArgument) {
    // As on POSIX: the text is Windows-1252, the path the bytes given.
    std::vector<platform::CommandArgument> arguments = {
        {"xmltv", "xmltv"}, {"--output", "--output"}, {"/home/s?ren/tv.xml", "/home/s\xC3\xB8ren/tv.xml"}};
    EXPECT_EQ(cli::ParseArguments(arguments).arguments.outputPath, "/home/s\xC3\xB8ren/tv.xml");
    arguments = {{"xmltv", "xmltv"}, {"--output=/tmp/\xF8.xml", "--output=/tmp/\xC3\xB8.xml"}};
    EXPECT_EQ(cli::ParseArguments(arguments).arguments.outputPath, "/tmp/\xC3\xB8.xml");
}

}  // namespace

TEST(ParseArguments, RawAndAtAreKept) {
    for (const char* command : {"now", "rest", "waybar"}) {
        SCOPED_TRACE(command);
        cli::ParsedArguments parsed = cli::ParseArguments(Line({command, "--raw"}));
        EXPECT_EQ(parsed.error, "");
        EXPECT_TRUE(parsed.arguments.raw);
        EXPECT_FALSE(cli::ParseArguments(Line({command})).arguments.raw);
    }
    cli::ParsedArguments guide = cli::ParseArguments(Line({"guide", "--at=04:59", "DR1"}));
    EXPECT_EQ(guide.error, "");
    EXPECT_EQ(guide.arguments.at, std::optional<std::string>("04:59"));
    EXPECT_EQ(cli::ParseArguments(Line({"guide"})).arguments.at, std::nullopt);
}

#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<platform::CommandArgument> Line(const std::vector<std::string>& words) {
    std::vector<platform::CommandArgument> arguments;
    for (const std::string& word : words) arguments.push_back({word, word});
    return arguments;
}

TEST(ParseArguments, ReadsEveryCommandWithItsChannelsAndOptions) {
    struct Row {
        const char* name;
        std::vector<std::string> words;
        const char* command;  // its word; "sendora" for none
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
        {"now alone", {"now"}, "now", {}},
        {"now with all its options",
         {"now", "DR1", "--next", "2", "--format", "%start", "--link"},
         "now",
         {"DR1"},
         "2",
         "%start",
         true},
        {"options before the channel, = values",
         {"now", "--next=-1", "--format=a=b", "dr1"},
         "now",
         {"dr1"},
         "-1",
         "a=b"},
        {"an empty template is a template", {"now", "--format", ""}, "now", {}, "0", ""},
        {"a template that starts with a dash", {"now", "--format", "--link"}, "now", {}, "0", "--link"},
        {"-- makes the rest channels", {"now", "--", "--link"}, "now", {"--link"}},
        {"rest", {"rest", "TV2ØST"}, "rest", {"TV2ØST"}},
        {"guide shows one next show unless told", {"guide", "DR1", "DR2"}, "guide", {"DR1", "DR2"}, "1"},
        {"guide with none", {"guide", "--next", "0"}, "guide", {}, "0"},
        {"find over seven days unless told",
         {"find", "Hjem", "DR1"},
         "find",
         {"Hjem", "DR1"},
         "0",
         std::nullopt,
         false,
         "rund",
         7},
        {"find over one",
         {"find", "Hjem", "--days", "1"},
         "find",
         {"Hjem"},
         "0",
         std::nullopt,
         false,
         "rund",
         1},
        {"completion", {"completion", "zsh"}, "completion", {"zsh"}},
        {"icon in any letter case",
         {"icon", "TV2", "--form", "FirKant"},
         "icon",
         {"TV2"},
         "0",
         {},
         false,
         "firkant"},
        {"icon, round when left out", {"icon", "DR1"}, "icon", {"DR1"}},
        {"waybar", {"waybar", "DR1", "--format=%program"}, "waybar", {"DR1"}, "0", "%program"},
        {"fetch several", {"fetch", "DR1", "DR2", "TV2"}, "fetch", {"DR1", "DR2", "TV2"}},
        {"channels", {"channels"}, "channels", {}},
        {"config lists", {"config"}, "config", {}},
        {"config sets, a lone dash is a value",
         {"config", "ProxyPassword", "-"},
         "config",
         {"ProxyPassword", "-"}},
        {"xmltv with everything",
         {"xmltv", "DR1", "TV2", "--days", "7", "--output", "/tmp/tv.xml", "--no-download"},
         "xmltv",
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
         "xmltv",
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
        EXPECT_STREQ(cli::CommandWord(a.command), row.command);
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
        const char* command;  // its word; "sendora" for none
    };
    const Row rows[] = {
        {{"--help"}, "sendora"},      {{"-h"}, "sendora"},
        {{"now", "--help"}, "now"},   {{"xmltv", "--days", "9", "-h"}, "xmltv"},
        {{"icon", "--help"}, "icon"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        cli::ParsedArguments parsed = cli::ParseArguments(Line(row.words));
        EXPECT_EQ(parsed.error, "");
        EXPECT_TRUE(parsed.arguments.help);
        EXPECT_STREQ(cli::CommandWord(parsed.arguments.command), row.command);
        EXPECT_NE(cli::HelpText(parsed.arguments.command).find("Usage: sendora"), std::string::npos);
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

// Every subcommand takes its own options and says so of another's; each
// option's row is where its subcommand declares it.
TEST(ParseArguments, EachSubcommandTakesTheOptionsOfItsDescriptorAndNoOthers) {
    const std::map<std::string, std::string> values = {
        {"--next", "1"},   {"--format", "x"},      {"--days", "2"},   {"--form", "rund"},
        {"--at", "12:00"}, {"--output", "tv.xml"}, {"--before", "5"}, {"--hours", "3"},
        {"--day", "1"},    {"--grid", "grid.html"}};
    // remind's options each go with one of its actions.
    const std::map<std::string, std::vector<std::string>> remindWords = {
        {"--before", {"add", "x"}}, {"--print", {"check"}}, {"--days", {"export"}}};
    std::vector<const cli::Option*> every;
    for (const cli::Subcommand* command : cli::Subcommands())
        for (const cli::Option& option : command->options) every.push_back(&option);
    ASSERT_FALSE(every.empty());
    for (const cli::Subcommand* command : cli::Subcommands()) {
        for (const cli::Option* option : every) {
            SCOPED_TRACE(std::string(command->word) + " " + option->name);
            std::vector<std::string> words = {command->word};
            const char* argument = std::strcmp(command->word, "completion") == 0 ? "bash" : "DR1";
            auto action = remindWords.find(option->name);
            if (std::strcmp(command->word, "remind") == 0 && action != remindWords.end())
                words.insert(words.end(), action->second.begin(), action->second.end());
            else
                for (size_t i = 0; i < command->fewestArguments; ++i) words.push_back(argument);
            words.push_back(option->name);
            if (option->takesValue) {
                ASSERT_EQ(values.count(option->name), 1u);
                // find's --format names a format, the others' a template.
                bool calendar =
                    std::strcmp(command->word, "find") == 0 && std::strcmp(option->name, "--format") == 0;
                words.push_back(calendar ? "ics" : values.at(option->name));
            }
            bool own = false;
            for (const cli::Option& mine : command->options)
                own = own || std::strcmp(mine.name, option->name) == 0;
            cli::ParsedArguments parsed = cli::ParseArguments(Line(words));
            EXPECT_EQ(parsed.error, own ? "" : std::string(command->word) + " takes no " + option->name);
        }
    }
}

TEST(HelpText, TheProgramsHelpListsEverySubcommandWithItsSummaryInOneColumn) {
    const std::string help = cli::HelpText(nullptr);
    std::optional<size_t> column;
    for (const cli::Subcommand* command : cli::Subcommands()) {
        SCOPED_TRACE(command->word);
        size_t at = help.find(std::string("\n  ") + command->synopsis + "  ");
        ASSERT_NE(at, std::string::npos);
        std::string line = help.substr(at + 1, help.find('\n', at + 1) - at - 1);
        size_t summary = line.find_first_not_of(' ', 2 + std::strlen(command->synopsis));
        EXPECT_EQ(line.substr(summary), command->summary);
        if (!column) column = summary;
        EXPECT_EQ(summary, *column);
    }
    // The widest synopsis sets the column, two blanks after it.
    EXPECT_NE(help.find("\n  config [NAME [VALUE]]   list, show or set the settings\n"), std::string::npos);
    EXPECT_NE(help.find("\n  find TEXT [CHANNEL...]  when is it on: the coming shows that hold TEXT\n"),
              std::string::npos);
    EXPECT_NE(help.find("\n  channels                the channels and their listing ids\n"),
              std::string::npos);
}

TEST(HelpText, EachSubcommandsHelpStartsWithItsUsageAndNamesEveryOptionItTakes) {
    for (const cli::Subcommand* command : cli::Subcommands()) {
        SCOPED_TRACE(command->word);
        const std::string help = cli::HelpText(command);
        std::string usage = help.substr(0, help.find('\n'));
        EXPECT_EQ(usage.rfind(std::string("Usage: sendora ") + command->word, 0), 0u) << usage;
        for (const cli::Option& option : command->options)
            EXPECT_NE(usage.find(std::string("[") + option.name), std::string::npos) << option.name;
        EXPECT_EQ(cli::FindSubcommand(command->word), command);
    }
    EXPECT_EQ(cli::FindSubcommand("sendora"), nullptr);
    EXPECT_STREQ(cli::CommandWord(nullptr), "sendora");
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

#include "cli/completion_command.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/subcommand.h"

namespace {

// The lines of `script` between the line `open` and the line `close`.
std::string Between(const std::string& script, const std::string& open, const std::string& close) {
    size_t start = script.find(open);
    if (start == std::string::npos) return "(no " + open + ")";
    start += open.size();
    return script.substr(start, script.find(close, start) - start);
}

TEST(CompletionScript, BashOffersEverySubcommandOfTheTable) {
    std::string script = cli::CompletionScript("bash");
    ASSERT_EQ(script.rfind("# bash completion for sendora\n", 0), 0u);
    EXPECT_EQ(Between(script, "local commands=\"", "\"\n"),
              "now rest icon waybar fetch channels config xmltv guide find remind grid completion");
    EXPECT_EQ(script.find("@COMMANDS@"), std::string::npos);
}

TEST(CompletionScript, ZshDescribesEverySubcommandOfTheTableOneALine) {
    std::string script = cli::CompletionScript("zsh");
    ASSERT_EQ(script.rfind("#compdef sendora\n", 0), 0u);
    std::string entries = Between(script, "    commands=(\n", "    )\n");
    std::string expected;
    for (const cli::Subcommand* command : cli::Subcommands()) {
        SCOPED_TRACE(command->word);
        size_t at = entries.find(std::string("        '") + command->word + ":");
        ASSERT_NE(at, std::string::npos) << entries;
        expected += entries.substr(at, entries.find('\n', at) + 1 - at);
    }
    // In the table's order, nothing else between them.
    EXPECT_EQ(entries, expected);
    // The short text where there is one, a quote closed and reopened around '.
    EXPECT_NE(entries.find("        'now:the show on now, filled into a template'\n"), std::string::npos);
    EXPECT_NE(entries.find("        'icon:the path of the channel'\"'\"'s logo'\n"), std::string::npos);
    EXPECT_NE(entries.find("        'config:list, show or set the settings'\n"), std::string::npos);
    EXPECT_EQ(script.find("@COMMANDS@"), std::string::npos);
}

TEST(CompletionScript, AnotherShellHasNone) {
    for (const char* shell : {"fish", "", "Bash", "zsh "}) {
        SCOPED_TRACE(shell);
        EXPECT_EQ(cli::CompletionScript(shell), "");
    }
}

}  // namespace

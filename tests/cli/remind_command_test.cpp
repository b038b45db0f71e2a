#include <gtest/gtest.h>

#include <algorithm>

#include "cli/command_support.h"
#include "cli/remind_timer.h"
#include "cli/saved_searches.h"
#include "cli_test_support.h"
#include "platform/fake/fakes.h"

namespace {

// listing_basic.html on every day (see cli_test_support.h): Titel 3 at
// 23:45, Titel 4 at 23:50 with "Beskrivelse 4", on Friday 18 October 2024.
class RemindTest : public cli_test::CommandTest {
protected:
    int CheckAt(int hour, int minute, std::vector<std::string> extra = {}) {
        fake::SetTimeOfDay(hour, minute, 0);
        std::vector<std::string> words = {"remind", "check"};
        words.insert(words.end(), extra.begin(), extra.end());
        return Run(words);
    }
    std::vector<std::string> Summaries() const {
        std::vector<std::string> summaries;
        for (const platform::Notification& n : fake::Notifications()) summaries.push_back(n.summary);
        return summaries;
    }
};

TEST_F(RemindTest, EachMatchIsToldOnceWithinItsMinutesBeforeAndNeverTooLate) {
    fake::SetNotifyOutcome(platform::NotifyOutcome::Shown);
    ASSERT_EQ(Run({"remind", "add", "TITEL 3", "dr1", "--before", "15"}), cli::ExitAnswer) << Err();
    EXPECT_EQ(Out(), "Saved search 1: \"TITEL 3\" on DR1, 15 minutes before\n");
    ASSERT_EQ(Run({"remind", "add", "beskrivelse 4", "DR1"}), cli::ExitAnswer);

    EXPECT_EQ(CheckAt(23, 29), cli::ExitAnswer) << Err();
    EXPECT_TRUE(fake::Notifications().empty());
    EXPECT_EQ(CheckAt(23, 30), cli::ExitAnswer) << Err();
    ASSERT_EQ(Summaries(), std::vector<std::string>{"23:45 DR1: Titel 3"});
    EXPECT_EQ(fake::Notifications()[0].body, "Beskrivelse 3");
    // Every later minute, also once it has begun, it is not told again.
    for (int minute : {31, 39, 45, 50}) EXPECT_EQ(CheckAt(23, minute), cli::ExitAnswer);
    // Titel 4 (23:50, its description matched) came due at 23:40.
    EXPECT_EQ(Summaries(), (std::vector<std::string>{"23:45 DR1: Titel 3", "23:50 DR1: Titel 4"}));
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(Err(), "");
}

TEST_F(RemindTest, AMatchWhoseStartPassedByMoreThanItsMinutesIsNotTold) {
    fake::SetNotifyOutcome(platform::NotifyOutcome::Shown);
    Run({"remind", "add", "Titel 3", "DR1", "--before", "5"});
    EXPECT_EQ(CheckAt(23, 51), cli::ExitAnswer);
    EXPECT_TRUE(fake::Notifications().empty());
    // Still within them: told though the check that should have come missed it.
    Run({"remind", "add", "Titel 4", "DR1", "--before", "5"});
    EXPECT_EQ(CheckAt(23, 55), cli::ExitAnswer);
    EXPECT_EQ(Summaries(), std::vector<std::string>{"23:50 DR1: Titel 4"});
}

TEST_F(RemindTest, WithoutANotificationServiceOrWithPrintItIsOneLineAndExit0) {
    Run({"remind", "add", "titel 4", "DR1"});
    Run({"remind", "add", "titel 4", "TV2"});
    // No bus (the doubles' default): the line, each channel's show once.
    EXPECT_EQ(CheckAt(23, 45), cli::ExitAnswer) << Err();
    EXPECT_EQ(Out(),
              "23:50 DR1: Titel 4 \xE2\x80\x93 Beskrivelse 4\n"
              "23:50 TV2: Titel 4 \xE2\x80\x93 Beskrivelse 4\n");
    EXPECT_EQ(CheckAt(23, 46), cli::ExitAnswer);
    EXPECT_EQ(Out(), "");

    // A service that is there but refuses: the line too.
    fake::SetNotifyOutcome(platform::NotifyOutcome::NoService);
    Run({"remind", "add", "titel 4", "TV3"});
    EXPECT_EQ(CheckAt(23, 47), cli::ExitAnswer);
    EXPECT_EQ(Out(), "23:50 TV3: Titel 4 \xE2\x80\x93 Beskrivelse 4\n");

    // --print: the line, and the service is not asked.
    fake::SetNotifyOutcome(platform::NotifyOutcome::Shown);
    size_t asked = fake::Notifications().size();
    Run({"remind", "add", "titel 4", "DR2"});
    EXPECT_EQ(CheckAt(23, 48, {"--print"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "23:50 DR2: Titel 4 \xE2\x80\x93 Beskrivelse 4\n");
    EXPECT_EQ(fake::Notifications().size(), asked);
}

TEST_F(RemindTest, TheChannelsLogoIsTheIconWhenTheLogosFolderHasIt) {
    fake::SetNotifyOutcome(platform::NotifyOutcome::Shown);
    Run({"icon", "DR1"});
    std::string logo = Out().substr(0, Out().size() - 1);
    Run({"remind", "add", "titel 4", "DR1", "TV2"});
    std::string file = logo;
    std::replace(file.begin(), file.end(), '\\', '/');
    cli_test::WriteBytes(file, "PNG");
    CheckAt(23, 45);
    ASSERT_EQ(fake::Notifications().size(), 2u);
    EXPECT_EQ(fake::Notifications()[0].iconPath, logo);
    EXPECT_EQ(fake::Notifications()[1].iconPath, "");  // TV2 has no picture
}

TEST_F(RemindTest, ARecordThatCannotBeWrittenIsToldAndTheShowToldAgainLater) {
    fake::SetNotifyOutcome(platform::NotifyOutcome::Shown);
    Run({"remind", "add", "titel 4", "DR1"});
    EXPECT_EQ(CheckAt(23, 0), cli::ExitAnswer);  // the listing days downloaded, nothing due
    fake::FailFileWrite(1, true);
    EXPECT_EQ(CheckAt(23, 45), cli::ExitFailed);
    EXPECT_NE(Err().find("could not be written"), std::string::npos) << Err();
    fake::FailFileWrite(0);
    EXPECT_EQ(CheckAt(23, 46), cli::ExitAnswer);
    EXPECT_EQ(fake::Notifications().size(), 2u);
    EXPECT_EQ(CheckAt(23, 47), cli::ExitAnswer);
    EXPECT_EQ(fake::Notifications().size(), 2u);
}

TEST_F(RemindTest, ListRemoveAndTheirErrors) {
    Run({"remind", "add", "Bonder\xF8ven", "--before", "30"});
    Run({"remind", "add", "Vejret\nRemind9=1;;x", "DR1", "TV2"});
    EXPECT_EQ(Run({"remind", "list"}), cli::ExitAnswer);
    EXPECT_EQ(Out(),
              "1  \"Bonder\xC3\xB8ven\" on the chosen channels, 30 minutes before\n"
              "2  \"Vejret Remind9=1;;x\" on DR1, TV2, 10 minutes before\n");
    EXPECT_EQ(Run({"remind", "remove", "1"}), cli::ExitAnswer);
    EXPECT_EQ(Run({"remind", "remove", "1"}), cli::ExitFailed);
    EXPECT_NE(Err().find("no saved search 1"), std::string::npos);
    Run({"remind", "list"});
    EXPECT_EQ(Out(), "2  \"Vejret Remind9=1;;x\" on DR1, TV2, 10 minutes before\n");
    // An unknown channel saves nothing.
    EXPECT_EQ(Run({"remind", "add", "x", "NOSUCH"}), cli::ExitFailed);
    Run({"remind", "list"});
    std::string listed = Out();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;

    const std::vector<std::vector<std::string>> usage = {
        {"remind"},
        {"remind", "snooze"},
        {"remind", "add"},
        {"remind", "add", ""},
        {"remind", "add", "x", "--before", "0"},
        {"remind", "add", "x", "--before", "1441"},
        {"remind", "add", "x", "--before", "ti"},
        {"remind", "list", "x"},
        {"remind", "remove"},
        {"remind", "remove", "x"},
        {"remind", "check", "--before", "5"},
        {"remind", "list", "--print"},
        {"remind", "export", "--days", "8"},
    };
    for (const std::vector<std::string>& words : usage) {
        SCOPED_TRACE(words.size() > 1 ? words[1] + (words.size() > 2 ? " " + words[2] : "") : "none");
        EXPECT_EQ(Run(words), cli::ExitUsage);
        EXPECT_EQ(Out(), "");
        EXPECT_NE(Err(), "");
    }
}

TEST_F(RemindTest, ExportGivesEachShowOnceWithTheEarlierAlarm) {
    Run({"remind", "add", "titel 4", "DR1", "--before", "5"});
    Run({"remind", "add", "beskrivelse 4", "DR1", "--before", "20"});
    EXPECT_EQ(Run({"remind", "export", "--days", "2"}), cli::ExitAnswer) << Err();
    std::string calendar = Out();
    // Friday's and Saturday's Titel 4, 23:50 summer time, 21:50 UTC.
    EXPECT_EQ(std::count(calendar.begin(), calendar.end(), '\n'),
              std::count(calendar.begin(), calendar.end(), '\r'));
    size_t friday = calendar.find("UID:20241018T215000Z-dr1-3@sendora\r\n");
    size_t saturday = calendar.find("UID:20241019T215000Z-dr1-3@sendora\r\n");
    ASSERT_NE(friday, std::string::npos) << calendar;
    ASSERT_NE(saturday, std::string::npos) << calendar;
    EXPECT_LT(friday, saturday);
    EXPECT_NE(calendar.find("DTSTART:20241018T215000Z\r\nDTEND:20241018T222500Z\r\n"), std::string::npos);
    size_t events = 0;
    for (size_t at = calendar.find("BEGIN:VEVENT"); at != std::string::npos;
         at = calendar.find("BEGIN:VEVENT", at + 1))
        ++events;
    EXPECT_EQ(events, 2u);
    EXPECT_EQ(calendar.find("TRIGGER:-PT5M"), std::string::npos);
    EXPECT_NE(calendar.find("TRIGGER:-PT20M\r\n"), std::string::npos);
    // The same show has the same UID in the next run.
    Run({"remind", "export", "--days", "2"});
    EXPECT_NE(Out().find("UID:20241018T215000Z-dr1-3@sendora\r\n"), std::string::npos);
}

TEST_F(RemindTest, TheYearsTurnIsOneNightAmongOthers) {
    // New Year's Eve, a Thursday, in winter time: Titel 4 at 23:50 is 22:50 UTC.
    fake::SetNow({2026, 12, 31, 4, 23, 40, 0, 0});
    fake::SetNotifyOutcome(platform::NotifyOutcome::Shown);
    Run({"remind", "add", "titel 4", "DR1"});
    EXPECT_EQ(CheckAt(23, 40), cli::ExitAnswer) << Err();
    EXPECT_EQ(Summaries(), std::vector<std::string>{"23:50 DR1: Titel 4"});
    EXPECT_EQ(Run({"remind", "export", "--days", "2"}), cli::ExitAnswer);
    std::string calendar = Out();
    EXPECT_NE(calendar.find("UID:20261231T225000Z-dr1-3@sendora\r\nDTSTAMP:20261231T224000Z\r\n"
                            "DTSTART:20261231T225000Z\r\nDTEND:20261231T232500Z\r\n"),
              std::string::npos)
        << calendar;
    EXPECT_NE(calendar.find("DTSTART:20270101T225000Z\r\nDTEND:20270101T232500Z\r\n"), std::string::npos);
}

TEST_F(RemindTest, InstallWritesTheUnitsAndUninstallRemovesThem) {
    EXPECT_EQ(Run({"remind", "install"}), cli::ExitFailed);  // no user service manager
    EXPECT_NE(Err().find("remind export"), std::string::npos);
    std::string units = folder_ + "/units/";
    fake::SetUserServices({units, "/opt/my tools/sendora", {"SENDORA_HOME=/home/x/100%"}});
    EXPECT_EQ(Run({"remind", "install"}), cli::ExitAnswer) << Err();
    EXPECT_NE(Out().find("systemctl --user enable --now sendora-remind.timer"), std::string::npos) << Out();
    std::string service = cli_test::ReadBytes(units + cli::ReminderServiceName);
    EXPECT_NE(service.find("\nEnvironment=\"SENDORA_HOME=/home/x/100%%\"\n"
                           "ExecStart=\"/opt/my tools/sendora\" remind check\n"),
              std::string::npos)
        << service;
    EXPECT_NE(cli_test::ReadBytes(units + cli::ReminderTimerName).find("Persistent=true\n"),
              std::string::npos);
    cli_test::WriteBytes(units + "timers.target.wants/" + cli::ReminderTimerName, "");
    EXPECT_EQ(Run({"remind", "uninstall"}), cli::ExitAnswer);
    for (const std::string& name :
         {std::string(cli::ReminderServiceName), std::string(cli::ReminderTimerName),
          "timers.target.wants/" + std::string(cli::ReminderTimerName)})
        EXPECT_FALSE(std::filesystem::exists(units + name)) << name;
    EXPECT_EQ(Run({"remind", "uninstall"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "No reminder timer was installed.\n");
    // A path a unit line cannot hold writes nothing.
    fake::SetUserServices({units, "/opt/x\nExecStartPre=/bin/evil", {}});
    EXPECT_EQ(Run({"remind", "install"}), cli::ExitFailed);
    EXPECT_FALSE(std::filesystem::exists(units + cli::ReminderServiceName));
}

TEST(UnitFileWord, QuotesAndEscapesWhatTheUnitParserReads) {
    EXPECT_EQ(cli::UnitFileWord("/usr/bin/sendora"), "\"/usr/bin/sendora\"");
    EXPECT_EQ(cli::UnitFileWord("/a b/\"c\"\\d"), "\"/a b/\\\"c\\\"\\\\d\"");
    EXPECT_EQ(cli::UnitFileWord("/x/%h/$HOME"), "\"/x/%%h/$HOME\"");
    EXPECT_FALSE(cli::UnitFileWord("/x\n/y"));
    EXPECT_FALSE(cli::UnitFileWord("/x\t"));
}

}  // namespace

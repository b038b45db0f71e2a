// `sendora remind`: saved searches that keep matching the new listings.
//
//   add, list, remove  the searches, one setting each (saved_searches.h);
//   check              tells each match about to begin, once (told_shows.h),
//                      on the desktop or as a line;
//   install, uninstall the systemd user timer that checks every minute;
//   export             the matches of the coming days as a calendar with alarms.
#include <algorithm>
#include <map>
#include <vector>

#include "cli/channel_choice.h"
#include "cli/command_support.h"
#include "cli/icalendar.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/remind_timer.h"
#include "cli/saved_searches.h"
#include "cli/show_search.h"
#include "cli/told_shows.h"
#include "cli/xmltv_command.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/notify.h"
#include "platform/user_services.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace cli {
namespace {

// The listing days `check` looks at: the current one and the next, so that
// a show just after the day's turn at 05:00 is told before it.
constexpr int CheckedDays = 2;

// The number of one to four digits, or -1 for any other text.
int SmallNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 4) return -1;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::string ApplyBefore(Arguments& arguments, const OptionValue& value) {
    const std::string& minutes = value.text;
    int number = SmallNumber(minutes);
    if (number < 1 || number > MostMinutesBefore)
        return "--before is a number of minutes from 1 to " + std::to_string(MostMinutesBefore) + ", not \"" +
               minutes + "\"";
    arguments.before = number;
    return {};
}

std::string ApplyPrint(Arguments& arguments, const OptionValue&) {
    arguments.print = true;
    return {};
}

constexpr Option Options[] = {{"--before", true, ApplyBefore}, {"--print", false, ApplyPrint}, DaysOption};

void RemindDefaults(Arguments& arguments) { arguments.days = 7; }

struct Action {
    const char* word;
    size_t fewestWords, mostWords;  // after the action's own word
    const char* usage;
};

constexpr Action Actions[] = {
    {"add", 1, AnyNumber, "remind add TEXT [CHANNEL...] [--before MIN]"},
    {"list", 0, 0, "remind list"},
    {"remove", 1, 1, "remind remove N"},
    {"check", 0, 0, "remind check [--print]"},
    {"install", 0, 0, "remind install"},
    {"uninstall", 0, 0, "remind uninstall"},
    {"export", 0, 0, "remind export [--days N]"},
};

const Action* ActionOf(const Arguments& arguments) {
    for (const Action& action : Actions)
        if (arguments.channels.front() == action.word) return &action;
    return nullptr;
}

std::string CheckRemind(const Arguments& arguments) {
    if (arguments.channels.empty()) return {};  // the count's own error
    const Action* action = ActionOf(arguments);
    if (action == nullptr)
        return "remind does add, list, remove, check, install, uninstall or export, not \"" +
               arguments.channels.front() + "\"";
    size_t words = arguments.channels.size() - 1;
    if (words < action->fewestWords || words > action->mostWords)
        return std::string("usage: sendora ") + action->usage;
    std::string word = action->word;
    if (arguments.before && word != "add") return "--before goes with remind add";
    if (arguments.print && word != "check") return "--print goes with remind check";
    if (word == "add" && arguments.channels[1].empty())
        return "remind add needs a text to look for, not an empty one";
    if (word == "remove" && !IsWholeNumber(arguments.channels[1]))
        return "remind remove takes the number that 'sendora remind list' shows, not \"" +
               arguments.channels[1] + "\"";
    return {};
}

// A text as one line: its line breaks and tabs as blanks.
std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return text;
}

std::string Described(const SavedSearch& search) {
    std::string channels;
    for (const std::string& channel : search.channels) channels += (channels.empty() ? "" : ", ") + channel;
    return "\"" + OneLine(search.text) + "\" on " + (channels.empty() ? "the chosen channels" : channels) +
           ", " + std::to_string(search.minutesBefore) + " minutes before";
}

int Add(const Arguments& arguments) {
    SavedSearch search;
    search.text = arguments.channels[1];
    std::vector<std::string> named(arguments.channels.begin() + 2, arguments.channels.end());
    bool anyUnknown = false;
    search.channels = KnownChannelKeys(named, anyUnknown);
    if (anyUnknown) return ExitFailed;
    search.minutesBefore = arguments.before.value_or(DefaultMinutesBefore);
    int number = SaveSearch(search);
    if (number == 0) {
        PrintError("the search could not be saved (the settings hold " + std::to_string(MostSavedSearches) +
                   " at most, and a value " + std::to_string(settings::MaxWrittenLength) + " characters)");
        return ExitFailed;
    }
    PrintLine("Saved search " + std::to_string(number) + ": " + Described(search));
    return ExitAnswer;
}

int List() {
    for (const SavedSearch& search : SavedSearches())
        PrintLine(std::to_string(search.number) + "  " + Described(search));
    return ExitAnswer;
}

int Remove(const Arguments& arguments) {
    const std::string& word = arguments.channels[1];
    if (!RemoveSearch(SmallNumber(word))) {
        PrintError("there is no saved search " + word + " ('sendora remind list' shows them)");
        return ExitFailed;
    }
    return ExitAnswer;
}

// The logo of the channel as a notification's icon, when the logos folder has it.
std::string IconOf(const std::string& channelKey) {
    std::string path = LogoPath(channelKey, "rund");
    return platform::PathExists(path) ? PathAsUtf8(WithoutControls(path)) : std::string();
}

void Tell(const FoundShow& show, bool print) {
    std::string summary = DanishClockText(show.start) + " " + show.channel + ": " + show.title;
    if (!print) {
        platform::Notification notification{summary, show.description, IconOf(show.channelKey)};
        if (platform::ShowNotification(notification) == platform::NotifyOutcome::Shown) return;
    }
    std::string line = summary;
    if (!show.description.empty()) line += " \xE2\x80\x93 " + FirstLineOf(show.description);
    platform::WriteStandardOutput(line + "\n");
}

// The searches with the channel keys each one searches.
std::vector<std::pair<SavedSearch, std::vector<std::string>>> SearchedChannels(
    std::vector<std::string>& allKeys) {
    std::vector<std::pair<SavedSearch, std::vector<std::string>>> searched;
    for (const SavedSearch& search : SavedSearches()) {
        bool anyUnknown = false;
        std::vector<std::string> keys = ChosenChannelKeys(search.channels, anyUnknown);
        for (const std::string& key : keys)
            if (std::find(allKeys.begin(), allKeys.end(), key) == allKeys.end()) allKeys.push_back(key);
        searched.emplace_back(search, keys);
    }
    return searched;
}

int Check(const Arguments& arguments) {
    std::vector<std::string> allKeys;
    auto searched = SearchedChannels(allKeys);
    if (searched.empty()) return ExitAnswer;
    PrepareListingDays(allKeys, CheckedDays, true);
    xmltv::Minutes now = CurrentUtcMinute();
    ToldShows told = ReadToldShows();
    bool changed = false;
    for (const auto& [search, keys] : searched) {
        // Due from its minutes before the start until as long after it.
        for (const FoundShow& show : FindShows(keys, CheckedDays, search.text, now - MostMinutesBefore)) {
            if (now < show.start.utc - search.minutesBefore || now > show.start.utc + search.minutesBefore)
                continue;
            std::string uid = ShowEvent(show).uid;
            if (told.count(uid) != 0) continue;
            Tell(show, arguments.print);
            told[uid] = show.start.utc;
            changed = true;
        }
    }
    if (changed && !WriteToldShows(told, now)) {
        PrintError("the record of the shows told could not be written to " + ToldShowsPath() + " (" +
                   platform::LastFileError() + "): they may be told again");
        return ExitFailed;
    }
    return ExitAnswer;
}

int Export(const Arguments& arguments) {
    std::vector<std::string> allKeys;
    auto searched = SearchedChannels(allKeys);
    PrepareListingDays(allKeys, arguments.days, true);
    xmltv::Minutes now = CurrentUtcMinute();
    // A show two searches find is one event, with the earlier alarm.
    std::map<std::string, CalendarEvent> events;
    for (const auto& [search, keys] : searched) {
        for (const FoundShow& show : FindShows(keys, arguments.days, search.text, now)) {
            CalendarEvent event = ShowEvent(show);
            event.alarmMinutesBefore = search.minutesBefore;
            auto [at, added] = events.emplace(event.uid, event);
            if (!added)
                at->second.alarmMinutesBefore =
                    std::max(*at->second.alarmMinutesBefore, search.minutesBefore);
        }
    }
    std::vector<CalendarEvent> ordered;
    for (auto& [uid, event] : events) ordered.push_back(std::move(event));
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.startUtc < b.startUtc; });
    platform::WriteStandardOutput(CalendarDocument(ordered, now));
    return ExitAnswer;
}

int Install() {
    platform::UserServices services = platform::LocateUserServices();
    if (services.unitFolder.empty()) {
        PrintError(
            "there is no systemd user instance here to run a timer; 'sendora remind export' gives a "
            "calendar whose alarms remind");
        return ExitFailed;
    }
    std::optional<std::string> service = ReminderServiceUnit(services);
    if (!service) {
        PrintError("the program's path or its folders' variables hold a character a unit file cannot hold");
        return ExitFailed;
    }
    platform::CreateFolder(services.unitFolder);
    for (const auto& [name, unit] : {std::pair<std::string, std::string>{ReminderServiceName, *service},
                                     {ReminderTimerName, ReminderTimerUnit()}}) {
        if (!platform::ReplaceFile(services.unitFolder + name, unit)) {
            PrintError(services.unitFolder + name + " could not be written: " + platform::LastFileError());
            return ExitFailed;
        }
    }
    PrintLine(text::Utf8ToCp1252("Wrote " + PathAsUtf8(services.unitFolder) + ReminderServiceName + " and " +
                                 ReminderTimerName + "."));
    PrintLine(std::string("Start the timer now and at every login with:\n  systemctl --user daemon-reload && "
                          "systemctl --user enable --now ") +
              ReminderTimerName);
    return ExitAnswer;
}

int Uninstall() {
    platform::UserServices services = platform::LocateUserServices();
    if (services.unitFolder.empty()) {
        PrintError("there is no systemd user instance here, and no timer to remove");
        return ExitFailed;
    }
    bool any = false;
    // The link that `systemctl --user enable` made goes too, or it would
    // point at nothing.
    for (const std::string& path :
         {services.unitFolder + ReminderServiceName, services.unitFolder + ReminderTimerName,
          platform::SubFolder(services.unitFolder, "timers.target.wants") + ReminderTimerName})
        if (platform::RemoveFile(path)) any = true;
    if (!any) {
        PrintLine("No reminder timer was installed.");
        return ExitAnswer;
    }
    PrintLine(std::string(
                  "Removed the reminder timer. Stop the one that runs now with:\n  systemctl --user stop ") +
              ReminderTimerName + " && systemctl --user daemon-reload");
    return ExitAnswer;
}

int RunRemind(const Arguments& arguments) {
    std::string word = ActionOf(arguments)->word;
    if (word == "add") return Add(arguments);
    if (word == "list") return List();
    if (word == "remove") return Remove(arguments);
    if (word == "check") return Check(arguments);
    if (word == "install") return Install();
    if (word == "uninstall") return Uninstall();
    return Export(arguments);
}

}  // namespace

extern const Subcommand RemindCommand = {
    .word = "remind",
    .synopsis = "remind ACTION ...",
    .summary = "saved searches that tell their shows before they begin",
    .shortSummary = "never miss it",
    .fewestArguments = 1,
    .tooFew = "remind needs what to do: add, list, remove, check, install, uninstall or export",
    .options = Options,
    .help =
        "Usage: sendora remind ACTION [--before MIN] [--print] [--days N]\n"
        "       sendora remind add TEXT [CHANNEL...] [--before MIN]\n"
        "       sendora remind list | remove N\n"
        "       sendora remind check [--print]\n"
        "       sendora remind install | uninstall\n"
        "       sendora remind export [--days N]\n"
        "Saved searches: each keeps matching the new listings as 'sendora find TEXT\n"
        "[CHANNEL...]' matches them.\n"
        "\n"
        "  add        saves a search; --before MIN tells its shows MIN minutes before they\n"
        "             begin (1 to 1440, 10 when left out)\n"
        "  list       the searches with their numbers; remove N removes one\n"
        "  check      tells each show of a search that begins within its minutes (or began\n"
        "             at most as long ago) and has not been told: a desktop notification,\n"
        "             or one line on standard output where there is no notification\n"
        "             service or with --print\n"
        "  install    writes a systemd user timer that checks every minute, and prints\n"
        "             how to start it; uninstall removes it\n"
        "  export     the searches' shows of N listing days (7 when left out) as an\n"
        "             iCalendar document on standard output, each with its alarm\n",
    .run = RunRemind,
    .defaults = RemindDefaults,
    .check = CheckRemind,
};

}  // namespace cli

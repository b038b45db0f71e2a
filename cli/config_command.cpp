#include "cli/config_command.h"

#include <string_view>

#include "cli/command_support.h"
#include "cli/output.h"
#include "platform/console.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace cli {
namespace {

constexpr const char* PasswordName = "ProxyPassword";
constexpr const char* UserName = "ProxyUsername";
constexpr const char* ChannelsName = "Channels";
constexpr const char* ListingsHostName = "ListingsHost";

const char* KeyOf(const SettingName& setting) {
    return setting.hostValue ? settings::HostSettingsKey : settings::SettingsKey;
}

std::string StoredValue(const SettingName& setting) {
    return settings::ReadRegistryText(settings::RegistryRoot::CurrentUser, KeyOf(setting), setting.name);
}

// What the meters read: the stored value, or the default of one left empty
// (shown here without writing it back, as a listing changes nothing).
std::string EffectiveValue(const SettingName& setting) {
    std::string value = StoredValue(setting);
    return value.empty() && !setting.hostValue ? settings::DefaultOf(setting.name) : value;
}

std::string PasswordState() { return settings::GetHostSetting(PasswordName).empty() ? "not set" : "set"; }

// Both pieces of the reason a value is refused before anything is written.
constexpr const char* CodePageOnly =
    "a character that the settings cannot keep (only those of Windows-1252: Danish and Western European "
    "letters); nothing was changed";
constexpr const char* NoNul = "a NUL character, where the settings would end it; nothing was changed";

int SetSetting(const SettingName& setting, const std::string& given, bool givenExact) {
    std::string value = given;
    if (setting.name == PasswordName) {
        if (given != "-") {
            PrintError(
                "the password is not taken from the command line, where other users and the shell's "
                "history see it: give - and type it, or pipe it in");
            return ExitUsage;
        }
        bool exact = true;
        if (!platform::ReadHiddenLine("Password for the proxy or the listings site: ", value, &exact)) {
            PrintError("no password came on standard input; nothing was changed");
            return ExitFailed;
        }
        // Stored, it would be another password than the one typed.
        if (!exact) {
            PrintError(std::string("the password holds ") + CodePageOnly);
            return ExitFailed;
        }
    } else if (!givenExact) {
        // Stored, the value would read back as another.
        PrintError(setting.name + " would hold " + CodePageOnly);
        return ExitFailed;
    }
    if (value.find('\0') != std::string::npos) {
        PrintError(setting.name == PasswordName ? std::string("the password holds ") + NoNul
                                                : setting.name + " would hold " + NoNul);
        return ExitFailed;
    }
    // Every request and link is built on it: a value with a path, a query or
    // a blank would change what they ask for. Empty gives back the default.
    if (setting.name == ListingsHostName && !value.empty() && !settings::IsListingsHostName(value)) {
        PrintError(
            "ListingsHost takes a host name or address with an optional :port (such as "
            "tv.example.dk or 192.0.2.7:8080); nothing was changed");
        return ExitUsage;
    }
    settings::WriteRegistryText(settings::RegistryRoot::CurrentUser, KeyOf(setting), setting.name, value);
    if (StoredValue(setting) != value.substr(0, settings::MaxWrittenLength)) {
        PrintError(setting.name + " could not be saved");
        return ExitFailed;
    }
    return ExitAnswer;
}

}  // namespace

std::optional<SettingName> FindSetting(const std::string& typed) {
    std::string folded = text::RegistryCase(typed);
    for (const std::string& name : settings::SettingNames())
        if (text::RegistryCase(name) == folded) return SettingName{name, false};
    for (const std::string& name : settings::SourceSettingNames())
        if (text::RegistryCase(name) == folded) return SettingName{name, false};
    for (const char* name : {UserName, PasswordName})
        if (text::RegistryCase(name) == folded) return SettingName{name, true};
    if (text::RegistryCase(ChannelsName) == folded) return SettingName{ChannelsName, false};
    return std::nullopt;
}

std::vector<std::string> ChannelsSetting() {
    std::vector<std::string> channels;
    std::string list = StoredValue({ChannelsName, false});
    for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(',', start);
        std::string name =
            text::TrimBlanks(list.substr(start, comma == std::string::npos ? comma : comma - start));
        if (!name.empty()) channels.push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return channels;
}

namespace {

int RunConfig(const Arguments& arguments) {
    const std::vector<std::string>& words = arguments.channels;
    if (words.empty()) {
        for (const std::string& name : settings::SettingNames())
            PrintLine(name + "=" + EffectiveValue({name, false}));
        for (const std::string& name : settings::SourceSettingNames())
            PrintLine(name + "=" + EffectiveValue({name, false}));
        PrintLine(std::string(ChannelsName) + "=" + EffectiveValue({ChannelsName, false}));
        PrintLine(std::string(UserName) + "=" + EffectiveValue({UserName, true}));
        PrintLine(std::string(PasswordName) + " is " + PasswordState());
        return ExitAnswer;
    }
    std::optional<SettingName> setting = FindSetting(words[0]);
    if (!setting) {
        PrintError("there is no setting \"" + words[0] + "\" ('sendora config' lists them)");
        return ExitUsage;
    }
    if (words.size() == 2) return SetSetting(*setting, words[1], arguments.channelsExact);
    PrintLine(setting->name == PasswordName ? PasswordState() : EffectiveValue(*setting));
    return ExitAnswer;
}

}  // namespace

extern const Subcommand ConfigCommand = {
    .word = "config",
    .synopsis = "config [NAME [VALUE]]",
    .summary = "list, show or set the settings",
    .mostArguments = 2,
    .tooMany = "config takes a setting's name and at most one value",
    .help =
        "Usage: sendora config [NAME [VALUE]]\n"
        "Without NAME every setting with its value (a setting left empty shows its default);\n"
        "with NAME that setting's value; with VALUE too the setting is set to it.\n"
        "ProxyPassword is never shown, only whether it is set. To set it give - as VALUE\n"
        "and type it (it is not shown) or pipe it in: it is never taken from the command\n"
        "line, where other users and the shell's history would see it.\n",
    .run = RunConfig,
};

}  // namespace cli

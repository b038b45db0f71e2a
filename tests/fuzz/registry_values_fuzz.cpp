// Any bytes in the registry's values of the settings and of the program-ID
// rows, then the meter functions. Byte 0 gives the number of values set;
// each is a selector byte (below 128 a setting, from 128 a row of the
// program-ID table, 255 a row of a channel named by the next text) and its
// text. Then the weekday and the time of day, then four meter calls, each
// a byte for the function and the instance, and its Kanal, Nummer and
// Visning (or Form) texts. The site answers every request with one small
// listing page. No call crashes, and every answer is one the function can
// give: the error text, the no-show texts, a rendered template with the
// channel's link, or a logo path; none longer than a meter can show. (The
// three functions share an instance's entry, and a call may find another
// function's fresh answer there: the shape is checked at an instance's
// first call of the input.)
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "guide/guide_text_table.h"
#include "load/startup.h"
#include "meters/instance_cache.h"
#include "meters/meter_functions.h"
#include "meters/render.h"
#include "settings/category_table.h"
#include "settings/program_id_table.h"
#include "settings/settings_store.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_setup.h"

namespace {

using fuzz::Require;

const char* const Page =
    "<html><head><title>TV</title></head><body>"
    "<!-- ......................................................................................... -->"
    "<!-- ......................................................................................... -->"
    "<!-- ......................................................................................... -->"
    "<!-- ......................................................................................... -->"
    "<table><tr><td>TV 2&nbsp;&nbsp;Fredag d. 18. oktober 2024</td></tr>\n</table>\n"
    "<div><b>06:00</b><a href=\"#\" onclick=\"vis(1)\">Nyhederne</a><span id=\"b1\">Dagens "
    "nyheder.</span></div>\n"
    "<div><b>12:00</b><a href=\"#\" onclick=\"vis(2)\">Vejret</a><span id=\"b2\"></span></div>\n"
    "<div><b>23:50</b><a href=\"#\" onclick=\"vis(3)\">Natfilm</a><span "
    "id=\"b3\">Genudsendelse.</span></div>\n"
    "</body></html>\n";

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::string> settingNames = fuzz::EverySettingName();
    fuzz::PluginInput plugin({0, 1, 2, 3}, {});
    fuzz::Input input(data, size);
    size_t values = input.Byte() % 32;
    for (size_t i = 0; i < values; ++i) {
        uint8_t selector = input.Byte();
        if (selector < 128) {
            std::string text = input.Text();
            fake::RegistrySet(settings::SettingsKey, settingNames[selector % settingNames.size()], text);
        } else if (selector == 255) {
            std::string channel = input.Text();
            fake::RegistrySet(settings::ProgramIdKey, channel, input.Text());
        } else {
            std::string text = input.Text();
            fake::RegistrySet(
                settings::ProgramIdKey,
                std::string(settings::ProgramIdTable[selector % settings::ProgramIdTable.size()].channelKey),
                text);
        }
    }
    load::SENDORASTARTUP();  // the log level and the program-ID table as a load finds them
    fake::SetNow({2024, 10, 18, input.Byte() % 7, input.Byte() % 24, input.Byte() % 60, 0, 0});
    fake::SetHttpResponder([](const platform::HttpGet&) { return std::string(Page); });

    const size_t most = meters::MaxAnswerLength + size + 256;
    bool used[4] = {false, false, false, false};
    for (int call = 0; call < 4; ++call) {
        uint8_t choice = input.Byte();
        int32_t instance = choice % 4;
        bool first = !used[instance];
        used[instance] = true;
        std::string kanal = input.Text();
        std::string nummer = input.Text();
        std::string visning = input.Text();
        switch (choice / 4 % 3) {
            case 0: {
                const std::string& answer = meters::ProgramOverview(instance, kanal, nummer, visning);
                Require(answer.size() <= most);
                const meters::InstanceEntry& entry = meters::InstanceAt(instance);
                if (!first) break;
                if (entry.ProgramId == 999)
                    Require(answer == settings::GetSetting("ErrorGetProgramID"));
                else
                    Require(answer.empty() ||
                            EndsWith(answer, "%l" + meters::ChannelPageAddress(entry.ProgramId)));
                break;
            }
            case 1: {
                const std::string& answer = meters::Tooltip(instance, kanal);
                Require(answer.size() <= most);
                if (first && meters::InstanceAt(instance).ProgramId == 999)
                    Require(answer == settings::GetSetting("ErrorGetProgramID"));
                break;
            }
            default: {
                const std::string& answer = meters::ChannelIcon(instance, kanal, visning);
                Require(answer.size() <= most);
                if (!first) break;
                Require(answer == settings::GetSetting("ErrorGetProgramID") ||
                        answer == "I form skal du skrive \"RUND\" eller \"FIRKANT\"" ||
                        (answer.compare(0, core::Paths().IconFolder.size(), core::Paths().IconFolder) == 0 &&
                         answer.find("%lhttp://") != std::string::npos));
                break;
            }
        }
    }
    // The guide texts loaded: those of the entries' listing ids. One outside
    // the table's 1000 has an element of its own, which only a new table forgets.
    bool outside = false;
    for (int32_t instance = 0; instance < 4; ++instance) {
        int32_t listingId = meters::InstanceAt(instance).ProgramId;
        outside |= listingId < 0 || listingId > 999;
        guide::SetGuideText(listingId, {});
    }
    if (outside) guide::CreateGuideTextTable();
    return 0;
}

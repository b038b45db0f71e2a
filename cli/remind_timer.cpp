#include "cli/remind_timer.h"

namespace cli {

std::optional<std::string> UnitFileWord(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
        if (c == '\\' || c == '"')
            out += '\\';
        else if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

std::optional<std::string> ReminderServiceUnit(const platform::UserServices& services) {
    if (services.program.empty()) return std::nullopt;
    std::optional<std::string> program = UnitFileWord(services.program);
    if (!program) return std::nullopt;
    std::string unit =
        "[Unit]\n"
        "Description=Sendora: tell the shows of the saved searches that are about to begin\n"
        "\n"
        "[Service]\n"
        "Type=oneshot\n";
    for (const std::string& variable : services.environment) {
        std::optional<std::string> word = UnitFileWord(variable);
        if (!word) return std::nullopt;
        unit += "Environment=" + *word + "\n";
    }
    return unit + "ExecStart=" + *program + " remind check\n";
}

std::string ReminderTimerUnit() {
    return "[Unit]\n"
           "Description=Sendora: look for the shows of the saved searches every minute\n"
           "\n"
           "[Timer]\n"
           "OnCalendar=minutely\n"
           "AccuracySec=1s\n"
           "Persistent=true\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

}  // namespace cli

#include "cli/options.h"

namespace cli {

std::string ApplyFormat(Arguments& arguments, const OptionValue& value) {
    arguments.format = value.text;
    return {};
}

std::string ApplyRaw(Arguments& arguments, const OptionValue&) {
    arguments.raw = true;
    return {};
}

std::string ApplyDays(Arguments& arguments, const OptionValue& value) {
    const std::string& days = value.text;
    if (days.size() != 1 || days[0] < '1' || days[0] > '7')
        return "--days is a number from 1 to 7, not \"" + days + "\"";
    arguments.days = days[0] - '0';
    return {};
}

std::string ApplyAt(Arguments& arguments, const OptionValue& value) {
    arguments.at = value.text;
    return IsClockText(value.text) ? "" : "--at needs a time as HH:MM, not \"" + value.text + "\"";
}

std::string ApplyOutput(Arguments& arguments, const OptionValue& value) {
    if (value.path.empty()) return "--output needs a file name";
    arguments.outputPath = value.path;
    return {};
}

bool IsWholeNumber(std::string_view s) {
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsClockText(std::string_view s) {
    auto digit = [&s](size_t i) { return s[i] >= '0' && s[i] <= '9'; };
    return s.size() == 5 && digit(0) && digit(1) && s[2] == ':' && digit(3) && digit(4) &&
           (s[0] - '0') * 10 + (s[1] - '0') < 24 && s[3] < '6';
}

}  // namespace cli

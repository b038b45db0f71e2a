// The options that several subcommands take alike; each subcommand lists
// them among its own.
#pragma once

#include <string>

#include "cli/arguments.h"
#include "cli/subcommand.h"

namespace cli {

std::string ApplyFormat(Arguments& arguments, const OptionValue& value);
std::string ApplyRaw(Arguments& arguments, const OptionValue& value);
std::string ApplyDays(Arguments& arguments, const OptionValue& value);
std::string ApplyAt(Arguments& arguments, const OptionValue& value);
std::string ApplyOutput(Arguments& arguments, const OptionValue& value);

// --format TEMPLATE: the template of a meter's answer.
inline constexpr Option FormatOption{"--format", true, ApplyFormat};
// --raw: the meters' exact bytes, the site's references left as they are.
inline constexpr Option RawOption{"--raw", false, ApplyRaw};
// --days N: listing days from the current one, 1 to 7.
inline constexpr Option DaysOption{"--days", true, ApplyDays};
// --at HH:MM: a time of the listing day instead of now.
inline constexpr Option AtOption{"--at", true, ApplyAt};
// --output FILE: the file to write, as the file service takes its path.
inline constexpr Option OutputOption{"--output", true, ApplyOutput};

// An optional minus and one to nine digits: a number the meters read as
// it is written.
bool IsWholeNumber(std::string_view s);

// "HH:MM" with hours 00 to 23 and minutes 00 to 59.
bool IsClockText(std::string_view s);

}  // namespace cli

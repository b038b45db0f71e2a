// The list that "ToolTip" answers with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace meters {

// The shows of the guide text from the first one on at `now` (HH:MM), or
// after the gap `now` falls in, to the end of the text: "start title
// (category)" per show, joined by CR LF, with every "(N/A)" removed. Empty
// when no record is on now or follows such a gap. The list ends early at
// the last entry within MaxTooltipLength.
std::string RestOfDayList(std::string_view guideText, std::string_view now);

// The longest list the tooltip gives: a listing day lists a few kilobytes
// (a new show every minute of the day would list some 60), so only a
// damaged text comes near it.
inline constexpr size_t MaxTooltipLength = 64 * 1024;

}  // namespace meters

// The list that "ToolTip" answers with.
#pragma once

#include <string>
#include <string_view>

namespace meters {

// The shows of the guide text from the first one on at `now` (HH:MM), or
// after the gap `now` falls in, to the end of the text: "start title
// (category)" per show, joined by CR LF, with every "(N/A)" removed. Empty
// when no record is on now or follows such a gap. The list ends early at
// the last entry within MaxAnswerLength (only a damaged text comes near).
std::string RestOfDayList(std::string_view guideText, std::string_view now);

}  // namespace meters

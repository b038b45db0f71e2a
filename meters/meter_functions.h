// The three meter functions; each answer is the entry's LastResult.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace meters {

// "Program Oversigt": the template filled for the show on now or the Nummer-th
// after it, followed by "%l" and the channel's page; the no-show or error
// texts when there is none. Fresh for 60 seconds.
// The parameters are views of the host's texts: a fresh call copies nothing.
const std::string& ProgramOverview(int32_t instanceNumber, std::string_view kanal, std::string_view nummer,
                                   std::string_view visning);
// "Ikon": the path of the channel's logo of the Form's shape, "%l" and the
// channel's page; the error text or the Form message otherwise. Fresh for
// an hour.
const std::string& ChannelIcon(int32_t instanceNumber, std::string_view kanal, std::string_view form);
// "http://" + the listings host + "/tv/?Periode=2&KanalID=" + the listing
// id: the channel's page that an "Ikon" answer ends with, after its "%l".
std::string IconPageAddress(std::string_view listingId);
// "ToolTip": the channel's shows from the one on now to the end of the cached
// listing day, one per line; never downloads. Fresh for 60 seconds.
const std::string& Tooltip(int32_t instanceNumber, std::string_view kanal);

}  // namespace meters

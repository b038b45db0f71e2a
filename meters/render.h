// Filling a "Program Oversigt" template with a show's values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "meters/show_lookup.h"

namespace meters {

// The longest answer rendering makes: a replacement that would pass it is
// left out (only field texts full of placeholder names come near it).
inline constexpr size_t MaxAnswerLength = 1 << 20;

// "http://" + the listings host + "/tv/?Periode=2&Dato=0&KanalID=" + the
// program id in decimal: the channel's page on the listings site, after
// `prefix` when one is given.
std::string ChannelPageAddress(int32_t programId, std::string_view prefix = {});

// A time figure as a placeholder shows it: one blank, then the decimal
// digits; a negative value has its minus sign in place of the blank.
std::string FigureText(double value);

// The template with every placeholder replaced by the found show's value,
// in the fixed order, each on the text the previous ones left (within
// MaxAnswerLength). A "N/A"
// description shows the NoDescription setting; a "N/A" category removes
// "%kategori" unless the template holds "%kategoristi". The answer ends
// with `suffix`, which it has room for from the start.
std::string RenderFoundShow(std::string showTemplate, const ShowFieldViews& show, const TimeFigures& figures,
                            const std::string& kanal, std::string_view pageAddress,
                            std::string_view suffix = {});

// The template when no show was found and it holds no "%program": show
// values empty, figures "0", Kanal, paths and the address as for a show;
// followed by `suffix`.
std::string RenderNoShow(const std::string& showTemplate, const std::string& kanal,
                         std::string_view pageAddress, std::string_view suffix = {});

}  // namespace meters

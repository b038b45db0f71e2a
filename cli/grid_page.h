// The guide grid page of `sendora grid`: one self-contained HTML5 file,
// channels down the side and time along the top, a box a show as wide as
// its minutes, a line at now. Its inline script is allowed by its hash in
// the page's Content-Security-Policy; every site text in it is escaped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "xmltv/danish_time.h"

namespace cli {

// One show of the grid, its texts in Windows-1252 as the cache file holds
// them (with the site's character references).
struct GridShow {
    xmltv::Instant start, stop;
    std::string title, description, category;  // description, category: empty for none
};

struct GridChannel {
    std::string name;     // the channel key, in Windows-1252
    std::string logoUri;  // a data: URI of its logo, or empty for none
    std::vector<GridShow> shows;
};

// What the page shows and when it was written; every moment in UTC minutes.
struct GridWindow {
    xmltv::Minutes start = 0, stop = 0;     // the time along the top
    xmltv::Minutes now = 0;                 // when the page is written
    std::optional<xmltv::Minutes> evening;  // 20:00 of the listing day, when inside the window
    std::string dayName;                    // "Torsdag 31.12", in Windows-1252
};

// The page, in UTF-8. Shows outside the window are left out, the others cut
// at its edges.
std::string GridPage(const std::vector<GridChannel>& channels, const GridWindow& window);

// The Content-Security-Policy of every grid page: nothing from outside,
// images only as data, the inline style, and the one script by its hash.
std::string GridContentSecurityPolicy();

// A data: URI of a picture file's bytes, its type from the name's suffix
// (png, gif, jpg/jpeg, bmp, ico); empty for another suffix.
std::string PictureDataUri(const std::string& fileName, const std::string& bytes);

// RFC 4648 base64 with padding.
std::string Base64(std::string_view bytes);

}  // namespace cli

// GuideTextTable: the whole text of each channel's cache file in memory,
// indexed by listing id, shared by every meter on the channel.
#pragma once

#include <cstdint>
#include <string>

namespace guide {

// Creates the table (1000 empty elements); called once at load.
void CreateGuideTextTable();

// The guide text of a listing id. Ids outside 0 to 999 get elements of their
// own, made on first use.
const std::string& GuideTextAt(int32_t listingId);

// Replaces the guide text of a listing id.
void SetGuideText(int32_t listingId, std::string guideText);

// A number that is new every time the element's text is set, so that what
// is worked out from a text can be kept until it changes; 0 for the empty
// text of a table just created (or an element just made).
uint64_t GuideTextRevision(int32_t listingId);

// How often the element was reloaded by a download that ended after the
// call that started it had stopped waiting. A meter that saw another count
// answers anew, even within its freshness time.
uint32_t GuideReloads(int32_t listingId);
void CountGuideReload(int32_t listingId);

}  // namespace guide

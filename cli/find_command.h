// `sendora find TEXT`: when is it on? The shows of the coming listing days
// whose title or description holds a text.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// True when `text` (a site text, its references decoded first) holds
// `wanted` (as typed) ignoring letter case: a to z and the Latin-1 letters,
// Æ/æ, Ø/ø and Å/å among them.
bool HoldsIgnoringCase(std::string_view text, std::string_view wanted);

}  // namespace cli

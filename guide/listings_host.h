// The host name (with an optional :port) of the TV-listings site, fixed at
// build time.
#pragma once

#include <string_view>

namespace guide {

std::string_view ListingsHost();

}  // namespace guide

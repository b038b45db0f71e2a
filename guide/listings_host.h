// The host name (with an optional :port) of the TV-listings site: the
// ListingsHost setting, else the build's default.
#pragma once

#include <string>

namespace guide {

// Read at every call, so a changed setting applies to the next request and
// link; a value that is not a host name (settings::IsListingsHostName) is
// passed over for the default.
std::string ListingsHost();

}  // namespace guide

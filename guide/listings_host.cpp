#include "guide/listings_host.h"

#ifndef SENDORA_LISTINGS_HOST
#error "SENDORA_LISTINGS_HOST must name the listings site"
#endif

namespace guide {

std::string_view ListingsHost() { return SENDORA_LISTINGS_HOST; }

}  // namespace guide

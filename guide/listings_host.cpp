#include "guide/listings_host.h"

#include "settings/settings_store.h"

namespace guide {

std::string ListingsHost() {
    static const std::string name = "ListingsHost";
    std::string host = settings::ReadSourceSetting(name);
    if (settings::IsListingsHostName(host)) return host;
    return settings::DefaultOf(name);
}

}  // namespace guide

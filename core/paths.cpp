#include "core/paths.h"

#include "platform/folders.h"

namespace core {
namespace {

PluginPaths paths;

}  // namespace

const PluginPaths& Paths() { return paths; }

int CACHEPATHS() {
    platform::Folders folders = platform::LocateFolders();
    paths.HostFolder = folders.host;
    paths.CacheFolder = folders.cache;
    paths.IconFolder = folders.icons;
    paths.CategoryIconFolder = platform::SubFolder(folders.icons, "Category");
    paths.LogFile = folders.log;
    return 0;
}

}  // namespace core

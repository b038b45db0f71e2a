#include "shell/startup.h"

#include "meters/instance_cache.h"
#include "platform/host_process.h"
#include "settings/program_id_table.h"
#include "settings/settings_store.h"
#include "shell/log.h"

namespace shell {
namespace {

PluginPaths paths;
std::string loadedLogLevel;

}  // namespace

const PluginPaths& Paths() { return paths; }

const std::string& LoadedLogLevel() { return loadedLogLevel; }

int CACHEPATHS() {
    std::string exe = platform::HostExecutablePath();
    size_t slash = exe.rfind('\\');
    paths.HostFolder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    paths.CacheFolder = paths.HostFolder + "Sendora\\";
    paths.IconFolder = paths.HostFolder + "Skins\\TvIkoner\\";
    paths.CategoryIconFolder = paths.HostFolder + "Skins\\TvIkoner\\Category\\";
    return 0;
}

int SENDORASTARTUP() {
    CACHEPATHS();
    loadedLogLevel = settings::GetSetting("Log");
    // A present "TV2CHARLIE" row protects every row, hand-edited ones included.
    if (settings::ReadRegistryText(settings::RegistryRoot::CurrentUser, settings::ProgramIdKey,
                                   "TV2CHARLIE")
            .empty())
        settings::WriteProgramIdTable();
    return 0;
}

void RunLoadSequence() {
    meters::CreateTables();
    SENDORASTARTUP();
    if (LogLevel1AndAbove())
        WRITETOLOG("\"\r\n\"" + TimeStamp() + " Sendora.dll loadet af Samurize");
}

}  // namespace shell

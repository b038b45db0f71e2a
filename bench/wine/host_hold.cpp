// How long the plug-in holds the host's thread while the listings site is
// slow or failing: sendora-host.exe runs a skin of three "Program Oversigt"
// meters and a "ToolTip" on TV2, refreshed every second, for a while in each
// fault mode of the sample site; then one download with all 22 categories
// from a site that answers every page after 0.4 s; and in each fault mode
// the listing requests that one "Program Oversigt" meter on TV2, refreshed
// every second, makes. Run under Wine with the site started
// (bench/host_hold_report does both) and prints one line a figure:
//
//   fault <mode> longest_us <n> total_us <n> calls <n> seconds <n> downloads <n>
//   requests <mode> seconds <n> listing <n>
//   categories <count> ms <n>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/listings_site.h"
#include "tests/windows/support/registry_access.h"

namespace {

using namespace wintest;

void MeasureFault(const char* mode, int seconds) {
    ClearRegistry();
    HostFolder folder;
    HostProcess host(folder);
    const std::vector<std::vector<std::string>> skin = {
        {"Program Oversigt", "1", "TV2", "0", "%program"},
        {"Program Oversigt", "2", "TV2", "0", "%start %program"},
        {"Program Oversigt", "3", "TV2", "1", "%program"},
        {"ToolTip", "4", "TV2"},
    };
    host.Call({"init"});
    RequestLog log;
    SiteMode fault(mode);
    DWORD begin = GetTickCount();
    for (int second = 0; second < seconds; ++second) {
        for (const auto& meter : skin) host.Call(meter);
        DWORD next = begin + static_cast<DWORD>(second + 1) * 1000;
        DWORD now = GetTickCount();
        if (static_cast<LONG>(next - now) > 0) Sleep(next - now);
    }
    // The time inside the plug-in's calls, as the host measured it; the
    // downloads are the listing requests that reached the site (none when
    // it is down: then each failed attempt counts).
    long long total = 0, longest = 0, calls = 0;
    std::sscanf(host.Call({"held"}).c_str(), "%lld %lld %lld", &total, &longest, &calls);
    size_t downloads = 0;
    for (const SiteRequest& request : log.ListingRequestsSince())
        if (request.target.find("&Kategori=") == std::string::npos) ++downloads;
    std::printf("fault %s longest_us %lld total_us %lld calls %lld seconds %d downloads %zu\n", mode, longest,
                total, calls, seconds, downloads);
    std::fflush(stdout);
}

// The retry rule as the site sees it: one meter, a refresh every second.
void MeasureRequests(const char* mode, int seconds) {
    ClearRegistry();
    HostFolder folder;
    HostProcess host(folder);
    host.Call({"init"});
    RequestLog log;
    SiteMode fault(mode);
    DWORD begin = GetTickCount();
    for (int second = 0; second < seconds; ++second) {
        host.Call({"Program Oversigt", "0", "TV2", "0", "%program"});
        DWORD next = begin + static_cast<DWORD>(second + 1) * 1000;
        DWORD now = GetTickCount();
        if (static_cast<LONG>(next - now) > 0) Sleep(next - now);
    }
    std::printf("requests %s seconds %d listing %zu\n", mode, seconds, log.ListingRequestsSince().size());
    std::fflush(stdout);
}

void MeasureCategories(bool all) {
    ClearRegistry();
    AddProgramId("TEMPO", fault_id::Paced);
    WriteText(SettingsKey, "AdvancedDownload", all ? "1" : "0");
    EnableAllCategories();
    HostFolder folder;
    HostProcess host(folder);
    host.Call({"init"});
    DWORD start = GetTickCount();
    host.Call({"DOWNLOADTVGUIDE", "TEMPO", "0", "0"});
    std::printf("categories %d ms %lu\n", all ? 22 : 0, GetTickCount() - start);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const char* modes[] = {"down",  "notfound", "servererror", "empty",     "cut",       "silent",  "trickle",
                           "stall", "huge",     "slow",        "emptylate", "errorlate", "endless"};
    for (const char* mode : modes) MeasureFault(mode, seconds);
    for (const char* mode : modes) MeasureRequests(mode, seconds);
    MeasureCategories(false);
    MeasureCategories(true);
    return 0;
}

// The library's exported entry points: the host protocol, the meter
// functions and the plug-in's own routines. Every entry catches at its
// boundary, so no exception and no null pointer reaches the host.
#include <windows.h>

#include <string>
#include <string_view>

#include "config_dialog/config_dialog.h"
#include "core/log.h"
#include "core/paths.h"
#include "guide/cache_refresh.h"
#include "guide/category_scraper.h"
#include "guide/channel_download.h"
#include "guide/downloads.h"
#include "load/startup.h"
#include "meters/meter_functions.h"
#include "shell/host_entries.h"

namespace {

std::string Arg(const char* text) { return text ? std::string(text) : std::string(); }

// The meter functions take views, so a fresh call copies no parameter.
std::string_view View(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// The answer of the exported DOWNLOADCATEGORY, kept until its next call.
std::string categoryResult;

template <typename F>
const char* AnswerText(F&& answer) {
    try {
        return answer().c_str();
    } catch (...) {
        return "";
    }
}

template <typename F>
int AnswerNumber(F&& answer, int onFailure) {
    try {
        return answer();
    } catch (...) {
        return onFailure;
    }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        try {
            load::RunLoadSequence();
        } catch (...) {
            // The load always succeeds; whatever failed stays empty.
        }
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded without dllshutdown while the process goes on. Under the
        // loader's lock no COM method may be called and nothing waited for
        // (an abort waits for the request object's worker, which may need
        // that lock): what is under way is let go. The request object never
        // calls back into the library, so nothing runs in its freed code. At
        // the process's exit nothing is done at all.
        guide::AbandonDownloads();
    }
    return TRUE;
}

const char* __stdcall init() { return shell::InitText(); }

int __stdcall dlltype() { return 1; }

int __stdcall dllstartup(int, int) { return shell::CountStartup(); }

// The host's goodbye before it unloads the library: downloads under way are
// aborted here, outside the loader's lock (when the outermost call returns,
// if the host says it from inside one).
int __stdcall dllshutdown(int) {
    return AnswerNumber([] {
        guide::AbortDownloads();
        return 0;
    }, 0);
}

const char* __stdcall getparam(const char* functionName) { return shell::ParamText(functionName); }

const char* __stdcall getinfo(int infoNumber) { return shell::InfoText(infoNumber); }

int __stdcall configure() {
    return AnswerNumber([] {
        config_dialog::ShowConfigDialog();
        return 0;
    }, 0);
}

const char* __stdcall ProgramOversigt(int instance, const char* kanal, const char* nummer, const char* visning) {
    return AnswerText([&]() -> const std::string& {
        return meters::ProgramOverview(instance, View(kanal), View(nummer), View(visning));
    });
}

const char* __stdcall Ikon(int instance, const char* kanal, const char* form) {
    return AnswerText([&]() -> const std::string& { return meters::ChannelIcon(instance, View(kanal), View(form)); });
}

const char* __stdcall ToolTip(int instance, const char* kanal) {
    return AnswerText([&]() -> const std::string& { return meters::Tooltip(instance, View(kanal)); });
}

int __stdcall SENDORASTARTUP() {
    return AnswerNumber([] { return load::SENDORASTARTUP(); }, 0);
}

int __stdcall CACHEPATHS() {
    return AnswerNumber([] { return core::CACHEPATHS(); }, 0);
}

int __stdcall WRITETOLOG(const char* entry) {
    return AnswerNumber([&] {
        core::WRITETOLOG(Arg(entry));
        return 0;
    }, 0);
}

int __stdcall DOWNLOADTVGUIDE(const char* channel, const char* lastDayEnd, const char* dayOffset) {
    return AnswerNumber([&] {
        guide::DOWNLOADTVGUIDE(Arg(channel), Arg(lastDayEnd), Arg(dayOffset));
        return 0;
    }, 0);
}

const char* __stdcall DOWNLOADCATEGORY(const char* listingId, const char* category, const char* dayOffset,
                                       const char* guideText) {
    return AnswerText([&]() -> const std::string& {
        categoryResult = guide::DOWNLOADCATEGORY(Arg(listingId), Arg(category), Arg(dayOffset), Arg(guideText));
        return categoryResult;
    });
}

int __stdcall CACHETVGUIDE(const char* channel) {
    return AnswerNumber([&] {
        guide::CACHETVGUIDE(Arg(channel));
        return 0;
    }, 0);
}

}  // extern "C"

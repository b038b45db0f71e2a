// The library's exported entry points: the host protocol, the meter
// functions and the plug-in's own routines. Every entry catches at its
// boundary, so no exception and no null pointer reaches the host.
#include <windows.h>

#include <string>

#include "shell/host_entries.h"
#include "shell/log.h"
#include "shell/startup.h"

namespace {

std::string Arg(const char* text) { return text ? std::string(text) : std::string(); }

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

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        try {
            shell::RunLoadSequence();
        } catch (...) {
            // The load always succeeds; whatever failed stays empty.
        }
    }
    return TRUE;
}

const char* __stdcall init() { return shell::InitText(); }

int __stdcall dlltype() { return 1; }

int __stdcall dllstartup(int, int) { return shell::CountStartup(); }

int __stdcall dllshutdown(int) { return 0; }

const char* __stdcall getparam(const char* functionName) { return shell::ParamText(functionName); }

const char* __stdcall getinfo(int infoNumber) { return shell::InfoText(infoNumber); }





int __stdcall SENDORASTARTUP() {
    return AnswerNumber([] { return shell::SENDORASTARTUP(); }, 0);
}

int __stdcall CACHEPATHS() {
    return AnswerNumber([] { return shell::CACHEPATHS(); }, 0);
}

int __stdcall WRITETOLOG(const char* entry) {
    return AnswerNumber([&] {
        shell::WRITETOLOG(Arg(entry));
        return 0;
    }, 0);
}




}  // extern "C"

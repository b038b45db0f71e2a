// sendora-host.exe: a stand-in for the desktop host. It loads Sendora.dll
// from its own folder with LoadLibraryA and calls every entry by name, as
// the real host does.
//
//   sendora-host.exe                  the host conversation: dllstartup, dlltype,
//                                     init, getparam for each function, getinfo 0..6
//   sendora-host.exe --skin FILE [--interval S] [--rounds N]
//                                     live meters from a skin file
//   sendora-host.exe --configure      opens the configuration dialog
//   sendora-host.exe --serve          one call per line on stdin (tests); also
//                                     "unload" and "load" of the library
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "text/text.h"
#include "tools/host/line_protocol.h"
#include "tools/host/plugin.h"
#include "tools/host/skin.h"

namespace {

std::string OwnFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.rfind('\\') + 1);
}

void Print(const std::string& cp1252) {
    std::string utf8 = text::Cp1252ToUtf8(cp1252);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

int Conversation(Plugin& plugin) {
    Print("dllstartup -> " + std::to_string(plugin.dllstartup(0, 0)) + "\n");
    Print("dlltype    -> " + std::to_string(plugin.dlltype()) + "\n");
    std::string functions = plugin.init();
    Print("init       -> \"" + functions + "\"\n");
    size_t start = 0;
    while (start <= functions.size()) {
        size_t bar = functions.find('|', start);
        std::string name = functions.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!name.empty()) Print("getparam(\"" + name + "\") -> \"" + plugin.getparam(name.c_str()) + "\"\n");
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    for (int i = 0; i <= 6; ++i) {
        std::string info = plugin.getinfo(i);
        std::string shown;
        for (char c : info) shown += c == '\r' ? std::string() : c == '\n' ? std::string("\n              ") : std::string(1, c);
        Print("getinfo(" + std::to_string(i) + ") -> " + shown + "\n");
    }
    return 0;
}

// How long the plug-in's entries have held this thread, measured around
// each call: what a user's desktop would have waited for.
struct HeldTime {
    LONGLONG total = 0;
    LONGLONG longest = 0;
    long calls = 0;
};
HeldTime held;

LONGLONG Microseconds(LONGLONG ticks) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return ticks * 1000000 / frequency.QuadPart;
}

// Answers one protocol line; false on "quit". "unload" frees the library
// and "load" loads it again, answering how long each took, in ms; "held"
// answers the microseconds that the calls so far held the host in all, the
// longest of them, and their number.
bool Serve(Plugin& plugin, const std::string& line) {
    std::vector<std::string> f = host_protocol::SplitFields(line);
    const std::string& name = f[0];
    if (name == "quit") return false;
    if (name == "held") {
        std::string reply = "# " + std::to_string(Microseconds(held.total)) + " " +
                            std::to_string(Microseconds(held.longest)) + " " + std::to_string(held.calls);
        std::fwrite(reply.data(), 1, reply.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return true;
    }
    if (name == "unload" || name == "load") {
        DWORD start = GetTickCount();
        std::string error;
        bool done = true;
        if (name == "unload")
            plugin.Unload();
        else
            done = plugin.module != nullptr || plugin.Load(OwnFolder() + "Sendora.dll", error);
        std::string reply = done ? "# " + std::to_string(GetTickCount() - start) : "! " + error;
        std::fwrite(reply.data(), 1, reply.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return true;
    }
    auto arg = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
    auto number = [&](size_t i) { return static_cast<int>(std::strtoll(arg(i).c_str(), nullptr, 10)); };
    std::string reply;
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!plugin.Has(name)) {
        reply = "! no export " + name;
    } else if (name == "init") {
        reply = "= " + host_protocol::Escape(plugin.init());
    } else if (name == "dlltype") {
        reply = "# " + std::to_string(plugin.dlltype());
    } else if (name == "dllstartup") {
        reply = "# " + std::to_string(plugin.dllstartup(number(1), number(2)));
    } else if (name == "dllshutdown") {
        reply = "# " + std::to_string(plugin.dllshutdown(number(1)));
    } else if (name == "getparam") {
        reply = "= " + host_protocol::Escape(plugin.getparam(arg(1).c_str()));
    } else if (name == "getinfo") {
        reply = "= " + host_protocol::Escape(plugin.getinfo(number(1)));
    } else if (name == "configure") {
        reply = "# " + std::to_string(plugin.configure());
    } else if (name == "Program Oversigt") {
        reply = "= " + host_protocol::Escape(plugin.programOversigt(number(1), arg(2).c_str(), arg(3).c_str(), arg(4).c_str()));
    } else if (name == "Ikon") {
        reply = "= " + host_protocol::Escape(plugin.ikon(number(1), arg(2).c_str(), arg(3).c_str()));
    } else if (name == "ToolTip") {
        reply = "= " + host_protocol::Escape(plugin.toolTip(number(1), arg(2).c_str()));
    } else if (name == "SENDORASTARTUP") {
        reply = "# " + std::to_string(plugin.sendoraStartup());
    } else if (name == "CACHEPATHS") {
        reply = "# " + std::to_string(plugin.cachePaths());
    } else if (name == "WRITETOLOG") {
        reply = "# " + std::to_string(plugin.writeToLog(arg(1).c_str()));
    } else if (name == "DOWNLOADTVGUIDE") {
        reply = "# " + std::to_string(plugin.downloadTvGuide(arg(1).c_str(), arg(2).c_str(), arg(3).c_str()));
    } else if (name == "DOWNLOADCATEGORY") {
        reply = "= " + host_protocol::Escape(plugin.downloadCategory(arg(1).c_str(), arg(2).c_str(), arg(3).c_str(), arg(4).c_str()));
    } else if (name == "CACHETVGUIDE") {
        reply = "# " + std::to_string(plugin.cacheTvGuide(arg(1).c_str()));
    } else {
        reply = "! unknown call " + name;
    }
    LARGE_INTEGER end;
    QueryPerformanceCounter(&end);
    held.total += end.QuadPart - start.QuadPart;
    held.longest = std::max(held.longest, end.QuadPart - start.QuadPart);
    ++held.calls;
    std::fwrite(reply.data(), 1, reply.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Answers are bytes: no CR added before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    // The host provides COM on its thread; the request object needs it.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Plugin plugin;
    std::string error;
    if (!plugin.Load(OwnFolder() + "Sendora.dll", error)) {
        std::fprintf(stderr, "sendora-host: %s\n", error.c_str());
        return 2;
    }
    if (args.empty()) return Conversation(plugin);
    if (args[0] == "--serve") {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!Serve(plugin, line)) break;
        }
        return 0;
    }
    if (args[0] == "--configure") {
        if (!plugin.Has("configure")) {
            std::fprintf(stderr, "sendora-host: this Sendora.dll has no configure\n");
            return 2;
        }
        return plugin.configure();
    }
    if (args[0] == "--skin" && args.size() >= 2) {
        SkinOptions options;
        options.path = args[1];
        options.cacheFolder = OwnFolder() + "Sendora\\";
        for (size_t i = 2; i + 1 < args.size(); i += 2) {
            if (args[i] == "--interval") options.intervalSeconds = std::atof(args[i + 1].c_str());
            if (args[i] == "--rounds") options.rounds = std::atoi(args[i + 1].c_str());
        }
        return RunSkin(plugin, options, Print);
    }
    std::fprintf(stderr, "usage: sendora-host.exe [--serve | --configure | --skin FILE [--interval S] [--rounds N]]\n");
    return 2;
}

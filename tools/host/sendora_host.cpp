// sendora-host.exe: a stand-in for the desktop host. It loads Sendora.dll
// from its own folder with LoadLibraryA and calls every entry by name, as
// the real host does.
//
//   sendora-host.exe                  the host conversation: dllstartup, dlltype,
//                                     init, getparam for each function, getinfo 0..6
//   sendora-host.exe --skin FILE [--interval S] [--rounds N]
//                                     live meters from a skin file
//   sendora-host.exe --configure      opens the configuration dialog
//   sendora-host.exe --serve          one call per line on stdin (tests), each
//                                     run from the message loop; also "unload"
//                                     and "load" of the library, and "post"
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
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

// The calls into the plug-in under way now: a call that a message handler
// makes while another waits (the request object dispatches the thread's
// messages in its waits) runs at depth 2.
int callDepth = 0;

// The reply line to one call of an export: "= " and the escaped text of a
// text entry, "# " and the number of an int entry, "! " and an error.
std::string CallExport(Plugin& plugin, const std::vector<std::string>& f) {
    const std::string& name = f[0];
    auto arg = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
    auto number = [&](size_t i) { return static_cast<int>(std::strtoll(arg(i).c_str(), nullptr, 10)); };
    if (!plugin.Has(name)) return "! no export " + name;
    ++callDepth;
    std::string reply;
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (name == "init") {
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
    --callDepth;
    held.total += end.QuadPart - start.QuadPart;
    held.longest = std::max(held.longest, end.QuadPart - start.QuadPart);
    ++held.calls;
    return reply;
}

// The message loop of --serve. Standard input is read on a thread of its
// own, and each line comes to the main thread as a message of a
// message-only window; the calls run from that window's procedure, as a
// host's meters run from its timers and menus. "post" keeps a call that the
// next line's call finds among the thread's messages when it starts: it runs
// wherever the plug-in lets messages be dispatched, inside that call when
// the request object waits.
constexpr UINT LineMessage = WM_APP + 1;    // lParam: a std::string* line, null at the end of input
constexpr UINT PostedMessage = WM_APP + 2;  // runs the posted call

struct Server {
    Plugin* plugin = nullptr;
    HWND window = nullptr;
    std::vector<std::string> posted;  // the call to post with the next line's call
    bool postedWaiting = false;
    int postedDepth = -1;             // the call depth it ran at; -1: not run yet
    std::string postedReply;
    std::vector<std::string> lines;   // lines that came while a call ran
    bool inputEnded = false;          // the end of standard input has come
    bool quit = false;
};
Server server;

void Reply(const std::string& reply) {
    std::fwrite(reply.data(), 1, reply.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Answers one protocol line; false on "quit". "unload" frees the library
// (without dllshutdown) and "load" loads it again, answering how long each
// took, in ms; "held" answers the microseconds that the calls so far held
// the host in all, the longest of them, and their number; "post" keeps a
// call for the next line's call, and "posted" answers the depth it ran at
// (0 outside any call, -1 not yet) and its reply.
bool Serve(Plugin& plugin, const std::string& line) {
    std::vector<std::string> f = host_protocol::SplitFields(line);
    const std::string& name = f[0];
    if (name == "quit") return false;
    if (name == "held") {
        Reply("# " + std::to_string(Microseconds(held.total)) + " " + std::to_string(Microseconds(held.longest)) +
              " " + std::to_string(held.calls));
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
        Reply(done ? "# " + std::to_string(GetTickCount() - start) : "! " + error);
        return true;
    }
    if (name == "post") {
        server.posted.assign(f.begin() + 1, f.end());
        server.postedDepth = -1;
        server.postedReply.clear();
        Reply(server.posted.empty() ? "! post needs a call" : "# 0");
        return true;
    }
    if (name == "posted") {
        Reply("= " + host_protocol::Escape(std::to_string(server.postedDepth) + "\n" + server.postedReply));
        return true;
    }
    if (!server.posted.empty() && !server.postedWaiting) {
        server.postedWaiting = true;
        PostMessageA(server.window, PostedMessage, 0, 0);
    }
    Reply(CallExport(plugin, f));
    return true;
}

LRESULT CALLBACK ServerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == PostedMessage) {
        server.postedWaiting = false;
        std::vector<std::string> call;
        call.swap(server.posted);
        if (!call.empty()) {
            server.postedDepth = callDepth;
            std::string reply = CallExport(*server.plugin, call);
            server.postedReply = reply.size() >= 2 ? host_protocol::Unescape(reply.substr(2)) : reply;
        }
        return 0;
    }
    if (message == LineMessage) {
        std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lParam));
        if (line)
            server.lines.push_back(*line);
        else
            server.inputEnded = true;
        // A line (or the end of input) that comes inside a call waits for
        // it: a test may send all its lines at once, and the end of input
        // must not drop the lines still waiting behind a slow call.
        if (callDepth > 0) return 0;
        while (!server.lines.empty() && !server.quit) {
            std::string next = server.lines.front();
            server.lines.erase(server.lines.begin());
            if (!Serve(*server.plugin, next)) server.quit = true;
        }
        if (server.inputEnded && server.lines.empty()) server.quit = true;
        if (server.quit) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

DWORD WINAPI ReadLines(void*) {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        PostMessageA(server.window, LineMessage, 0, reinterpret_cast<LPARAM>(new std::string(line)));
    }
    PostMessageA(server.window, LineMessage, 0, 0);
    return 0;
}

int RunServer(Plugin& plugin) {
    server.plugin = &plugin;
    WNDCLASSA type = {};
    type.lpfnWndProc = ServerProcedure;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = "SendoraHostServer";
    RegisterClassA(&type);
    server.window = CreateWindowExA(0, type.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    type.hInstance, nullptr);
    if (server.window == nullptr) {
        std::fprintf(stderr, "sendora-host: no message window\n");
        return 2;
    }
    HANDLE reader = CreateThread(nullptr, 0, ReadLines, nullptr, 0, nullptr);
    if (reader == nullptr) return 2;
    CloseHandle(reader);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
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
    if (args[0] == "--serve") return RunServer(plugin);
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

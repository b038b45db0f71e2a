// A host's folder for one test: a fresh temporary folder holding copies of
// sendora-host.exe and Sendora.dll, since every path of the plug-in derives
// from the host executable's folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

namespace wintest {

// The folder of the running test program (where the build puts the DLL and
// the host), with a trailing backslash.
std::string BinFolder();

class HostFolder {
public:
    HostFolder();
    ~HostFolder();
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    // The folder, with a trailing backslash.
    const std::string& Path() const { return path_; }
    bool Exists(const std::string& relative) const;
    std::string Read(const std::string& relative) const;
    void Write(const std::string& relative, const std::string& data) const;

private:
    std::string path_;
};

// "sendora-host.exe --serve" running in a host folder, driven line by line.
class HostProcess {
public:
    explicit HostProcess(const HostFolder& folder);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // Sends one call (export name, then its arguments) and returns the
    // answer: the text of a text entry, the decimal number of an int entry.
    std::string Call(const std::vector<std::string>& fields);

    // The longest time one call so far has held the host's thread, in
    // microseconds, as the host measures it around each call: what a
    // user's desktop waits for, without the pipe's and the test's time.
    long long LongestHoldMicroseconds();

    // Asks the host to quit and waits for it: its exit code, -1 when it had
    // not ended within 30 s (it is then ended by force).
    int Quit();

private:
    std::string ReadLine();
    HANDLE process_ = nullptr;
    HANDLE toChild_ = nullptr;
    HANDLE fromChild_ = nullptr;
};

// Runs sendora-host.exe once with `arguments` in the folder; its output.
std::string RunHost(const HostFolder& folder, const std::string& arguments);

// UTF-8 from a Windows-1252 test literal is not needed: tests are compiled
// with the Windows-1252 execution character set, like the plug-in.

}  // namespace wintest

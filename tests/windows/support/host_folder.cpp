#include "tests/windows/support/host_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/host/line_protocol.h"

namespace wintest {
namespace {

void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string path = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + "\\");
            } else {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

HANDLE StartHost(const std::string& folder, const std::string& arguments, HANDLE input, HANDLE output) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    std::string command = "\"" + folder + "sendora-host.exe\" " + arguments;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                        &info))
        return nullptr;
    CloseHandle(info.hThread);
    return info.hProcess;
}

}  // namespace

std::string BinFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.rfind('\\') + 1);
}

HostFolder::HostFolder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    char unique[MAX_PATH] = {};
    GetTempFileNameA(temp, "sdh", 0, unique);
    DeleteFileA(unique);
    CreateDirectoryA(unique, nullptr);
    path_ = std::string(unique) + "\\";
    for (const char* file : {"sendora-host.exe", "Sendora.dll"})
        if (!CopyFileA((BinFolder() + file).c_str(), (path_ + file).c_str(), FALSE))
            ADD_FAILURE() << "cannot copy " << file << " into " << path_;
}

HostFolder::~HostFolder() { RemoveTree(path_); }

bool HostFolder::Exists(const std::string& relative) const {
    return GetFileAttributesA((path_ + relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string HostFolder::Read(const std::string& relative) const {
    std::ifstream in(path_ + relative, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void HostFolder::Write(const std::string& relative, const std::string& data) const {
    std::ofstream(path_ + relative, std::ios::binary) << data;
}

HostProcess::HostProcess(const HostFolder& folder) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr;
    CreatePipe(&childIn, &toChild_, &inherit, 0);
    CreatePipe(&fromChild_, &childOut, &inherit, 0);
    SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
    process_ = StartHost(folder.Path(), "--serve", childIn, childOut);
    CloseHandle(childIn);
    CloseHandle(childOut);
    if (!process_) ADD_FAILURE() << "cannot start sendora-host.exe in " << folder.Path();
}

HostProcess::~HostProcess() {
    Quit();
    CloseHandle(toChild_);
    CloseHandle(fromChild_);
}

int HostProcess::Quit() {
    if (!process_) return -1;
    DWORD written = 0;
    WriteFile(toChild_, "quit\n", 5, &written, nullptr);
    DWORD code = 0;
    if (WaitForSingleObject(process_, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process_, 1);
        code = static_cast<DWORD>(-1);
    } else {
        GetExitCodeProcess(process_, &code);
    }
    CloseHandle(process_);
    process_ = nullptr;
    return static_cast<int>(code);
}

std::string HostProcess::ReadLine() {
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(fromChild_, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
    return line;
}

std::string HostProcess::Call(const std::vector<std::string>& fields) {
    std::string line = host_protocol::JoinFields(fields) + "\n";
    DWORD written = 0;
    WriteFile(toChild_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    std::string reply = ReadLine();
    if (reply.size() < 2 || (reply[0] != '=' && reply[0] != '#')) {
        ADD_FAILURE() << "host replied \"" << reply << "\" to " << fields[0];
        return {};
    }
    return host_protocol::Unescape(reply.substr(2));
}

long long HostProcess::LongestHoldMicroseconds() {
    // "held" answers the calls' total, the longest and their number.
    std::string held = Call({"held"});
    size_t blank = held.find(' ');
    return blank == std::string::npos ? -1 : std::stoll(held.substr(blank + 1));
}

std::string RunHost(const HostFolder& folder, const std::string& arguments) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readOut = nullptr, childOut = nullptr;
    CreatePipe(&readOut, &childOut, &inherit, 0);
    SetHandleInformation(readOut, HANDLE_FLAG_INHERIT, 0);
    HANDLE process = StartHost(folder.Path(), arguments, GetStdHandle(STD_INPUT_HANDLE), childOut);
    CloseHandle(childOut);
    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readOut, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    CloseHandle(readOut);
    if (process) {
        WaitForSingleObject(process, 60000);
        CloseHandle(process);
    } else {
        ADD_FAILURE() << "cannot start sendora-host.exe";
    }
    return output;
}

}  // namespace wintest

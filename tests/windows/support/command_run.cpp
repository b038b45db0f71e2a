#include "tests/windows/support/command_run.h"

#include <gtest/gtest.h>

#include <thread>

namespace wintest {
namespace {

std::string ReadAll(HANDLE pipe) {
    std::string all;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) all.append(buffer, got);
    return all;
}

}  // namespace

Finished RunCommand(const HostFolder& folder, const std::wstring& arguments, const std::string& input) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr, errRead = nullptr,
           errWrite = nullptr;
    CreatePipe(&inRead, &inWrite, &inherit, 0);
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    for (HANDLE ours : {inWrite, outRead, errRead}) SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION info = {};
    std::wstring folderW(folder.Path().begin(), folder.Path().end());  // the temporary folder is ASCII
    std::wstring command = L"\"" + folderW + L"sendora.exe\" " + arguments;
    Finished finished;
    BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  folderW.c_str(), &startup, &info);
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!started) {
        ADD_FAILURE() << "cannot start sendora.exe in " << folder.Path();
        for (HANDLE ours : {inWrite, outRead, errRead}) CloseHandle(ours);
        return finished;
    }
    DWORD written = 0;
    if (!input.empty()) WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    CloseHandle(inWrite);
    std::thread errors([&] { finished.err = ReadAll(errRead); });
    finished.out = ReadAll(outRead);
    errors.join();
    WaitForSingleObject(info.hProcess, 120000);
    GetExitCodeProcess(info.hProcess, &finished.status);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    CloseHandle(outRead);
    CloseHandle(errRead);
    return finished;
}

}  // namespace wintest

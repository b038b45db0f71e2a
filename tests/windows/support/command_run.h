// sendora.exe run once in a host folder, beside the library there.
#pragma once

#include <windows.h>

#include <string>

#include "tests/windows/support/host_folder.h"

namespace wintest {

struct Finished {
    DWORD status = 0xFFFFFFFF;
    std::string out;  // UTF-8, as the command writes into a pipe
    std::string err;
};

// Runs sendora.exe in `folder` (copied there beforehand) with the wide
// `arguments`, `input` on its standard input, and its output and error read
// from pipes.
Finished RunCommand(const HostFolder& folder, const std::wstring& arguments, const std::string& input = "");

}  // namespace wintest

#include "platform/process.h"

#include <windows.h>
// After <windows.h>, which they need.
#include <objbase.h>
#include <shellapi.h>

#include <cwchar>
#include <string_view>

#include "platform/win32/code_page.h"

namespace platform {
namespace {

// The array CommandLineToArgvW allocates, freed with LocalFree.
class WideArguments {
public:
    WideArguments() : list_(CommandLineToArgvW(GetCommandLineW(), &count_)) {}
    ~WideArguments() {
        if (list_ != nullptr) LocalFree(list_);
    }
    WideArguments(const WideArguments&) = delete;
    WideArguments& operator=(const WideArguments&) = delete;
    int Count() const { return list_ == nullptr ? 0 : count_; }
    const wchar_t* At(int i) const { return list_[i]; }

private:
    int count_ = 0;
    wchar_t** list_;
};

}  // namespace

// The C runtime's narrow argv has already turned characters of other code
// pages into look-alikes or "?"; the wide command line still has them all,
// so the conversion to the ANSI code page is made here, once, by the rule
// every other text of the program follows.
std::vector<CommandArgument> CommandLineArguments(int argc, char** argv) {
    std::vector<CommandArgument> arguments;
    WideArguments wide;
    if (wide.Count() == 0) {
        for (int i = 1; i < argc; ++i) arguments.push_back({argv[i], argv[i]});
        return arguments;
    }
    for (int i = 1; i < wide.Count(); ++i) {
        size_t length = std::wcslen(wide.At(i));
        std::string text = length == 0 ? std::string() : win32::WideToCodePage(wide.At(i), length, CP_ACP);
        // Back to UTF-16 in the same code page: a character it lacks came out as "?".
        bool exact = length == 0 || win32::CodePageToWide(text.data(), text.size(), CP_ACP) ==
                                        std::wstring_view(wide.At(i), length);
        arguments.push_back({text, text, exact});
    }
    return arguments;
}

// The host initialises COM for the library; the command is its own host.
// The apartment stays until the process ends, as the request objects may
// be released as late as that.
void PrepareCommandProcess() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

}  // namespace platform

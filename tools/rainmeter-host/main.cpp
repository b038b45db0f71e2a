// Rainmeter.exe, the stand-in host's program: everything is in its
// Rainmeter.dll, beside it, as the host's own program is a small launcher of
// its library.
#include <windows.h>

#include <shellapi.h>

extern "C" __declspec(dllimport) int StandInRun(int argc, wchar_t** argv);

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    int status = StandInRun(argc, argv);
    LocalFree(argv);
    return status;
}

// The desktop-widget host's plug-in interface as its public documentation
// describes it, declared here: the functions Rainmeter.dll exports for a
// plug-in to call (__stdcall, undecorated names) and the values of their
// arguments. The functions the plug-in exports are declared in plugin.cpp.
#pragma once

#include <windows.h>

// What RmGet answers for.
enum RmGetType {
    RMG_MEASURENAME = 0,       // the measure's section name (LPCWSTR)
    RMG_SKIN = 1,              // the skin, for RmExecute
    RMG_SETTINGSFILE = 2,      // the full path of Rainmeter's data file, beside Rainmeter.ini (LPCWSTR)
    RMG_SKINNAME = 3,          // the skin's config name (LPCWSTR)
    RMG_SKINWINDOWHANDLE = 4,  // the skin's window (HWND)
};

// The kinds of log entries of RmLog.
enum RmLogLevel {
    LOG_ERROR = 1,
    LOG_WARNING = 2,
    LOG_NOTICE = 3,
    LOG_DEBUG = 4,
};

extern "C" {
// The measure's option, variables replaced (and [Measure] references when
// replaceMeasures is TRUE); defValue when the option is missing. The text
// stays valid until the next call into the host.
__declspec(dllimport) LPCWSTR __stdcall RmReadString(void* rm, LPCWSTR option, LPCWSTR defValue,
                                                     BOOL replaceMeasures);
// The option read as a number or formula; defValue when missing or invalid.
__declspec(dllimport) double __stdcall RmReadFormula(void* rm, LPCWSTR option, double defValue);
// The text with the skin's variables replaced.
__declspec(dllimport) LPCWSTR __stdcall RmReplaceVariables(void* rm, LPCWSTR text);
// A path relative to the skin's folder made absolute.
__declspec(dllimport) LPCWSTR __stdcall RmPathToAbsolute(void* rm, LPCWSTR relativePath);
// Runs a bang in the skin (RmGet(rm, RMG_SKIN)).
__declspec(dllimport) void __stdcall RmExecute(void* skin, LPCWSTR command);
// One of the RmGetType values.
__declspec(dllimport) void* __stdcall RmGet(void* rm, int type);
// An entry in the host's log, of one of the RmLogLevel kinds.
__declspec(dllimport) void __stdcall RmLog(void* rm, int level, LPCWSTR message);
}

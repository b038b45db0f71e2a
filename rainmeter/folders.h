// Where the plug-in keeps its files: beside the host's settings file, which
// lies in a folder the user can write (the host's own folder often is not).
#pragma once

namespace rainmeter {

// Takes the full path of the host's data file (RMG_SETTINGSFILE), which
// lies in its settings folder beside Rainmeter.ini, before the load
// sequence computes the paths, and makes the cache folder (the log's) when
// it is missing; an empty path falls back to the folders beside the host's
// executable, as the library's are.
void UseSettingsFile(const wchar_t* settingsFile);

}  // namespace rainmeter

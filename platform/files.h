// File service: whole-file reads, appends and replacements by path.
#pragma once

#include <string>

// <windows.h> makes ReplaceFile a macro for ReplaceFileA; the seam's own
// function keeps its name wherever this header follows it.
#ifdef ReplaceFile
#undef ReplaceFile
#endif

namespace platform {

// Creates one folder; false when it could not be made (also when it exists).
bool CreateFolder(const std::string& path);

// True when the attributes of `path` can be read (the file or folder exists).
bool PathExists(const std::string& path);

// Reads the whole file into `contents`; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& contents);

// Opens `path` for appending without sharing (creating it when missing),
// writes `data` at its end and closes it; false when nothing could be written.
bool AppendToFile(const std::string& path, const std::string& data);

// Writes `contents` to a new file beside `path`, then moves it over `path`
// in one step. On failure the old file is left as it was and no partial
// file remains under `path`.
bool ReplaceFile(const std::string& path, const std::string& contents);

}  // namespace platform

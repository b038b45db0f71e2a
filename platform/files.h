// File service: whole-file reads, appends and replacements by path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// <windows.h> makes ReplaceFile a macro for ReplaceFileA; the seam's own
// function keeps its name wherever this header follows it.
#ifdef ReplaceFile
#undef ReplaceFile
#endif

namespace platform {

// Creates the folder (where the platform's own folders may be missing too,
// such as a new user's cache folder, also the folders above it); false when
// it could not be made, also when it already exists.
bool CreateFolder(const std::string& path);

// True when the attributes of `path` can be read (the file or folder exists).
bool PathExists(const std::string& path);

// Reads the whole file into `contents`; false when it cannot be opened or
// holds more than `mostBytes` (then `contents` is left empty).
bool ReadWholeFile(const std::string& path, std::string& contents, size_t mostBytes = SIZE_MAX);

// Opens `path` for appending without sharing (creating it when missing),
// writes `data` at its end and closes it; false when nothing could be written.
bool AppendToFile(const std::string& path, const std::string& data);

// Opens the file for reading its bytes a piece at a time with C's stdio:
// a file far larger than ReadWholeFile should hold. Null when it cannot be
// opened; the caller closes it.
std::FILE* OpenFileToRead(const std::string& path);

// The id of this process: a part of a file's name that no other process
// running at the same time has.
unsigned long ProcessId();

// Deletes one file; false when it could not be removed (also when missing).
bool RemoveFile(const std::string& path);

// Moves the file `from` over `to` (replacing it) in one step, within one
// folder; false when it could not be moved, `to` then as it was.
bool RenameFile(const std::string& from, const std::string& to);

// How many seconds ago the file was last written, by the wall clock (negative
// when its time lies ahead); false when the file's time cannot be read.
bool FileAgeSeconds(const std::string& path, double& seconds);

// The names (not paths) of the files in `folder` whose names end with
// `suffix`, in byte order; empty when the folder cannot be read.
std::vector<std::string> ListFiles(const std::string& folder, std::string_view suffix);

// Writes `contents` to a new file beside `path`, then moves it over `path`
// in one step. On failure the old file is left as it was and no partial
// file remains under `path`.
bool ReplaceFile(const std::string& path, const std::string& contents);

// The file that a replacement of `path` should replace: the symbolic links
// of the user's own followed one at a time to the file behind them (a media
// centre's file behind a link the user made), `path` itself when it is no
// link. A link on the way that belongs to another user is not followed:
// then `path` is empty and `othersLink` names that link.
struct LinkEnd {
    std::string path;
    std::string othersLink;
};
LinkEnd ThroughOwnLinks(const std::string& path);

// The system's words (in Windows-1252) for why the last file operation of
// this thread that returned false failed, such as "Permission denied".
std::string LastFileError();

}  // namespace platform

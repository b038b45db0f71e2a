// Folder service: where this front end keeps its files, and paths built
// with the platform's own separator, so the core never writes one itself.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct Folders {
    std::string host;   // the host's folder (beside the library, or the command's own home)
    std::string cache;  // the guide cache files
    std::string icons;  // the logo pictures ("Round", "Square", "Category" inside)
    std::string log;    // the log file's path
};

// The folders of this process, each ending with the platform's separator.
// In the library: the folder of the process's main executable (the host, as
// the system gives it into a buffer of 260 bytes), with "Sendora", "Skins",
// "TvIkoner" and "Sendora.log" beside it.
Folders LocateFolders();

// Why `folder` (ending with its separator) must not be used, in Windows-1252
// with the folder named; the empty text when it may be: it is missing (it
// is then made for the user alone), or the user's own and writable by no
// one else. Another user who can write a folder could plant a file or a
// link in it for the program to read or to write through.
std::string FolderRefusal(const std::string& folder);

// `folder` (ending with its separator) followed by `name` and a separator.
std::string SubFolder(const std::string& folder, std::string_view name);

}  // namespace platform

// The file service over POSIX calls; paths are native, with "/".
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/posix/file_ops.h"
#include "text/text.h"

namespace platform {
namespace {

// The errno of the last failed operation, for LastFileError.
thread_local int lastError = 0;

bool Failed() {
    lastError = errno;
    return false;
}

}  // namespace

bool CreateFolder(const std::string& path) {
    bool created = false;
    return posix::MakeFolderPath(path, created) && created;
}

bool PathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool ReadWholeFile(const std::string& path, std::string& contents, size_t mostBytes) {
    contents.clear();
    posix::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return false;
    // The size first, so that a file over the bound costs no memory; and
    // the read itself stops there, for a file that grows meanwhile.
    struct stat info;
    if (fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_size) > mostBytes)
        return false;
    if (!posix::ReadAll(file.Get(), contents, mostBytes)) {
        contents.clear();
        return false;
    }
    return true;
}

bool AppendToFile(const std::string& path, const std::string& data) {
    // The log: never through a link planted in its place, never onto a
    // terminal, nor a pipe (whose open would wait for a reader).
    posix::UniqueFd file(
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0666));
    if (!file) return Failed();
    struct stat info;
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return Failed();
    }
    // Held for the moment of one append, so that entries of two processes
    // writing the same log never interleave.
    flock(file.Get(), LOCK_EX);
    return posix::WriteAll(file.Get(), data) || Failed();
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

std::FILE* OpenFileToRead(const std::string& path) { return fopen(path.c_str(), "rbe"); }

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

bool FileAgeSeconds(const std::string& path, double& seconds) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    seconds = static_cast<double>(now.tv_sec - info.st_mtim.tv_sec) +
              static_cast<double>(now.tv_nsec - info.st_mtim.tv_nsec) / 1e9;
    return true;
}

std::vector<std::string> ListFiles(const std::string& folder, std::string_view suffix) {
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return names;
    while (struct dirent* entry = readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix) continue;
        // Files only: a folder whose name happens to end with the suffix is
        // no file of the caller's, and links count as what they point to.
        struct stat info;
        if (fstatat(dirfd(listing), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
        names.emplace_back(name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());  // char_traits<char> compares bytes unsigned
    return names;
}

bool ReplaceFile(const std::string& path, const std::string& contents) {
    return posix::ReplaceFileAtomically(path, contents, 0666) || Failed();
}

// One link at a time, as the system would follow them, so that each one's
// owner is seen: realpath would go on through a link that another user
// planted behind the user's own (in a shared folder) to any file.
LinkEnd ThroughOwnLinks(const std::string& path) {
    constexpr int MostLinks = 40;  // the system's own bound on a chain
    std::string current = path;
    for (int followed = 0; followed <= MostLinks; ++followed) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {current, {}};
        if (info.st_uid != geteuid()) return {{}, current};
        std::string target(PATH_MAX, '\0');
        ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size()) return {current, {}};
        target.resize(static_cast<size_t>(length));
        // A relative target is read from the link's own folder.
        current = target.front() == '/' ? target : posix::FolderOf(current) + "/" + target;
    }
    return {current, {}};  // a loop: the write fails as the system's own would
}

std::string LastFileError() { return text::Utf8ToCp1252(std::strerror(lastError)); }

}  // namespace platform

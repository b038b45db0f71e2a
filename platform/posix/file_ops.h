// File helpers shared by the POSIX services: an owner for descriptors, whole
// writes, folder paths made with their parents, and atomic replacement.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::posix {

// Owns one file descriptor and closes it on every path.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }
    void Reset(int fd = -1);
    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Writes all of `data`, going on after short writes and interruptions;
// false (with errno set) when the descriptor refuses more.
bool WriteAll(int fd, std::string_view data);

// Reads everything from the descriptor's position to the end; false (with
// errno set) on a read error, and (errno EFBIG) past `mostBytes`.
bool ReadAll(int fd, std::string& contents, size_t mostBytes = SIZE_MAX);

// Creates `path` and every missing folder above it, each with mode 0700 (the
// rule for a user's XDG folders). True when the folder exists afterwards;
// `created` tells whether the last folder of the path was made by this call.
bool MakeFolderPath(const std::string& path, bool& created);

// The folder part of `path` ("." when it has none).
std::string FolderOf(const std::string& path);

// Writes `contents` to a new file beside `path` (created with `mode`, less
// the umask), flushes it to the disk and renames it over `path`, so a reader
// sees the old file or the new one whole. On failure the temporary file is
// removed, `path` is left as it was and errno tells why.
bool ReplaceFileAtomically(const std::string& path, std::string_view contents, mode_t mode);

}  // namespace platform::posix

#include "platform/posix/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace platform::posix {

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t written = write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool ReadAll(int fd, std::string& contents, size_t mostBytes) {
    contents.clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        if (static_cast<size_t>(got) > mostBytes - contents.size()) {
            errno = EFBIG;
            return false;
        }
        contents.append(buffer, static_cast<size_t>(got));
    }
}

bool MakeFolderPath(const std::string& path, bool& created) {
    created = false;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return false;
    // Each folder from the top down; those that exist already are passed by.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string step = folder.substr(0, slash);
        bool last = slash == std::string::npos;
        if (mkdir(step.c_str(), 0700) == 0) {
            if (last) created = true;
        } else if (errno != EEXIST) {
            return false;
        }
        if (last) break;
    }
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

namespace {

// A name beside `path` that no listing by suffix picks up: a dot in front,
// a random tail at the end.
std::string TemporaryNameBeside(const std::string& path) {
    static std::mt19937_64 generator{std::random_device{}()};
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char tail[24];
    std::snprintf(tail, sizeof tail, ".%012llx",
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
    return folder + "." + name + tail;
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, std::string_view contents, mode_t mode) {
    std::string temporary;
    UniqueFd file;
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        temporary = TemporaryNameBeside(path);
        file.Reset(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (!file && errno != EEXIST) return false;
    }
    if (!file) return false;
    // The data reaches the disk before the name does, so a crash leaves the
    // old file or the new one, never an empty one.
    if (!WriteAll(file.Get(), contents) || fsync(file.Get()) != 0) {
        int error = errno;
        file.Reset();
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    file.Reset();
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    // The rename itself is made durable by flushing the folder; a folder that
    // cannot be opened for that does not undo the replacement.
    UniqueFd folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) fsync(folder.Get());
    return true;
}

}  // namespace platform::posix

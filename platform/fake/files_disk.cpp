// The file double of the native unit tests: real files, in the temporary
// folders that MakeTempFolder makes, with failures that a test arms.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fake/fake_state.h"
#include "platform/files.h"

namespace {

using fake::detail::NativePath;

struct DiskFiles {
    fake::detail::Failure writeFailure;
    int reads = 0;
    std::vector<std::string> tempFolders;
};

DiskFiles& Files() {
    static DiskFiles files;
    return files;
}

}  // namespace

namespace fake {

namespace detail {

void ResetFiles() {
    for (const std::string& folder : Files().tempFolders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    Files() = DiskFiles{};
}

}  // namespace detail

void FailFileWrite(int nth, bool fromThenOn) {
    Files().writeFailure = detail::Failure{nth, fromThenOn, false};
}

int FileReads() { return Files().reads; }

std::string MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sendora-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    Files().tempFolders.push_back(made);
    return made;
}

}  // namespace fake

namespace platform {

bool CreateFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::create_directory(NativePath(path), error);
}

bool PathExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(NativePath(path), error);
}

bool ReadWholeFile(const std::string& path, std::string& contents, size_t mostBytes) {
    ++Files().reads;
    contents.clear();
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (buffer.str().size() > mostBytes) return false;
    contents = buffer.str();
    return true;
}

bool AppendToFile(const std::string& path, const std::string& data) {
    if (Files().writeFailure.Next()) return false;
    std::ofstream out(NativePath(path), std::ios::binary | std::ios::app);
    if (!out) return false;
    out << data;
    return static_cast<bool>(out.flush());
}

bool RemoveFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::remove(NativePath(path), error);
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

std::FILE* OpenFileToRead(const std::string& path) { return std::fopen(NativePath(path).c_str(), "rb"); }

bool RenameFile(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::rename(NativePath(from), NativePath(to), error);
    return !error;
}

bool FileAgeSeconds(const std::string& path, double& seconds) {
    std::error_code error;
    auto written = std::filesystem::last_write_time(NativePath(path), error);
    if (error) return false;
    seconds = std::chrono::duration<double>(std::filesystem::file_time_type::clock::now() - written).count();
    return true;
}

std::vector<std::string> ListFiles(const std::string& folder, std::string_view suffix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(NativePath(folder), error)) {
        std::string name = item.path().filename().string();
        if (item.is_regular_file() && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
thread_local std::string replaceFileError;

bool Failed(std::string why) {
    replaceFileError = std::move(why);
    return false;
}
}  // namespace

bool ReplaceFile(const std::string& path, const std::string& contents) {
    if (Files().writeFailure.Next()) return Failed("the double's write failure");
    std::string target = NativePath(path);
    std::string temporary = target + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return Failed("cannot create " + temporary);
        out << contents;
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return Failed("cannot write " + temporary);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::remove(temporary.c_str());
        return Failed(error.message());
    }
    return true;
}

// The double keeps no links: every path names its own file.
LinkEnd ThroughOwnLinks(const std::string& path) { return {path, {}}; }

// Why the double's last replacement failed (FailFileWrite, or the real
// file system under it).
std::string LastFileError() { return replaceFileError; }

}  // namespace platform

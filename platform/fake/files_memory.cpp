// The file double in memory: files and folders in maps, by path, with the
// disk double's rules (a file needs its folder, a folder is made once, a
// replace is whole) and its knobs, so that a fuzz target's execution never
// waits for a disk. MakeTempFolder gives folders under "/memory".
#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "platform/fake/fake_state.h"
#include "platform/fake/memory_files.h"
#include "platform/files.h"

namespace {

struct MemoryFileEntry {
    std::string contents;
    uint64_t writtenAt = 0;  // steady milliseconds of the last write
};

struct MemoryFiles {
    std::map<std::string, MemoryFileEntry> files;  // by normalised path
    std::set<std::string> folders{"/"};
    fake::detail::Failure writeFailure;
    int reads = 0;
    int tempFolders = 0;
};

MemoryFiles& Files() {
    static MemoryFiles files;
    return files;
}

// The path with '/' separators (a backslash is one too), no empty, "." or
// trailing parts, and ".." taken lexically; relative paths are taken from
// "/". One pass, one allocation: every file call makes one.
std::string Normalised(const std::string& path) {
    std::string out;
    out.reserve(path.size() + 1);
    for (size_t i = 0; i <= path.size();) {
        size_t j = i;
        while (j < path.size() && path[j] != '/' && path[j] != '\\') ++j;
        std::string_view part(path.data() + i, j - i);
        if (part == "..") {
            size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos ? 0 : slash);
        } else if (!part.empty() && part != ".") {
            out.append("/").append(part);
        }
        i = j + 1;
    }
    if (out.empty()) out = "/";
    return out;
}

std::string ParentOf(const std::string& normalised) {
    size_t slash = normalised.rfind('/');
    return slash == 0 ? "/" : normalised.substr(0, slash);
}

bool IsFolder(const std::string& normalised) { return Files().folders.count(normalised) != 0; }

// A file may stand at `normalised`: its folder exists and no folder has the name.
bool CanHoldFile(const std::string& normalised) {
    return normalised != "/" && IsFolder(ParentOf(normalised)) && !IsFolder(normalised);
}

}  // namespace

namespace fake {

namespace detail {

void ResetFiles() { Files() = MemoryFiles{}; }

}  // namespace detail

void FailFileWrite(int nth, bool fromThenOn) {
    Files().writeFailure = detail::Failure{nth, fromThenOn, false};
}

int FileReads() { return Files().reads; }

std::string MakeTempFolder() {
    Files().folders.insert("/memory");
    std::string folder = "/memory/sendora-test-" + std::to_string(++Files().tempFolders);
    Files().folders.insert(folder);
    return folder;
}

void RemoveAllFiles() { Files().files.clear(); }

const std::string* MemoryFile(const std::string& path) {
    auto file = Files().files.find(Normalised(path));
    return file == Files().files.end() ? nullptr : &file->second.contents;
}

}  // namespace fake

namespace platform {

bool CreateFolder(const std::string& path) {
    std::string folder = Normalised(path);
    if (IsFolder(folder) || Files().files.count(folder) != 0 || !IsFolder(ParentOf(folder))) return false;
    Files().folders.insert(folder);
    return true;
}

bool PathExists(const std::string& path) {
    std::string normalised = Normalised(path);
    return IsFolder(normalised) || Files().files.count(normalised) != 0;
}

bool ReadWholeFile(const std::string& path, std::string& contents, size_t mostBytes) {
    ++Files().reads;
    contents.clear();
    auto file = Files().files.find(Normalised(path));
    if (file == Files().files.end() || file->second.contents.size() > mostBytes) return false;
    contents = file->second.contents;
    return true;
}

bool AppendToFile(const std::string& path, const std::string& data) {
    if (Files().writeFailure.Next()) return false;
    std::string normalised = Normalised(path);
    if (!CanHoldFile(normalised)) return false;
    MemoryFileEntry& file = Files().files[normalised];
    file.contents += data;
    file.writtenAt = fake::SteadyNow();
    return true;
}

bool RemoveFile(const std::string& path) { return Files().files.erase(Normalised(path)) != 0; }

unsigned long ProcessId() { return 4711; }

// The memory's files are no stdio files: none can be opened so.
std::FILE* OpenFileToRead(const std::string&) { return nullptr; }

bool RenameFile(const std::string& from, const std::string& to) {
    auto file = Files().files.find(Normalised(from));
    if (file == Files().files.end()) return false;
    MemoryFileEntry entry = std::move(file->second);
    Files().files.erase(file);
    Files().files[Normalised(to)] = std::move(entry);
    return true;
}

bool FileAgeSeconds(const std::string& path, double& seconds) {
    auto file = Files().files.find(Normalised(path));
    if (file == Files().files.end()) return false;
    seconds = (static_cast<double>(fake::SteadyNow()) - static_cast<double>(file->second.writtenAt)) / 1000;
    return true;
}

std::vector<std::string> ListFiles(const std::string& folder, std::string_view suffix) {
    std::string normalised = Normalised(folder);
    std::string prefix = normalised == "/" ? "/" : normalised + "/";
    std::vector<std::string> names;
    for (auto file = Files().files.lower_bound(prefix);
         file != Files().files.end() && file->first.compare(0, prefix.size(), prefix) == 0; ++file) {
        std::string_view name = std::string_view(file->first).substr(prefix.size());
        if (name.find('/') == std::string_view::npos && name.size() >= suffix.size() &&
            name.substr(name.size() - suffix.size()) == suffix)
            names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
thread_local std::string replaceFileError;
}

bool ReplaceFile(const std::string& path, const std::string& contents) {
    if (Files().writeFailure.Next()) {
        replaceFileError = "the double's write failure";
        return false;
    }
    std::string normalised = Normalised(path);
    if (!CanHoldFile(normalised)) {
        replaceFileError = "no folder for the file";
        return false;
    }
    MemoryFileEntry& file = Files().files[normalised];
    file.contents = contents;
    file.writtenAt = fake::SteadyNow();
    return true;
}

// The double keeps no links: every path names its own file.
LinkEnd ThroughOwnLinks(const std::string& path) { return {path, {}}; }

// Why the double's last replacement failed (FailFileWrite, or the real
// file system under it).
std::string LastFileError() { return replaceFileError; }

}  // namespace platform

#include "platform/files.h"

#include <algorithm>

#include "platform/win32/handles.h"

// <windows.h>, included after files.h here, makes ReplaceFile a macro for
// ReplaceFileA, which would rename the definition below.
#undef ReplaceFile

namespace platform {
namespace {

bool WriteAll(HANDLE file, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, data.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

}  // namespace

bool CreateFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReadWholeFile(const std::string& path, std::string& contents, size_t mostBytes) {
    contents.clear();
    win32::UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    // The size first, so that a file over the bound costs no memory; the
    // read stops there too, for a file that grows meanwhile.
    LARGE_INTEGER size;
    if (GetFileSizeEx(file.Get(), &size) && static_cast<unsigned long long>(size.QuadPart) > mostBytes)
        return false;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        if (got > mostBytes - contents.size()) {
            contents.clear();
            return false;
        }
        contents.append(buffer, got);
    }
    return true;
}

bool AppendToFile(const std::string& path, const std::string& data) {
    // Opened unshared for the moment of one append, as the log needs.
    win32::UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    return WriteAll(file.Get(), data);
}

unsigned long ProcessId() { return GetCurrentProcessId(); }

std::FILE* OpenFileToRead(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool FileAgeSeconds(const std::string& path, double& seconds) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    auto ticks = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    seconds = (ticks(now) - ticks(data.ftLastWriteTime)) / 1e7;  // 100 ns ticks
    return true;
}

std::vector<std::string> ListFiles(const std::string& folder, std::string_view suffix) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// The error of the last failed replacement, for LastFileError.
DWORD lastError = 0;

bool Failed() {
    lastError = GetLastError();
    return false;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& contents) {
    std::string temporary = path + ".new";
    {
        win32::UniqueFile file(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return Failed();
        if (!WriteAll(file.Get(), contents) || !FlushFileBuffers(file.Get())) {
            Failed();
            file.Reset();
            DeleteFileA(temporary.c_str());
            return false;
        }
    }
    if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Failed();
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

// Windows keeps its links (junctions, symbolic links) to itself: a file is
// replaced where its path names it.
LinkEnd ThroughOwnLinks(const std::string& path) { return {path, {}}; }

std::string LastFileError() {
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, lastError,
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.')) --length;
    return length > 0 ? std::string(text, length) : "error " + std::to_string(lastError);
}

}  // namespace platform

// The registry service as an INI file in UTF-8, with the registry's rules for
// names: the settings file of the command.
//
//   1. Where the file is, and how a key path names a section of it.
//   2. Reading the file (its lines, blank, comment, [section] or name=value,
//      are parsed in memory by platform/posix/settings_file.h).
//   3. Changing one value while keeping every other byte.
//   4. The service: read, write, list names, and what is wrong with the file.
//
// The file holds the values of the host's own key at its top, before any
// section header, and each key below it as a section named by the rest of
// its path ("[Sendora]", "[Sendora\ProgramID]"). It is read again at every
// read, so a value written by hand is seen at once, and replaced whole at
// every write, through a new file renamed over it.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/posix/file_ops.h"
#include "platform/posix/settings_file.h"
#include "platform/posix/user_folders.h"
#include "text/text.h"

namespace platform {
namespace {

using posix::FoldSettingsName;
using posix::ParseSettingsText;
using posix::ReadSettingsValue;
using posix::RepresentableName;
using posix::RepresentableSection;
using posix::SettingsText;
using posix::WithSettingsValue;

// 1. The file and its sections ------------------------------------------------

// The host's key: its values stand at the top of the file, and the keys
// below it are the sections.
constexpr std::string_view HostKey = "Software\\Serious Samurize";

std::string SettingsFilePath() {
    std::string home = posix::SendoraHome();
    if (!home.empty()) return home + "settings.ini";
    return posix::XdgBaseFolder("XDG_CONFIG_HOME", "/.config") + "sendora/settings.ini";
}

// The file to read and replace: the target of the settings file when that is
// a symbolic link (a user who keeps it among other configuration files), so
// that a write replaces the file and not the link.
std::string FileToReplace(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// The section of a key path, in Windows-1252 as given: the empty text for
// the host's key itself. Paths come with or without their trailing
// backslash and, as in the registry, in any letter case.
std::string SectionOf(std::string keyPath) {
    while (!keyPath.empty() && keyPath.back() == '\\') keyPath.pop_back();
    std::string folded = FoldSettingsName(keyPath);
    std::string host = FoldSettingsName(HostKey);
    if (folded == host) return {};
    if (folded.size() > host.size() + 1 && folded.compare(0, host.size(), host) == 0 &&
        folded[host.size()] == '\\')
        return keyPath.substr(host.size() + 1);
    return keyPath;
}

// 2. Reading the file -----------------------------------------------------------

enum class ReadOutcome { Read, Missing, Failed, Refused };

// The file's owner and mode, as it was read.
struct FileStatus {
    uid_t owner = 0;
    mode_t mode = 0;
};

// A file that another user owns or can write is neither read nor written:
// that user could have changed the proxy settings and the credentials, and
// so where the password goes and whether it goes in clear text.
bool OthersCanChange(const FileStatus& status) {
    return status.owner != geteuid() || (status.mode & (S_IWGRP | S_IWOTH)) != 0;
}

ReadOutcome ReadSettingsFile(const std::string& path, SettingsText& file, int& error,
                             FileStatus* status = nullptr) {
    posix::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info;
    if (fd && fstat(fd.Get(), &info) == 0) {
        FileStatus found{info.st_uid, info.st_mode};
        if (status != nullptr) *status = found;
        if (S_ISREG(info.st_mode) && OthersCanChange(found)) return ReadOutcome::Refused;
    }
    std::string contents;
    if (!fd || !posix::ReadAll(fd.Get(), contents)) {
        error = errno;
        // A folder on the way that is a file leaves no file to read, as a missing one.
        return error == ENOENT || error == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Failed;
    }
    file = ParseSettingsText(std::move(contents));
    return ReadOutcome::Read;
}

// 3. Changing one value ---------------------------------------------------------

// The problem a write ran into, kept until a later write succeeds, so that
// SettingsStoreProblem can tell the user why values do not stay.
struct WriteProblem {
    std::mutex lock;
    std::string path;
    std::string message;
};

WriteProblem& LastWriteProblem() {
    static WriteProblem problem;
    return problem;
}

void RememberWriteOutcome(const std::string& path, const std::string& message) {
    WriteProblem& problem = LastWriteProblem();
    std::lock_guard<std::mutex> guard(problem.lock);
    problem.path = path;
    problem.message = message;
}

std::string UnreadableMessage(const std::string& path, int error) {
    return "The settings file " + path + " cannot be read (" + std::strerror(error) +
           "); settings are not saved until it can be.";
}

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string RefusedMessage(const std::string& path, const FileStatus& status) {
    std::string why = status.owner != geteuid()
                          ? "it belongs to another user (uid " + std::to_string(status.owner) + ")"
                          : "others can write it (mode " + ModeText(status.mode) + ")";
    return "The settings file " + path + " is not used: " + why +
           ", and whoever can change it decides where the proxy password goes; settings are neither read nor "
           "saved until it is yours and only you can write it (chmod go-w " + path + ").";
}

std::string ReadableMessage(const std::string& path, const FileStatus& status) {
    return "The settings file " + path + " holds the proxy password and others can read it (mode " +
           ModeText(status.mode) + "): chmod 600 " + path;
}

std::string UnparseableMessage(const std::string& path, int lineNumber) {
    return "The settings file " + path + " cannot be used: line " + std::to_string(lineNumber) +
           " is none of [section], name=value, a comment or a blank line; settings are not saved until it is "
           "corrected.";
}

// Every value in one replacement of the file: a reader beside the writer
// (two first runs at once) finds all of them or none.
bool WriteValues(const std::string& keyPath, const std::vector<RegistryText>& values) {
    std::string section = SectionOf(keyPath);
    if (!RepresentableSection(section)) return false;
    for (const RegistryText& value : values) {
        std::string text = value.data.substr(0, value.data.find('\0'));  // a text value ends at its zero byte
        if (!RepresentableName(value.name) || text.find_first_of("\r\n") != std::string::npos) return false;
    }

    std::string shownPath = SettingsFilePath();
    std::string path = FileToReplace(shownPath);
    bool created = false;
    if (!posix::MakeFolderPath(posix::FolderOf(path), created)) {
        RememberWriteOutcome(shownPath, "The folder of the settings file " + shownPath + " cannot be made (" +
                                            std::strerror(errno) + "); settings are not saved.");
        return false;
    }
    // Writers of the file, in this process or another, take turns: each reads
    // the file as the one before it left it, so no value is lost between two.
    posix::UniqueFd folder(open(posix::FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) flock(folder.Get(), LOCK_EX);

    SettingsText file;
    int error = 0;
    ReadOutcome outcome = ReadSettingsFile(path, file, error);
    if (outcome == ReadOutcome::Failed || outcome == ReadOutcome::Refused) return false;
    if (file.firstUnparseable != 0) return false;  // a file the user must correct is never overwritten
    std::string before = file.contents;
    std::string contents = before;
    for (const RegistryText& value : values) {
        contents = WithSettingsValue(file, section, value.name, value.data.substr(0, value.data.find('\0')));
        file = ParseSettingsText(contents);
    }
    if (outcome == ReadOutcome::Read && contents == before) return true;
    // It may hold the proxy password: for the user alone.
    if (!posix::ReplaceFileAtomically(path, contents, 0600)) {
        RememberWriteOutcome(shownPath, "The settings file " + shownPath + " cannot be written (" +
                                            std::strerror(errno) + "); settings are not saved.");
        return false;
    }
    RememberWriteOutcome(shownPath, {});
    return true;
}

}  // namespace

// 4. The service ----------------------------------------------------------------

bool RegistryWriteText(const std::string& keyPath, const std::string& name, const std::string& data) {
    return WriteValues(keyPath, {{name, data}});
}

bool RegistryWriteTexts(const std::string& keyPath, const std::vector<RegistryText>& values) {
    return WriteValues(keyPath, values);
}

std::string RegistryReadText(const std::string& keyPath, const std::string& name) {
    std::string section = SectionOf(keyPath);
    if (!RepresentableName(name) || !RepresentableSection(section)) return {};
    SettingsText file;
    int error = 0;
    // An unparseable file still gives the values of the lines that parse.
    if (ReadSettingsFile(FileToReplace(SettingsFilePath()), file, error) != ReadOutcome::Read) return {};
    return ReadSettingsValue(file, section, name).value_or(std::string());
}

// Each name once, as the first line that holds it spells it (the one that
// reads find), in file order.
std::vector<std::string> RegistryValueNames(const std::string& keyPath) {
    std::vector<std::string> names;
    std::string section = SectionOf(keyPath);
    if (!RepresentableSection(section)) return names;
    SettingsText file;
    int error = 0;
    if (ReadSettingsFile(FileToReplace(SettingsFilePath()), file, error) != ReadOutcome::Read) return names;
    return posix::SettingsValueNames(file, section);
}

// The line is in Windows-1252, as every text inside the program; the path
// is converted from its UTF-8 for that.
std::string SettingsStoreProblem() {
    std::string path = SettingsFilePath();
    SettingsText file;
    int error = 0;
    FileStatus status;
    std::string message;
    switch (ReadSettingsFile(FileToReplace(path), file, error, &status)) {
        case ReadOutcome::Failed:
            message = UnreadableMessage(path, error);
            break;
        case ReadOutcome::Refused:
            return text::Utf8ToCp1252(RefusedMessage(path, status));
        case ReadOutcome::Read:
            if (file.firstUnparseable != 0) {
                message = UnparseableMessage(path, file.firstUnparseable);
            } else if ((status.mode & (S_IRGRP | S_IROTH)) != 0 &&
                       !ReadSettingsValue(file, "", "ProxyPassword").value_or("").empty()) {
                message = ReadableMessage(path, status);
            }
            break;
        case ReadOutcome::Missing:
            break;
    }
    if (message.empty()) {
        WriteProblem& problem = LastWriteProblem();
        std::lock_guard<std::mutex> guard(problem.lock);
        if (problem.path == path) message = problem.message;
    }
    return text::Utf8ToCp1252(message);
}

}  // namespace platform

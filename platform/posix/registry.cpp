// The registry service as an INI file in UTF-8, with the registry's rules for
// names: the settings file of the command.
//
//   1. Where the file is, and how a key path names a section of it.
//   2. The file as lines: blank, comment, [section], name=value.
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
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/posix/file_ops.h"
#include "platform/posix/user_folders.h"
#include "text/text.h"

namespace platform {
namespace {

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

// Letter case folded as the Windows registry folds Windows-1252 names: a-z
// and the Latin-1 letters from à to þ (except ÷) become their capitals.
std::string FoldCase(std::string_view cp1252) {
    std::string out(cp1252);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 32);
    }
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimmedBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The section of a key path, in Windows-1252 as given: the empty text for
// the host's key itself. Paths come with or without their trailing
// backslash and, as in the registry, in any letter case.
std::string SectionOf(std::string keyPath) {
    while (!keyPath.empty() && keyPath.back() == '\\') keyPath.pop_back();
    std::string folded = FoldCase(keyPath);
    std::string host = FoldCase(HostKey);
    if (folded == host) return {};
    if (folded.size() > host.size() + 1 && folded.compare(0, host.size(), host) == 0 &&
        folded[host.size()] == '\\')
        return keyPath.substr(host.size() + 1);
    return keyPath;
}

// Texts that a line of the file cannot hold as they are: a name with blanks
// at its ends (they are not part of a name), an "=", a line break, or a
// first character that makes the line a comment or a section header.
bool RepresentableName(std::string_view name) {
    return !name.empty() && TrimmedBlanks(name) == name && name.find_first_of("=\r\n") == std::string::npos &&
           name.front() != ';' && name.front() != '#' && name.front() != '[';
}

bool RepresentableSection(std::string_view section) {
    return TrimmedBlanks(section) == section && section.find_first_of("\r\n") == std::string::npos;
}

// 2. The file as lines --------------------------------------------------------

struct Line {
    enum Kind { Blank, Comment, Section, Value, Unparseable };
    Kind kind = Blank;
    size_t begin = 0;       // offset of the line in the file
    size_t length = 0;      // without its line end
    size_t endLength = 0;   // 1 for "\n", 2 for "\r\n", 0 for a last line without one
    size_t valueStart = 0;  // Value: offset of the value within the line, blanks after "=" passed
    std::string folded;     // Section: its name; Value: the value's name (Windows-1252, case folded)
};

struct SettingsFile {
    std::string contents;
    size_t bomLength = 0;  // a UTF-8 byte-order mark before the first line, kept as it is
    std::vector<Line> lines;
    int firstUnparseable = 0;  // 1-based line number, 0 when every line parses
    bool crlf = false;         // the first line ends with "\r\n": new lines end so too
};

Line ParseLine(std::string_view text) {
    Line line;
    std::string_view trimmed = TrimmedBlanks(text);
    if (trimmed.empty()) {
        line.kind = Line::Blank;
    } else if (trimmed.front() == ';' || trimmed.front() == '#') {
        line.kind = Line::Comment;
    } else if (trimmed.front() == '[' && trimmed.back() == ']' &&
               !TrimmedBlanks(trimmed.substr(1, trimmed.size() - 2)).empty()) {
        line.kind = Line::Section;
        line.folded = FoldCase(text::Utf8ToCp1252(TrimmedBlanks(trimmed.substr(1, trimmed.size() - 2))));
    } else if (size_t equals = text.find('=');
               equals != std::string_view::npos && !TrimmedBlanks(text.substr(0, equals)).empty()) {
        line.kind = Line::Value;
        line.folded = FoldCase(text::Utf8ToCp1252(TrimmedBlanks(text.substr(0, equals))));
        line.valueStart = equals + 1;
        while (line.valueStart < text.size() && IsBlank(text[line.valueStart])) ++line.valueStart;
    } else {
        line.kind = Line::Unparseable;
    }
    return line;
}

SettingsFile ParseSettings(std::string contents) {
    SettingsFile file;
    file.contents = std::move(contents);
    std::string_view all = file.contents;
    if (all.substr(0, 3) == "\xEF\xBB\xBF") file.bomLength = 3;
    size_t at = file.bomLength;
    while (at < all.size()) {
        size_t newline = all.find('\n', at);
        size_t end = newline == std::string_view::npos ? all.size() : newline;
        size_t length = end - at;
        size_t endLength = newline == std::string_view::npos ? 0 : 1;
        if (endLength == 1 && length > 0 && all[end - 1] == '\r') --length, ++endLength;
        Line line = ParseLine(all.substr(at, length));
        line.begin = at;
        line.length = length;
        line.endLength = endLength;
        if (file.lines.empty()) file.crlf = endLength == 2;
        if (line.kind == Line::Unparseable && file.firstUnparseable == 0)
            file.firstUnparseable = static_cast<int>(file.lines.size()) + 1;
        file.lines.push_back(std::move(line));
        at = newline == std::string_view::npos ? all.size() : newline + 1;
    }
    return file;
}

// The index of the value's line (the first one when a hand-edited file holds
// the name twice), or nothing.
std::optional<size_t> FindValue(const SettingsFile& file, const std::string& section,
                                const std::string& name) {
    std::string wantedSection = FoldCase(section);
    std::string wantedName = FoldCase(name);
    std::string current;  // the top of the file, before any header
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const Line& line = file.lines[i];
        if (line.kind == Line::Section) current = line.folded;
        if (line.kind == Line::Value && current == wantedSection && line.folded == wantedName) return i;
    }
    return std::nullopt;
}

// The value of a line, in Windows-1252: everything after the first "=",
// without the blanks around it and without one pair of enclosing quotes.
std::string ValueOf(const SettingsFile& file, const Line& line) {
    std::string_view text = std::string_view(file.contents).substr(line.begin, line.length);
    std::string_view value = TrimmedBlanks(text.substr(line.valueStart));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return text::Utf8ToCp1252(value);
}

enum class ReadOutcome { Read, Missing, Failed };

ReadOutcome ReadSettingsFile(const std::string& path, SettingsFile& file, int& error) {
    posix::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string contents;
    if (!fd || !posix::ReadAll(fd.Get(), contents)) {
        error = errno;
        // A folder on the way that is a file leaves no file to read, as a missing one.
        return error == ENOENT || error == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Failed;
    }
    file = ParseSettings(std::move(contents));
    return ReadOutcome::Read;
}

// 3. Changing one value ---------------------------------------------------------

// A value as its line holds it: in UTF-8, and in double quotes when it begins
// or ends with a blank or a quote, which reading would otherwise take away.
std::string EncodedValue(std::string_view cp1252) {
    std::string utf8 = text::Cp1252ToUtf8(cp1252);
    if (!utf8.empty() &&
        (IsBlank(utf8.front()) || IsBlank(utf8.back()) || utf8.front() == '"' || utf8.back() == '"'))
        return "\"" + utf8 + "\"";
    return utf8;
}

// The file's contents with the value set: its own line changed after the
// "=" (the name keeps the spelling the file gives it), or a new line after
// the last value of its section, or a new section at the end.
std::string WithValue(const SettingsFile& file, const std::string& section, const std::string& name,
                      const std::string& value) {
    const std::string& all = file.contents;
    const std::string eol = file.crlf ? "\r\n" : "\n";
    std::string encoded = EncodedValue(value);
    if (std::optional<size_t> found = FindValue(file, section, name)) {
        const Line& line = file.lines[*found];
        size_t from = line.begin + line.valueStart;
        return all.substr(0, from) + encoded + all.substr(line.begin + line.length);
    }
    std::string newLine = text::Cp1252ToUtf8(name) + "=" + encoded;

    // The place after which the new line goes: the last value of the first
    // block of the section, else its header; the top of the file always
    // exists, and takes a first value at the very beginning.
    std::string wantedSection = FoldCase(section);
    std::string current;
    bool inSection = section.empty();
    bool sectionSeen = section.empty();
    std::optional<size_t> after;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const Line& line = file.lines[i];
        if (line.kind == Line::Section) {
            if (inSection && sectionSeen) break;  // the first block has ended
            current = line.folded;
            inSection = current == wantedSection;
            if (inSection) sectionSeen = true, after = i;
        } else if (line.kind == Line::Value && inSection) {
            after = i;
        }
    }
    if (!sectionSeen) {
        std::string out = all;
        bool hasLines = !file.lines.empty();
        if (hasLines && file.lines.back().endLength == 0) out += eol;
        if (hasLines && file.lines.back().kind != Line::Blank) out += eol;
        return out + "[" + text::Cp1252ToUtf8(section) + "]" + eol + newLine + eol;
    }
    if (!after) return all.substr(0, file.bomLength) + newLine + eol + all.substr(file.bomLength);
    const Line& line = file.lines[*after];
    size_t end = line.begin + line.length + line.endLength;
    if (line.endLength == 0) return all + eol + newLine + eol;
    return all.substr(0, end) + newLine + eol + all.substr(end);
}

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

std::string UnparseableMessage(const std::string& path, int lineNumber) {
    return "The settings file " + path + " cannot be used: line " + std::to_string(lineNumber) +
           " is none of [section], name=value, a comment or a blank line; settings are not saved until it is "
           "corrected.";
}

bool WriteValue(const std::string& keyPath, const std::string& name, const std::string& data) {
    std::string section = SectionOf(keyPath);
    std::string value = data.substr(0, data.find('\0'));  // a text value ends at its zero byte
    if (!RepresentableName(name) || !RepresentableSection(section) ||
        value.find_first_of("\r\n") != std::string::npos)
        return false;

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

    SettingsFile file;
    int error = 0;
    ReadOutcome outcome = ReadSettingsFile(path, file, error);
    if (outcome == ReadOutcome::Failed) return false;
    if (file.firstUnparseable != 0) return false;  // a file the user must correct is never overwritten
    std::string contents = WithValue(file, section, name, value);
    if (outcome == ReadOutcome::Read && contents == file.contents) return true;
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
    return WriteValue(keyPath, name, data);
}

std::string RegistryReadText(const std::string& keyPath, const std::string& name) {
    std::string section = SectionOf(keyPath);
    if (!RepresentableName(name) || !RepresentableSection(section)) return {};
    SettingsFile file;
    int error = 0;
    // An unparseable file still gives the values of the lines that parse.
    if (ReadSettingsFile(FileToReplace(SettingsFilePath()), file, error) != ReadOutcome::Read) return {};
    std::optional<size_t> found = FindValue(file, section, name);
    return found ? ValueOf(file, file.lines[*found]) : std::string();
}

// Each name once, as the first line that holds it spells it (the one that
// reads find), in file order.
std::vector<std::string> RegistryValueNames(const std::string& keyPath) {
    std::vector<std::string> names;
    std::string section = SectionOf(keyPath);
    if (!RepresentableSection(section)) return names;
    SettingsFile file;
    int error = 0;
    if (ReadSettingsFile(FileToReplace(SettingsFilePath()), file, error) != ReadOutcome::Read) return names;
    std::string wantedSection = FoldCase(section);
    std::string current;
    std::vector<std::string> seen;  // folded
    for (const Line& line : file.lines) {
        if (line.kind == Line::Section) current = line.folded;
        if (line.kind != Line::Value || current != wantedSection) continue;
        if (std::find(seen.begin(), seen.end(), line.folded) != seen.end()) continue;
        seen.push_back(line.folded);
        std::string_view text = std::string_view(file.contents).substr(line.begin, line.length);
        names.push_back(text::Utf8ToCp1252(TrimmedBlanks(text.substr(0, text.find('=')))));
    }
    return names;
}

// The line is in Windows-1252, as every text inside the program; the path
// is converted from its UTF-8 for that.
std::string SettingsStoreProblem() {
    std::string path = SettingsFilePath();
    SettingsFile file;
    int error = 0;
    std::string message;
    switch (ReadSettingsFile(FileToReplace(path), file, error)) {
        case ReadOutcome::Failed:
            message = UnreadableMessage(path, error);
            break;
        case ReadOutcome::Read:
            if (file.firstUnparseable != 0) message = UnparseableMessage(path, file.firstUnparseable);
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

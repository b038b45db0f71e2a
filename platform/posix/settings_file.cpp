// The settings file as a text: its lines, a value's line and its value,
// and the text with one value set.
#include "platform/posix/settings_file.h"

#include <algorithm>

#include "text/text.h"

namespace platform::posix {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimmedBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

SettingsLine ParseLine(std::string_view text) {
    SettingsLine line;
    std::string_view trimmed = TrimmedBlanks(text);
    if (trimmed.empty()) {
        line.kind = SettingsLine::Blank;
    } else if (trimmed.front() == ';' || trimmed.front() == '#') {
        line.kind = SettingsLine::Comment;
    } else if (trimmed.front() == '[' && trimmed.back() == ']' &&
               !TrimmedBlanks(trimmed.substr(1, trimmed.size() - 2)).empty()) {
        line.kind = SettingsLine::Section;
        line.folded =
            FoldSettingsName(text::Utf8ToCp1252(TrimmedBlanks(trimmed.substr(1, trimmed.size() - 2))));
    } else if (size_t equals = text.find('=');
               equals != std::string_view::npos && !TrimmedBlanks(text.substr(0, equals)).empty()) {
        line.kind = SettingsLine::Value;
        line.folded = FoldSettingsName(text::Utf8ToCp1252(TrimmedBlanks(text.substr(0, equals))));
        line.valueStart = equals + 1;
        while (line.valueStart < text.size() && IsBlank(text[line.valueStart])) ++line.valueStart;
    } else {
        line.kind = SettingsLine::Unparseable;
    }
    return line;
}

// Windows-1252 as the file's UTF-8, so that reading gives back every byte:
// the five bytes the code page leaves undefined (81, 8D, 8F, 90, 9D) are
// written as the C1 controls of the same number, which reading
// (text::Utf8ToCp1252, after Windows' own table) turns back into them. As
// U+FFFD, a terminal's form, they would read back as "?".
std::string FileText(std::string_view cp1252) {
    return text::Cp1252ToUtf8(cp1252, text::UndefinedByte::C1Control);
}

// A value as its line holds it: in UTF-8, and in double quotes when it begins
// or ends with a blank or a quote, which reading would otherwise take away.
std::string EncodedValue(std::string_view cp1252) {
    std::string utf8 = FileText(cp1252);
    if (!utf8.empty() &&
        (IsBlank(utf8.front()) || IsBlank(utf8.back()) || utf8.front() == '"' || utf8.back() == '"'))
        return "\"" + utf8 + "\"";
    return utf8;
}

}  // namespace

// Letter case folded as the Windows registry folds Windows-1252 names: a-z
// and the Latin-1 letters from à to þ (except ÷) become their capitals.
std::string FoldSettingsName(std::string_view cp1252) {
    std::string out(cp1252);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 32);
    }
    return out;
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

SettingsText ParseSettingsText(std::string contents) {
    SettingsText file;
    file.contents = std::move(contents);
    std::string_view all = file.contents;
    if (all.substr(0, 3) == "\xEF\xBB\xBF") file.bomLength = 3;
    size_t at = file.bomLength;
    while (at < all.size()) {
        size_t newline = all.find('\n', at);
        size_t end = newline == std::string_view::npos ? all.size() : newline;
        size_t length = end - at;
        size_t endLength = newline == std::string_view::npos ? 0 : 1;
        if (length > 0 && all[end - 1] == '\r') {
            // "\r\n" ends a line, and so does a CR alone at the very end of
            // the file (a file cut short or saved the old Macintosh way):
            // either way the CR is no part of the value.
            --length, ++endLength;
        }
        SettingsLine line = ParseLine(all.substr(at, length));
        line.begin = at;
        line.length = length;
        line.endLength = endLength;
        if (file.lines.empty()) file.crlf = endLength == 2;
        if (line.kind == SettingsLine::Unparseable && file.firstUnparseable == 0)
            file.firstUnparseable = static_cast<int>(file.lines.size()) + 1;
        file.lines.push_back(std::move(line));
        at = newline == std::string_view::npos ? all.size() : newline + 1;
    }
    return file;
}

std::optional<size_t> FindSettingsValue(const SettingsText& file, const std::string& section,
                                        const std::string& name) {
    std::string wantedSection = FoldSettingsName(section);
    std::string wantedName = FoldSettingsName(name);
    std::string current;  // the top of the file, before any header
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const SettingsLine& line = file.lines[i];
        if (line.kind == SettingsLine::Section) current = line.folded;
        if (line.kind == SettingsLine::Value && current == wantedSection && line.folded == wantedName)
            return i;
    }
    return std::nullopt;
}

std::string SettingsValueOf(const SettingsText& file, const SettingsLine& line) {
    std::string_view text = std::string_view(file.contents).substr(line.begin, line.length);
    std::string_view value = TrimmedBlanks(text.substr(line.valueStart));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return text::Utf8ToCp1252(value);
}

std::vector<std::string> SettingsValueNames(const SettingsText& file, const std::string& section) {
    std::vector<std::string> names;
    std::string wantedSection = FoldSettingsName(section);
    std::string current;
    std::vector<std::string> seen;  // folded
    for (const SettingsLine& line : file.lines) {
        if (line.kind == SettingsLine::Section) current = line.folded;
        if (line.kind != SettingsLine::Value || current != wantedSection) continue;
        if (std::find(seen.begin(), seen.end(), line.folded) != seen.end()) continue;
        seen.push_back(line.folded);
        std::string_view text = std::string_view(file.contents).substr(line.begin, line.length);
        names.push_back(text::Utf8ToCp1252(TrimmedBlanks(text.substr(0, text.find('=')))));
    }
    return names;
}

std::optional<std::string> ReadSettingsValue(const SettingsText& file, const std::string& section,
                                             const std::string& name) {
    std::optional<size_t> found = FindSettingsValue(file, section, name);
    if (!found) return std::nullopt;
    return SettingsValueOf(file, file.lines[*found]);
}

namespace {

// What a line needs after it before another line can follow: the file's
// line end when it has none (the last line), an LF after a CR alone.
std::string Completion(const SettingsText& file, const SettingsLine& line, const std::string& eol) {
    if (line.endLength == 0) return eol;
    if (line.endLength == 1 && file.contents[line.begin + line.length] == '\r') return "\n";
    return {};
}

}  // namespace

std::string WithSettingsValue(const SettingsText& file, const std::string& section, const std::string& name,
                              const std::string& value) {
    const std::string& all = file.contents;
    const std::string eol = file.crlf ? "\r\n" : "\n";
    std::string encoded = EncodedValue(value);
    if (std::optional<size_t> found = FindSettingsValue(file, section, name)) {
        const SettingsLine& line = file.lines[*found];
        // A line that reads as the value already keeps what the user wrote:
        // quotes, blanks after the value, characters the code page lacks.
        if (SettingsValueOf(file, line) == value) return all;
        size_t from = line.begin + line.valueStart;
        return all.substr(0, from) + encoded + all.substr(line.begin + line.length);
    }
    std::string newLine = FileText(name) + "=" + encoded;

    // The place after which the new line goes: the last value of the first
    // block of the section, else its header; the top of the file always
    // exists, and takes a first value at the very beginning.
    std::string wantedSection = FoldSettingsName(section);
    std::string current;
    bool inSection = section.empty();
    bool sectionSeen = section.empty();
    std::optional<size_t> after;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const SettingsLine& line = file.lines[i];
        if (line.kind == SettingsLine::Section) {
            if (inSection && sectionSeen) break;  // the first block has ended
            current = line.folded;
            inSection = current == wantedSection;
            if (inSection) sectionSeen = true, after = i;
        } else if (line.kind == SettingsLine::Value && inSection) {
            after = i;
        }
    }
    if (!sectionSeen) {
        std::string out = all;
        bool hasLines = !file.lines.empty();
        if (hasLines) out += Completion(file, file.lines.back(), eol);
        if (hasLines && file.lines.back().kind != SettingsLine::Blank) out += eol;
        return out + "[" + FileText(section) + "]" + eol + newLine + eol;
    }
    if (!after) return all.substr(0, file.bomLength) + newLine + eol + all.substr(file.bomLength);
    const SettingsLine& line = file.lines[*after];
    size_t end = line.begin + line.length + line.endLength;
    return all.substr(0, end) + Completion(file, line, eol) + newLine + eol + all.substr(end);
}

}  // namespace platform::posix

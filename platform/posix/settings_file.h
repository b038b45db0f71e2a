// The settings file of the command as a text in memory: its lines parsed,
// a value found and read, and the text with one value set and every other
// byte kept. No file is touched here; platform/posix/registry.cpp reads and
// replaces the file around these.
//
// A line is blank, a comment ("; ..." or "# ..."), a section header
// ("[name]"), a value ("name=value") or, for anything else, unparseable.
// Names compare as the Windows registry compares them: in Windows-1252 with
// a-z and à..þ (but ÷) folded to their capitals. The file is UTF-8; values
// are read into Windows-1252 and written back from it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

struct SettingsLine {
    enum Kind { Blank, Comment, Section, Value, Unparseable };
    Kind kind = Blank;
    size_t begin = 0;       // offset of the line in the file
    size_t length = 0;      // without its line end
    size_t endLength = 0;   // 1 for "\n" (or a CR alone ending the file), 2 for "\r\n", 0 for a last line without one
    size_t valueStart = 0;  // Value: offset of the value within the line, blanks after "=" passed
    std::string folded;     // Section: its name; Value: the value's name (Windows-1252, case folded)
};

struct SettingsText {
    std::string contents;
    size_t bomLength = 0;  // a UTF-8 byte-order mark before the first line, kept as it is
    std::vector<SettingsLine> lines;
    int firstUnparseable = 0;  // 1-based line number, 0 when every line parses
    bool crlf = false;         // the first line ends with "\r\n": new lines end so too
};

// Letter case folded as the registry folds Windows-1252 names.
std::string FoldSettingsName(std::string_view cp1252);

// Names a line of the file can hold as they are: not empty, no blanks at
// their ends, no "=", no line break, and not beginning as a comment or a
// header does. A section may be empty (the top of the file) but has no
// blanks at its ends and no line break.
bool RepresentableName(std::string_view name);
bool RepresentableSection(std::string_view section);

// The file's lines; never fails (what does not parse is marked so).
SettingsText ParseSettingsText(std::string contents);

// The index of the value's line in `section` (the empty text: the top of
// the file, before any header), the first when a hand-edited file holds the
// name twice; nothing when there is none. Names and sections in
// Windows-1252, in any letter case.
std::optional<size_t> FindSettingsValue(const SettingsText& file, const std::string& section,
                                        const std::string& name);

// The value of a value line in Windows-1252: everything after the first
// "=", without the blanks around it and without one pair of enclosing
// quotes.
std::string SettingsValueOf(const SettingsText& file, const SettingsLine& line);

// The names of the values in `section`, each once, as the first line that
// holds it spells it (the line reads find), in file order; Windows-1252.
std::vector<std::string> SettingsValueNames(const SettingsText& file, const std::string& section);

// The value of `name` in `section`, or nothing.
std::optional<std::string> ReadSettingsValue(const SettingsText& file, const std::string& section,
                                             const std::string& name);

// The file's contents with the value set: unchanged when its line already
// reads as `value`; else its own line changed after the "=" (the name keeps
// the spelling the file gives it), or a new line after the last value of
// the section's first block, or a new section at the end. The name, the
// section and the value must be representable (no line break in a value).
std::string WithSettingsValue(const SettingsText& file, const std::string& section, const std::string& name,
                              const std::string& value);

}  // namespace platform::posix

// The command's settings file as any bytes: the section, the name and the
// value of one write (Windows-1252, separated by zero bytes), then the
// file. Whatever the file, it parses. In a file that parses whole (the only
// kind that is ever written), a write of any value as it was read gives the
// file back byte for byte, and a write of the new value changes nothing
// that any other name reads, reads back as written, and a second write of
// it changes nothing more.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "platform/posix/settings_file.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using platform::posix::ParseSettingsText;
using platform::posix::ReadSettingsValue;
using platform::posix::SettingsLine;
using platform::posix::SettingsText;
using platform::posix::WithSettingsValue;

using fuzz::Require;

// Every (section, name) the file holds, folded, with the value read for it.
std::map<std::pair<std::string, std::string>, std::string> ValuesOf(const SettingsText& file) {
    std::map<std::pair<std::string, std::string>, std::string> values;
    std::string section;
    for (const SettingsLine& line : file.lines) {
        if (line.kind == SettingsLine::Section) section = line.folded;
        if (line.kind != SettingsLine::Value || values.count({section, line.folded})) continue;
        std::optional<std::string> value = ReadSettingsValue(file, section, line.folded);
        Require(value.has_value());
        values[{section, line.folded}] = *value;
    }
    return values;
}

bool Writable(const std::string& section, const std::string& name, const std::string& value) {
    return platform::posix::RepresentableSection(section) && platform::posix::RepresentableName(name) &&
           value.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    std::string section = input.Text();
    std::string name = input.Text();
    std::string value = input.Text();
    SettingsText file = ParseSettingsText(input.Rest());

    // The lines cover the file, in order, each with its line end.
    size_t at = file.bomLength;
    for (const SettingsLine& line : file.lines) {
        Require(line.begin == at && line.endLength <= 2);
        at += line.length + line.endLength;
    }
    Require(at == file.contents.size());
    auto values = ValuesOf(file);
    if (file.firstUnparseable != 0) return 0;

    // At most 16 names, the first by section and name: each write copies
    // the file, and a file of many values would make the input quadratic.
    int checked = 0;
    for (const auto& [key, read] : values)
        if (Writable(key.first, key.second, read) && ++checked <= 16)
            Require(WithSettingsValue(file, key.first, key.second, read) == file.contents);

    if (!Writable(section, name, value)) return 0;
    SettingsText written = ParseSettingsText(WithSettingsValue(file, section, name, value));
    Require(written.firstUnparseable == 0);
    Require(ReadSettingsValue(written, section, name) == value);
    auto after = ValuesOf(written);
    std::pair<std::string, std::string> changed{platform::posix::FoldSettingsName(section),
                                                platform::posix::FoldSettingsName(name)};
    for (const auto& [key, read] : values)
        if (key != changed) Require(after.count(key) && after[key] == read);
    for (const auto& [key, read] : after) Require(key == changed || values.count(key));
    Require(WithSettingsValue(written, section, name, value) == written.contents);
    return 0;
}

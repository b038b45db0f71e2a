#include "cli/output.h"

#include "platform/console.h"
#include "text/text.h"
#include "xmltv/xml_text.h"

namespace cli {

std::string WithoutControls(std::string_view cp1252) {
    std::string out(cp1252);
    for (char& c : out)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') || c == '\x7F') c = '?';
    return out;
}

void PrintLine(std::string_view cp1252) {
    platform::WriteStandardOutput(text::Cp1252ToUtf8(WithoutControls(cp1252)) + "\n");
}

void PrintError(std::string_view cp1252) {
    platform::WriteStandardError("sendora: " + text::Cp1252ToUtf8(WithoutControls(cp1252)) + "\n");
}

std::string ShownText(std::string_view cp1252, TextForm form) {
    return form == TextForm::Raw ? text::Cp1252ToUtf8(WithoutControls(cp1252)) : xmltv::ReadableUtf8(cp1252);
}

void PrintShown(std::string_view cp1252, TextForm form) {
    platform::WriteStandardOutput(ShownText(cp1252, form) + "\n");
}

std::string JsonString(std::string_view utf8) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : utf8) {
        unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += hex[byte >> 4];
                    out += hex[byte & 15];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

namespace {

// The length of the well-formed UTF-8 sequence at `at` (2 to 4 bytes), or 0.
size_t Utf8SequenceAt(std::string_view s, size_t at) {
    unsigned char lead = static_cast<unsigned char>(s[at]);
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || at + length > s.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return 0;
    unsigned char second = static_cast<unsigned char>(s[at + 1]);
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

}  // namespace

std::string PathAsUtf8(std::string_view path) {
    std::string out;
    for (size_t at = 0; at < path.size();) {
        size_t length = static_cast<unsigned char>(path[at]) < 0x80 ? 1 : Utf8SequenceAt(path, at);
        if (length == 0) {
            out += text::Cp1252ToUtf8(path.substr(at, 1));
            ++at;
        } else {
            out.append(path.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::string WithLineFeeds(std::string_view crlfText) { return text::ReplaceEvery(crlfText, "\r\n", "\n"); }

}  // namespace cli

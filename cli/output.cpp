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

std::string PathAsUtf8(std::string_view path) {
    std::string out;
    for (size_t at = 0; at < path.size();) {
        text::Utf8Step step = text::DecodeUtf8(path.substr(at), text::BadUtf8::EachByte);
        if (step.wellFormed)
            out.append(path.substr(at, step.length));
        else
            out += text::Cp1252ToUtf8(path.substr(at, 1));
        at += step.length;
    }
    return out;
}

namespace {

// One character of a UTF-8 text: its code point and its length in bytes (a
// byte that is not UTF-8 stands for itself).
text::Utf8Step CharacterAt(std::string_view s, size_t at) {
    return text::DecodeUtf8(s.substr(at), text::BadUtf8::EachByte);
}

int ColumnsOf(char32_t c) {
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F))
        return 0;
    bool wide =
        (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
        (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
        (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
        (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
        (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

}  // namespace

int DisplayWidth(std::string_view utf8) {
    int columns = 0;
    for (size_t at = 0; at < utf8.size();) {
        text::Utf8Step c = CharacterAt(utf8, at);
        columns += ColumnsOf(c.code);
        at += c.length;
    }
    return columns;
}

std::string CutToWidth(std::string_view utf8, int columns) {
    if (DisplayWidth(utf8) <= columns) return std::string(utf8);
    if (columns <= 0) return {};
    std::string out;
    int used = 0;
    for (size_t at = 0; at < utf8.size();) {
        text::Utf8Step c = CharacterAt(utf8, at);
        if (used + ColumnsOf(c.code) > columns - 1) break;
        used += ColumnsOf(c.code);
        out.append(utf8.substr(at, c.length));
        at += c.length;
    }
    return out + "\xE2\x80\xA6";
}

std::string WithLineFeeds(std::string_view crlfText) { return text::ReplaceEvery(crlfText, "\r\n", "\n"); }

}  // namespace cli

#include "xmltv/xml_text.h"

#include <algorithm>
#include <iterator>

#include "text/codec.h"

namespace xmltv {
namespace {

// Sections: the entity names, decoding, output.

struct NamedEntity {
    std::u32string_view name;
    char32_t code;
};

// The HTML 4 Latin-1 set (U+00A0..U+00FF in order), the special set, and the
// symbols a programme text is likely to carry.
constexpr NamedEntity kEntities[] = {
    {U"nbsp", 0xA0},     {U"iexcl", 0xA1},    {U"cent", 0xA2},     {U"pound", 0xA3},    {U"curren", 0xA4},
    {U"yen", 0xA5},      {U"brvbar", 0xA6},   {U"sect", 0xA7},     {U"uml", 0xA8},      {U"copy", 0xA9},
    {U"ordf", 0xAA},     {U"laquo", 0xAB},    {U"not", 0xAC},      {U"shy", 0xAD},      {U"reg", 0xAE},
    {U"macr", 0xAF},     {U"deg", 0xB0},      {U"plusmn", 0xB1},   {U"sup2", 0xB2},     {U"sup3", 0xB3},
    {U"acute", 0xB4},    {U"micro", 0xB5},    {U"para", 0xB6},     {U"middot", 0xB7},   {U"cedil", 0xB8},
    {U"sup1", 0xB9},     {U"ordm", 0xBA},     {U"raquo", 0xBB},    {U"frac14", 0xBC},   {U"frac12", 0xBD},
    {U"frac34", 0xBE},   {U"iquest", 0xBF},   {U"Agrave", 0xC0},   {U"Aacute", 0xC1},   {U"Acirc", 0xC2},
    {U"Atilde", 0xC3},   {U"Auml", 0xC4},     {U"Aring", 0xC5},    {U"AElig", 0xC6},    {U"Ccedil", 0xC7},
    {U"Egrave", 0xC8},   {U"Eacute", 0xC9},   {U"Ecirc", 0xCA},    {U"Euml", 0xCB},     {U"Igrave", 0xCC},
    {U"Iacute", 0xCD},   {U"Icirc", 0xCE},    {U"Iuml", 0xCF},     {U"ETH", 0xD0},      {U"Ntilde", 0xD1},
    {U"Ograve", 0xD2},   {U"Oacute", 0xD3},   {U"Ocirc", 0xD4},    {U"Otilde", 0xD5},   {U"Ouml", 0xD6},
    {U"times", 0xD7},    {U"Oslash", 0xD8},   {U"Ugrave", 0xD9},   {U"Uacute", 0xDA},   {U"Ucirc", 0xDB},
    {U"Uuml", 0xDC},     {U"Yacute", 0xDD},   {U"THORN", 0xDE},    {U"szlig", 0xDF},    {U"agrave", 0xE0},
    {U"aacute", 0xE1},   {U"acirc", 0xE2},    {U"atilde", 0xE3},   {U"auml", 0xE4},     {U"aring", 0xE5},
    {U"aelig", 0xE6},    {U"ccedil", 0xE7},   {U"egrave", 0xE8},   {U"eacute", 0xE9},   {U"ecirc", 0xEA},
    {U"euml", 0xEB},     {U"igrave", 0xEC},   {U"iacute", 0xED},   {U"icirc", 0xEE},    {U"iuml", 0xEF},
    {U"eth", 0xF0},      {U"ntilde", 0xF1},   {U"ograve", 0xF2},   {U"oacute", 0xF3},   {U"ocirc", 0xF4},
    {U"otilde", 0xF5},   {U"ouml", 0xF6},     {U"divide", 0xF7},   {U"oslash", 0xF8},   {U"ugrave", 0xF9},
    {U"uacute", 0xFA},   {U"ucirc", 0xFB},    {U"uuml", 0xFC},     {U"yacute", 0xFD},   {U"thorn", 0xFE},
    {U"yuml", 0xFF},     {U"quot", 0x22},     {U"amp", 0x26},      {U"apos", 0x27},     {U"lt", 0x3C},
    {U"gt", 0x3E},       {U"OElig", 0x152},   {U"oelig", 0x153},   {U"Scaron", 0x160},  {U"scaron", 0x161},
    {U"Yuml", 0x178},    {U"circ", 0x2C6},    {U"tilde", 0x2DC},   {U"ensp", 0x2002},   {U"emsp", 0x2003},
    {U"thinsp", 0x2009}, {U"zwnj", 0x200C},   {U"zwj", 0x200D},    {U"lrm", 0x200E},    {U"rlm", 0x200F},
    {U"ndash", 0x2013},  {U"mdash", 0x2014},  {U"lsquo", 0x2018},  {U"rsquo", 0x2019},  {U"sbquo", 0x201A},
    {U"ldquo", 0x201C},  {U"rdquo", 0x201D},  {U"bdquo", 0x201E},  {U"dagger", 0x2020}, {U"Dagger", 0x2021},
    {U"permil", 0x2030}, {U"lsaquo", 0x2039}, {U"rsaquo", 0x203A}, {U"euro", 0x20AC},   {U"fnof", 0x192},
    {U"bull", 0x2022},   {U"hellip", 0x2026}, {U"prime", 0x2032},  {U"Prime", 0x2033},  {U"trade", 0x2122},
    {U"larr", 0x2190},   {U"rarr", 0x2192},   {U"minus", 0x2212},  {U"infin", 0x221E},
};

constexpr char32_t kNotACharacter = 0xFFFFFFFF;

bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char32_t c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexValue(char32_t c) {
    if (IsAsciiDigit(c)) return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// The reference that begins with the "&" at `at`: its character and its
// length up to and with the ";", or length 0 when there is none.
struct Reference {
    char32_t code = 0;
    size_t length = 0;
};

Reference ReadNumericReference(std::u32string_view text, size_t at) {
    size_t i = at + 2;  // after "&#"
    bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    size_t firstDigit = i;
    unsigned long long value = 0;
    for (; i < text.size(); ++i) {
        int digit = hex ? HexValue(text[i]) : (IsAsciiDigit(text[i]) ? static_cast<int>(text[i] - '0') : -1);
        if (digit < 0) break;
        value =
            std::min<unsigned long long>(value * (hex ? 16 : 10) + static_cast<unsigned>(digit), 0x110000);
    }
    if (i == firstDigit || i >= text.size() || text[i] != ';') return {};
    char32_t code = value > 0x10FFFF ? kNotACharacter : static_cast<char32_t>(value);
    if (code >= 0x80 && code < 0xA0) code = text::Cp1252CodePoint(static_cast<unsigned char>(code));
    return {code, i + 1 - at};
}

Reference ReadNamedReference(std::u32string_view text, size_t at) {
    constexpr size_t kLongestName = 8;
    size_t i = at + 1;
    while (i < text.size() && i - at - 1 <= kLongestName && IsAsciiAlnum(text[i])) ++i;
    if (i >= text.size() || text[i] != ';') return {};
    std::u32string_view name = text.substr(at + 1, i - at - 1);
    for (const NamedEntity& entity : kEntities)
        if (entity.name == name) return {entity.code, i + 1 - at};
    return {};
}

bool IsUnicodeSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Unicode's format characters (Cf) and its line and paragraph separators:
// a right-to-left override turns a terminal's line around, a zero-width one
// hides between letters, a separator breaks a line where no line feed is.
// The soft hyphen is left out: a Windows-1252 character the site writes in
// long words, which reorders or hides nothing.
bool IsFormatOrSeparator(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range ranges[] = {
        {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
        {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},
        {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (const Range& range : ranges)
        if (c >= range.first && c <= range.last) return true;
    return false;
}

}  // namespace

std::u32string Cp1252ToCodePoints(std::string_view cp1252) {
    return text::Cp1252ToCodePoints(cp1252, text::UndefinedByte::Dropped);
}

std::u32string DecodeHtmlEntities(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        Reference reference;
        if (text[at] == '&')
            reference = at + 1 < text.size() && text[at + 1] == '#' ? ReadNumericReference(text, at)
                                                                    : ReadNamedReference(text, at);
        if (reference.length == 0) {
            out += text[at++];
        } else {
            out += reference.code;
            at += reference.length;
        }
    }
    return out;
}

bool IsDocumentCharacter(char32_t c) {
    if (c == 0x09 || c == 0x0A || c == 0x0D) return true;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::u32string CleanText(std::u32string_view text) {
    std::u32string kept;
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept), IsDocumentCharacter);
    size_t first = 0, last = kept.size();
    while (first < last && IsUnicodeSpace(kept[first])) ++first;
    while (last > first && IsUnicodeSpace(kept[last - 1])) --last;
    return kept.substr(first, last - first);
}

std::string EscapedUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\r':
                // A reader turns a CR of the document into a line feed: as a
                // reference it stays the CR it was.
                out += "&#13;";
                break;
            default:
                if (IsDocumentCharacter(c)) text::AppendUtf8(out, c);
        }
    }
    return out;
}

std::string XmlText(std::string_view cp1252) { return EscapedUtf8(Cp1252ToCodePoints(cp1252)); }

std::u32string ReadableHtmlText(std::string_view cp1252) {
    return CleanText(DecodeHtmlEntities(Cp1252ToCodePoints(cp1252)));
}

std::string ReadableUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (char32_t c : DecodeHtmlEntities(Cp1252ToCodePoints(cp1252)))
        text::AppendUtf8(
            out, c == '\t' || c == '\n' || (c != '\r' && IsDocumentCharacter(c) && !IsFormatOrSeparator(c))
                     ? c
                     : U'?');
    return out;
}

}  // namespace xmltv

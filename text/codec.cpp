#include "text/codec.h"

namespace text {
namespace {

// Sections: the Windows-1252 table, UTF-8, UTF-16.

// Code points of 0x80..0x9F in Windows-1252; 0 where the code page has no
// character.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr char32_t kReplacement = 0xFFFD;

// The character a byte is read as, or none (false) for a dropped one.
bool Read(unsigned char byte, UndefinedByte undefined, char32_t& code) {
    if (!IsUndefinedCp1252(byte)) {
        code = Cp1252CodePoint(byte);
        return true;
    }
    switch (undefined) {
        case UndefinedByte::Replacement:
            code = kReplacement;
            return true;
        case UndefinedByte::C1Control:
            code = byte;
            return true;
        case UndefinedByte::Dropped:
            break;
    }
    return false;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool IsUndefinedCp1252(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 && kCp1252High[byte - 0x80] == 0;
}

char32_t Cp1252CodePoint(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0 || kCp1252High[byte - 0x80] == 0) return byte;
    return kCp1252High[byte - 0x80];
}

char Cp1252Byte(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
    if (code < 0xA0) return kCp1252High[code - 0x80] == 0 ? static_cast<char>(code) : '?';
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == code) return static_cast<char>(0x80 + i);
    return '?';
}

std::u32string Cp1252ToCodePoints(std::string_view cp1252, UndefinedByte undefined) {
    std::u32string out;
    out.reserve(cp1252.size());
    char32_t code = 0;
    for (unsigned char byte : cp1252)
        if (Read(byte, undefined, code)) out += code;
    return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252, UndefinedByte undefined) {
    std::string out;
    out.reserve(cp1252.size());
    char32_t code = 0;
    for (unsigned char byte : cp1252) {
        if (byte < 0x80)
            out += static_cast<char>(byte);
        else if (Read(byte, undefined, code))
            AppendUtf8(out, code);
    }
    return out;
}

std::u16string Cp1252ToUtf16(std::string_view cp1252, UndefinedByte undefined) {
    std::u16string out;
    out.reserve(cp1252.size());
    char32_t code = 0;
    for (unsigned char byte : cp1252)
        if (Read(byte, undefined, code)) out += static_cast<char16_t>(code);  // all in the BMP
    return out;
}

// ------------------------------------------------------------------- UTF-8

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

Utf8Step DecodeUtf8(std::string_view utf8, BadUtf8 rule) {
    const unsigned char lead = static_cast<unsigned char>(utf8[0]);
    auto bad = [&](std::size_t taken) {
        return rule == BadUtf8::EachByte ? Utf8Step{lead, 1, false} : Utf8Step{kReplacement, taken, false};
    };
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length;
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
    } else {
        return bad(1);  // a continuation byte, or a lead byte of an overlong or too large form
    }
    for (std::size_t taken = 1; taken < length; ++taken) {
        // Cut off, by the end of the text or by a byte that continues nothing:
        // what came so far is the bad sequence, the byte after it is read anew.
        if (taken >= utf8.size() || !IsContinuation(static_cast<unsigned char>(utf8[taken])))
            return bad(taken);
        const unsigned char next = static_cast<unsigned char>(utf8[taken]);
        // The second byte shows an overlong form, a surrogate or a character
        // past U+10FFFF.
        if (taken == 1 && ((lead == 0xE0 && next < 0xA0) || (lead == 0xED && next > 0x9F) ||
                           (lead == 0xF0 && next < 0x90) || (lead == 0xF4 && next > 0x8F)))
            return bad(2);
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length, true};
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        Utf8Step step = DecodeUtf8(utf8, BadUtf8::EachByte);
        out += step.wellFormed ? Cp1252Byte(step.code) : '?';
        utf8.remove_prefix(step.length);
    }
    return out;
}

// ------------------------------------------------------------------ UTF-16

void AppendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (code >> 10));
        out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        Utf8Step step = DecodeUtf8(utf8, BadUtf8::WholeSequence);
        AppendUtf16(out, step.code);
        utf8.remove_prefix(step.length);
    }
    return out;
}

std::u32string Utf16ToCodePoints(std::u16string_view utf16) {
    std::u32string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            out += 0x10000 + ((unit - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else {
            out += unit >= 0xD800 && unit <= 0xDFFF ? U'\xFFFD' : unit;
        }
    }
    return out;
}

std::string Utf16ToCp1252(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char16_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            // Nothing above U+FFFF is in the code page: a pair is one "?".
            if (unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
                ++i;
            out += '?';
        } else {
            out += Cp1252Byte(unit);
        }
    }
    return out;
}

}  // namespace text

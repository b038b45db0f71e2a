// Any bytes, read as UTF-8 or as Windows-1252: the first byte chooses (bit 7
// set: Windows-1252), so that each execution runs one reading at full speed.
// As UTF-8: under either
// rule for bad bytes, decoding takes every byte once, a well-formed step
// writes back as its own bytes, a bad step under the whole-sequence rule is
// one U+FFFD of at most a form's length, the UTF-16 made holds no lone
// surrogate, and a text without bad bytes gives the same Windows-1252
// directly and through UTF-16. As Windows-1252: every form read is
// well-formed UTF-8, the C1 controls' form gives every byte back through
// UTF-8 and UTF-16, and the dropped form lacks just the undefined bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_input.h"
#include "text/codec.h"

namespace {

using fuzz::Require;

// The number of steps `rule` takes over `utf8`, each checked; `wellFormed`
// tells whether every step was.
size_t CheckSteps(std::string_view utf8, text::BadUtf8 rule, bool& wellFormed) {
    size_t steps = 0;
    wellFormed = true;
    std::string again;  // one buffer for every step: the check allocates nothing a step
    for (std::string_view rest = utf8; !rest.empty(); ++steps) {
        text::Utf8Step step = text::DecodeUtf8(rest, rule);
        Require(step.length >= 1 && step.length <= 4 && step.length <= rest.size());
        if (step.wellFormed) {
            again.clear();
            text::AppendUtf8(again, step.code);
            Require(again == rest.substr(0, step.length));
            Require(step.code <= 0x10FFFF && (step.code < 0xD800 || step.code > 0xDFFF));
        } else {
            wellFormed = false;
            if (rule == text::BadUtf8::EachByte)
                Require(step.length == 1 && step.code == static_cast<unsigned char>(rest[0]));
            else
                Require(step.code == 0xFFFD);
        }
        rest.remove_prefix(step.length);
    }
    return steps;
}

// Whether every step of `utf8` is well-formed. The steps themselves are
// checked on the input read as UTF-8; the texts made from Windows-1252 only
// need to decode cleanly, so this walks them without writing each step back.
bool WellFormedUtf8(std::string_view utf8) {
    for (std::string_view rest = utf8; !rest.empty();) {
        const text::Utf8Step step = text::DecodeUtf8(rest, text::BadUtf8::WholeSequence);
        if (!step.wellFormed) return false;
        rest.remove_prefix(step.length);
    }
    return true;
}

bool WellFormedUtf16(std::u16string_view utf16) {
    for (size_t i = 0; i < utf16.size(); ++i) {
        if (utf16[i] >= 0xDC00 && utf16[i] <= 0xDFFF) return false;
        if (utf16[i] >= 0xD800 && utf16[i] <= 0xDBFF) {
            if (i + 1 >= utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

void CheckAsUtf8(const std::string& bytes) {
    bool wellFormed = false;
    const size_t eachByteSteps = CheckSteps(bytes, text::BadUtf8::EachByte, wellFormed);
    const std::string cp1252 = text::Utf8ToCp1252(bytes);
    Require(cp1252.size() == eachByteSteps);
    bool sameWellFormed = false;
    CheckSteps(bytes, text::BadUtf8::WholeSequence, sameWellFormed);
    Require(sameWellFormed == wellFormed);
    const std::u16string utf16 = text::Utf8ToUtf16(bytes);
    Require(WellFormedUtf16(utf16));
    if (wellFormed) Require(text::Utf16ToCp1252(utf16) == cp1252);
}

void CheckAsCp1252(const std::string& bytes) {
    const size_t size = bytes.size();
    size_t undefined = 0;
    for (unsigned char byte : bytes) undefined += text::IsUndefinedCp1252(byte) ? 1 : 0;
    const std::string file = text::Cp1252ToUtf8(bytes, text::UndefinedByte::C1Control);
    Require(WellFormedUtf8(file) && text::Utf8ToCp1252(file) == bytes);
    Require(text::Utf16ToCp1252(text::Cp1252ToUtf16(bytes, text::UndefinedByte::C1Control)) == bytes);
    const std::string shown = text::Cp1252ToUtf8(bytes);
    Require(WellFormedUtf8(shown) && text::Utf8ToCp1252(shown).size() == size);
    const std::string dropped = text::Cp1252ToUtf8(bytes, text::UndefinedByte::Dropped);
    Require(WellFormedUtf8(dropped) && text::Utf8ToCp1252(dropped).size() == size - undefined);
    Require(text::Cp1252ToCodePoints(bytes, text::UndefinedByte::Dropped).size() == size - undefined);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 0x80)
        CheckAsCp1252(bytes);
    else
        CheckAsUtf8(bytes);
    return 0;
}

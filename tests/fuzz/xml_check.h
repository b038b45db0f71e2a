// A small checker of well-formed XML 1.0 for the XMLTV writer's fuzz
// target: the bytes are UTF-8 of characters XML allows, the prolog is a
// declaration and a doctype, then one root element whose tags nest, whose
// names are names, whose attributes are unique and double-quoted, and in
// whose text and attribute values "<" never stands and "&" only begins a
// reference to a character or to one of the five predefined entities. No
// comments, processing instructions or CDATA sections are accepted beyond
// the declaration: the writer makes none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xml_check {

// Views into the checked document, which must outlive them.
struct Attribute {
    size_t element = 0;  // index into Result::elements
    std::string_view name;
    std::string_view value;  // as written, references undecoded
};

struct Result {
    bool wellFormed = false;
    std::string problem;                     // what is wrong, with its offset
    std::vector<std::string_view> elements;  // the name of every start tag, in document order
    std::vector<Attribute> attributes;       // every attribute, in document order

    // The value of `name` on element `element`, or nullptr.
    const std::string_view* AttributeOf(size_t element, std::string_view name) const {
        for (const Attribute& attribute : attributes)
            if (attribute.element == element && attribute.name == name) return &attribute.value;
        return nullptr;
    }
};

namespace detail {

inline bool IsXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes the UTF-8 sequence at `at`; 0 for a malformed one (overlong,
// surrogate, past U+10FFFF, cut short, a stray continuation byte).
inline size_t DecodeUtf8(std::string_view s, size_t at, uint32_t& code) {
    unsigned char lead = static_cast<unsigned char>(s[at]);
    size_t length;
    uint32_t minimum;
    if (lead < 0x80) return code = lead, 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, minimum = 0x80, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, minimum = 0x800, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, minimum = 0x10000, code = lead & 0x07;
    else
        return 0;
    if (at + length > s.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(s[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// ASCII names suffice for the writer's elements and attributes; a byte
// above 0x7F in a name is refused too, which is stricter than XML.
inline bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}
inline bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Checker {
public:
    explicit Checker(std::string_view doc) : doc_(doc) {}

    Result Run() {
        Result result;
        if (!CharactersAllowed()) return Fail(result);
        constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        if (doc_.substr(0, declaration.size()) != declaration) return Fail(result, "no XML declaration", 0);
        at_ = declaration.size();
        SkipSpace();
        constexpr std::string_view doctype = "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">";
        if (doc_.substr(at_, doctype.size()) == doctype) at_ += doctype.size();
        SkipSpace();
        if (at_ >= doc_.size() || doc_[at_] != '<') return Fail(result, "no root element", at_);
        result.elements.reserve(doc_.size() / 64);
        result.attributes.reserve(doc_.size() / 32);
        std::vector<std::string_view> open;
        bool rootClosed = false;
        while (at_ < doc_.size()) {
            if (doc_[at_] != '<') {
                if (open.empty()) {
                    if (!IsSpace(doc_[at_])) return Fail(result, "text outside the root element", at_);
                    ++at_;
                    continue;
                }
                if (!Text()) return Fail(result);
                continue;
            }
            if (at_ + 1 < doc_.size() && doc_[at_ + 1] == '/') {
                at_ += 2;
                std::string_view name;
                if (!Name(name)) return Fail(result);
                SkipSpace();
                if (at_ >= doc_.size() || doc_[at_] != '>') return Fail(result, "end tag not closed", at_);
                ++at_;
                if (open.empty() || open.back() != name)
                    return Fail(result, "end tag " + std::string(name) + " does not match", at_);
                open.pop_back();
                if (open.empty()) rootClosed = true;
                continue;
            }
            if (rootClosed) return Fail(result, "a second root element", at_);
            ++at_;
            std::string_view name;
            bool empty = false;
            if (!StartTag(result, name, empty)) return Fail(result);
            if (!empty)
                open.push_back(name);
            else if (open.empty())
                rootClosed = true;
        }
        if (!open.empty()) return Fail(result, "element " + std::string(open.back()) + " not closed", at_);
        if (!rootClosed) return Fail(result, "no root element", at_);
        result.wellFormed = true;
        return result;
    }

private:
    Result Fail(Result& result, std::string problem = {}, size_t at = 0) {
        if (!problem.empty()) problem_ = problem + " at " + std::to_string(at);
        result.wellFormed = false;
        result.problem = problem_;
        return result;
    }
    bool Problem(const std::string& problem) {
        problem_ = problem + " at " + std::to_string(at_);
        return false;
    }

    bool CharactersAllowed() {
        for (size_t i = 0; i < doc_.size();) {
            uint32_t code = 0;
            size_t length = DecodeUtf8(doc_, i, code);
            if (length == 0) return at_ = i, Problem("malformed UTF-8");
            if (!IsXmlChar(code)) return at_ = i, Problem("a character XML 1.0 does not allow");
            i += length;
        }
        return true;
    }

    void SkipSpace() {
        while (at_ < doc_.size() && IsSpace(doc_[at_])) ++at_;
    }

    bool Name(std::string_view& name) {
        size_t start = at_;
        if (at_ >= doc_.size() || !IsNameStart(doc_[at_])) return Problem("not a name");
        while (at_ < doc_.size() && IsNameChar(doc_[at_])) ++at_;
        name = doc_.substr(start, at_ - start);
        return true;
    }

    // "&" at `at_`: a predefined entity or a character reference to a
    // character XML allows.
    bool Reference() {
        size_t semicolon = doc_.find(';', at_);
        if (semicolon == std::string_view::npos || semicolon - at_ > 12) return Problem("a bare &");
        std::string_view body = doc_.substr(at_ + 1, semicolon - at_ - 1);
        if (body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos") {
            at_ = semicolon + 1;
            return true;
        }
        if (body.size() < 2 || body[0] != '#') return Problem("an unknown entity");
        bool hex = body[1] == 'x';
        std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return Problem("a reference without digits");
        uint64_t code = 0;
        for (char c : digits) {
            int digit = c >= '0' && c <= '9'          ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
            if (digit < 0) return Problem("a reference with a wrong digit");
            code = code * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
            if (code > 0x10FFFF) return Problem("a reference past U+10FFFF");
        }
        if (!IsXmlChar(static_cast<uint32_t>(code))) return Problem("a reference to a character XML forbids");
        at_ = semicolon + 1;
        return true;
    }

    bool Text() {
        while (at_ < doc_.size() && doc_[at_] != '<') {
            if (doc_[at_] == '&') {
                if (!Reference()) return false;
                continue;
            }
            if (doc_.substr(at_, 3) == "]]>") return Problem("]]> in text");
            ++at_;
        }
        return true;
    }

    // The tag's name and attributes go into `result`.
    bool StartTag(Result& result, std::string_view& name, bool& empty) {
        if (!Name(name)) return false;
        const size_t element = result.elements.size();
        result.elements.push_back(name);
        const size_t firstAttribute = result.attributes.size();
        for (;;) {
            size_t before = at_;
            SkipSpace();
            if (at_ >= doc_.size()) return Problem("start tag not closed");
            if (doc_[at_] == '>') return ++at_, true;
            if (doc_.substr(at_, 2) == "/>") return at_ += 2, empty = true, true;
            if (at_ == before) return Problem("no blank before an attribute");
            std::string_view attribute;
            if (!Name(attribute)) return false;
            for (size_t i = firstAttribute; i < result.attributes.size(); ++i)
                if (result.attributes[i].name == attribute)
                    return Problem("attribute " + std::string(attribute) + " twice");
            SkipSpace();
            if (at_ >= doc_.size() || doc_[at_] != '=') return Problem("attribute without =");
            ++at_;
            SkipSpace();
            if (at_ >= doc_.size() || doc_[at_] != '"')
                return Problem("attribute value not in double quotes");
            size_t valueStart = ++at_;
            while (at_ < doc_.size() && doc_[at_] != '"') {
                if (doc_[at_] == '<') return Problem("< in an attribute value");
                if (doc_[at_] == '&') {
                    if (!Reference()) return false;
                    continue;
                }
                ++at_;
            }
            if (at_ >= doc_.size()) return Problem("attribute value not closed");
            result.attributes.push_back({element, attribute, doc_.substr(valueStart, at_ - valueStart)});
            ++at_;
        }
    }

    std::string_view doc_;
    size_t at_ = 0;
    std::string problem_;
};

}  // namespace detail

inline Result Check(std::string_view document) { return detail::Checker(document).Run(); }

}  // namespace xml_check

// Streaming XML reader service: a document read node by node as its bytes
// are asked for, in memory that does not grow with the document. Document
// type declarations are never followed (no external subset or entity is
// read or fetched) and entities declared in the document are refused, never
// expanded.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Gives up to `size` bytes of the document into `buffer`: how many it gave,
// 0 at its end, negative when they could not be read.
using XmlByteSource = std::function<long(char* buffer, size_t size)>;

enum class XmlNodeKind { StartElement, EndElement, Text };

// One node: an element's start (with its attributes; an empty element is
// followed by its end) or end, or the text between (character data and
// CDATA). Names and texts are UTF-8, views into the reader's own memory
// that stay valid until the next NextXmlNode: nothing is copied for the
// many nodes a caller passes over.
struct XmlNode {
    XmlNodeKind kind = XmlNodeKind::Text;
    std::string_view name;
    std::string_view text;
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
    int depth = 0;  // 0 for the root element
};

// The most levels of elements a document may nest: XMLTV needs four.
inline constexpr int MostXmlDepth = 32;

struct XmlReader;
struct XmlReaderRelease {
    void operator()(XmlReader* reader) const;
};
using XmlReaderPtr = std::unique_ptr<XmlReader, XmlReaderRelease>;

// A reader over `source`; nothing is read until the first NextXmlNode.
// Never null: a system without a parser gives a reader whose first step
// fails with a reason.
XmlReaderPtr OpenXmlReader(XmlByteSource source);

enum class XmlStep { Node, End, Failed };

// The next node into `node`; End after the root element has closed,
// Failed (for good) on a document that is not well-formed, declares
// entities, refers to one that is not XML's own, nests deeper than
// MostXmlDepth, or whose bytes could not be read.
XmlStep NextXmlNode(XmlReader& reader, XmlNode& node);

// Passes over the rest of the element whose start NextXmlNode gave last,
// its content and its end, without giving their nodes: the next node is the
// one after it. False when the reader failed (for good).
bool SkipXmlElement(XmlReader& reader);

// Why the reader failed, for a person (ASCII); empty while it has not.
std::string XmlReaderProblem(XmlReader& reader);

}  // namespace platform

// The XML reader over libxml2's xmlTextReader, fed through its I/O callbacks.
// Its options leave out DTD loading, entity substitution and network access;
// the internal subset is still parsed, so a declared entity is seen and the
// document refused before any reference to it.
#include "platform/xml_reader.h"

#include <libxml/xmlreader.h>

#include <cstring>

namespace platform {

struct XmlReader {
    XmlByteSource source;
    xmlTextReaderPtr reader = nullptr;
    std::string problem;
    bool pendingEnd = false;  // an empty element's end, given at the next step
    XmlNode emptyElement;
    bool failed = false;
    std::vector<std::string> values;      // the current element's attribute values
    std::vector<std::string_view> names;  // and names, the parser's dictionary's
    bool positioned = false;          // a skip has read the next node already
    bool ended = false;               // a skip has reached the document's end
};

void XmlReaderRelease::operator()(XmlReader* reader) const {
    if (reader->reader != nullptr) xmlFreeTextReader(reader->reader);
    delete reader;
}

namespace {

int ReadBytes(void* context, char* buffer, int size) {
    auto* owner = static_cast<XmlReader*>(context);
    long got = owner->source(buffer, static_cast<size_t>(size));
    if (got < 0) {
        if (owner->problem.empty()) owner->problem = "the document could not be read";
        return -1;
    }
    return static_cast<int>(got);
}

int CloseBytes(void*) { return 0; }

// The parser's own message, first one kept: the one that says what is wrong.
void KeepError(void* context, xmlErrorPtr error) {
    auto* owner = static_cast<XmlReader*>(context);
    if (error == nullptr || error->level < XML_ERR_ERROR || !owner->problem.empty()) return;
    std::string message = error->message != nullptr ? error->message : "the document is not well-formed XML";
    // One line: the parser breaks some of its messages in two.
    for (char& c : message)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    while (!message.empty() && message.back() == ' ') message.pop_back();
    owner->problem = "not well-formed XML at line " + std::to_string(error->line) + ": " + message;
}

// The parser's text as a view: names are its dictionary's (valid while the
// reader lives), values its current node's (valid until the next read).
std::string_view View(const xmlChar* text) {
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

XmlStep Fail(XmlReader& reader, const std::string& problem) {
    if (reader.problem.empty()) reader.problem = problem;
    reader.failed = true;
    return XmlStep::Failed;
}

}  // namespace

XmlReaderPtr OpenXmlReader(XmlByteSource source) {
    XmlReaderPtr owner(new XmlReader);
    owner->source = std::move(source);
    owner->reader = xmlReaderForIO(ReadBytes, CloseBytes, owner.get(), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    if (owner->reader == nullptr)
        owner->problem = "the XML parser could not be started";
    else
        xmlTextReaderSetStructuredErrorHandler(owner->reader, KeepError, owner.get());
    return owner;
}

XmlStep NextXmlNode(XmlReader& reader, XmlNode& node) {
    if (reader.failed || reader.reader == nullptr) return Fail(reader, reader.problem);
    if (reader.pendingEnd) {
        reader.pendingEnd = false;
        node = std::move(reader.emptyElement);
        node.kind = XmlNodeKind::EndElement;
        node.attributes.clear();
        return XmlStep::Node;
    }
    if (reader.ended) return XmlStep::End;
    for (;;) {
        int read = reader.positioned ? 1 : xmlTextReaderRead(reader.reader);
        reader.positioned = false;
        if (read == 0) return XmlStep::End;
        if (read < 0) return Fail(reader, "not well-formed XML");
        // The parser goes on after some errors (an entity it does not know);
        // a guide with any error is refused all the same.
        if (!reader.problem.empty()) return Fail(reader, reader.problem);
        int type = xmlTextReaderNodeType(reader.reader);
        int depth = xmlTextReaderDepth(reader.reader);
        switch (type) {
            case XML_READER_TYPE_DOCUMENT_TYPE: {
                xmlNodePtr current = xmlTextReaderCurrentNode(reader.reader);
                auto* dtd = reinterpret_cast<xmlDtdPtr>(current);
                if (dtd != nullptr && (dtd->entities != nullptr || dtd->pentities != nullptr))
                    return Fail(reader, "the document declares entities, which are never expanded");
                continue;
            }
            case XML_READER_TYPE_ENTITY_REFERENCE:
                return Fail(reader, "the document refers to an entity that XML does not define (&" +
                                        std::string(View(xmlTextReaderConstName(reader.reader))) + ";)");
            case XML_READER_TYPE_ELEMENT: {
                if (depth >= MostXmlDepth) return Fail(reader, "the document nests its elements too deep");
                node.kind = XmlNodeKind::StartElement;
                node.name = View(xmlTextReaderConstName(reader.reader));
                node.text = {};
                node.depth = depth;
                node.attributes.clear();
                bool empty = xmlTextReaderIsEmptyElement(reader.reader) == 1;
                // A value made of several pieces is built in one buffer of
                // the parser's, which the next value overwrites: each is
                // copied into a string of the reader's, kept for the next,
                // and viewed once all are copied (a growing vector moves them).
                size_t count = 0;
                for (; xmlTextReaderMoveToNextAttribute(reader.reader) == 1; ++count) {
                    if (count == reader.values.size()) {
                        reader.values.emplace_back();
                        reader.names.emplace_back();
                    }
                    reader.names[count] = View(xmlTextReaderConstName(reader.reader));
                    reader.values[count].assign(View(xmlTextReaderConstValue(reader.reader)));
                }
                for (size_t n = 0; n < count; ++n)
                    node.attributes.emplace_back(reader.names[n], reader.values[n]);
                if (empty) {
                    reader.pendingEnd = true;
                    reader.emptyElement.name = node.name;
                    reader.emptyElement.depth = depth;
                }
                return XmlStep::Node;
            }
            case XML_READER_TYPE_END_ELEMENT:
                node.kind = XmlNodeKind::EndElement;
                node.name = View(xmlTextReaderConstName(reader.reader));
                node.text = {};
                node.attributes.clear();
                node.depth = depth;
                return XmlStep::Node;
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_CDATA:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
                node.kind = XmlNodeKind::Text;
                node.name = {};
                node.attributes.clear();
                node.text = View(xmlTextReaderConstValue(reader.reader));
                node.depth = depth;
                return XmlStep::Node;
            default:
                continue;  // comments, processing instructions, blanks between elements
        }
    }
}

bool SkipXmlElement(XmlReader& reader) {
    if (reader.failed) return false;
    if (reader.pendingEnd) {
        reader.pendingEnd = false;
        return true;
    }
    // From the element itself (the attributes were read), to its next
    // sibling or the end of its parent, past its subtree.
    xmlTextReaderMoveToElement(reader.reader);
    int moved = xmlTextReaderNext(reader.reader);
    if (moved < 0 || !reader.problem.empty()) {
        Fail(reader, "not well-formed XML");
        return false;
    }
    if (moved == 0)
        reader.ended = true;
    else
        reader.positioned = true;
    return true;
}

std::string XmlReaderProblem(XmlReader& reader) { return reader.problem; }

}  // namespace platform

// The XML reader of the Windows builds. Until the system's XmlLite reader is
// loaded here, a guide is refused with a reason at its first node, so that
// a Windows user who names one gets a clear message and the failed-download
// file, never a crash.
#include "platform/xml_reader.h"

namespace platform {

struct XmlReader {
    std::string problem = "XMLTV guides are not read by the Windows build of this version";
};

void XmlReaderRelease::operator()(XmlReader* reader) const { delete reader; }

XmlReaderPtr OpenXmlReader(XmlByteSource) { return XmlReaderPtr(new XmlReader); }

XmlStep NextXmlNode(XmlReader&, XmlNode&) { return XmlStep::Failed; }

std::string XmlReaderProblem(XmlReader& reader) { return reader.problem; }

}  // namespace platform

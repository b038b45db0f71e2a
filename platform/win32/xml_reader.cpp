// The XML reader over the system's XmlLite (xmllite.dll, part of Windows
// since XP SP3), loaded at the first guide from the system folder so that
// the library's import list stays the one XP has; a system without it
// gives a clear reason. DTD processing is allowed only so that the usual
// <!DOCTYPE tv SYSTEM "xmltv.dtd"> is read: no resolver is set, so no
// external subset or entity is ever opened or fetched, and a document whose
// prolog declares an entity is refused before XmlLite could expand one.
//
// Sections: the byte stream XmlLite reads from; loading XmlLite; the reader.
#include "platform/xml_reader.h"

#include <windows.h>
#include <xmllite.h>

#include <string_view>

#include "text/codec.h"

namespace platform {
namespace {

// --- The byte stream: an IStream over the source whose Read is all that
// XmlLite calls; it watches the prolog for entity declarations.
class SourceStream final : public IStream {
public:
    explicit SourceStream(XmlByteSource source) : source_(std::move(source)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
        if (read != nullptr) *read = 0;
        if (failed_) return E_FAIL;
        long got = source_(static_cast<char*>(buffer), size);
        if (got < 0) {
            failed_ = true;
            if (problem_.empty()) problem_ = "the document could not be read";
            return E_FAIL;
        }
        WatchProlog(std::string_view(static_cast<const char*>(buffer), static_cast<size_t>(got)));
        if (failed_) return E_FAIL;
        if (read != nullptr) *read = static_cast<ULONG>(got);
        return got == 0 ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

    const std::string& Problem() const { return problem_; }

private:
    // Until the root element begins (a "<" before a name), an "<!ENTITY"
    // is a declaration of the internal subset: the document is refused.
    void WatchProlog(std::string_view bytes) {
        static constexpr char declaration[] = "<!ENTITY";
        for (char c : bytes) {
            if (inBody_) return;
            for (size_t i = 0; i + 1 < sizeof tail_; ++i) tail_[i] = tail_[i + 1];
            tail_[sizeof tail_ - 1] = c;
            if (std::string_view(tail_, sizeof tail_) == std::string_view(declaration, sizeof tail_)) {
                failed_ = true;
                problem_ = "the document declares entities, which are never expanded";
                return;
            }
            if (tail_[sizeof tail_ - 2] == '<') {
                unsigned char b = static_cast<unsigned char>(c);
                if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b >= 0x80) inBody_ = true;
            }
        }
    }

    XmlByteSource source_;
    LONG references_ = 1;
    bool failed_ = false;
    bool inBody_ = false;
    char tail_[8] = {};  // the last bytes read, for the declaration's eight
    std::string problem_;
};

// --- Loading XmlLite: once a process, from the system folder by its full
// path (never the current or the host's folder), kept until the process
// ends: a reader may be made at any later call.
// IXmlReader's interface id, as xmllite.h declares it (its import library
// is not linked, so the id is defined here).
constexpr GUID ReaderInterface = {
    0x7279fc81, 0x709d, 0x4095, {0xb6, 0x3d, 0x69, 0xfe, 0x4b, 0x0d, 0x90, 0x30}};

using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateXmlReaderFunction CreateReaderFunction() {
    static CreateXmlReaderFunction create = [] {
        char folder[MAX_PATH];
        UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH - 16) return CreateXmlReaderFunction{};
        std::string path = std::string(folder, length) + "\\xmllite.dll";
        HMODULE module = LoadLibraryA(path.c_str());
        if (module == nullptr) return CreateXmlReaderFunction{};
        return reinterpret_cast<CreateXmlReaderFunction>(
            reinterpret_cast<void*>(GetProcAddress(module, "CreateXmlReader")));
    }();
    return create;
}

std::string Utf8Of(const WCHAR* text, UINT length) {
    std::u16string_view wide(reinterpret_cast<const char16_t*>(text), length);
    std::string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        text::AppendUtf8(out, c);
    }
    return out;
}

std::string HexOf(HRESULT result) {
    static const char hex[] = "0123456789ABCDEF";
    std::string code = "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        code += hex[(static_cast<unsigned long>(result) >> shift) & 15];
    return code;
}

}  // namespace

// --- The reader.
struct XmlReader {
    IXmlReader* reader = nullptr;
    SourceStream* stream = nullptr;
    std::string problem;
    bool failed = false;
    bool pendingEnd = false;
    XmlNode emptyElement;
    // What the current node's views look at: XmlLite's texts are UTF-16,
    // made UTF-8 here and kept until the next node.
    std::string name, text, emptyName;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Elements open around the current node, counted here: Wine's XmlLite
    // gives an end element the depth of its content.
    int open = 0;
};

void XmlReaderRelease::operator()(XmlReader* reader) const {
    if (reader->reader != nullptr) reader->reader->Release();
    if (reader->stream != nullptr) reader->stream->Release();
    delete reader;
}

XmlReaderPtr OpenXmlReader(XmlByteSource source) {
    XmlReaderPtr owner(new XmlReader);
    CreateXmlReaderFunction create = CreateReaderFunction();
    if (create == nullptr) {
        owner->problem =
            "this system has no XML reader (xmllite.dll): XMLTV guides need Windows XP SP3 or later";
        return owner;
    }
    void* made = nullptr;
    if (FAILED(create(ReaderInterface, &made, nullptr)) || made == nullptr) {
        owner->problem = "the XML reader could not be started";
        return owner;
    }
    owner->reader = static_cast<IXmlReader*>(made);
    owner->stream = new SourceStream(std::move(source));
    IXmlReader& reader = *owner->reader;
    // The depth and the entities are bounded here as well; Wine's XmlLite
    // does not take these two properties, so their refusal is let pass.
    reader.SetProperty(XmlReaderProperty_MaxElementDepth, MostXmlDepth + 1);
    reader.SetProperty(XmlReaderProperty_MaxEntityExpansion, 1);
    HRESULT dtd = reader.SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse);
    HRESULT resolver = reader.SetProperty(XmlReaderProperty_XmlResolver, 0);
    HRESULT input = reader.SetInput(static_cast<IStream*>(owner->stream));
    if (FAILED(dtd) || FAILED(resolver) || FAILED(input))
        owner->problem = "the XML reader could not be set up (" +
                         HexOf(FAILED(dtd)        ? dtd
                               : FAILED(resolver) ? resolver
                                                  : input) +
                         (FAILED(dtd)        ? " DTD"
                          : FAILED(resolver) ? " resolver"
                                             : " input") +
                         ")";
    return owner;
}

namespace {

XmlStep Fail(XmlReader& reader, const std::string& problem) {
    if (reader.stream != nullptr && !reader.stream->Problem().empty())
        reader.problem = reader.stream->Problem();
    else if (reader.problem.empty())
        reader.problem = problem;
    reader.failed = true;
    return XmlStep::Failed;
}

std::string CurrentName(IXmlReader& reader) {
    const WCHAR* name = nullptr;
    UINT length = 0;
    if (FAILED(reader.GetQualifiedName(&name, &length)) || name == nullptr) return {};
    return Utf8Of(name, length);
}

std::string CurrentValue(IXmlReader& reader) {
    const WCHAR* value = nullptr;
    UINT length = 0;
    if (FAILED(reader.GetValue(&value, &length)) || value == nullptr) return {};
    return Utf8Of(value, length);
}

}  // namespace

XmlStep NextXmlNode(XmlReader& reader, XmlNode& node) {
    if (reader.failed) return XmlStep::Failed;
    if (reader.reader == nullptr || !reader.problem.empty()) return Fail(reader, reader.problem);
    if (reader.pendingEnd) {
        reader.pendingEnd = false;
        node = std::move(reader.emptyElement);
        node.kind = XmlNodeKind::EndElement;
        node.attributes.clear();
        return XmlStep::Node;
    }
    IXmlReader& xml = *reader.reader;
    for (;;) {
        XmlNodeType type = XmlNodeType_None;
        HRESULT result = xml.Read(&type);
        if (result == S_FALSE) return XmlStep::End;
        if (result != S_OK) {
            UINT line = 0;
            xml.GetLineNumber(&line);
            return Fail(reader, "not well-formed XML at line " + std::to_string(line) + " (XmlLite error " +
                                    HexOf(result) + ")");
        }
        const int depth = type == XmlNodeType_EndElement ? reader.open - 1 : reader.open;
        switch (type) {
            case XmlNodeType_Element: {
                if (depth >= MostXmlDepth) return Fail(reader, "the document nests its elements too deep");
                node.kind = XmlNodeKind::StartElement;
                reader.name = CurrentName(xml);
                node.name = reader.name;
                node.text = {};
                node.depth = depth;
                node.attributes.clear();
                bool empty = xml.IsEmptyElement() != FALSE;
                reader.attributes.clear();
                for (HRESULT at = xml.MoveToFirstAttribute(); at == S_OK; at = xml.MoveToNextAttribute())
                    reader.attributes.emplace_back(CurrentName(xml), CurrentValue(xml));
                for (const auto& [name, value] : reader.attributes) node.attributes.emplace_back(name, value);
                xml.MoveToElement();
                if (empty) {
                    reader.pendingEnd = true;
                    reader.emptyName = reader.name;
                    reader.emptyElement.name = reader.emptyName;
                    reader.emptyElement.depth = node.depth;
                } else {
                    ++reader.open;
                }
                return XmlStep::Node;
            }
            case XmlNodeType_EndElement:
                --reader.open;
                node.kind = XmlNodeKind::EndElement;
                reader.name = CurrentName(xml);
                node.name = reader.name;
                node.text = {};
                node.attributes.clear();
                node.depth = depth;
                return XmlStep::Node;
            case XmlNodeType_Text:
            case XmlNodeType_CDATA:
            case XmlNodeType_Whitespace:
                node.kind = XmlNodeKind::Text;
                node.name = {};
                node.attributes.clear();
                reader.text = CurrentValue(xml);
                node.text = reader.text;
                node.depth = depth;
                return XmlStep::Node;
            default:
                continue;  // the declaration, the document type, comments, processing instructions
        }
    }
}

bool SkipXmlElement(XmlReader& reader) {
    if (reader.failed) return false;
    if (reader.pendingEnd) {
        reader.pendingEnd = false;
        return true;
    }
    if (reader.reader == nullptr) return false;
    // XmlLite has no skip of its own: read on to the element's end.
    const int outside = reader.open - 1;
    for (;;) {
        XmlNodeType type = XmlNodeType_None;
        HRESULT result = reader.reader->Read(&type);
        if (result != S_OK) {
            Fail(reader, "not well-formed XML (XmlLite error " + HexOf(result) + ")");
            return false;
        }
        if (type == XmlNodeType_Element && reader.reader->IsEmptyElement() == FALSE) {
            if (reader.open >= MostXmlDepth) {
                Fail(reader, "the document nests its elements too deep");
                return false;
            }
            ++reader.open;
        } else if (type == XmlNodeType_EndElement && --reader.open == outside) {
            return true;
        }
    }
}

std::string XmlReaderProblem(XmlReader& reader) { return reader.problem; }

}  // namespace platform

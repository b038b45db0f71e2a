#include "xmltv/file_uri.h"

#include "text/text.h"

namespace xmltv {
namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string PercentEncoded(std::string_view utf8Path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8Path) {
        if (IsUnreserved(c) || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string FileUri(std::string_view nativePath) {
    std::string path = text::Cp1252ToUtf8(nativePath);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':')
        return "file:///" + path.substr(0, 2) + PercentEncoded(std::string_view(path).substr(2));
    if (path.size() >= 2 && path[0] == '/' && path[1] == '/') return "file:" + PercentEncoded(path);
    if (!path.empty() && path[0] == '/') return "file://" + PercentEncoded(path);
    return "file:" + PercentEncoded(path);
}

}  // namespace xmltv

// "file:" URIs of the channel logos, from native paths.
#pragma once

#include <string>
#include <string_view>

namespace xmltv {

// The file URI of a native absolute path in Windows-1252: a drive path
// ("C:\Skins\TvIkoner\1.gif" gives "file:///C:/Skins/TvIkoner/1.gif"), a
// network path ("\\server\share\1.gif" gives "file://server/share/1.gif")
// or a POSIX path ("/srv/logo 1.gif" gives "file:///srv/logo%201.gif").
// Backslashes become "/"; every byte of the UTF-8 path other than a-z, A-Z,
// 0-9, "-", ".", "_", "~" and "/" is percent-encoded (the drive's ":"
// stays). A relative path gives a relative "file:" reference. The result
// is ASCII and still needs XML escapes only in theory: it holds none of
// & < > ".
std::string FileUri(std::string_view nativePath);

}  // namespace xmltv

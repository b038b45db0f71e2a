#include "xmltv/file_uri.h"

#include <gtest/gtest.h>

namespace {

TEST(FileUris, DrivePathsNetworkPathsAndPosixPaths) {
    struct Row {
        const char* name;
        const char* path;
        const char* uri;
    };
    const Row rows[] = {
        {"a drive path", "C:\\Samurize\\Skins\\TvIkoner\\1.gif", "file:///C:/Samurize/Skins/TvIkoner/1.gif"},
        {"blanks and Danish letters", "C:\\Program Files\\Tv Ikoner\\Kanal ØST.gif",
         "file:///C:/Program%20Files/Tv%20Ikoner/Kanal%20%C3%98ST.gif"},
        {"a drive path with slashes", "d:/logos/tv2.png", "file:///d:/logos/tv2.png"},
        {"a network path", "\\\\server\\share\\tv 2.gif", "file://server/share/tv%202.gif"},
        {"a POSIX path", "/home/ib/.cache/sendora/logos/3.gif", "file:///home/ib/.cache/sendora/logos/3.gif"},
        {"what a URI reserves", "/a#b?c%d&e\"f<g>h;i:j+k'l",
         "file:///a%23b%3Fc%25d%26e%22f%3Cg%3Eh%3Bi%3Aj%2Bk%27l"},
        {"unreserved characters stay", "/A-Z_a.z~0", "file:///A-Z_a.z~0"},
        {"a relative path stays relative", "logos\\1.gif", "file:logos/1.gif"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(xmltv::FileUri(row.path), row.uri);
    }
}

}  // namespace

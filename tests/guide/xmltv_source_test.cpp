// The XMLTV guide as the listings source of a channel's download: a file on
// disk, plain or gzip-compressed (told by its bytes), writes every matched
// channel's cache file and later days with no request to the site; a guide
// that gives nothing leaves the failed-download file and a reason.
#include "guide/xmltv/xmltv_source.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>

#include "guide/channel_download.h"
#include "guide/xmltv/document_bytes.h"
#include "tests/guide/guide_test_support.h"

namespace {

std::string Gzip(const std::string& plain) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, plain.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// 15 January 2027, 12:00 in the doubles' zone (UTC).
const platform::LocalTime Noon{2027, 1, 15, 5, 12, 0, 0, 0};

const std::string Guide =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv>"
    "<channel id=\"dr1.dk\"><display-name>DR1</display-name></channel>"
    "<channel id=\"tv2.dk\"><display-name>TV 2</display-name></channel>"
    "<programme start=\"20270115200000 +0100\" stop=\"20270115210000 +0100\" channel=\"dr1.dk\">"
    "<title>Aftenshowet</title><category>Magasin</category></programme>"
    "<programme start=\"20270116200000 +0100\" stop=\"20270116210000 +0100\" channel=\"dr1.dk\">"
    "<title>L\xC3\xB8rdag</title></programme>"
    "<programme start=\"20270115180000 +0000\" stop=\"20270115183000 +0000\" channel=\"tv2.dk\">"
    "<title>Nyheder</title></programme></tv>\n";

class XmltvSource : public guide_test::LoadedPlugin {
protected:
    void SetUp() override {
        LoadedPlugin::SetUp();
        fake::SetNow(Noon);
    }
    std::string WriteGuide(const std::string& name, const std::string& bytes) {
        std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        fake::RegistrySet(settings::SettingsKey, "ListingsSource", path);
        return path;
    }
    guide::DownloadProblem Download(const std::string& channel) {
        guide::ChannelDownload download(channel, "0", "0");
        guide::AwaitDownload(download);
        return download.Problem();
    }
};

TEST_F(XmltvSource, APlainOrCompressedGuideWritesEveryMatchedChannelsDaysWithoutTheSite) {
    for (const char* name : {"guide.xml", "guide.xml.gz", "compressed-but-named.xml"}) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(folder_ + "/Sendora");
        bool compress = std::string(name) != "guide.xml";
        std::string path = WriteGuide(name, compress ? Gzip(Guide) : Guide);
        EXPECT_FALSE(Download("DR1").Any());
        EXPECT_TRUE(fake::HttpRequests().empty());
        EXPECT_EQ(ReadCacheFile("DR1.txt"),
                  "[Data fra " + path +
                      " for DR1 Fredag opdateret d. 15/01/2027 kl. 12:00:00]\r\n"
                      "==19:00##20:00##Aftenshowet##N/A##Magasin##KanalID=3###\r\n"
                      "[Channel Info: Day = \"Fredag\" LastDayEnd = \"20:00\"]\r\n");
        // One read of the guide writes the other channels and the later days too.
        EXPECT_NE(ReadCacheFile("TV2.txt").find("==18:00##18:30##Nyheder##N/A##N/A##KanalID=1###\r\n"),
                  std::string::npos);
        EXPECT_NE(ReadCacheFile("Dage/DR1.1.txt").find("==19:00##20:00##L\xF8rdag##"), std::string::npos);
        EXPECT_FALSE(CacheFileExists("DR2.txt"));
    }
}

TEST_F(XmltvSource, AGuideThatGivesNothingLeavesTheFailedDownloadFileAndItsReason) {
    std::string truncatedGzip = Gzip(Guide);
    truncatedGzip.resize(truncatedGzip.size() / 2);
    struct Row {
        const char* name;
        std::string bytes;
        const char* channel;
        const char* reason;
    };
    const Row rows[] = {
        {"not XML", "Ingen guide her", "DR1", "not well-formed XML"},
        {"an HTML error page", "<html><head><title>500</title></head></html>", "DR1",
         "root element is <html>"},
        {"a truncated gzip", truncatedGzip, "DR1", "gzip is truncated"},
        {"a damaged gzip", std::string("\x1F\x8B\x08\x00garbage-garbage-garbage", 28), "DR1", "gzip"},
        {"entities declared", "<!DOCTYPE tv [<!ENTITY a \"x\">]><tv/>", "DR1", "declares entities"},
        {"a channel the guide lacks", Guide, "DR2", "no channel that answers to DR2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = WriteGuide("guide.xml", row.bytes);
        guide::DownloadProblem problem = Download(row.channel);
        EXPECT_NE(problem.guideProblem.find(row.reason), std::string::npos) << problem.guideProblem;
        EXPECT_EQ(problem.url, path);
        std::string file = ReadCacheFile(std::string(row.channel) + ".txt");
        EXPECT_NE(file.find("==##00:35##N/A####N/A##KanalID="), std::string::npos) << file;
    }
    EXPECT_TRUE(fake::HttpRequests().empty());
}

// A large guide is read a slice at a time: a download's Advance returns
// between slices, never holding its caller for the whole guide.
TEST_F(XmltvSource, ALargeGuideIsReadOverSeveralAdvancesAndGivesTheSameFile) {
    std::string many = Guide.substr(0, Guide.rfind("</tv>"));
    // Each programme of a channel no key answers to is one node; more of
    // them than one slice reads.
    for (int i = 0; i < 250000; ++i)
        many +=
            "<programme start=\"20270115180000 +0000\" channel=\"elsewhere\"><title>x</title></programme>";
    WriteGuide("guide.xml", many + "</tv>\n");
    guide::ChannelDownload download("DR1", "0", "0");
    int advances = 1;
    while (!download.Advance()) ++advances;
    EXPECT_GT(advances, 1);
    EXPECT_FALSE(download.Problem().Any());
    EXPECT_FALSE(download.ListingPageEmpty());  // no page, and none that failed
    EXPECT_NE(
        ReadCacheFile("DR1.txt").find("\r\n==19:00##20:00##Aftenshowet##N/A##Magasin##KanalID=3###\r\n"),
        std::string::npos);
}

TEST(DocumentBytes, AGzipThatExpandsPastTheBoundStopsThere) {
    std::string path = fake::MakeTempFolder() + "/bomb.gz";
    std::ofstream(path, std::ios::binary) << Gzip(std::string(4 * 1024 * 1024, ' '));
    guide::xmltv::DocumentBytes bytes(path, 1024 * 1024);
    char buffer[64 * 1024];
    long got = 0;
    while ((got = bytes.Read(buffer, sizeof buffer)) > 0) {
    }
    EXPECT_EQ(got, -1);
    EXPECT_NE(bytes.Problem().find("expands past"), std::string::npos) << bytes.Problem();
    EXPECT_LE(bytes.BytesGiven(), 1024u * 1024 + sizeof buffer);
}

}  // namespace

// The XMLTV guide as the listings source of a channel's download: a file on
// disk, plain or gzip-compressed (told by its bytes), writes every matched
// channel's cache file and later days with no request to the site; a guide
// that gives nothing leaves the failed-download file and a reason.
#include "guide/xmltv/xmltv_source.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>

#include "cli/command_support.h"
#include "guide/cache_file.h"
#include "guide/channel_download.h"
#include "guide/xmltv/document_bytes.h"
#include "guide/xmltv/kept_guide.h"
#include "guide/xmltv/xmltv_listings.h"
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

// A guide at an address, served by the doubles: fetched into the cache
// folder, kept there, and read from there while it serves.
class GuideAddress : public XmltvSource {
protected:
    static constexpr const char* Address = "http://127.0.0.1:9/guide.xml.gz";
    void SetUp() override {
        XmltvSource::SetUp();
        fake::RegistrySet(settings::SettingsKey, "ListingsSource", Address);
        Answer(Gzip(Guide));
    }
    void Answer(const std::string& bytes) {
        fake::SetHttpResponder([bytes](const platform::HttpGet&) { return bytes; });
    }
    size_t Fetches() const { return fake::HttpRequests().size(); }
    // Downloads DR1 afresh at `now` and says whether the guide was fetched.
    bool FetchedFor(const platform::LocalTime& now) {
        fake::SetNow(now);
        std::filesystem::remove(CacheFile("DR1.txt"));
        size_t before = Fetches();
        EXPECT_FALSE(Download("DR1").Any());
        EXPECT_NE(ReadCacheFile("DR1.txt").find("\r\n==19:00##20:00##"), std::string::npos);
        return Fetches() > before;
    }
};

TEST_F(GuideAddress, IsFetchedIntoTheCacheFolderAsItCameAndKeptForTwelveHours) {
    EXPECT_TRUE(FetchedFor(Noon));
    ASSERT_EQ(Fetches(), 1u);
    const platform::HttpGet& request = fake::HttpRequests()[0];
    EXPECT_EQ(request.url, Address);
    EXPECT_EQ(request.bodyFile, guide::xmltv::FetchingGuidePath());
    EXPECT_EQ(request.mostBodyBytes, static_cast<size_t>(guide::xmltv::MostDocumentBytes));
    EXPECT_EQ(ReadCacheFile("xmltv-guide"), Gzip(Guide));  // compressed, as it came
    EXPECT_FALSE(std::filesystem::exists(guide::xmltv::FetchingGuidePath()));
    EXPECT_EQ(ReadCacheFile("xmltv-guide.note"),
              std::string("address=") + Address +
                  "\nfetched=" + std::to_string(guide::xmltv::SecondsOf(Noon)) +
                  "\nlastday=" + std::to_string(guide::xmltv::DayNumberOf({2027, 1, 16})) + "\n");
    // The source line names the address, as it names a guide's path.
    const std::string sourceLine = std::string("[Data fra ") + Address + " for DR1 ";
    EXPECT_EQ(ReadCacheFile("DR1.txt").substr(0, sourceLine.size()), sourceLine);

    struct Row {
        const char* name;
        platform::LocalTime now;
        bool fetched;
    };
    const Row rows[] = {
        {"an hour on", {2027, 1, 15, 5, 13, 0, 0, 0}, false},
        {"11:59:59 on", {2027, 1, 15, 5, 23, 59, 59, 0}, false},
        {"twelve hours on", {2027, 1, 16, 6, 0, 0, 0, 0}, true},
        {"an hour after that fetch", {2027, 1, 16, 6, 1, 0, 0, 0}, false},
        {"a clock put back before that fetch", {2027, 1, 15, 5, 23, 0, 0, 0}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FetchedFor(row.now), row.fetched);
    }
}

TEST_F(GuideAddress, AKeptGuideThatNoLongerHoldsTheListingDayOrNamesAnotherAddressIsFetchedAgain) {
    // The guide's last listing day is 16 January: at 05:00:01 on the 17th
    // its copy of five hours before holds the day no more.
    EXPECT_TRUE(FetchedFor({2027, 1, 17, 0, 0, 0, 0, 0}));  // the 16th's listing day until 05:00
    fake::SetNow({2027, 1, 17, 0, 5, 0, 1, 0});
    size_t before = Fetches();
    Download("DR1");
    EXPECT_EQ(Fetches(), before + 1);

    fake::RegistrySet(settings::SettingsKey, "ListingsSource", "https://127.0.0.1:9/other.xml");
    EXPECT_TRUE(FetchedFor(Noon));
    EXPECT_NE(ReadCacheFile("xmltv-guide.note").find("address=https://127.0.0.1:9/other.xml\n"),
              std::string::npos);
}

// A program ended in mid-fetch (the host closed, the command killed) left
// its part file: the next fetch removes it once it is an hour old, and
// leaves the part files of fetches that may still be under way.
TEST_F(GuideAddress, AFetchRemovesThePartFilesThatEndedProgramsLeft) {
    std::filesystem::create_directories(folder_ + "/Sendora");
    const auto now = std::filesystem::file_time_type::clock::now();
    struct Row {
        const char* name;
        std::chrono::seconds age;
        bool kept;
    };
    const Row rows[] = {
        {"xmltv-guide.4242.part", std::chrono::hours(2), false},
        {"xmltv-guide.4343.part", std::chrono::minutes(59), true},  // another program's fetch under way
        {"xmltv-guide.4444.part", -std::chrono::hours(2), true},    // its time ahead of the clock
        {"other.part", std::chrono::hours(2), true},                // not a guide's
    };
    for (const Row& row : rows) {
        std::ofstream(CacheFile(row.name), std::ios::binary) << "<?xml";
        std::filesystem::last_write_time(CacheFile(row.name), now - row.age);
    }
    EXPECT_TRUE(FetchedFor(Noon));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CacheFileExists(row.name), row.kept);
    }
}

TEST_F(GuideAddress, DownloadsUnderWayShareOneFetchAndOneRead) {
    fake::SetHttpDelay([](const platform::HttpGet&) { return int64_t{1500}; });
    guide::ChannelDownload first("DR1", "0", "0");
    guide::ChannelDownload second("TV2", "0", "0");
    guide::ChannelDownload unknown("ZULU", "0", "0");  // in no table: taken on while the fetch is under way
    guide::ChannelDownload later("DR1", "1",
                                 guide::DayFile{guide::DayFileFolder(), guide::DayFileName("DR1", 1)});
    bool done = false;
    while (!done) {
        done = first.Advance() & second.Advance() & unknown.Advance() & later.Advance();
        platform::WaitForHttpProgress(10);
    }
    EXPECT_EQ(Fetches(), 1u);
    EXPECT_FALSE(first.Problem().Any());
    EXPECT_FALSE(second.Problem().Any());
    EXPECT_FALSE(later.Problem().Any());
    EXPECT_EQ(later.DayText(), "L\xF8rdag");
    EXPECT_NE(unknown.Problem().guideProblem.find("no channel that answers to ZULU"), std::string::npos);
    // A download that starts once the read is done reads the kept copy.
    std::filesystem::remove(CacheFile("TV2.txt"));
    EXPECT_FALSE(Download("TV2").Any());
    EXPECT_EQ(Fetches(), 1u);
}

TEST_F(GuideAddress, AFailedFetchLeavesTheFailedFileUnlessAKeptCopyStillHoldsTheDay) {
    using platform::HttpFailureKind;
    struct Row {
        const char* name;
        std::string body;
        platform::HttpFailure failure;
        const char* reason;  // what the command says
    };
    const Row rows[] = {
        {"a 500 page",
         "<html>Fejl</html>",
         {HttpFailureKind::Status, 500, "Internal Server Error"},
         "the XMLTV guide could not be fetched: its server answered 500 Internal Server Error"},
        {"no answer",
         "",
         {HttpFailureKind::Unreachable, 0, {}},
         "the XMLTV guide could not be fetched: its server could not be reached"},
        {"a body past the bound",
         "",
         {HttpFailureKind::PageTooLarge, 0, {}},
         "the XMLTV guide could not be fetched: the guide was larger than 2048 MiB"},
        {"an error page sent as a 200",
         "<html><body>Midlertidigt nede</body></html>",
         {},
         "the XMLTV guide gave no listing: not an XMLTV guide: its root element is <html>"},
        {"a truncated guide", Gzip(Guide).substr(0, 60), {}, "the XMLTV guide gave no listing: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(folder_ + "/Sendora");
        Answer(row.body);
        fake::SetHttpFailure([&row](const platform::HttpGet&) { return row.failure; });
        guide::DownloadProblem problem = Download("DR1");
        EXPECT_EQ(cli::ProblemText(problem).substr(0, std::string(row.reason).size()), row.reason)
            << cli::ProblemText(problem);
        EXPECT_EQ(problem.url, Address);
        EXPECT_NE(ReadCacheFile("DR1.txt").find("==##00:35##N/A####N/A##KanalID="), std::string::npos);
        EXPECT_FALSE(CacheFileExists("xmltv-guide"));
        EXPECT_FALSE(std::filesystem::exists(guide::xmltv::FetchingGuidePath()));
        EXPECT_FALSE(CacheFileExists("xmltv-guide.note"));

        // With a copy fetched thirteen hours before, which holds the day, the
        // meters read that copy, and it stays as it was.
        fake::SetHttpFailure(nullptr);
        Answer(Gzip(Guide));
        fake::SetNow({2027, 1, 14, 4, 23, 0, 0, 0});
        Download("DR1");  // no show on the 14th, but the copy holds the 15th and the 16th
        ASSERT_TRUE(CacheFileExists("xmltv-guide.note"));
        fake::SetNow(Noon);
        Answer(row.body);
        fake::SetHttpFailure([&row](const platform::HttpGet&) { return row.failure; });
        size_t before = Fetches();
        EXPECT_FALSE(Download("DR1").Any());
        EXPECT_EQ(Fetches(), before + 1);
        EXPECT_NE(ReadCacheFile("DR1.txt").find("==19:00##20:00##Aftenshowet##"), std::string::npos);
        EXPECT_EQ(ReadCacheFile("xmltv-guide"), Gzip(Guide));
        EXPECT_FALSE(std::filesystem::exists(guide::xmltv::FetchingGuidePath()));
    }
}

TEST_F(GuideAddress, GetsTheProxyCredentialsButNeverTheSites) {
    fake::RegistrySet(settings::HostSettingsKey, "ProxyUsername", "bruger");
    fake::RegistrySet(settings::HostSettingsKey, "ProxyPassword", "hemmelig");
    for (const char* flags : {"0", "1"}) {
        SCOPED_TRACE(flags);
        std::filesystem::remove_all(folder_ + "/Sendora");
        fake::RegistrySet(settings::SettingsKey, "ProxyCredentials", flags);
        Download("DR1");
        const platform::HttpGet& request = fake::HttpRequests().back();
        bool proxy = std::string(flags) == "1";
        EXPECT_EQ(request.user, proxy ? "bruger" : "");
        EXPECT_EQ(request.password, proxy ? "hemmelig" : "");
    }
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

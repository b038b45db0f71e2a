// Bad input where the real registry and files matter: settings and program
// ids of the wrong type or of 5,000 characters, channel names that look like
// paths or devices, instance numbers at the edges of the host's range. The
// DLL runs in sendora-host.exe against the sample listings site; no call may
// crash it or write outside the cache folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "tests/windows/support/day_turns.h"
#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/listings_site.h"
#include "tests/windows/support/registry_access.h"

namespace {

using namespace wintest;

// Every file below `folder` (with a trailing backslash), relative to it.
void ListFiles(const std::string& folder, const std::string& relative, std::set<std::string>& files) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + relative + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder, relative + name + "\\", files);
        else
            files.insert(relative + name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

std::string Link(int listingId) {
    return "%lhttp://" + SiteAddress() + "/tv/?Periode=2&Dato=0&KanalID=" + std::to_string(listingId);
}

class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRegistry();
        StayClearOfDayTurns();
    }

    // The files the plug-in wrote: all but the host and the DLL.
    std::set<std::string> Written() const {
        std::set<std::string> files;
        ListFiles(folder_.Path(), "", files);
        files.erase("sendora-host.exe");
        files.erase("Sendora.dll");
        return files;
    }

    HostFolder folder_;
};

TEST_F(BadInput, ValuesOfAnotherTypeReadAsTheirBytesUpToAZero) {
    {
        HostProcess first(folder_);  // the load writes the program-ID table
    }
    // A number 0 is four zero bytes: it reads empty, so its default is used
    // and written back as text.
    WriteDword(SettingsKey, "NoNextShow", 0);
    // 0x41 is "A" and zeros.
    WriteDword(SettingsKey, "ErrorGetProgramID", 0x41);
    // 3 is the byte 3: no number, so DR1 reads as listing id 0.
    WriteDword(ProgramIdKey, "DR1", 3);
    HostProcess host(folder_);
    EXPECT_EQ(host.Call({"Program Oversigt", "1", "tv2", "500", "%program"}),
              "Ingen Næste Udsendelse" + Link(1));
    auto written = ReadValue(SettingsKey, "NoNextShow");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->type, static_cast<unsigned long>(REG_SZ));
    EXPECT_EQ(written->data, "Ingen Næste Udsendelse");
    EXPECT_EQ(host.Call({"Program Oversigt", "2", "ukendt", "0", "%program"}), "A");
    std::string dr1 = host.Call({"Program Oversigt", "3", "DR1", "0", "%station"});
    EXPECT_EQ(dr1, "DR1" + Link(0));
}

TEST_F(BadInput, ValuesOfFiveThousandCharactersAreReadWhole) {
    { HostProcess first(folder_); }
    std::string longNoShow(4990, 'n');
    longNoShow += "slut";
    WriteText(SettingsKey, "NoNextShow", longNoShow);
    std::string longTemplate;
    while (longTemplate.size() < 5000) longTemplate += "%station ";
    WriteText(SettingsKey, "DefaultString", longTemplate);
    // A program id of 5,000 digits that reads as the number 23.
    AddProgramId("LANG", std::string(4998, '0') + "23");
    HostProcess host(folder_);
    EXPECT_EQ(host.Call({"Program Oversigt", "1", "tv2", "500", "%program"}), longNoShow + Link(1));
    std::string expected;
    for (size_t at = 0; at < longTemplate.size(); at += 9) expected += "lang ";
    EXPECT_EQ(host.Call({"Program Oversigt", "2", "lang", "0", ""}), expected + Link(23));
    EXPECT_EQ(Written(), (std::set<std::string>{"Sendora\\TV2.txt", "Sendora\\LANG.txt"}));
}

TEST_F(BadInput, ChannelNamesStayInsideTheCacheFolder) {
    // Each row has a listing id of its own: channels that share one share
    // the loaded guide, and only the first would download.
    struct Row {
        const char* kanal;
        const char* file;  // in the cache folder
        int listingId;
    };
    const Row rows[] = {
        {"..\\..\\Windows\\win", "..%5C..%5CWINDOWS%5CWIN.txt", 3},
        {"c:\\boot.ini", "C%3A%5CBOOT.INI.txt", 4},
        {"con", "%43ON.txt", 5},
        {"lpt1.tv", "%4CPT1.TV.txt", 6},
        {"tv2.", "TV2%2E.txt", 7},
        {"conout$", "%43ONOUT$.txt", 8},
        {"lpt\xB2", "%4CPT\xB2.txt", 9},  // superscript two
    };
    { HostProcess first(folder_); }
    std::set<std::string> expected;
    for (const Row& row : rows) {
        std::string key = row.kanal;
        for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        AddProgramId(key, std::to_string(row.listingId));
        expected.insert(std::string("Sendora\\") + row.file);
    }
    HostProcess host(folder_);
    int instance = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kanal);
        std::string answer =
            host.Call({"Program Oversigt", std::to_string(instance++), row.kanal, "0", "%program"});
        EXPECT_NE(answer.find(Link(row.listingId)), std::string::npos) << answer;
        EXPECT_NE(answer.rfind("Ingen", 0), 0u) << answer;  // a show was found
    }
    EXPECT_EQ(Written(), expected);
}

TEST_F(BadInput, InstanceNumbersAtTheEdgesKeepTheirOwnAnswers) {
    HostProcess host(folder_);
    const char* const instances[] = {"999", "1000", "32767", "-32768", "0"};
    const char* const channels[] = {"TV2", "DR1", "TV2", "DR1", "DR2"};
    const int ids[] = {1, 3, 1, 3, 4};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(instances[i]);
        EXPECT_EQ(host.Call({"Program Oversigt", instances[i], channels[i], "0", "%station"}),
                  std::string(channels[i]) + Link(ids[i]));
    }
    // Within the minute each gives back what it answered.
    for (int i = 4; i >= 0; --i) {
        SCOPED_TRACE(instances[i]);
        EXPECT_EQ(host.Call({"Program Oversigt", instances[i], channels[i], "0", "%station"}),
                  std::string(channels[i]) + Link(ids[i]));
    }
}

// A page whose fields and day text hold line breaks, escapes, tab and DEL
// (the site's controls mode): the cache file keeps one record a show and
// the log one entry a line, every control character a blank.
TEST_F(BadInput, LineBreaksAndEscapesFromThePageForgeNoLineOfTheFileOrTheLog) {
    WriteText(SettingsKey, "Log", "1");
    AddProgramId("KONTROL", fault_id::Controls);
    HostProcess host(folder_);
    host.Call({"ToolTip", "1", "KONTROL"});
    std::string file = folder_.Read("Sendora\\KONTROL.txt");
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(file.substr(file.find("\r\n") + 2) == ExpectedGuide(fault_id::Controls, "0"))
        << file.substr(0, 600);
    size_t lineEnds = 0, crs = 0;
    for (size_t i = 0; i < file.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(file[i]);
        if (c == '\r') ++crs;
        if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n') ++lineEnds;
        if (c < 0x20 && c != '\r' && c != '\n') ADD_FAILURE() << "control byte " << int(c) << " at " << i;
        if (c == '\n' && (i == 0 || file[i - 1] != '\r')) ADD_FAILURE() << "lone LF at " << i;
    }
    EXPECT_EQ(crs, lineEnds);
    std::string log = folder_.Read("Sendora.log");
    // The load entry is two lines by design; every other entry is one.
    size_t oprettet = log.find(" KONTROL.txt for ");
    ASSERT_NE(oprettet, std::string::npos) << log;
    std::string entry = log.substr(log.rfind("\r\n", oprettet) + 2);
    entry = entry.substr(0, entry.find("\r\n") + 2);
    EXPECT_NE(entry.find("  [12:00:00 01/01] echo sendora oprettet\r\n"), std::string::npos) << entry;
    EXPECT_EQ(entry[0], '[');
    EXPECT_EQ(entry.find_first_of("\r\n"), entry.size() - 2);
    std::string tooltip = host.Call({"ToolTip", "2", "KONTROL"});
    EXPECT_EQ(tooltip.find('\x1B'), std::string::npos);
}

}  // namespace

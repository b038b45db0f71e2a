// Writes XMLTV documents from the fixture cache files, for the format's own
// tools to check (validate_documents.sh), and a few documents broken on
// purpose, to show that the check notices.
//
// Usage: write_sample_documents FIXTURES_DIR OUTPUT_DIR
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "xmltv/xmltv_writer.h"

namespace {

std::string fixtures;
std::string output;

// A fixture without its first line, the note that says what it exercises.
std::string Fixture(const std::string& name) {
    std::ifstream in(fixtures + "/" + name, std::ios::binary);
    if (!in) {
        std::cerr << "missing fixture " << name << "\n";
        std::exit(1);
    }
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    return text.substr(text.find('\n') + 1);
}

void Write(const std::string& name, const std::string& xml) {
    std::ofstream out(output + "/" + name, std::ios::binary);
    out << xml;
    if (!out) {
        std::cerr << "cannot write " << name << "\n";
        std::exit(1);
    }
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at == std::string::npos) {
        std::cerr << "no \"" << from << "\" to replace\n";
        std::exit(1);
    }
    return text.replace(at, from.size(), to);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: write_sample_documents FIXTURES_DIR OUTPUT_DIR\n";
        return 2;
    }
    fixtures = argv[1];
    output = argv[2];

    xmltv::ChannelInput tv2{"TV2",
                            "1",
                            "C:\\Program Files\\Samurize\\Skins\\TvIkoner\\1.gif",
                            {Fixture("xmltv_friday.txt"), Fixture("xmltv_saturday.txt")}};
    xmltv::ChannelInput dr1{"DR1", "3", "", {Fixture("xmltv_fall_back_2026.txt")}};
    xmltv::ChannelInput tv2oest{
        "TV2ØST", "8", "/home/ib/Skins/Tv Ikoner/8.gif", {Fixture("xmltv_spring_forward_2027.txt")}};
    xmltv::ChannelInput tv3plus{"TV3+", "12", "", {Fixture("xmltv_damaged_day.txt")}};

    Write("ordinary.xml", xmltv::WriteDocument({tv2}).xml);
    Write("summer-time.xml", xmltv::WriteDocument({dr1, tv2oest}).xml);
    Write("damaged.xml", xmltv::WriteDocument({tv3plus}).xml);
    std::string all = xmltv::WriteDocument({tv2, dr1, tv2oest, tv3plus}).xml;
    Write("all.xml", all);
    Write("empty.xml", xmltv::WriteDocument({}).xml);
    // A failed download's file holds one show line without a start: its
    // channel is listed without programmes.
    std::string failedDownload =
        "[Data fra http://127.0.0.1:47080/tv/ for DR1  opdateret d. 12/06/2026 kl. 07:05:09]\r\n"
        "==##00:35##N/A####N/A##KanalID=3###\r\n"
        "[Channel Info: Day = \"\" LastDayEnd = \"00:35\"]\r\n";
    Write("no-programmes.xml", xmltv::WriteDocument({tv2, {"DR1", "3", "", {failedDownload}}}).xml);

    // Broken on purpose: cut short (not well-formed); a desc before its title
    // (against the DTD's order); a title the site's HTML entity left undecoded.
    Write("broken-truncated.xml", all.substr(0, all.size() / 2));
    Write("broken-order.xml",
          Replaced(all, "    <title lang=\"da\">Natnyt</title>\n",
                   "    <desc lang=\"da\">x</desc>\n    <title lang=\"da\">Natnyt</title>\n"));
    Write("broken-entity.xml", Replaced(all, ">Natnyt<", ">Nat&nbsp;nyt<"));

    // Programmes that overlap, as a cache file with wrong end times gives them.
    std::string overlapping =
        "[Data fra http://127.0.0.1:47080/tv/ for TV2 Fredag opdateret d. 12/06/2026 kl. 07:05:09]\r\n"
        "==20:00##22:00##Lang film##N/A##Film##KanalID=1###\r\n"
        "==21:00##22:30##Nyheder##N/A##N/A##KanalID=1###\r\n"
        "[Channel Info: Day = \"Fredag\" LastDayEnd = \"22:30\"]\r\n";
    Write("overlapping.xml", xmltv::WriteDocument({{"TV2", "1", "", {overlapping}}}).xml);
    return 0;
}

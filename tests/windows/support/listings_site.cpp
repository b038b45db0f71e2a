#include "tests/windows/support/listings_site.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/windows/support/registry_access.h"

#ifndef SENDORA_LISTINGS_HOST
#error "SENDORA_LISTINGS_HOST must name the listings site"
#endif

namespace wintest {
namespace {

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Polls for up to ten seconds; the site checks its mode file every 50 ms.
bool WaitUntil(bool wanted, const std::string& path) {
    for (int i = 0; i < 200; ++i) {
        if (FileExists(path) == wanted) return true;
        Sleep(50);
    }
    return false;
}

std::string ReadFrom(const std::string& path, size_t start) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(static_cast<std::streamoff>(start));
    std::ostringstream rest;
    rest << in.rdbuf();
    return rest.str();
}

SiteRequest ParseRequestLine(const std::string& line) {
    SiteRequest request;
    size_t blank = line.find(' ');
    request.method = line.substr(0, blank);
    std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    size_t user = rest.find(" user=");
    request.target = rest.substr(0, user);
    if (user != std::string::npos) {
        request.hasUser = true;
        request.user = rest.substr(user + 6);
    }
    return request;
}

// Closes a socket on every path.
struct Socket {
    SOCKET s = INVALID_SOCKET;
    ~Socket() {
        if (s != INVALID_SOCKET) closesocket(s);
    }
};

}  // namespace

std::string SiteAddress() { return SENDORA_LISTINGS_HOST; }

std::string SiteStateFolder() {
    const char* unixPath = std::getenv("SENDORA_SITE_STATE");
    if (!unixPath || !*unixPath) {
        ADD_FAILURE() << "SENDORA_SITE_STATE is not set: start the sample listings site first "
                         "(scripts/wine-session, start_site)";
        return {};
    }
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    if (path.back() != '\\') path += '\\';
    return path;
}

namespace {

size_t SizeOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<size_t>(in.tellg()) : 0;
}

}  // namespace

RequestLog::RequestLog()
    : start_(SizeOf(SiteStateFolder() + "requests.log")), timingsStart_(SizeOf(SiteStateFolder() + "timings.log")) {}

std::vector<SiteTiming> RequestLog::TimingsSince() const {
    std::vector<SiteTiming> timings;
    std::istringstream lines(ReadFrom(SiteStateFolder() + "timings.log", timingsStart_));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        SiteTiming timing;
        std::string method;
        if (fields >> timing.arrived >> timing.answered >> method >> timing.target) timings.push_back(timing);
    }
    return timings;
}

std::vector<SiteRequest> RequestLog::Since() const {
    std::vector<SiteRequest> requests;
    std::istringstream lines(ReadFrom(SiteStateFolder() + "requests.log", start_));
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty()) requests.push_back(ParseRequestLine(line));
    return requests;
}

std::vector<SiteRequest> RequestLog::ListingRequestsSince() const {
    std::vector<SiteRequest> listing;
    for (const SiteRequest& request : Since())
        if (request.target.rfind("/tv/listning.php", 0) == 0) listing.push_back(request);
    return listing;
}

SiteMode::SiteMode(const std::string& mode) {
    std::string folder = SiteStateFolder();
    std::ofstream(folder + "mode", std::ios::binary) << mode << "\n";
    if (mode == "down" && !WaitUntil(false, folder + "ready")) ADD_FAILURE() << "the site did not go down";
}

SiteMode::~SiteMode() {
    std::string folder = SiteStateFolder();
    DeleteFileA((folder + "mode").c_str());
    if (!WaitUntil(true, folder + "ready")) ADD_FAILURE() << "the site did not come back";
}

SiteClock::SiteClock(const std::string& moment) {
    // Written beside and moved into place, so the site never reads half of it.
    std::string folder = SiteStateFolder();
    std::ofstream(folder + "now.new", std::ios::binary) << moment << "\n";
    if (!MoveFileExA((folder + "now.new").c_str(), (folder + "now").c_str(), MOVEFILE_REPLACE_EXISTING))
        ADD_FAILURE() << "cannot set the site's clock in " << folder;
}

SiteClock::~SiteClock() { DeleteFileA((SiteStateFolder() + "now").c_str()); }

std::string SiteGet(const std::string& target) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    std::string address = SiteAddress();
    size_t colon = address.rfind(':');
    std::string host = address.substr(0, colon);
    std::string port = colon == std::string::npos ? "80" : address.substr(colon + 1);

    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        ADD_FAILURE() << "cannot resolve " << address;
        return {};
    }
    Socket sock;
    sock.s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    int connected = connect(sock.s, found->ai_addr, static_cast<int>(found->ai_addrlen));
    freeaddrinfo(found);
    if (connected != 0) {
        ADD_FAILURE() << "cannot connect to the site at " << address;
        return {};
    }
    std::string request = "GET " + target + " HTTP/1.0\r\nHost: " + address + "\r\n\r\n";
    send(sock.s, request.data(), static_cast<int>(request.size()), 0);
    std::string response;
    char buffer[65536];
    int got = 0;
    while ((got = recv(sock.s, buffer, sizeof buffer, 0)) > 0)
        response.append(buffer, static_cast<size_t>(got));

    size_t bodyStart = response.find("\r\n\r\n");
    if (response.rfind("HTTP/1.1 200 ", 0) != 0 || bodyStart == std::string::npos) {
        ADD_FAILURE() << "the site answered " << target << " with: " << response.substr(0, 80);
        return {};
    }
    return response.substr(bodyStart + 4);
}

std::string ExpectedPage(const std::string& listingId, const std::string& dayOffset,
                         const std::string& categoryNumber) {
    std::string target = "/expected/page?KanalID=" + listingId + "&Dato=" + dayOffset;
    if (!categoryNumber.empty()) target += "&Kategori=" + categoryNumber;
    return SiteGet(target);
}

std::string ExpectedGuide(const std::string& listingId, const std::string& dayOffset,
                          const std::vector<std::string>& categoryNumbers) {
    std::string target = "/expected/guide?KanalID=" + listingId + "&Dato=" + dayOffset;
    for (const std::string& number : categoryNumbers) target += "&Kategori=" + number;
    return SiteGet(target);
}

void AddProgramId(const std::string& channelKey, const std::string& listingId) {
    WriteText(ProgramIdKey, channelKey, listingId);
}

}  // namespace wintest

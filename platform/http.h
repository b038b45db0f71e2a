// HTTP service: one GET through the system's HTTP request object.
#pragma once

#include <string>

namespace platform {

struct HttpGet {
    std::string proxySetting;      // handed to SetProxy as text
    std::string url;
    std::string user;              // SetCredentials, first argument
    std::string password;          // SetCredentials, second argument; never logged
    std::string credentialsFlags;  // SetCredentials, third argument, as text
};

// Runs SetProxy, Open, SetCredentials and Send in that order, each whatever
// the one before did, and returns ResponseText in Windows-1252 (characters
// the code page lacks become "?"). The empty text on any failure. Always
// ends within the request object's own default time-outs.
std::string HttpGetText(const HttpGet& request);

}  // namespace platform

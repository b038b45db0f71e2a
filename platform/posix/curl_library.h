// libcurl, opened at the first transfer of the process rather than linked:
// a command answered from its cache files never loads the HTTP client and
// the few dozen libraries beneath it (TLS, Kerberos, LDAP, IDN), whose
// loading and start-up cost several times the answer itself.
#pragma once

#include <curl/curl.h>

#include <optional>

namespace platform::posix {

// The functions of libcurl that the HTTP service calls, with the types
// libcurl's header declares them with.
struct CurlLibrary {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_setopt) easySetopt;
    decltype(&::curl_easy_getinfo) easyGetinfo;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_easy_strerror) easyStrerror;
    decltype(&::curl_multi_init) multiInit;
    decltype(&::curl_multi_add_handle) multiAddHandle;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle;
    decltype(&::curl_multi_perform) multiPerform;
    decltype(&::curl_multi_info_read) multiInfoRead;
    decltype(&::curl_multi_poll) multiPoll;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) urlSet;
    decltype(&::curl_url_get) urlGet;
    decltype(&::curl_url_cleanup) urlCleanup;
    decltype(&::curl_free) free;
};

// The shared object the process opens: the soname of libcurl 7 and 8.
inline constexpr const char* CurlSoname = "libcurl.so.4";

// Opens `soname` and looks up every function above. Nothing when the
// object is missing or lacks one of them; the handle is never closed, so a
// table returned stays valid for the life of the process.
std::optional<CurlLibrary> OpenCurlLibrary(const char* soname);

// The process's libcurl: `CurlSoname` opened at the first call (or the name
// given to `UseCurlLibrary` before it), with curl_global_init done once.
// Null, at this and every later call, when it could not be opened: each
// transfer then ends as not started.
const CurlLibrary* Curl();

// True once `Curl()` has opened the library.
bool CurlOpened();

// Names the shared object that `Curl()` opens; only before its first call
// (a later call changes nothing). Lets a test stand in a missing library.
void UseCurlLibrary(const char* soname);

}  // namespace platform::posix

#include "platform/posix/curl_library.h"

#include <dlfcn.h>

namespace platform::posix {

namespace {

const char* chosenSoname = CurlSoname;
bool asked = false;
// Plain data with nothing to destroy: a transfer that a static object owns
// may be released after this file's objects would have been destroyed.
CurlLibrary table{};
const CurlLibrary* opened = nullptr;

template <typename Function>
bool Find(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

}  // namespace

std::optional<CurlLibrary> OpenCurlLibrary(const char* soname) {
    // RTLD_LOCAL keeps libcurl's symbols and those of its dependencies out
    // of the global scope, so that nothing else binds to them by chance.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return std::nullopt;
    CurlLibrary functions{};
    bool all = Find(handle, "curl_global_init", functions.globalInit) &&
               Find(handle, "curl_easy_init", functions.easyInit) &&
               Find(handle, "curl_easy_setopt", functions.easySetopt) &&
               Find(handle, "curl_easy_getinfo", functions.easyGetinfo) &&
               Find(handle, "curl_easy_cleanup", functions.easyCleanup) &&
               Find(handle, "curl_easy_strerror", functions.easyStrerror) &&
               Find(handle, "curl_multi_init", functions.multiInit) &&
               Find(handle, "curl_multi_add_handle", functions.multiAddHandle) &&
               Find(handle, "curl_multi_remove_handle", functions.multiRemoveHandle) &&
               Find(handle, "curl_multi_perform", functions.multiPerform) &&
               Find(handle, "curl_multi_info_read", functions.multiInfoRead) &&
               Find(handle, "curl_multi_poll", functions.multiPoll) &&
               Find(handle, "curl_url", functions.url) &&
               Find(handle, "curl_url_set", functions.urlSet) &&
               Find(handle, "curl_url_get", functions.urlGet) &&
               Find(handle, "curl_url_cleanup", functions.urlCleanup) &&
               Find(handle, "curl_free", functions.free);
    if (!all) {
        dlclose(handle);
        return std::nullopt;
    }
    return functions;
}

const CurlLibrary* Curl() {
    if (!asked) {
        asked = true;
        std::optional<CurlLibrary> functions = OpenCurlLibrary(chosenSoname);
        if (functions && functions->globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK) {
            table = *functions;
            opened = &table;
        }
    }
    return opened;
}

bool CurlOpened() { return opened != nullptr; }

void UseCurlLibrary(const char* soname) {
    if (!asked) chosenSoname = soname;
}

}  // namespace platform::posix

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
    CurlLibrary* library = &functions;
    bool all = Find(handle, "curl_global_init", library->globalInit) &&
               Find(handle, "curl_easy_init", library->easyInit) &&
               Find(handle, "curl_easy_setopt", library->easySetopt) &&
               Find(handle, "curl_easy_getinfo", library->easyGetinfo) &&
               Find(handle, "curl_easy_cleanup", library->easyCleanup) &&
               Find(handle, "curl_easy_strerror", library->easyStrerror) &&
               Find(handle, "curl_multi_init", library->multiInit) &&
               Find(handle, "curl_multi_add_handle", library->multiAddHandle) &&
               Find(handle, "curl_multi_remove_handle", library->multiRemoveHandle) &&
               Find(handle, "curl_multi_perform", library->multiPerform) &&
               Find(handle, "curl_multi_info_read", library->multiInfoRead) &&
               Find(handle, "curl_multi_poll", library->multiPoll) &&
               Find(handle, "curl_url", library->url) &&
               Find(handle, "curl_url_set", library->urlSet) &&
               Find(handle, "curl_url_get", library->urlGet) &&
               Find(handle, "curl_url_cleanup", library->urlCleanup) &&
               Find(handle, "curl_free", library->free);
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

// libcurl opened at the first transfer: nothing of it is loaded before, a
// missing or wrong library is refused whole, and without it every transfer
// ends at once as not started. A program of its own, since the process's
// libcurl is chosen once.
#include "platform/posix/curl_library.h"

#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>

#include "platform/http.h"

namespace {

// Whether a shared object whose path holds `name` is mapped in the process.
bool Mapped(const char* name) {
    struct Search {
        const char* name;
        bool found;
    } search{name, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, s->name) != nullptr) s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

// First in the program, which links no libcurl: none is mapped until
// something asks for it.
TEST(CurlLibrary, NothingOfItIsMappedBeforeItIsAskedFor) {
    EXPECT_FALSE(Mapped("libcurl"));
    EXPECT_TRUE(Mapped("libc.so"));  // the search itself finds what is there
    EXPECT_FALSE(platform::posix::CurlOpened());
}

TEST(CurlLibrary, OpensOnlyALibraryWithEveryFunction) {
    struct Row {
        const char* soname;
        bool opens;
    };
    const Row rows[] = {
        {"libsendora-no-such-library.so.0", false},  // missing
        {"libm.so.6", false},                         // present, without libcurl's functions
        {platform::posix::CurlSoname, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.soname);
        std::optional<platform::posix::CurlLibrary> library = platform::posix::OpenCurlLibrary(row.soname);
        ASSERT_EQ(library.has_value(), row.opens);
        if (!library) continue;
        // Every entry is a function, and the one called here works.
        const void* const* entries = reinterpret_cast<const void* const*>(&*library);
        for (size_t i = 0; i < sizeof(platform::posix::CurlLibrary) / sizeof(void*); ++i)
            EXPECT_NE(entries[i], nullptr) << "entry " << i;
        EXPECT_STREQ(library->easyStrerror(CURLE_OK), "No error");
        EXPECT_TRUE(Mapped("libcurl"));
    }
}

// The process's own library: a name that does not exist stands in for a
// machine without libcurl, chosen before anything asked for it.
TEST(CurlLibrary, WithoutItATransferEndsAtOnceAsNotStartedAndNothingIsOpened) {
    EXPECT_FALSE(platform::posix::CurlOpened());
    platform::posix::UseCurlLibrary("libsendora-no-such-library.so.0");

    // Waiting with nothing under way opens nothing, and still sleeps.
    platform::WaitForHttpProgress(1);
    EXPECT_FALSE(platform::posix::CurlOpened());

    platform::HttpGet request;
    request.proxySetting = "1";
    request.url = "http://127.0.0.1:9/tv/listning.php";
    request.credentialsFlags = "1";
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        platform::HttpTransferPtr transfer = platform::StartHttpGet(request);
        ASSERT_NE(transfer, nullptr);
        EXPECT_TRUE(platform::HttpTransferEnded(*transfer));
        EXPECT_EQ(platform::HttpTransferText(*transfer), "");
        EXPECT_EQ(platform::HttpTransferFailure(*transfer).kind, platform::HttpFailureKind::NotStarted);
    }
    EXPECT_FALSE(platform::posix::CurlOpened());
    // A later choice changes nothing: the process asked once.
    platform::posix::UseCurlLibrary(platform::posix::CurlSoname);
    EXPECT_EQ(platform::posix::Curl(), nullptr);
}

}  // namespace

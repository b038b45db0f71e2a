// The version block of Sendora.dll read back as Windows' file properties
// read it (GetFileVersionInfo, VerQueryValue), and the version that getinfo 2
// gives the host. Only this test links version.dll; the library does not.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/windows/support/host_folder.h"

namespace {

using namespace wintest;

class VersionResource : public ::testing::Test {
protected:
    void SetUp() override {
        std::string dll = BinFolder() + "Sendora.dll";
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeA(dll.c_str(), &ignored);
        ASSERT_GT(size, 0u) << dll << " has no version block";
        block_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(dll.c_str(), 0, size, block_.data()));
    }

    // The text of `name` in the block's first (and only) translation.
    std::string Text(const std::string& name) {
        WORD* translation = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(block_.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                            &length) ||
            length < 4)
            return "(no translation)";
        char path[96];
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1],
                      name.c_str());
        char* value = nullptr;
        if (!VerQueryValueA(block_.data(), path, reinterpret_cast<void**>(&value), &length) || value == nullptr)
            return "(missing)";
        return value;
    }

    std::vector<char> block_;
};

TEST_F(VersionResource, FixedPartHoldsTheProjectVersionOfAReleasedDll) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block_.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD ms = MAKELONG(SENDORA_VERSION_MINOR, SENDORA_VERSION_MAJOR);
    const DWORD ls = MAKELONG(0, SENDORA_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, ms);
    EXPECT_EQ(fixed->dwFileVersionLS, ls);
    EXPECT_EQ(fixed->dwProductVersionMS, ms);
    EXPECT_EQ(fixed->dwProductVersionLS, ls);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "marked debug, pre-release or patched";
}

TEST_F(VersionResource, TextsNameTheProductAndItsVersion) {
    const struct {
        const char* name;
        std::string expected;
    } rows[] = {
        {"FileVersion", SENDORA_VERSION},
        {"ProductVersion", SENDORA_VERSION},
        {"ProductName", "Sendora"},
        {"InternalName", "Sendora"},
        {"OriginalFilename", "Sendora.dll"},
        {"CompanyName", "The Sendora developers"},
        {"LegalCopyright", SENDORA_COPYRIGHT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Text(row.name), row.expected);
    }
    EXPECT_NE(Text("FileDescription").find("Sendora"), std::string::npos) << Text("FileDescription");
}

TEST_F(VersionResource, FileVersionIsWhatGetinfoTwoAnswers) {
    HostFolder folder;
    HostProcess host(folder);
    EXPECT_EQ(host.Call({"getinfo", "2"}), Text("FileVersion"));
}

}  // namespace

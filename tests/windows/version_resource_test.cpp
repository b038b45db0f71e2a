// The version blocks of Sendora.dll and sendora.exe read back as Windows'
// file properties read them (GetFileVersionInfo, VerQueryValue), and the
// version that getinfo 2 gives the host. Only this test links version.dll;
// the library and the command do not.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/windows/support/host_folder.h"

namespace {

using namespace wintest;

struct VersionedFile {
    const char* label;  // the test's name
    const char* name;
    DWORD fileType;
    const char* describes;  // a word that the file's description holds
};

const VersionedFile Library{"Library", "Sendora.dll", VFT_DLL, "plug-in"};
const VersionedFile Command{"Command", "sendora.exe", VFT_APP, "command"};

std::string Label(const ::testing::TestParamInfo<VersionedFile>& info) { return info.param.label; }

class VersionResource : public ::testing::TestWithParam<VersionedFile> {
protected:
    void SetUp() override {
        std::string file = BinFolder() + GetParam().name;
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
        ASSERT_GT(size, 0u) << file << " has no version block";
        block_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, block_.data()));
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

TEST_P(VersionResource, FixedPartHoldsTheProjectVersionOfAReleasedFile) {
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
    EXPECT_EQ(fixed->dwFileType, GetParam().fileType);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "marked debug, pre-release or patched";
}

TEST_P(VersionResource, TextsNameTheProductAndItsVersion) {
    const struct {
        const char* name;
        std::string expected;
    } rows[] = {
        {"FileVersion", SENDORA_VERSION},
        {"ProductVersion", SENDORA_VERSION},
        {"ProductName", "Sendora"},
        {"InternalName", "Sendora"},
        {"OriginalFilename", GetParam().name},
        {"CompanyName", "The Sendora developers"},
        {"LegalCopyright", SENDORA_COPYRIGHT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Text(row.name), row.expected);
    }
    std::string description = Text("FileDescription");
    EXPECT_EQ(description.rfind("Sendora ", 0), 0u) << description;
    EXPECT_NE(description.find(GetParam().describes), std::string::npos) << description;
}

INSTANTIATE_TEST_SUITE_P(LibraryAndCommand, VersionResource, ::testing::Values(Library, Command), Label);

class LibraryVersion : public VersionResource {};

TEST_P(LibraryVersion, FileVersionIsWhatGetinfoTwoAnswers) {
    HostFolder folder;
    HostProcess host(folder);
    EXPECT_EQ(host.Call({"getinfo", "2"}), Text("FileVersion"));
}

INSTANTIATE_TEST_SUITE_P(OfTheHost, LibraryVersion, ::testing::Values(Library), Label);

}  // namespace

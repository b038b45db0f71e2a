// The real DLL loaded into this process with LoadLibraryA, called through
// GetProcAddress as the host calls it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/registry_access.h"

namespace {

using Text0 = const char*(__stdcall*)();
using Int0 = int(__stdcall*)();
using Int1 = int(__stdcall*)(int);
using Int2 = int(__stdcall*)(int, int);
using TextOfText = const char*(__stdcall*)(const char*);
using TextOfInt = const char*(__stdcall*)(int);

class LoadedDll : public ::testing::Test {
protected:
    void SetUp() override {
        wintest::ClearRegistry();
        module_ = LoadLibraryA((wintest::BinFolder() + "Sendora.dll").c_str());
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }
    template <typename F>
    F Entry(const char* name) {
        auto entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
        EXPECT_NE(entry, nullptr) << name;
        return entry;
    }
    HMODULE module_ = nullptr;
};

TEST_F(LoadedDll, EntriesAreFoundByTheirUndecoratedNamesOnly) {
    for (const char* name : {"init", "dlltype", "dllstartup", "dllshutdown", "getparam", "getinfo",
                             "SENDORASTARTUP", "CACHEPATHS", "WRITETOLOG"})
        EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
    for (const char* name : {"init@0", "_init@0", "getparam@4", "_getparam@4", "INIT"})
        EXPECT_EQ(GetProcAddress(module_, name), nullptr) << name;
}

TEST_F(LoadedDll, HostProtocolAnswers) {
    EXPECT_STREQ(Entry<Text0>("init")(), "Program Oversigt|Ikon|ToolTip");
    EXPECT_EQ(Entry<Int0>("dlltype")(), 1);
    EXPECT_EQ(Entry<Int1>("dllshutdown")(7), 0);
    // The texts themselves are host_entries_test's tables; through the
    // exports, one text argument and one number taken by its low 16 bits.
    EXPECT_STREQ(Entry<TextOfText>("getparam")("Program Oversigt"), "Kanal|Nummer|Visning|");
    EXPECT_STREQ(Entry<TextOfInt>("getinfo")(65536 + 2), "0.5.0");
    EXPECT_EQ(Entry<Int0>("SENDORASTARTUP")(), 0);
    EXPECT_EQ(Entry<Int0>("CACHEPATHS")(), 0);
}

TEST_F(LoadedDll, StartupCountsFromOneAfterEachLoadAndWrapsAt32767) {
    auto dllstartup = Entry<Int2>("dllstartup");
    EXPECT_EQ(dllstartup(0, 0), 1);
    EXPECT_EQ(dllstartup(5, -9), 2);
    EXPECT_EQ(dllstartup(0, 0), 3);
    for (int expected = 4; expected <= 32767; ++expected) ASSERT_EQ(dllstartup(0, 0), expected);
    EXPECT_EQ(dllstartup(0, 0), -32768);

    FreeLibrary(module_);
    module_ = LoadLibraryA((wintest::BinFolder() + "Sendora.dll").c_str());
    ASSERT_NE(module_, nullptr);
    EXPECT_EQ(Entry<Int2>("dllstartup")(0, 0), 1);
}

TEST_F(LoadedDll, ReturnedTextsStayIntactAfterLaterCalls) {
    const char* functions = Entry<Text0>("init")();
    const char* params = Entry<TextOfText>("getparam")("Ikon");
    const char* name = Entry<TextOfInt>("getinfo")(0);
    for (int i = -2; i < 10; ++i) Entry<TextOfInt>("getinfo")(i);
    Entry<TextOfText>("getparam")("ToolTip");
    Entry<TextOfText>("getparam")("x");
    EXPECT_STREQ(functions, "Program Oversigt|Ikon|ToolTip");
    EXPECT_STREQ(params, "Kanal|Form|");
    EXPECT_STREQ(name, "Sendora");
}

}  // namespace

/*
 * Checks loading a shared library by path, looking up its exports, reading the error text after a
 * failure, and finding the program's own module. One handle runs through the load test: lookups
 * and the path query use it until the unload ends it. Error text is read straight after the call
 * that failed, and has to say what was wrong.
 */
#include "platform/win/winmodule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using AddFn = int (*)(int, int);

// Both a leading mark and a final "@" with digits after it are needed, with a name left between
// them. So "_a@b@16" is cut at its last "@" to "a@b", while "_@4" would leave nothing and stays
// whole.
TEST(WinModule, UndecoratesOnlyDecoratedNames) {
  struct Case {
    const char* name;
    const char* plain;
  } cases[] = {
      {"_vekDllInit@8", "vekDllInit"},
      {"@fast@12", "fast"},
      {"vekDllInit", "vekDllInit"},
      {"_plain", "_plain"},
      {"_x@", "_x@"},
      {"_x@1a", "_x@1a"},
      {"_@4", "_@4"},
      {"_a@b@16", "a@b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(winUndecorate(c.name), c.plain) << c.name;
}

TEST(WinModule, LoadsFindsByDecoratedAndPlainNameAndUnloads) {
  winMODULE m = winLoadModule(DROVAK_TEST_MODULE);
  ASSERT_NE(m, nullptr) << winModuleError();
  auto plain = reinterpret_cast<AddFn>(winFindExport(m, "drovakTestAdd"));
  // Two 4-byte ints make the 8 of a decorated stdcall name.
  auto decorated = reinterpret_cast<AddFn>(winFindExport(m, "_drovakTestAdd@8"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain, decorated);
  EXPECT_EQ(plain(2, 3), 5);
  EXPECT_EQ(std::filesystem::canonical(winModulePath(m)), std::filesystem::canonical(DROVAK_TEST_MODULE));

  EXPECT_EQ(winFindExport(m, "_drovakMissing@4"), nullptr);
  std::string err = winModuleError();
  EXPECT_NE(err.find("drovakMissing"), std::string::npos) << err;
  EXPECT_NE(err.find("not found"), std::string::npos) << err;
  // The function pointers found above must not be called after this.
  EXPECT_TRUE(winFreeModule(m));
}

TEST(WinModule, MissingLibraryOrBareNameGivesAClearError) {
  EXPECT_EQ(winLoadModule("/nonexistent/libnothing.so"), nullptr);
  std::string err = winModuleError();
  EXPECT_NE(err.find("/nonexistent/libnothing.so"), std::string::npos) << err;
  EXPECT_NE(err.find("cannot load"), std::string::npos) << err;

  // A bare name would go through the search order: refused.
  EXPECT_EQ(winLoadModule("libc.so.6"), nullptr);
  EXPECT_NE(std::string(winModuleError()).find("only by path"), std::string::npos);
  EXPECT_EQ(winLoadModule(nullptr), nullptr);
  EXPECT_FALSE(winFreeModule(nullptr));
  EXPECT_EQ(winFindExport(nullptr, "x"), nullptr);
}

TEST(WinModule, ProgramModuleAndPath) {
  winMODULE self = winProgramModule();
  ASSERT_NE(self, nullptr);
  EXPECT_NE(winFindExport(self, "malloc"), nullptr);  // dependencies are searched too
  std::string exe = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(winModulePath(nullptr), exe);
  EXPECT_EQ(winModulePath(self), exe);
}

}  // namespace

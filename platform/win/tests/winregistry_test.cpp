/*
 * Checks the registry kept as a text file in the per-user configuration folder. Values go through
 * a cache in memory: a write saves to the file, and winRegReload makes the next read start from
 * the file again. The fixture therefore points DROVAK_CONFIG_HOME at a scratch folder before it
 * reloads, and the tests reload wherever they mean to check what was saved. Messages about damage
 * and failures reach g_reports through the reporter, where tests compare their number and text.
 */
#include "platform/win/winregistry.h"

#include "platform/win/tests/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* kShared = "SOFTWARE\\Vekstan Studio\\VEK Shared";

// Global because the reporter is a plain function that receives nothing but the text. SetUp clears
// it, so indexes count from the start of a test.
std::vector<std::string> g_reports;
void collect(const char* text) { g_reports.push_back(text); }

// Sets (or, with null, unsets) environment variables for a scope, then puts
// back what was there.
class ScopedEnv {
 public:
  // Give each name once per scope. Values are put back in the order listed, so for a name given
  // twice the last one restored would be the first entry's new value, not the original.
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      // The old text is copied because setenv may invalidate the pointer from getenv. An empty
      // optional means the variable was unset, which differs from set but empty.
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      value ? setenv(name, value, 1) : unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  // A copy would put the old values back a second time, at the end of its own life.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // The names are kept as bare pointers, so they must outlive the object; the string literals
  // passed here do.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class WinRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = winTestScratch("winregistry/" +
                           std::string(testing::UnitTest::GetInstance()->current_test_info()->name())) +
            "/config";
    // Set before the reload, so that nothing cached from an earlier test's folder is used with
    // this one.
    setenv("DROVAK_CONFIG_HOME", home_.c_str(), 1);
    winRegReload();
    g_reports.clear();
    winRegSetReporter(collect);
  }
  void TearDown() override {
    // Taken out first, so that the reload and whatever runs later no longer add to g_reports.
    winRegSetReporter(nullptr);
    winRegReload();
  }
  std::string home_;
};

TEST_F(WinRegistry, ConfigHomeFollowsOverrideThenXdgThenHome) {
  EXPECT_EQ(winConfigHome(), home_);
  EXPECT_EQ(winRegFilePath(), home_ + "/registry.txt");
  {
    // HOME is unset as well, so the answer can come only from the XDG variable. The braces end
    // this scope before the next one sets its own values.
    ScopedEnv env{{"DROVAK_CONFIG_HOME", nullptr}, {"XDG_CONFIG_HOME", "/xdg"}, {"HOME", nullptr}};
    EXPECT_EQ(winConfigHome(), "/xdg/drovak");
  }
  ScopedEnv env{{"DROVAK_CONFIG_HOME", nullptr},
                {"XDG_CONFIG_HOME", "relative"},  // ignored, as the base directory rules say
                {"HOME", "/home/someone"}};
  EXPECT_EQ(winConfigHome(), "/home/someone/.config/drovak");
}

// The state folder follows the same rules without the override; with neither
// variable usable there is none (the caller then has no fallback).
TEST_F(WinRegistry, StateHomeFollowsXdgThenHome) {
  struct Case {
    const char* state;
    const char* home;
    const char* want;
  };
  // A relative path is unusable in either variable, and an empty XDG_STATE_HOME counts as unset.
  // With HOME failing too, the answer is the empty string.
  const Case cases[] = {
      {"/xdg/state", "/home/someone", "/xdg/state/drovak"},
      {"relative", "/home/someone", "/home/someone/.local/state/drovak"},
      {nullptr, "/home/someone", "/home/someone/.local/state/drovak"},
      {nullptr, "relative", ""},
      {"", nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv env{{"XDG_STATE_HOME", c.state}, {"HOME", c.home}};
    // A null pointer must not be streamed as text, so "-" stands for an unset variable.
    EXPECT_EQ(winStateHome(), c.want) << (c.state ? c.state : "-") << " " << (c.home ? c.home : "-");
  }
  EXPECT_EQ(winConfigHome(), home_);  // the override is the configuration folder's alone
}

TEST_F(WinRegistry, RoundTripThroughTheFileWithKeysAndNamesWithoutCase) {
  // Every byte but NUL, including newlines, '%', '=', '[' and '\'.
  std::string all;
  // Gives 255 characters. NUL is left out because values are passed as C strings, which it would
  // end.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  ASSERT_TRUE(winRegSetText(kShared, "ConfigFilesDir", "C:\\Games\\Config"));
  // In the file "=" parts a name from its value and "[" opens a key line, so a name holding them
  // has to be saved in a form that reads back unchanged.
  ASSERT_TRUE(winRegSetText(kShared, "Odd=Name[1]", all.c_str()));
  ASSERT_TRUE(winRegSetText(kShared, "", "default value"));
  ASSERT_TRUE(winRegSetDword(kShared, "vekVersion", 0x20000));
  ASSERT_TRUE(winRegSetDword("SOFTWARE\\Other", "Max", 0xFFFFFFFFu));

  for (int pass = 0; pass < 2; ++pass) {  // from the cache, then from the file
    std::string text;
    uint32_t n = 0;
    EXPECT_TRUE(winRegGetText("software\\VEKSTAN STUDIO\\vek shared", "configfilesdir", &text));
    EXPECT_EQ(text, "C:\\Games\\Config");
    EXPECT_TRUE(winRegGetText(kShared, "odd=name[1]", &text));
    EXPECT_EQ(text, all);
    // Leading, doubled and trailing backslashes in a key path do not matter, and a null name means
    // the same default value as the empty name written above.
    EXPECT_TRUE(winRegGetText("\\SOFTWARE\\\\Vekstan Studio\\VEK Shared\\", nullptr, &text));
    EXPECT_EQ(text, "default value");
    EXPECT_TRUE(winRegGetDword(kShared, "VEKVERSION", &n));
    EXPECT_EQ(n, 0x20000u);
    EXPECT_TRUE(winRegGetDword("software\\other", "max", &n));
    EXPECT_EQ(n, 0xFFFFFFFFu);
    winRegReload();
  }
  // Overwrite changes type and value in place.
  ASSERT_TRUE(winRegSetText(kShared, "vekversion", "2.0"));
  // The differently cased name found the number stored before and replaced it, so one value
  // remains, now text.
  EXPECT_EQ(winRegValueType(kShared, "vekVersion"), WIN_REG_TEXT);
}

TEST_F(WinRegistry, MissingValuesAndTypeMismatchAreRefused) {
  std::string text = "untouched";
  uint32_t n = 77;
  EXPECT_FALSE(winRegGetText(kShared, "ConfigFile", &text));  // no file at all
  EXPECT_FALSE(winRegKeyExists(kShared));
  // Reading alone must not create the store.
  EXPECT_FALSE(std::filesystem::exists(home_ + "/registry.txt"));

  ASSERT_TRUE(winRegSetText(kShared, "ConfigFile", "game.cfg"));
  ASSERT_TRUE(winRegSetDword(kShared, "vekVersion", 5));
  EXPECT_FALSE(winRegGetText(kShared, "Missing", &text));
  EXPECT_FALSE(winRegGetText("SOFTWARE\\Nobody", "ConfigFile", &text));
  EXPECT_FALSE(winRegGetDword(kShared, "ConfigFile", &n));
  EXPECT_FALSE(winRegGetText(kShared, "vekVersion", &text));
  // Refused reads leave the caller's variables alone, so a default put there beforehand survives.
  // There is no conversion between text and number either.
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(n, 77u);
  EXPECT_EQ(winRegValueType(kShared, "ConfigFile"), WIN_REG_TEXT);
  EXPECT_EQ(winRegValueType(kShared, "vekVersion"), WIN_REG_DWORD);
  EXPECT_EQ(winRegValueType(kShared, "Missing"), WIN_REG_NONE);
  EXPECT_FALSE(winRegSetText("", "x", "y"));
  // Only delimiters, so no key name is left, the same as the empty path.
  EXPECT_FALSE(winRegSetText("\\\\", "x", "y"));
  EXPECT_FALSE(winRegSetText(kShared, "x", nullptr));
}

TEST_F(WinRegistry, KeysCreateAndDeleteWithEverythingBelow) {
  ASSERT_TRUE(winRegCreateKey("SOFTWARE\\Vekstan Studio\\Game\\1.0"));
  EXPECT_TRUE(winRegKeyExists("software\\vekstan studio"));  // a parent exists too
  ASSERT_TRUE(winRegSetDword(kShared, "a", 1));
  // Shares its first letters with the key deleted below, so deletion has to compare whole levels
  // and not just the start of the path.
  ASSERT_TRUE(winRegSetDword("SOFTWARE\\Vekstan Studio Extra", "b", 2));
  ASSERT_TRUE(winRegDeleteValue(kShared, "A"));
  EXPECT_FALSE(winRegDeleteValue(kShared, "a"));
  EXPECT_TRUE(winRegKeyExists(kShared));  // the key stays without values

  ASSERT_TRUE(winRegDeleteKey("software\\VEKSTAN STUDIO"));
  // Makes the checks below read the file, which shows that the deletion was saved and not just
  // made in memory.
  winRegReload();
  EXPECT_FALSE(winRegKeyExists(kShared));
  EXPECT_FALSE(winRegKeyExists("SOFTWARE\\Vekstan Studio\\Game\\1.0"));
  EXPECT_TRUE(winRegKeyExists("SOFTWARE\\Vekstan Studio Extra"));  // a sibling with a longer name
  EXPECT_FALSE(winRegDeleteKey("SOFTWARE\\Vekstan Studio"));
}

TEST_F(WinRegistry, WritesAtomicallyAndSeesOtherWritersChanges) {
  ASSERT_TRUE(winRegSetDword(kShared, "a", 1));
  ASSERT_TRUE(winRegSetDword(kShared, "b", 2));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(home_)) names.push_back(e.path().filename());
  // Folder iteration has no fixed order.
  std::sort(names.begin(), names.end());
  // The lock file stays after a write; a temporary file must not.
  EXPECT_EQ(names, (std::vector<std::string>{"registry.lock", "registry.txt"}));

  // Another program adds a value behind our cache: our next write keeps it.
  std::string file = winTestRead(home_ + "/registry.txt");
  winTestWrite(home_ + "/registry.txt", file + "[Other]\nc=dword:3\n");
  // The write has to take in the file's present contents before saving. Saving the cache alone
  // would drop the value just added.
  ASSERT_TRUE(winRegSetDword(kShared, "d", 4));
  uint32_t n = 0;
  EXPECT_TRUE(winRegGetDword("other", "c", &n));
  EXPECT_EQ(n, 3u);
}

TEST_F(WinRegistry, DamagedLinesAreReportedAndAbsent) {
  winTestWrite(home_ + "/registry.txt",
               "orphan=dword:1\n"
               "[Good]\r\n"
               "text=text:a%0Ab%25c\r\n"
               "hex=dword:0x10\n"
               "big=dword:4294967296\n"
               "neg=dword:-1\n"
               "noequals\n"
               "kind=float:1.5\n"
               "esc=text:%G0\n"
               "cut=text:ab%4\n"
               "nul=text:%00\n"
               "# comment\n"
               "; comment\n"
               "\n"
               "[Bad\n"
               "lost=dword:9\n"
               "[]\n"
               "[Good]\n"
               "last=text:ok");
  EXPECT_EQ(winRegDamagedLines(), 11);
  ASSERT_EQ(g_reports.size(), 11u);
  EXPECT_NE(g_reports[1].find("registry.txt\" line 5: bad number"), std::string::npos) << g_reports[1];
  std::string text;
  uint32_t n = 0;
  EXPECT_TRUE(winRegGetText("good", "text", &text));
  // "%0A" becomes a newline and "%25" a percent sign, and the carriage return at the end of the
  // line is not part of the value.
  EXPECT_EQ(text, "a\nb%c");
  EXPECT_TRUE(winRegGetDword("good", "hex", &n));
  EXPECT_EQ(n, 16u);
  EXPECT_TRUE(winRegGetText("good", "last", &text));
  EXPECT_EQ(text, "ok");
  for (const char* name : {"big", "neg", "kind", "esc", "cut", "nul", "orphan", "lost"})
    EXPECT_EQ(winRegValueType("good", name), WIN_REG_NONE) << name;
  EXPECT_FALSE(winRegKeyExists("Bad"));

  // Binary junk loads as damage, not a crash; a write then leaves a clean file.
  winTestWrite(home_ + "/registry.txt", std::string("\0\x01[\xff]\n=\n[x]\n\0=text:\n", 19));
  winRegReload();
  EXPECT_GT(winRegDamagedLines(), 0);
  // The write saves what was understood, so the damaged lines are gone from the new file.
  ASSERT_TRUE(winRegSetDword("Good", "fresh", 1));
  winRegReload();
  EXPECT_EQ(winRegDamagedLines(), 0);
}

TEST_F(WinRegistry, AStoreThatCannotBeReadIsNotReplacedByAWrite) {
  // Larger than the reader takes: its contents are unknown, so a write of one
  // value must not replace them.
  std::string big = "[Kept]\nv=dword:1\n" + std::string(17u << 20, '#') + "\n";
  winTestWrite(home_ + "/registry.txt", big);
  EXPECT_FALSE(winRegSetDword(kShared, "a", 1));
  // The size stays the same to the byte, so the key at the top is not lost. The long line is just
  // a comment: it is the size, 17 MiB and a little more, that stops the read.
  EXPECT_EQ(std::filesystem::file_size(home_ + "/registry.txt"), big.size());
  ASSERT_FALSE(g_reports.empty());
  EXPECT_NE(g_reports.back().find("could not be read"), std::string::npos) << g_reports.back();
}

TEST_F(WinRegistry, UnwritableFolderFailsWithoutChangingTheStore) {
  // SetUp names this folder without creating it, so a plain file can take its place and nothing
  // can be saved below it.
  winTestWrite(home_, "a file where the folder should be");
  EXPECT_FALSE(winRegSetDword(kShared, "a", 1));
  // The value must not linger in the cache either, or the program would see a setting that was
  // never saved.
  EXPECT_EQ(winRegValueType(kShared, "a"), WIN_REG_NONE);
  ASSERT_FALSE(g_reports.empty());
  EXPECT_NE(g_reports.back().find("cannot"), std::string::npos);
}

}  // namespace

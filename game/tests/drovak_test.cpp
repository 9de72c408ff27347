// Tests of the game program against the demo data: drovak-mkdata writes the
// data into the scratch folder, the game runs on it headless, and damaged or
// missing data and wrong command lines end with a message and a non-zero exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/gamedata.h"
#include "testing/chunkbytes.h"
#include "testing/runprogram.h"
#include "tools/strtab_writer.h"

namespace fs = std::filesystem;
using drovak::testing::ProgramResult;
using drovak::testing::runProgram;

namespace {

// Every call makes sure the folder is there, and one that already exists is no failure, so the
// fixture and the single runs can ask for it in any order.
std::string scratch() {
  std::string dir = drovak::testing::scratchPath("game");
  fs::create_directories(dir);
  return dir;
}

// Adds no -data by itself: a test can leave the option out to try the game's own search, or place
// it where an option without a value still comes last.
ProgramResult runGame(const std::vector<std::string>& args) {
  return runProgram(DROVAK_GAME_PROGRAM, args, scratch());
}

// Counts lines that contain the part, not its occurrences: two hits in one line count once. A last
// line without a line break counts too. For "a\nab" and "a" the first line ends at 1, the second
// starts at 2 and ends at the text's size 4, which gives 2.
int countLines(const std::string& text, const std::string& part) {
  int n = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text.substr(start, end - start).find(part) != std::string::npos) ++n;
    start = end + 1;
  }
  return n;
}

// The data in data_ is written once and shared by the tests, so a test that changes files must
// work on copyOfData instead. Otherwise its damage would reach the tests that run after it.
class Drovak : public ::testing::Test {
 protected:
  static std::string data_;
  static void SetUpTestSuite() {
    data_ = scratch() + "/data";
    // Without this, files left by an earlier run could hide that drovak-mkdata no longer writes
    // them.
    fs::remove_all(data_);
    ProgramResult r = runProgram(DROVAK_MKDATA_PROGRAM, {data_}, scratch());
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // A fresh copy of the demo data for a test that changes it.
  static std::string copyOfData(const std::string& name) {
    std::string dir = scratch() + "/" + name;
    // fs::copy without an overwrite option fails on files that already exist, so a copy from an
    // earlier run has to go first.
    fs::remove_all(dir);
    // A name may hold a subfolder, as in "with blank/data". fs::copy makes the target folder
    // itself but not the folders above it.
    fs::create_directories(fs::path(dir).parent_path());
    fs::copy(data_, dir, fs::copy_options::recursive);
    return dir;
  }
};

std::string Drovak::data_;

}  // namespace

TEST_F(Drovak, RunsOnTheDemoDataAndGreets) {
  ProgramResult r = runGame({"-data", data_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // rfind with start position 0 can match only at the very beginning, so the greeting has to be
  // the first output.
  EXPECT_EQ(r.out.rfind("Welcome to Drovak!\n", 0), 0u) << r.out;
  EXPECT_EQ(countLines(r.out, "Packed files: "), 1) << r.out;
  EXPECT_EQ(countLines(r.out, DROVAK_PACK_README), 2) << r.out;  // listed, then read
  EXPECT_EQ(countLines(r.out, "read from a pack file"), 1) << r.out;
  EXPECT_EQ(countLines(r.out, "player \"Player 1\" laps 3 volume 0.75"), 1) << r.out;
  // 3 from the included file plus 2, through the #if.
  EXPECT_EQ(countLines(r.out, "Race settings (" DROVAK_RACE_DIR "/" DROVAK_RACE_FILE "): laps 5"), 1) << r.out;
  EXPECT_EQ(countLines(r.out, "not built yet"), 1) << r.out;
  EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
}

// The build writes the demo data beside the program's folder; without -data
// the program finds it there.
TEST_F(Drovak, FindsTheBuildsDataByItself) {
  ProgramResult r = runGame({});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Welcome to Drovak!\n", 0), 0u) << r.out;
}

// An unknown argument ends with code 2, so exit code 0 here also shows that -DATA in capitals is
// accepted.
TEST_F(Drovak, FoldersWithBlanksAndOwnConfigurationFolder) {
  std::string data = copyOfData("with blank/data");
  std::string ini = scratch() + "/empty config";
  // The folder must start empty, or a settings file from an earlier run would satisfy the check
  // for the new one below.
  fs::remove_all(ini);
  fs::create_directories(ini);
  // A configuration folder without settings gets a new file with the defaults.
  ProgramResult r = runGame({"-DATA", data, "-ini", ini, "-debug", "0", "-dev"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(countLines(r.out, "Welcome to Drovak!"), 1) << r.out;
  EXPECT_EQ(countLines(r.out, "(none)"), 1) << r.out;
  EXPECT_TRUE(fs::exists(ini + "/" DROVAK_SETTINGS_FILE));
}

// A damaged settings file is no reason to stop: it is replaced by one with
// the defaults, and the user is told.
TEST_F(Drovak, DamagedSettingsAreReplacedWithAWarning) {
  std::string data = copyOfData("damaged settings");
  const std::string settings = data + "/" DROVAK_SETTINGS_FILE;
  fs::resize_file(settings, 10);
  ProgramResult r = runGame({"-data", data});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("is damaged"), std::string::npos) << r.err;
  EXPECT_EQ(countLines(r.out, "(none)"), 1) << r.out;
  // The file was cut to exactly 10 bytes, so a larger size shows that it was written again.
  EXPECT_GT(fs::file_size(settings), 10u);
}

// Each row damages its own copy of the data, adds its arguments after -data and names the expected
// exit code and a part of the error text.
TEST_F(Drovak, FailuresEndWithAMessageAndNonZero) {
  const struct {
    const char* name;
    std::function<void(const std::string& data)> damage;
    std::vector<std::string> extra;  // after -data <copy>
    // 1 when data or a folder cannot be used, 2 when the command line itself is wrong.
    int code;
    const char* message;
  } cases[] = {
      {"no language",
       [](const std::string& d) { fs::remove_all(d + "/" DROVAK_LANGUAGE_DIR); },
       {},
       1,
       "no language tables"},
      {"game table without partner",
       [](const std::string& d) {
         // Only this one file goes and the rest of the language folder stays, yet the outcome is
         // the same as with no language folder.
         fs::remove(d + "/" DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_GAME_DIR "/English.tbl");
       },
       {},
       1,
       "no language tables"},
      {"damaged table",
       [](const std::string& d) {
         fs::resize_file(d + "/" DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_GAME_DIR "/English.tbl", 20);
       },
       {},
       1,
       "no language tables"},
      {"table without greeting",
       [](const std::string& d) {
         // The new table is complete but holds just the title, so the run gets past loading and
         // stops at the greeting.
         StrTabWriter w;
         w.header(0x20000);
         w.key(7, 3);
         w.language("English");
         w.data({{DROVAK_TEXT_TITLE, 0, "Drovak"}});
         // A failed ASSERT leaves only this lambda; the loop below still runs the game for the
         // row.
         ASSERT_TRUE(w.save((d + "/" DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_GAME_DIR "/English.tbl").c_str()));
       },
       {},
       1,
       "no greeting"},
      {"no pack", [](const std::string& d) { fs::remove(d + "/" DROVAK_PACK_FILE); }, {}, 1, "no pack file"},
      {"damaged pack",
       [](const std::string& d) { fs::resize_file(d + "/" DROVAK_PACK_FILE, 30); },
       {},
       1,
       "cannot read the pack file"},
      {"garbage pack",
       [](const std::string& d) { std::ofstream(d + "/" DROVAK_PACK_FILE) << "not a pack at all"; },
       {},
       1,
       "cannot read the pack file"},
      {"race settings without their include",
       [](const std::string& d) { fs::remove(d + "/" DROVAK_RACE_DIR "/" DROVAK_RACE_INCLUDE); },
       {},
       1,
       "cannot read the race settings"},
      {"race settings with a broken expression",
       [](const std::string& d) {
         // Opening the stream empties the file, so this line is its whole content. The temporary
         // stream closes at the end of the statement, before the game starts.
         std::ofstream(d + "/" DROVAK_RACE_DIR "/" DROVAK_RACE_FILE) << DROVAK_RACE_LAPS " = (3 +\n";
       },
       {},
       1,
       "cannot read the race settings"},
      {"missing configuration folder",
       [](const std::string&) {},
       {"-ini", "/nonexistent/drovak"},
       1,
       "no configuration folder"},
      {"missing data folder", [](const std::string& d) { fs::remove_all(d); }, {}, 1, "no data folder"},
      {"option without value", [](const std::string&) {}, {"-lang"}, 2, "needs a value"},
      {"unknown argument", [](const std::string&) {}, {"-speed", "9"}, 2, "unknown argument"},
      {"bad log level", [](const std::string&) {}, {"-debug", "loud"}, 2, "-debug takes a level"},
      {"quote in an argument", [](const std::string&) {}, {"-ini", "a\"b"}, 2, "double quote"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The number gives each row a folder of its own (case0, case1 and so on), so damage does not
    // add up from row to row.
    std::string data = copyOfData("case" + std::to_string(n++));
    c.damage(data);
    std::vector<std::string> args = {"-data", data};
    // The extra arguments come last on purpose: in {"-data", data, "-lang"} nothing follows -lang
    // that could be taken as its value.
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ProgramResult r = runGame(args);
    EXPECT_EQ(r.exitCode, c.code) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
    // A successful run prints this line once, so its absence shows that the game stopped before
    // that point.
    EXPECT_EQ(countLines(r.out, "not built yet"), 0) << c.name;
  }
}

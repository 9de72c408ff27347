// Failure texts, the ring of the game's last error lines and the folder table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "gamelib/gamelib_local.h"
#include "tools/strtab_writer.h"

namespace {

TEST(ErrorRing, KeepsTheLastTwentyLinesNewestFirst) {
  EXPECT_EQ(vekgErrorLine(nullptr), 0);
  EXPECT_TRUE(vekgErrorLines().empty());
  std::vector<int32_t> results;
  for (int i = 1; i <= 25; ++i) results.push_back(vekgErrorLine(("line " + std::to_string(i)).c_str()));
  for (int i = 1; i <= 25; ++i) EXPECT_EQ(results[static_cast<size_t>(i - 1)], i == 20 ? 1 : 0) << i;
  const std::vector<std::string> lines = vekgErrorLines();
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines.front(), "line 25");
  EXPECT_EQ(lines.back(), "line 6");

  const std::string longLine(300, 'x');
  vekgErrorLine(longLine.c_str());
  EXPECT_EQ(vekgErrorLines().front(), longLine.substr(0, 255));
}

// The report's texts come from the library's table; a text the table lacks
// (or marks "???") gives the English one, a code without a text shows the
// code with the text for that case: never "???".
TEST(FailureTexts, ComeFromTheLibraryTableWithEnglishFallbacks) {
  EXPECT_EQ(vekgFailLoad(705), nullptr);  // no table yet
  struct Case {
    const char* what;
    bool table;
    int32_t code, sub;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"no table at all",
       false,
       538,
       1001,
       {"An application initialization routine failed\n", "Error code: 538\n",
        "No description of this error is known\n", "Sub error: 1001 No description of this error is known\n"}},
      {"texts of the table, the missing ones in English",
       true,
       523,
       0,
       {"Start-up failed\n", "Unexpected error occured in module: <Unknown>\n", "Error code: 523\n",
        "No text for this code\n", "Sub error: None\n"}},
      {"a code's own text and a sub-code marked missing",
       true,
       704,
       706,
       {"Error code: 704\nCannot load the map\n", "Sub error: 706 No text for this code\n"}},
  };
  const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 7, 11,
                                                         {{1029, 0, "Start-up failed"},
                                                          {VEKG_TEXT_NO_TEXT, 0, "No text for this code"},
                                                          {704, 0, "Cannot load the map"},
                                                          {706, 0, "???"}});
  vekSTRTABLE* table = _vekLoadTableMemory(bytes.data(), bytes.size());
  ASSERT_NE(table, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vekgSetLanguage(c.table ? table : nullptr);
    const std::string report = vekgFailReport(c.code, c.sub);
    for (const std::string& line : c.shown) EXPECT_NE(report.find(line), std::string::npos) << line << report;
    EXPECT_EQ(report.find('?'), std::string::npos) << report;
  }
  vekgSetLanguage(table);
  EXPECT_STREQ(vekgFailLoad(704), "Cannot load the map");
  EXPECT_EQ(vekgFailLoad(705), nullptr);
  EXPECT_EQ(vekgFailLoad(706), nullptr);
  // A table the host set stays the host's.
  vekgFreeLanguage();
  EXPECT_EQ(vekgLanguage(), nullptr);
  vekFreeTable(table);
}

}  // namespace

namespace {

TEST(FolderTable, KeepsFiftyEntriesAndIgnoresTheRest) {
  const int32_t before = vekgPathCount();
  for (int i = before; i < VEKG_PATHS + 1; ++i) vekgSetPath("Settings", ("folder" + std::to_string(i)).c_str());
  EXPECT_EQ(vekgPathCount(), VEKG_PATHS);
  vekgSetPath("Sound", "late");
  EXPECT_EQ(vekgPathCount(), VEKG_PATHS);
}

}  // namespace

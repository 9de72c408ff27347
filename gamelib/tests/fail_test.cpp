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

TEST(FailureTexts, ComeFromTheLibraryTableAndMissingOnesAreMarked) {
  EXPECT_EQ(vekgFailLoad(705), nullptr);  // no table yet
  const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 7, 11,
                                                         {{1029, 0, "Start-up failed"},
                                                          {VEKG_STR_NO_TEXT, 0, "No text for this code"},
                                                          {VEKG_STR_NO_SUBCODE, 0, "None"},
                                                          {704, 0, "Cannot load the map %s"},
                                                          {706, 0, "???"}});
  vekSTRTABLE* table = _vekLoadTableMemory(bytes.data(), bytes.size());
  ASSERT_NE(table, nullptr);
  vekgSetLanguage(table);
  EXPECT_STREQ(vekgFailLoad(704), "Cannot load the map %s");
  EXPECT_EQ(vekgFailLoad(705), nullptr);
  EXPECT_EQ(vekgFailLoad(706), nullptr);

  const std::string report = vekgFailReport(523, 0);
  EXPECT_NE(report.find("Start-up failed"), std::string::npos) << report;
  EXPECT_NE(report.find("523"), std::string::npos) << report;
  EXPECT_NE(report.find("No text for this code"), std::string::npos) << report;
  EXPECT_NE(report.find("None"), std::string::npos) << report;
  EXPECT_NE(vekgFailReport(523, 999).find("???"), std::string::npos);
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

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

#include "platform/win/windialog.h"
#include "platform/win/windialog_testface.h"

namespace {

std::string textOf(winDIALOG* d, int id) {
  std::string text;
  EXPECT_TRUE(winGetItemText(d, id, &text)) << id;
  return text;
}

std::vector<std::string> g_opened;
int32_t opener(const char* path) {
  g_opened.emplace_back(path);
  return 1;
}

// The failure dialog's fields: the code, the module, a code without a text
// shows string 30000, no sub-code string 30001 (from the table, else English).
TEST(FailureDialog, FieldsOfACodeWithoutText) {
  const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 7, 11,
                                                         {{VEKG_TEXT_NO_TEXT, 0, "No text for this code"},
                                                          {VEKG_TEXT_NO_SUBCODE, 0, "No sub error"},
                                                          {1011, 0, "Quit"}});
  vekSTRTABLE* table = _vekLoadTableMemory(bytes.data(), bytes.size());
  ASSERT_NE(table, nullptr);
  vekgSetLanguage(table);
  winDIALOG* d = vekgFailDialog(523, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(textOf(d, 1039), "523");
  EXPECT_EQ(textOf(d, 1038), "<Unknown>");
  EXPECT_EQ(textOf(d, 1150), "No text for this code");
  EXPECT_EQ(textOf(d, 1041), "No sub error");
  EXPECT_EQ(textOf(d, 1011), "Quit");
  EXPECT_EQ(textOf(d, 1029), "An application initialization routine failed");  // not in the table
  EXPECT_EQ(winDialogDefaultButton(d), 1011);
  winDialogDestroy(d);
  vekgSetLanguage(nullptr);
  vekFreeTable(table);
}

// More shows the message list (newest line first, after an empty one), whose
// log button opens the log and stays; Ok returns to the report, Exit ends it.
TEST(FailureDialog, MoreShowsTheLinesAndOpensTheLog) {
  for (int i = 1; i <= 25; ++i) vekgErrorLine(("error " + std::to_string(i)).c_str());
  const std::string text = vekgErrorLinesText();
  EXPECT_EQ(text.rfind("\r\nerror 25\r\nerror 24\r\n", 0), 0u) << text;
  EXPECT_EQ(text.size() - text.rfind("\r\nerror 6"), std::string("\r\nerror 6").size());
  EXPECT_EQ(text.find("error 5\r"), std::string::npos);

  g_opened.clear();
  winShellSetOpener(opener);
  winDialogClearScript();
  for (const char* line : {"press 1013", "press 1153", "press 1153", "press 1011", "press 1011"})
    winDialogPushScript(line);
  EXPECT_EQ(vekgFailInit(704, 0), 1);
  winShellSetOpener(nullptr);
  ASSERT_EQ(g_opened.size(), 2u);
  EXPECT_EQ(g_opened[0], vekgLogPath());
  EXPECT_NE(vekgLogPath().find("/game_dbg.log"), std::string::npos);
  // Esc ends the report too; nothing queued: its default, Exit.
  winDialogPushScript("press 2");
  EXPECT_EQ(vekgFailInit(704, 0), 1);
  EXPECT_EQ(vekgFailInit(704, 0), 1);
}

}  // namespace

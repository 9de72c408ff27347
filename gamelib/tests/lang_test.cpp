// The language choice: complete System/Game pairs only, the preselection
// from the per-user store, when the dialog is shown and what it answers
// (through the scripted front end), and the tables kept and handed over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vekstr.h"
#include "gamelib/gamelib_local.h"
#include "platform/win/windialog.h"
#include "platform/win/winregistry.h"
#include "testing/chunkbytes.h"
#include "testing/scratch.h"
#include "tools/strtab_writer.h"

using drovak::testing::scratchDir;
using drovak::testing::writeBytes;

namespace {

constexpr uint32_t VERSION = 0x20000, SEED = 0x1234567, STEP = 0x10F2B;
constexpr int32_t STR_SYSTEM_MARK = 1011;  // a text only the System table has

// Writes <folder>/<System|Game>/<file>.tbl for the language.
void table(const std::string& folder, const char* dir, const std::string& file, const std::string& language) {
  const std::vector<StrTabEntry> entries = {{1, 0, language + " caption"},
                                            {STR_SYSTEM_MARK, 0, std::string(dir) + " " + language}};
  ASSERT_TRUE(writeBytes(scratchDir(folder + "/" + dir) + "/" + file + ".tbl",
                         StrTabWriter::build(VERSION, language, SEED, STEP, entries)));
}

void pair(const std::string& folder, const std::string& file, const std::string& language) {
  table(folder, VEKG_LANG_SYSTEM_DIR, file, language);
  table(folder, VEKG_LANG_GAME_DIR, file, language);
}

class Language : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(tioInit(), 1); }
  static void TearDownTestSuite() { tioTerm(0); }
  void SetUp() override {
    winRegDeleteKey(VEKG_REG_KEY);
    ASSERT_EQ(vekgCreateRegKey(), 1);
    winDialogClearScript();
  }
  void TearDown() override {
    vekgFreeLanguage();
    winDialogClearScript();
  }

  // Runs the choice on the folder; the Game table's language, or "" for none.
  static std::string choose(const std::string& folder, int32_t* found, bool shift = false) {
    vekSTRTABLE* game = vekgChooseLanguage(scratchDir(folder).c_str(), found, shift);
    const std::string language = game ? game->language : "";
    if (game) {
      // The library keeps the System table of the same pair.
      EXPECT_NE(vekgLanguage(), nullptr);
      if (vekgLanguage()) {
        EXPECT_EQ(_vekGetString(vekgLanguage(), STR_SYSTEM_MARK), "System " + language);
      }
      EXPECT_EQ(_vekGetString(game, STR_SYSTEM_MARK), "Game " + language);
    }
    vekFreeTable(game);
    return language;
  }
};

TEST_F(Language, OnePairIsTakenAtOnceAndRemembered) {
  pair("one", "english", "English");
  int32_t found = -1;
  EXPECT_EQ(choose("one", &found), "English");
  EXPECT_EQ(found, 1);
  std::string saved;
  ASSERT_TRUE(winRegGetText(VEKG_REG_KEY, VEKG_REG_LANGUAGE, &saved));
  EXPECT_EQ(saved, "English");
}

// A queued Exit tells whether the dialog was shown: it answers Exit there,
// and stays queued when there was no dialog.
constexpr const char* EXIT = "press 1011";

TEST_F(Language, OnePairIsShownOnlyWithShiftHeld) {
  pair("one", "english", "English");
  winDialogPushScript(EXIT);
  int32_t found = -1;
  EXPECT_EQ(choose("one", &found), "English");
  // Shift held: the dialog, and its Exit gives nothing with *found 1.
  EXPECT_EQ(choose("one", &found, true), "");
  EXPECT_EQ(found, 1);
}

TEST_F(Language, TheSavedLanguageIsPreselectedWithoutCase) {
  pair("two", "a", "Deutsch");
  pair("two", "b", "English");
  for (uint32_t showShift : {1u, 0u}) {
    SCOPED_TRACE(showShift);
    ASSERT_TRUE(winRegSetText(VEKG_REG_KEY, VEKG_REG_LANGUAGE, "ENGLISH"));
    ASSERT_TRUE(winRegSetDword(VEKG_REG_KEY, VEKG_REG_SHOW_SHIFT, showShift));
    int32_t found = 0;
    // With show-shift 1 no dialog; with 0 the dialog, whose OK takes the
    // preselection although it sorts after Deutsch.
    EXPECT_EQ(choose("two", &found), "English");
  }
  // Show-shift 1 without a saved language: the dialog, first entry by name.
  winRegDeleteKey(VEKG_REG_KEY);
  ASSERT_EQ(vekgCreateRegKey(), 1);
  ASSERT_TRUE(winRegSetDword(VEKG_REG_KEY, VEKG_REG_SHOW_SHIFT, 1));
  winDialogPushScript(EXIT);
  int32_t found = 0;
  EXPECT_EQ(choose("two", &found), "");
  EXPECT_EQ(found, 1);
}

// The user picks the other language and asks for the dialog every time: the
// choice and the box's state are remembered.
TEST_F(Language, TheDialogsChoiceAndItsShiftBoxAreRemembered) {
  pair("pick", "a", "English");
  pair("pick", "b", "Russian");
  ASSERT_TRUE(winRegSetText(VEKG_REG_KEY, VEKG_REG_LANGUAGE, "English"));
  winDialogPushScript("select 1008 1");
  winDialogPushScript("check 1005 0");
  winDialogPushScript("press 1009");
  int32_t found = 0;
  EXPECT_EQ(choose("pick", &found, true), "Russian");
  uint32_t showShift = 9;
  ASSERT_TRUE(winRegGetDword(VEKG_REG_KEY, VEKG_REG_SHOW_SHIFT, &showShift));
  EXPECT_EQ(showShift, 0u);
  std::string saved;
  ASSERT_TRUE(winRegGetText(VEKG_REG_KEY, VEKG_REG_LANGUAGE, &saved));
  EXPECT_EQ(saved, "Russian");
  // Show-shift 0 now: the dialog comes without Shift, preselected with Russian.
  winDialogPushScript(EXIT);
  EXPECT_EQ(choose("pick", &found), "");
  EXPECT_EQ(choose("pick", &found), "Russian");
}

TEST_F(Language, OnlyCompletePairsAmongTheFirstFiftyFilesCount) {
  // A System table without its Game partner is not offered.
  table("lonely", VEKG_LANG_SYSTEM_DIR, "a", "Alone");
  pair("lonely", "b", "Paired");
  int32_t found = 0;
  EXPECT_EQ(choose("lonely", &found), "Paired");

  // Sixty System tables: the only complete pair is the 56th, never considered.
  for (int i = 0; i < 60; ++i) table("sixty", VEKG_LANG_SYSTEM_DIR, "L" + std::to_string(10 + i), "X");
  table("sixty", VEKG_LANG_GAME_DIR, "L65", "X");
  EXPECT_EQ(choose("sixty", &found), "");
  EXPECT_EQ(found, 0);

  EXPECT_EQ(choose("no-such-folder", &found), "");
  EXPECT_EQ(found, 0);
  EXPECT_EQ(vekgInitLang(nullptr, &found), nullptr);
}

TEST(Preselect, Cases) {
  const struct {
    std::vector<std::string> languages;
    const char* saved;
    int32_t showShift;
    int32_t chosen;
    int32_t showShiftAfter;
  } cases[] = {
      {{"English"}, nullptr, 0, 0, 1},               // one pair: show-shift counts as 1
      {{"Deutsch", "English"}, "english", 1, 1, 1},  // any case
      {{"Deutsch", "English"}, "Français", 1, -1, 1},
      {{"Deutsch", "English"}, nullptr, 0, -1, 0},
  };
  for (const auto& c : cases) {
    int32_t shift = c.showShift;
    EXPECT_EQ(vekgPreselect(c.languages, c.saved, &shift), c.chosen);
    EXPECT_EQ(shift, c.showShiftAfter);
  }
}

}  // namespace

// Contract of the failure texts: every code the start-up (5xx, 6xx and the
// render device's sub-codes), a map load (7xx) and a texture load (8xx) can
// report, and every text of the failure report, is in the System table the
// demo data builder writes; every error box text of the start-up is in its
// Game table. The codes come from the game's own stage tables, so a stage
// added without its text fails here. A box text the table lacks shows its id
// and its English text, never "???".
#include "game/start/gm_start_local.h"

#include "core/framework/vekstr.h"
#include "engine/txm/txm.h"
#include "gamelib/vekgame.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/strtab_writer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class FailureTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.title = "failure texts"})) << framework.failure();
    const std::string out = drovak::testing::scratchPath("failtexts");
    ASSERT_TRUE(mkdataWriteLanguage(out.c_str()));
    const std::string file = "/" DROVAK_LANGUAGE_DEFAULT "." DROVAK_LANGUAGE_EXT;
    system_ = vekLoadTable((out + "/" DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_SYSTEM_DIR + file).c_str());
    game_ = vekLoadTable((out + "/" DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_GAME_DIR + file).c_str());
    ASSERT_NE(system_, nullptr);
    ASSERT_NE(game_, nullptr);
  }
  void TearDown() override {
    vekFreeTable(system_);
    vekFreeTable(game_);
    framework.stop();
  }
  // Present, and not marked missing the way "???" is.
  static bool has(vekSTRTABLE* table, int32_t id) {
    const char* text = _vekGetString(table, id);
    return text && text[0] && text[0] != '?';
  }
  drovak::testing::Framework framework;
  vekSTRTABLE* system_ = nullptr;
  vekSTRTABLE* game_ = nullptr;
};

}  // namespace

TEST_F(FailureTexts, EveryCodeAndBoxTextIsInTheDemoData) {
  std::set<int32_t> codes;
  for (int32_t stage = 0; stage <= GM_STAGE_LAST; ++stage) codes.insert(_gmStageFailCode(stage));
  codes.insert(GM_FAIL_INTERFACE);
  for (int32_t sub = GM_SUBCODE_OPEN; sub <= GM_SUBCODE_OPEN_OTHER; ++sub) codes.insert(sub);
  for (int32_t stage = 0; stage <= GM_LOAD_LAST_STAGE; ++stage) codes.insert(_gmfLoadFailCode(stage));
  for (int32_t error = -1; error <= TXM_ERR_UPLOAD + 1; ++error) codes.insert(_gmfTextureFailCode(error));
  for (const vekgTEXT& t : VEKG_FAIL_TEXTS) codes.insert(t.id);
  // The ranges a reader can check: the stage codes with the common 500, the
  // map's with 700, the texture errors 800 to 813, the four sub-codes.
  for (int32_t code : {500, 529, 538, 588, 592, 602, 610, 700, 730, 745, 800, 813, 1000, 1003, 1029, 30000})
    EXPECT_EQ(codes.count(code), 1u) << code;
  for (int32_t code : codes) EXPECT_TRUE(has(system_, code)) << "no text for code " << code;
  for (const DrovakText& box : DROVAK_BOX_TEXTS) {
    EXPECT_TRUE(has(game_, box.id)) << "no box text " << box.id;
    EXPECT_STREQ(_vekGetString(game_, box.id), box.english);
  }
}

// The game table's text when there is one; else the id and the English text.
TEST_F(FailureTexts, AMissingBoxTextShowsItsIdAndEnglish) {
  const std::vector<uint8_t> bytes =
      StrTabWriter::build(0x20000, "English", 7, 11,
                          {{DROVAK_TEXT_NO_PROFILE, 0, "Kein Profil"}, {DROVAK_TEXT_NO_DEFAULT_FACE, 0, "???"}});
  vekSTRTABLE* partial = _vekLoadTableMemory(bytes.data(), bytes.size());
  ASSERT_NE(partial, nullptr);
  const struct {
    vekSTRTABLE* table;
    int32_t id;
    std::string shown;
  } cases[] = {
      {partial, DROVAK_TEXT_NO_PROFILE, "Kein Profil"},
      {partial, DROVAK_TEXT_PROFILE_NOT_SAVED, "404: The first player profile cannot be saved."},
      {partial, DROVAK_TEXT_NO_DEFAULT_FACE, "405: The default face picture cannot be found."},
      {nullptr, DROVAK_TEXT_NO_PROFILE, "403: The first player profile cannot be made."},
  };
  for (const auto& c : cases) {
    vekCurTable = c.table;
    EXPECT_EQ(gmcBoxText(c.id), c.shown) << c.id;
  }
  vekCurTable = nullptr;
  vekFreeTable(partial);
}

// The profiles screen and the new-player dialog on the interface harness:
// the screen pushed in the menu frame after the game's own start of the
// faces and profiles (two face files and the profile folder in a scratch
// folder), names typed into the dialog key by key, the table's rows read
// back glyph by glyph from a font page made here on the drawn frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "game/config/gm_config.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/level/gm_level.h"
#include "game/player/gm_player.h"
#include "game/start/gm_start.h"
#include "modeldb/pictures/imimage.h"
#include "modeldb/pictures/pxa.h"
#include "modeldb/pictures/tga.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_profiles.h"
#include "ui/panel/ui_panel.h"

namespace {

using namespace drovak::testing;
namespace fs = std::filesystem;

constexpr int32_t kFrameMs = 125;  // exact in binary: four frames are the fades' 0.5 s
constexpr const char* kReadPage = "profiles_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789:%";
constexpr int32_t kDefaultCash = 100;
const std::string kChampionship =
    "Section Keys \"Common\"\n  DefaultCash = " + std::to_string(kDefaultCash) + "\nEnd\n";
// The table's header as the language table here writes it.
const std::string kHead = "NAMESCORECASHTIME";
// A new profile's row after its name: score 0, the starting cash, no time
// ("h:mm:ss").
const std::string kNewRow = "0" + std::to_string(kDefaultCash) + "0:00:00";

// Without the scroll bar's skin: the bar looks it up once for the program
// (GMP_INIT_APP), and each test here starts a framework of its own.
std::vector<std::string> textures() {
  std::vector<std::string> t = {UI_BUTTON_FACE,  UI_BUTTON_RADIO_FACE, UI_BUTTON_RACE_FACE, UI_BUTTON_BACK_FACE,
                                UI_BUTTON_FLARE, UI_HEADER_SKIN,       UI_TEX_PANEL};
  for (int i = 1; i <= UI_BUTTON_BARS; ++i) t.push_back("ButtonPodl_right_" + std::to_string(i));
  for (const char* p : uiBackgroundNames) t.push_back(p);
  for (const char* s : uiSweepTextureNames) t.push_back(s);
  return t;
}

class Profiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), textures()))
        << ui.failure();
    ASSERT_TRUE(ui.addMenuControls()) << ui.failure();
    makeTable();
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    gmrProfilesSetFonts(reading.font(), reading.font());
    players = ui.dir + "/players";
    faces = ui.dir + "/faces";
    fs::create_directories(players);
    fs::create_directories(faces);
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_PLAYER, players.c_str(), 0, 0), 1);
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_FACES, faces.c_str(), 0, 0), 1);
    writeFace(GM_FACE_DEFAULT_FILE, 0.25f);
    writeFace("face2.tga", 0.75f);
    scrpSCRIPT* script =
        scrpConvertText(GM_SCRIPT_CHAMPIONSHIP, kChampionship.c_str(), static_cast<int32_t>(kChampionship.size()));
    ASSERT_NE(script, nullptr);
    gmcAddScript(script, 0);
    vekCfgAddSection(VEKCFG_APP, GM_SETTING_PLAYER_SECTION);
    vekCfgAddString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, GM_PLAYER_NAME_MAX);
    ui.setClockMs(0);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    while (gmpDIALOG* top = gmpGetTopDialog()) {
      if (top == ui.dialog()) break;
      gmpPopDialog(top, 1, 1, 0);
    }
    if (started) gmGameEvent(GM_EVENT_TERM_CLASSES_USER);
    gmPlayerFreeAll();
    gmcTermScripts();
    gmrProfilesSetFonts(nullptr, nullptr);
    reading.destroy();
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    ui.stop();
  }

  void makeTable() {
    std::vector<StrTabEntry> e = {{DROVAK_TEXT_DEFAULT_PLAYER, 0, "Player"}};
    const char* heads[UI_PROFILES_COLUMNS] = {"NAME", "SCORE", "CASH", "TIME"};
    for (int32_t c = 0; c < UI_PROFILES_COLUMNS; ++c)
      e.push_back({uint32_t(UI_TEXT_PROFILES_HEAD[c]), 0, heads[c]});
    e.push_back({uint32_t(UI_TEXT_NEWPLAYER_CAPTION), 0, "NAME"});
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, e);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
  }

  void writeFace(const std::string& name, float grey) {
    imIMAGE* image = imCreateImage(GM_FACE_WIDTH, GM_FACE_HEIGHT);
    ASSERT_NE(image, nullptr);
    pxaApplyImgFormat(&image->format, PXA_FMT_RGB888);
    const imPIXEL pixel{grey, grey, grey, 1.0f, 0};
    imFill(image, &pixel);
    EXPECT_EQ(tgaWriteImage(image, (faces + "/" + name).c_str()), 1);
    imDestroyImage(image);
  }

  // The game's start of faces and profiles: with an empty profile folder it
  // makes and saves the default profile, none of them current.
  void startGame() {
    ASSERT_EQ(gmGameEvent(GM_EVENT_CLASSES_USER), 1);
    started = true;
  }

  // The screen pushed in the menu frame and its fade-in run out.
  gmpDIALOG* openScreen() {
    screen = ui.pushScreen(gmrMenuFrameProc, gmrScrProfiles);
    EXPECT_TRUE(screen);
    ui.frames(6, kFrameMs);
    return screen;
  }
  gmpADDRESS* item(uint32_t classId, int32_t id) { return gmpDlgFindItem(screen, classId, id); }
  gmpADDRESS* tableItem() { return item(GM_CLASS_TABLE, UI_PROFILES_TABLE); }
  bool focusable(gmpADDRESS* a) { return a && (a->flags & GMPA_TABSTOP); }
  // A button's press as the button tells its screen.
  void press(int32_t id) {
    gmpADDRESS* button = item(GM_CLASS_BUTTON, id);
    ASSERT_TRUE(button) << id;
    gmpSend(screen->self, GMP_NOTIFY, 0, button);
  }

  // The text drawn on the next frame with the reading font: the table's
  // header and rows (nothing else on the screen writes with it).
  std::string screenText() {
    ui.takeDrawn();
    return reading.read(UiHarness::drawnQuads(ui.drawScreen()));
  }
  std::vector<std::string> rowNames() {
    std::vector<std::string> out;
    for (int32_t r = 0; r < gmrTableGetRowCount(tableItem()); ++r)
      out.emplace_back(static_cast<gmPLAYER*>(gmrTableGetRowData(tableItem(), r))->name);
    return out;
  }
  std::string setting() {
    char name[GM_PLAYER_NAME_MAX] = "";
    vekCfgGetString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, name, sizeof name);
    return name;
  }
  std::vector<std::string> profileFiles() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(players))
      if (e.path().extension() == "." GM_PLAYER_EXT) out.push_back(e.path().string());
    return out;
  }

  // The new-player dialog opened by its button, the keys typed one by one,
  // accepted with Enter in the field, its fade-out run out.
  void typeNewPlayer(const std::string& keys) {
    press(UI_PROFILES_NEW);
    gmpDIALOG* d = gmpGetTopDialog();
    ASSERT_TRUE(d && d != screen);
    ASSERT_EQ(d->self->proc, gmrDlgNewPlayer);
    ui.frames(4, kFrameMs);
    gmpADDRESS* edit = gmpDlgFindItem(d, GM_CLASS_EDIT, UI_NEWPLAYER_EDIT);
    ASSERT_TRUE(edit);
    ASSERT_EQ(gmpFindAddress(GM_CLASS_EDIT, UI_NEWPLAYER_EDIT), edit);
    ASSERT_EQ(d->curItem, edit);
    for (char c : keys) {
      const int32_t ch = static_cast<unsigned char>(c);
      gmpSend(edit, GMP_KEY_PRESSED, &ch, nullptr);
    }
    EXPECT_TRUE(ui.menuActions({GM_MENU_ACCEPT}));
    ui.frames(5, kFrameMs);
    // The dialog is gone with its field (a notice may have taken its place).
    EXPECT_FALSE(gmpFindAddress(GM_CLASS_EDIT, UI_NEWPLAYER_EDIT));
  }
  // The message box on the screen, or null.
  gmpDIALOG* box() {
    gmpDIALOG* top = gmpGetTopDialog();
    return top && top != screen && top->self->proc == gmrMsgBoxProc ? top : nullptr;
  }
  // The box's first (yes, OK) or second (no) button pressed and its close run out.
  void answer(bool yes) {
    gmpDIALOG* b = box();
    ASSERT_TRUE(b);
    gmpADDRESS* button = gmpDlgFindItem(b, GM_CLASS_MSGBOX_BUTTON, yes ? UI_MSGBOX_FIRST : UI_MSGBOX_SECOND);
    ASSERT_TRUE(button);
    gmpSend(button, GM_MSG_LEFT_DOWN, nullptr, nullptr);
    ui.frames(5, kFrameMs);
    ASSERT_EQ(gmpGetTopDialog(), screen);
  }

  UiHarness ui;
  ReadingFont reading;
  vekSTRTABLE* table = nullptr;
  std::string players, faces;
  gmpDIALOG* screen = nullptr;
  bool started = false;
};

// The first start: the game made and saved the default profile, none is
// current; the screen lists it, selected, and lets its face change. A typed
// name loses the refused characters and what passes 10; Enter makes that
// profile: its file is written and holds it, it is listed (names A to Z) and
// becomes the current one, named in the settings.
TEST_F(Profiles, FirstStartOffersTheDefaultAndATypedNameMakesAnother) {
  startGame();
  ASSERT_EQ(gmPlayerGetCurrent(), nullptr);
  gmPLAYER* first = gmPlayerFind("Player");
  ASSERT_TRUE(first);
  ASSERT_EQ(profileFiles().size(), 1u);
  ASSERT_TRUE(openScreen());

  EXPECT_EQ(screenText(), kHead + "Player" + kNewRow);
  EXPECT_EQ(gmrTableGetSelData(tableItem()), first);
  EXPECT_EQ(gmrProfilesGetEditable(), first);
  EXPECT_TRUE(focusable(item(GM_CLASS_ENUM, UI_PROFILES_FACE)));
  EXPECT_TRUE(focusable(item(GM_CLASS_BUTTON, UI_PROFILES_BACK)));
  EXPECT_EQ(gmrEnumGetCount(item(GM_CLASS_ENUM, UI_PROFILES_FACE)), 2);  // the two face files

  typeNewPlayer("Zo/e\\*&?|Kowalsky");  // "Zo" "e" "Kowalsky": 11, one too many
  ASSERT_EQ(gmpGetTopDialog(), screen);
  gmPLAYER* made = gmPlayerFind("ZoeKowalsk");
  ASSERT_TRUE(made);
  EXPECT_EQ(gmPlayerGetCurrent(), made);
  EXPECT_EQ(setting(), "ZoeKowalsk");
  EXPECT_EQ(gmrProfilesGetEditable(), made);
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"Player", "ZoeKowalsk"}));
  EXPECT_EQ(gmrTableGetSelData(tableItem()), made);
  EXPECT_EQ(screenText(), kHead + "Player" + kNewRow + "ZoeKowalsk" + kNewRow);
  const std::vector<std::string> files = profileFiles();
  ASSERT_EQ(files.size(), 2u);
  const std::string file = made->file;
  EXPECT_TRUE(fs::exists(file));
  gmPLAYER* read = gmPlayerLoad(file.c_str());
  ASSERT_TRUE(read);
  EXPECT_STREQ(read->name, "ZoeKowalsk");
  EXPECT_EQ(read->cash, kDefaultCash);
  gmPlayerFree(read);

  // The same name again, in other case, makes nothing.
  typeNewPlayer("zoekowalsk");
  ASSERT_TRUE(box());
  answer(true);
  EXPECT_EQ(profileFiles().size(), 2u);
  EXPECT_EQ(gmrTableGetRowCount(tableItem()), 2);
}

// While no profile is current a close is ignored; back with a row selected
// makes its profile current, names it in the settings and closes.
TEST_F(Profiles, NoCloseWithoutACurrentProfile) {
  startGame();
  ASSERT_TRUE(openScreen());
  gmpSend(screen->self, GMR_CLOSE_SCREEN, nullptr, nullptr);
  ui.frames(2, kFrameMs);
  ASSERT_EQ(gmpGetTopDialog(), screen);

  // Esc reaches the back button, which uses the selected row's profile.
  ui.menuActions({GM_MENU_CANCEL});
  ui.frames(16, kFrameMs);  // the button's press, then the screen's fade-out
  EXPECT_NE(gmpGetTopDialog(), screen);
  EXPECT_EQ(gmpGetTopDialog(), ui.dialog());
  ASSERT_TRUE(gmPlayerGetCurrent());
  EXPECT_STREQ(gmPlayerGetCurrent()->name, "Player");
  EXPECT_EQ(setting(), "Player");
  screen = nullptr;
}

// Cancel and an empty name make nothing.
TEST_F(Profiles, CancelAndAnEmptyNameMakeNothing) {
  startGame();
  ASSERT_TRUE(openScreen());
  press(UI_PROFILES_NEW);
  gmpDIALOG* d = gmpGetTopDialog();
  ASSERT_EQ(d->self->proc, gmrDlgNewPlayer);
  const int32_t ch = 'Q';
  gmpSend(gmpDlgFindItem(d, GM_CLASS_EDIT, UI_NEWPLAYER_EDIT), GMP_KEY_PRESSED, &ch, nullptr);
  EXPECT_FALSE(ui.menuActions({GM_MENU_CANCEL}));  // the dialog's, not the field's
  ui.frames(5, kFrameMs);
  ASSERT_EQ(gmpGetTopDialog(), screen);
  typeNewPlayer("");
  ASSERT_EQ(gmpGetTopDialog(), screen);
  EXPECT_EQ(profileFiles().size(), 1u);
  EXPECT_EQ(gmrTableGetRowCount(tableItem()), 1);
  EXPECT_EQ(gmPlayerGetCurrent(), nullptr);
}

// The last profile is not deleted: a one-button box and the file stays. With
// two, the question's yes deletes the selected one, its file and its row; the
// last again is refused.
TEST_F(Profiles, TheLastProfileCannotBeDeleted) {
  startGame();
  gmPlayerSelect(gmPlayerFind("Player"));
  ASSERT_TRUE(openScreen());
  press(UI_PROFILES_DELETE);
  ASSERT_TRUE(box());
  EXPECT_FALSE(gmpDlgFindItem(box(), GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_SECOND));  // a notice, not the question
  answer(true);
  EXPECT_EQ(profileFiles().size(), 1u);
  EXPECT_EQ(gmrTableGetRowCount(tableItem()), 1);

  typeNewPlayer("Bea");
  ASSERT_EQ(gmpGetTopDialog(), screen);
  ASSERT_EQ(profileFiles().size(), 2u);
  gmPLAYER* bea = gmPlayerFind("Bea");
  ASSERT_EQ(gmrTableGetSelData(tableItem()), bea);  // the new one is current and selected
  const std::string beaFile = bea->file;
  press(UI_PROFILES_DELETE);
  ASSERT_TRUE(gmpDlgFindItem(box(), GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_SECOND));  // the question
  answer(false);
  EXPECT_EQ(profileFiles().size(), 2u);
  press(UI_PROFILES_DELETE);
  answer(true);
  EXPECT_FALSE(fs::exists(beaFile));
  EXPECT_EQ(gmPlayerFind("Bea"), nullptr);
  EXPECT_EQ(gmPlayerGetCurrent(), nullptr);  // the current one was deleted
  EXPECT_EQ(screenText(), kHead + "Player" + kNewRow);

  press(UI_PROFILES_DELETE);
  ASSERT_TRUE(box());
  EXPECT_FALSE(gmpDlgFindItem(box(), GM_CLASS_MSGBOX_BUTTON, UI_MSGBOX_SECOND));
  answer(true);
  EXPECT_EQ(profileFiles().size(), 1u);
  ASSERT_TRUE(gmPlayerFind("Player"));
}

// A name with "%" is listed as typed: it reaches the row only as a "%s"
// argument. Its file name is the store's own.
TEST_F(Profiles, APercentNameIsShownAsTyped) {
  startGame();
  ASSERT_TRUE(openScreen());
  typeNewPlayer("a%s%n%d%x");
  ASSERT_EQ(gmpGetTopDialog(), screen);
  gmPLAYER* made = gmPlayerFind("a%s%n%d%x");
  ASSERT_TRUE(made);
  EXPECT_EQ(screenText(), kHead + "a%s%n%d%x" + kNewRow + "Player" + kNewRow);
  EXPECT_EQ(fs::path(made->file).parent_path(), fs::path(players));
  EXPECT_EQ(std::string(made->file).find('%'), std::string::npos);
}

// The sort button steps the key name, score, cash, time and back to name,
// each after its half-second fade; the other keys list largest first.
TEST_F(Profiles, SortCyclesItsKeys) {
  startGame();
  gmPLAYER* player = gmPlayerFind("Player");
  gmPLAYER* a = gmPlayerCreate("anna", nullptr);
  gmPLAYER* b = gmPlayerCreate("Bob", nullptr);
  ASSERT_TRUE(player && a && b);
  // Score: Bob, anna, Player; cash: Player, Bob, anna; time: anna, Player, Bob.
  player->score = 1, a->score = 5, b->score = 9;
  player->cash = 900, a->cash = 100, b->cash = 500;
  player->playTime = 60.0f, a->playTime = 3600.0f, b->playTime = 1.0f;
  gmPlayerSelect(player);
  ASSERT_TRUE(openScreen());
  const std::vector<std::vector<std::string>> orders = {{"anna", "Bob", "Player"},
                                                        {"Bob", "anna", "Player"},
                                                        {"Player", "Bob", "anna"},
                                                        {"anna", "Player", "Bob"},
                                                        {"anna", "Bob", "Player"}};
  const int32_t keys[] = {UI_SORT_NAME, UI_SORT_SCORE, UI_SORT_CASH, UI_SORT_TIME, UI_SORT_NAME};
  for (size_t step = 0; step < orders.size(); ++step) {
    SCOPED_TRACE(step);
    if (step) {
      press(UI_PROFILES_SORT);
      ui.frames(3, kFrameMs);
      EXPECT_EQ(gmrProfilesGetSort() & UI_SORT_KEYS, keys[step - 1]);  // not before the fade's end
      ui.frames(2, kFrameMs);
    }
    EXPECT_EQ(gmrProfilesGetSort(), keys[step] | UI_SORT_REVERSE);
    EXPECT_EQ(rowNames(), orders[step]);
    EXPECT_EQ(gmrTableGetSelData(tableItem()), player);  // the selection follows its profile
  }
  EXPECT_EQ(screenText(), kHead + "anna51001:00:00" + "Bob95000:00:01" + "Player19000:01:00");
}

// A face picture's first byte (the faces here are one grey each).
int32_t grey(const pxaPICTURE* face) { return face ? face->levels[0][0] : -1; }

// With a current profile none is editable; "change face" makes the selected
// one editable without touching its face; a step of the chooser gives it the
// next face, shown and saved in its file.
TEST_F(Profiles, FaceChangesOnlyForTheEditableProfile) {
  startGame();
  gmPLAYER* player = gmPlayerFind("Player");
  ASSERT_TRUE(player);
  gmPlayerSelect(player);
  pxaPICTURE* pictures[2] = {gmFaceGet(0, nullptr, 0), gmFaceGet(1, nullptr, 0)};
  ASSERT_TRUE(pictures[0] && pictures[1]);
  ASSERT_NE(grey(pictures[0]), grey(pictures[1]));
  EXPECT_EQ(grey(player->face), grey(pictures[0]));
  ASSERT_TRUE(openScreen());
  gmpADDRESS* chooser = item(GM_CLASS_ENUM, UI_PROFILES_FACE);
  EXPECT_EQ(gmrProfilesGetEditable(), nullptr);
  EXPECT_FALSE(focusable(chooser));

  press(UI_PROFILES_CHANGE_FACE);
  EXPECT_EQ(gmrProfilesGetEditable(), player);
  EXPECT_TRUE(focusable(chooser));
  EXPECT_EQ(grey(player->face), grey(pictures[0]));

  ASSERT_EQ(gmrEnumSetCurrent(chooser, 1, 0), 1);
  gmpSend(screen->self, GMP_NOTIFY, 0, chooser);
  EXPECT_EQ(grey(player->face), grey(pictures[1]));
  gmPLAYER* read = gmPlayerLoad(player->file);
  ASSERT_TRUE(read);
  EXPECT_EQ(grey(read->face), grey(pictures[1]));
  gmPlayerFree(read);
  for (pxaPICTURE* f : pictures) pxaDestroyImage(f);
}

// The dialog shades the screens dark blue, faded to 175, under a panel of
// full alpha.
TEST_F(Profiles, NewPlayerDialogShadesUnderItsPanel) {
  startGame();
  ASSERT_TRUE(openScreen());
  press(UI_PROFILES_NEW);
  ui.frames(5, kFrameMs);
  const std::vector<DrawnQuad> quads = UiHarness::drawnQuads(ui.drawScreen());
  bool shade = false, panel = false;
  for (const DrawnQuad& q : quads) {
    if (!q.texture && q.colour == ((uint32_t{UI_NEWPLAYER_SHADE_ALPHA} << 24) | UI_NEWPLAYER_SHADE) &&
        q.rect.left == 0.0f && q.rect.right == 1.0f)
      shade = true;
    // The panel's top-left corner piece at (0.25, 0.4) of the screen.
    if (q.name == UI_TEX_PANEL && std::abs(q.rect.left - 0.25f) < 1e-4f && std::abs(q.rect.top - 0.4f) < 1e-4f) {
      panel = true;
      EXPECT_EQ(q.colour, 0xFFFFFFFFu);
    }
  }
  EXPECT_TRUE(shade);
  EXPECT_TRUE(panel);
}

}  // namespace

// The interface manager on interface files written in code into the test's
// scratch folder: the texture kinds by key, the scan's limit, the swap of
// the textures between the menus and a race on the real texture manager,
// missing files, the menu sound channels and the player's channel choice on
// the sound fake, the sweeps' motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/pictures/pxa.h"
#include "modeldb/proc/modp.h"
#include "testing/fontpage.h"
#include "testing/framework.h"
#include "testing/qvtest.h"
#include "testing/scratch.h"
#include "testing/soundfake.h"
#include "ui/ui.h"

namespace {

using namespace drovak::testing;

// Above the 250 entries the interface's texture list holds, so the limit test meets that list's
// own limit before the texture manager runs out of slots.
constexpr int32_t kTextureSlots = 300;
// Entries 0 to 7, the numbers the control channels play. Numbers from 8 up go to the dialog
// channel less 8, so its two entries answer to 8 and 9.
constexpr int32_t kControlEntries = 8;
constexpr int32_t kDialogEntries = 2;
// The race set's entries: numbers 0 to 3 keep their place and 7 takes entry 4.
constexpr int32_t kInRaceEntries = 5;

struct Key {
  const char* name;
  const char* value;
};

// The keys are added in the order given, which lets a test show whether their order matters.
modOBJECT* texture(modOBJECT* parent, const char* name, std::vector<Key> keys = {}) {
  modOBJECT* n = drovak::testing::namedNode(MOD_GLBTEXTURE, name, parent);
  for (const Key& k : keys) modAddKey(n, k.name, k.value);
  return n;
}

void soundSet(modOBJECT* parent, const char* name, int32_t entries) {
  modOBJECT* set = drovak::testing::namedNode(MOD_SNDCHANNEL, name, parent);
  for (int32_t i = 0; i < entries; ++i)
    drovak::testing::namedNode(MOD_SOUND, ("s" + std::to_string(i)).c_str(), set);
}

// Filled by position, so the order must follow the members of gmrSOUNDCALLS. Static, so the
// pointer SetUp installs stays valid through each test.
const gmrSOUNDCALLS kFake = {fakeChannelCreate,     fakeChannelDelete,   fakeChannelPlay,   fakeChannelIsPlaying,
                             fakeChannelGetCurrent, fakeChannelGetTimer, fakeLoadAllSounds, fakeUnloadAllSounds};

// Gives each test its own folder, a real texture manager and the fake sound calls. A test hangs
// nodes on the two roots, saves them with writeFiles and only then sends GMP_INIT_APP, which reads
// the files and not the trees.
class Interface : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test's body but not TearDown, which must therefore cope with a
  // half-finished start.
  void SetUp() override {
    Bringup b;
    b.parts = Parts::kFramework | Parts::kData | Parts::kModels;
    b.reports = Channels::kErrors | Channels::kWarnings;
    ASSERT_TRUE(framework.start(b)) << framework.failure();
    dir = scratchPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files of an earlier run would hide a missing one, so the folder is emptied first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/Data");
    std::filesystem::create_directories(dir + "/Textures");
    ASSERT_EQ(txmInit(nullptr, kTextureSlots), 1);
    ASSERT_EQ(txmAddPath((dir + "/Textures").c_str(), 1), 1);
    modAddExtPath(dir.c_str());
    ASSERT_TRUE(vekCfgAddString(VEKCFG_APP, nullptr, "DataLocation", 256));
    // Relative to the folder just added as an external path: the interface files are looked for in
    // the Data folder made above.
    vekCfgSetString(VEKCFG_APP, nullptr, "DataLocation", "Data");
    // The tests count channels and sound loads from zero, so nothing may be left from the test
    // before.
    resetFakeSound();
    gmrSetSoundCalls(&kFake);
    interfaceRoot = drovak::testing::namedNode(MOD_EMPTY, "Interface", nullptr);
    raceRoot = drovak::testing::namedNode(MOD_EMPTY, "RaceTextures", nullptr);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : framework.reports.all) std::cerr << "report: " << t << "\n";
    // Sent while the fake calls are still installed, since the map's end deletes the race channel
    // through them.
    send(GMP_TERM_MAP);
    send(GMP_TERM_APP);
    gmrSetSoundCalls(nullptr);
    // The database owns its root: setting none frees it.
    modSetDBRoot(nullptr);
    // Still null when SetUp stopped early. The saved files are copies, so the trees remain the
    // test's to free.
    if (interfaceRoot) modDestroy(interfaceRoot);
    if (raceRoot) modDestroy(raceRoot);
    modDelExtPath(dir.c_str());
    // Taken down in the reverse order of SetUp: the texture manager was started on top of the
    // framework.
    txmTerm();
    EXPECT_TRUE(framework.stop());
  }

  // Calls the interface's handler directly, without an address or the message loop, and hands back
  // its result.
  static int32_t send(uint32_t message, vekPtrInt param = 0) {
    return gmrInterfaceProc(message, nullptr, param, 0, nullptr);
  }
  // Saves the tree as it stands and leaves it with the caller, so it can be changed and written
  // again. The stream is a temporary, closed at the end of its statement, so the file can be read
  // straight after.
  void writeFile(modOBJECT* root, const char* name) {
    const std::vector<uint8_t> bytes = saveQV(root);
    ASSERT_FALSE(bytes.empty());
    std::ofstream(dir + "/Data/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void writeFiles() {
    writeFile(interfaceRoot, "Interface.qv");
    writeFile(raceRoot, "RaceTextures.qv");
  }
  // The file takes the texture node's name, by which the load looks for it.
  void writePicture(const std::string& name) {
    pxaPICTURE* p = drovak::testing::makeBlankPicture(4);
    ASSERT_TRUE(p);
    EXPECT_EQ(pxaWriteFile((dir + "/Textures/" + name + ".pxa").c_str(), p), 1);
    pxaDestroyImage(p);
  }
  // The kind of the texture list's entry of a slot name, -1 when none.
  static int32_t kindOf(const char* name) {
    // The comparison is exact, and the first entry of a name decides.
    for (int32_t i = 0; i < gmrGetTexCount(); ++i)
      if (std::string(gmrGetTexEntry(i)->slot->name) == name) return gmrGetTexEntry(i)->kind;
    return -1;
  }
  // Both sound sets in the interface file.
  void addSoundSets() {
    soundSet(interfaceRoot, "Dialog sounds", kDialogEntries);
    soundSet(interfaceRoot, "Control sounds", kControlEntries);
  }
  std::vector<FakeChannel*> controls() const { return fakeChannelsOf("Control sounds"); }

  Framework framework;
  std::string dir;
  modOBJECT* interfaceRoot = nullptr;
  modOBJECT* raceRoot = nullptr;
};

// ---- texture kinds ---------------------------------------------------------

TEST_F(Interface, KeysChooseTheKindTheLaterTestWinning) {
  // InRace beats Protected and Protected beats AlwaysLoad, in whatever order the keys stand:
  // "always_inrace" lists InRace first and still ends in-race. A key's name matches in either
  // case, but its value has to switch it on: "0" and "yes" both leave the texture plain.
  const struct {
    const char* name;
    std::vector<Key> keys;
    int32_t kind;
  } cases[] = {
      {"none", {}, GMR_TEX_PLAIN},
      {"always", {{"AlwaysLoad", "1"}}, GMR_TEX_ALWAYS},
      {"protected", {{"Protected", "1"}}, GMR_TEX_PROTECTED},
      {"inrace", {{"InRace", "1"}}, GMR_TEX_INRACE},
      {"always_protected", {{"AlwaysLoad", "1"}, {"Protected", "1"}}, GMR_TEX_PROTECTED},
      {"protected_always", {{"Protected", "1"}, {"AlwaysLoad", "1"}}, GMR_TEX_PROTECTED},
      {"protected_inrace", {{"Protected", "1"}, {"InRace", "1"}}, GMR_TEX_INRACE},
      {"always_inrace", {{"InRace", "1"}, {"AlwaysLoad", "1"}}, GMR_TEX_INRACE},
      {"all", {{"AlwaysLoad", "1"}, {"Protected", "1"}, {"InRace", "1"}}, GMR_TEX_INRACE},
      {"zero", {{"InRace", "0"}, {"AlwaysLoad", "yes"}}, GMR_TEX_PLAIN},
      {"keycase", {{"inrace", "1"}}, GMR_TEX_INRACE},
  };
  for (const auto& c : cases) texture(interfaceRoot, c.name, c.keys);
  // Below another node the walk's kind holds; the race file starts in-race.
  texture(drovak::testing::namedNode(MOD_EMPTY, "group", interfaceRoot), "nested");
  texture(raceRoot, "race_plain");
  // The race file's in-race kind is only a starting value: AlwaysLoad replaces it here, though it
  // loses to an InRace key on the same node.
  texture(raceRoot, "race_always", {{"AlwaysLoad", "1"}});
  writeFiles();

  ASSERT_EQ(send(GMP_INIT_APP), 1);
  // The 11 cases, "nested" and the two of the race file: 14.
  EXPECT_EQ(gmrGetTexCount(), static_cast<int32_t>(std::size(cases)) + 3);
  for (const auto& c : cases) EXPECT_EQ(kindOf(c.name), c.kind) << c.name;
  EXPECT_EQ(kindOf("nested"), GMR_TEX_PLAIN);
  EXPECT_EQ(kindOf("race_plain"), GMR_TEX_INRACE);
  EXPECT_EQ(kindOf("race_always"), GMR_TEX_ALWAYS);
  // Every slot starts out of the automatic loads, without a picture.
  for (int32_t i = 0; i < gmrGetTexCount(); ++i) {
    EXPECT_TRUE(gmrGetTexEntry(i)->slot->loadFlags & TXM_LF_EXCLUDED);
    EXPECT_EQ(gmrGetTexEntry(i)->slot->source, nullptr);
  }
}

TEST_F(Interface, TheListHoldsTwoHundredFiftyTexturesAndTheNextStopsTheScan) {
  // With 250, the interface file brings 249 textures and the race file the last that fits. With
  // 251, the interface file alone fills the list and the race file's one is refused.
  for (int32_t n : {GMR_TEX_MAX, GMR_TEX_MAX + 1}) {
    SCOPED_TRACE(n);
    // Drops what the pass before set up; on the first pass there is nothing to drop yet.
    send(GMP_TERM_APP);
    modDestroy(interfaceRoot);
    interfaceRoot = drovak::testing::namedNode(MOD_EMPTY, "Interface", nullptr);
    // The race file's texture would be the 251st as well.
    for (int32_t i = 0; i < n - 1; ++i) texture(interfaceRoot, ("t" + std::to_string(i)).c_str());
    texture(raceRoot, ("r" + std::to_string(n)).c_str());
    writeFiles();
    // The error is looked for in this pass alone: it must be absent on the first and present on
    // the second.
    framework.reports.clear();
    const bool full = n > GMR_TEX_MAX;
    // The overflow fails the call, but the 250 textures already listed stay.
    EXPECT_EQ(gmrInitInterfaceFiles(), full ? 0 : 1);
    EXPECT_EQ(gmrGetTexCount(), GMR_TEX_MAX);
    EXPECT_EQ(framework.reports.error("_gmrScanInterfaceTex(): Too many textures in list"), full);
    // Made afresh, or the second pass would write r250 beside r251 and go over the limit by two.
    modDestroy(raceRoot);
    raceRoot = drovak::testing::namedNode(MOD_EMPTY, "RaceTextures", nullptr);
  }
}

TEST_F(Interface, AMissingFileIsNamed) {
  EXPECT_EQ(gmrInitInterfaceFiles(), 0);
  EXPECT_TRUE(framework.reports.error("Data/Interface.qv can't be found"));
  // With the first file in place the search gets as far as the second, and the handler passes the
  // failure on as its own result.
  writeFile(interfaceRoot, "Interface.qv");
  framework.reports.clear();
  EXPECT_EQ(send(GMP_INIT_APP), 0);
  EXPECT_TRUE(framework.reports.error("Data/RaceTextures.qv can't be found"));
}

// ---- the swap --------------------------------------------------------------

TEST_F(Interface, LoadAndUnloadSwapTheTexturesByKind) {
  texture(interfaceRoot, "plain");
  texture(interfaceRoot, "always", {{"AlwaysLoad", "1"}});
  texture(interfaceRoot, "protected", {{"Protected", "1"}});
  texture(raceRoot, "inrace");
  // Each texture has its picture on disk, so one that is not in video memory is out because of its
  // kind.
  for (const char* name : {"plain", "always", "protected", "inrace"}) writePicture(name);
  writeFiles();
  ASSERT_EQ(send(GMP_INIT_APP), 1);

  struct Expect {
    const char* name;
    bool excluded;  // carries the no-auto-load flag
    bool inVideo;
    bool image;  // holds a picture of its own
  };
  // An ASSERT in here leaves only the lambda, so the test goes on to its next step.
  auto check = [](const char* when, std::vector<Expect> expected) {
    for (const Expect& e : expected) {
      const txmTEXTURE* slot = txmFind(e.name);
      ASSERT_TRUE(slot) << e.name;
      EXPECT_EQ((slot->loadFlags & TXM_LF_EXCLUDED) != 0, e.excluded) << when << " " << e.name;
      EXPECT_EQ((slot->flags & TXM_SF_IN_VIDEO) != 0, e.inVideo) << when << " " << e.name;
      EXPECT_EQ(slot->source != nullptr, e.image) << when << " " << e.name;
    }
  };
  EXPECT_EQ(gmrLoadInterface(), 1);
  // Three kinds are in video memory, but only the protected one also keeps its picture in the
  // slot.
  check("menus", {{"plain", false, true, false},
                  {"always", false, true, false},
                  {"protected", false, true, true},
                  {"inrace", true, false, false}});
  EXPECT_EQ(gmrUnloadInterface(), 1);
  // The race brings in its own texture and puts out the plain and the protected one, the latter's
  // kept picture included. The always kind is the same on both sides.
  check("race", {{"plain", true, false, false},
                 {"always", false, true, false},
                 {"protected", true, false, false},
                 {"inrace", false, true, false}});
  // Going back must restore the first state exactly, the protected picture read again.
  EXPECT_EQ(gmrLoadInterface(), 1);
  check("menus again", {{"plain", false, true, false},
                        {"always", false, true, false},
                        {"protected", false, true, true},
                        {"inrace", true, false, false}});
  EXPECT_TRUE(framework.reports.errors.empty());
}

TEST_F(Interface, AMenuTextureWithoutItsFileFailsTheLoadAndTheRestLoads) {
  texture(interfaceRoot, "lost");
  texture(interfaceRoot, "found");
  texture(raceRoot, "race_lost");
  writePicture("found");
  writeFiles();
  ASSERT_EQ(send(GMP_INIT_APP), 1);
  // "lost" is added ahead of "found", so "found" in video memory shows that a failure is
  // remembered for the result and does not end the load.
  EXPECT_EQ(gmrLoadInterface(), 0);
  EXPECT_TRUE(framework.reports.error("gmrLoadInterface(): Texture file lost not found"));
  EXPECT_TRUE(txmFind("found")->flags & TXM_SF_IN_VIDEO);
  // The race's textures fail the unload alone.
  EXPECT_EQ(gmrUnloadInterface(), 0);
}

// ---- sounds ----------------------------------------------------------------

TEST_F(Interface, TheMenusMakeTheirChannelsAndTheRaceDropsThem) {
  addSoundSets();
  writeFiles();
  ASSERT_EQ(send(GMP_INIT_APP), 1);
  EXPECT_EQ(gmrLoadInterface(), 1);
  ASSERT_EQ(fakeChannelsOf("Dialog sounds").size(), 1u);
  // One control set gives three channels, so three controls can sound at once; the dialog set has
  // a single one.
  ASSERT_EQ(controls().size(), 3u);
  EXPECT_EQ(fakeSoundLoads(), 1);
  // A second load makes none again.
  EXPECT_EQ(gmrLoadInterface(), 1);
  // Still 1 + 3.
  EXPECT_EQ(fakeChannels().size(), 4u);
  EXPECT_EQ(gmrUnloadInterface(), 1);
  // The fake keeps deleted channels on its list with a mark, so they can be looked at after the
  // unload.
  for (const auto& c : fakeChannels()) EXPECT_TRUE(c->deleted) << c->node;
  EXPECT_EQ(fakeChannelsOf("Dialog sounds")[0]->deleteWarn, 1);
  EXPECT_EQ(controls()[0]->deleteWarn, 0);
  EXPECT_EQ(fakeSoundUnloads(), 1);
}

// Each row starts the three control channels on (entry, control) and sets
// their timers, then plays one number for a control: which channel takes it.
TEST_F(Interface, PlayChoosesAControlChannel) {
  addSoundSets();
  writeFiles();
  ASSERT_EQ(send(GMP_INIT_APP), 1);
  ASSERT_EQ(gmrLoadInterface(), 1);
  ASSERT_EQ(controls().size(), 3u);
  struct Busy {
    int32_t entry;  // -1 idle
    int32_t control;
    uint32_t timer;
  };
  // The order of choice: the channel still playing for the same control, then the first idle one,
  // then the lowest entry not above the number, the longer playing one on a tie. In the tie row
  // entries 1, 1 and 2 meet number 2: the first two share the lowest entry, and 300 ms beats 100.
  // The third's 900 ms does not count, its entry being higher.
  const struct {
    const char* what;
    Busy busy[3];
    int32_t number, control;
    int32_t channel;  // -1 none
  } rows[] = {
      {"same control reuses its channel", {{2, 10, 0}, {1, 11, 0}, {-1, 12, 0}}, 3, 11, 1},
      {"first idle channel", {{2, 10, 0}, {-1, 21, 0}, {-1, 22, 0}}, 0, 11, 1},
      {"idle beats the same control stopped", {{-1, 10, 0}, {3, 11, 0}, {-1, 12, 0}}, 0, 12, 0},
      {"lowest entry", {{2, 10, 0}, {1, 11, 0}, {3, 12, 0}}, 4, 13, 1},
      {"equal entries: the longer playing", {{1, 10, 100}, {1, 11, 300}, {2, 12, 900}}, 2, 13, 1},
      {"an entry equal to the number qualifies", {{5, 10, 0}, {4, 11, 0}, {6, 12, 0}}, 4, 13, 1},
      {"all above the number: none", {{3, 10, 0}, {4, 11, 0}, {5, 12, 0}}, 2, 13, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The player binds each channel in turn (all idle: the first idle takes
    // the next control); then the row's entries and timers are set.
    for (FakeChannel* c : controls()) c->current = -1;
    for (int32_t i = 0; i < 3; ++i) {
      // An idle row still needs its control bound, so its -1 is played as entry 0 and set idle
      // afterwards.
      ASSERT_EQ(play(std::max(row.busy[i].entry, 0), row.busy[i].control), 1);
      ASSERT_EQ(controls()[i]->played.back(), std::max(row.busy[i].entry, 0));
    }
    // A loop of its own, because a channel set idle too early would be taken again: in the second
    // row control 22 would land on channel 1 instead of 2.
    for (int32_t i = 0; i < 3; ++i) {
      controls()[i]->current = row.busy[i].entry;
      controls()[i]->timerMs = row.busy[i].timer;
      controls()[i]->played.clear();
    }
    const int32_t result = play(row.number, row.control);
    for (int32_t i = 0; i < 3; ++i) {
      const std::vector<int32_t> expected =
          i == row.channel ? std::vector<int32_t>{row.number} : std::vector<int32_t>{};
      EXPECT_EQ(controls()[i]->played, expected) << "channel " << i;
    }
    // The result tells whether a channel took the sound: 0 when the number was refused.
    EXPECT_EQ(result, row.channel >= 0 ? 1 : 0);
  }
}

TEST_F(Interface, StopAndDialogSoundsAndTheRaceSet) {
  addSoundSets();
  // Goes to the database below, which then owns it, so TearDown has no modDestroy for it.
  modOBJECT* dbRoot = drovak::testing::namedNode(MOD_EMPTY, "db", nullptr);
  soundSet(dbRoot, "MenuIngameSound", kInRaceEntries);
  writeFiles();
  ASSERT_EQ(send(GMP_INIT_APP), 1);
  ASSERT_EQ(gmrLoadInterface(), 1);
  FakeChannel* dialog = fakeChannelsOf("Dialog sounds")[0];

  play(UI_SOUND_FOCUS, 1);
  play(UI_SOUND_PRESS, 2);
  // A stop starts no sound, hence the 0. It reaches the third channel too, although only two were
  // playing.
  EXPECT_EQ(play(UI_SOUND_STOP, 0), 0);
  for (FakeChannel* c : controls()) {
    EXPECT_EQ(c->played.back(), -1);
    EXPECT_EQ(c->current, -1);
  }
  // Above 7: the dialog channel's entry number - 8, then every control stops.
  play(UI_SOUND_FOCUS, 1);
  for (FakeChannel* c : controls()) c->played.clear();
  EXPECT_EQ(play(UI_SOUND_PAGE, 0), 1);
  EXPECT_EQ(dialog->played, std::vector<int32_t>{1});
  for (FakeChannel* c : controls()) EXPECT_EQ(c->played, std::vector<int32_t>{-1});

  // A map with the in-race set: 0..3 and 7 go to it, 5 is refused.
  modSetDBRoot(dbRoot);
  // The race set is looked up in the database, so its root has to be set before this message.
  ASSERT_EQ(send(GMP_INIT_MAP), 1);
  ASSERT_EQ(fakeChannelsOf("MenuIngameSound").size(), 1u);
  FakeChannel* race = fakeChannelsOf("MenuIngameSound")[0];
  for (FakeChannel* c : controls()) c->played.clear();
  for (int32_t n : {0, 1, 2, 3, 7}) EXPECT_EQ(play(n, 1), 1);
  // Number 7 comes out as entry 4, closing the gap that 4 to 6 leave.
  EXPECT_EQ(race->played, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  framework.reports.clear();
  // Refused outright: it does not fall back to the control channels while the race set is there.
  EXPECT_EQ(play(UI_SOUND_CONFIRM, 1), 0);
  EXPECT_TRUE(framework.reports.error("try to play unexpected sound in game menu"));
  EXPECT_EQ(race->played.size(), 5u);
  for (FakeChannel* c : controls()) EXPECT_TRUE(c->played.empty());
  // The map's end deletes the set: the controls play again.
  ASSERT_EQ(send(GMP_TERM_MAP), 1);
  EXPECT_TRUE(race->deleted);
  // The earlier stop left the three controls idle, so the first takes it.
  EXPECT_EQ(play(UI_SOUND_FOCUS, 1), 1);
  EXPECT_EQ(controls()[0]->played, std::vector<int32_t>{0});
}

// ---- the handler -----------------------------------------------------------

TEST_F(Interface, TheTimerMovesTheSweeps) {
  // Position and speed, first in screen fractions and then in pixels. After a step of 0.5: 0.5 +
  // 0.25 * 0.5 = 0.625 and 0.5 - 0.5 * 0.5 = 0.25; 400 + 100 * 0.5 = 450 and 300 - 60 * 0.5 = 270.
  for (gmrSWEEP& s : gmrSweeps) s = {{0.5f, 0.5f}, {0.25f, -0.5f}, {400, 300}, {100, -60}, {}};
  // The frame time is a global shared with the other tests, so it is put back right after the
  // message.
  const float saved = gmpElapsedTime;
  gmpElapsedTime = 0.5f;
  EXPECT_EQ(send(GMP_TIMER), 1);
  gmpElapsedTime = saved;
  for (const gmrSWEEP& s : gmrSweeps) {
    EXPECT_FLOAT_EQ(s.pos.x, 0.625f);
    EXPECT_FLOAT_EQ(s.pos.y, 0.25f);
    EXPECT_FLOAT_EQ(s.pixPos.x, 450.0f);
    EXPECT_FLOAT_EQ(s.pixPos.y, 270.0f);
  }
}

}  // namespace

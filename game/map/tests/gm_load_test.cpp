// Map loading and unloading: the stage table and its codes, the refusals of
// gmfLoadScene, the idle counter's owners, the quit's end of a running load,
// the per-face collision reader on a scene built in code, and whole runs of
// the game in-process headless with -map: the demo map through every stage,
// its instances and the unload that ends the program, and failing stages
// with their codes.
#include "game/map/gm_map_local.h"
#include "game/map/gm_map_testface.h"

#include "core/dataio/tio.h"
#include "core/framework/vekapp.h"
#include "core/messages/gmp.h"
#include "engine/flare/flare.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "game/config/gm_config_testface.h"
#include "game/start/gm_start_testface.h"
#include "modeldb/mod.h"
#include "platform/win/winbox.h"
#include "platform/win/winwindow.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using drovak::testing::readText;
using drovak::testing::writeText;

// A bare message framework: the loader's own addresses without the game.
class Bare : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.title = "Drovak",
                                 .parts = drovak::testing::Parts::kFramework | drovak::testing::Parts::kMessages,
                                 .messages = {100, 50, 50, 150, 10}}))
        << framework.failure();
  }
  void TearDown() override { framework.stop(); }
  drovak::testing::Framework framework;
};

}  // namespace

// Every numbered stage of the table with its code; the others report 700.
TEST(LoadStages, TableAndCodes) {
  int32_t count = 0;
  const gmLOADSTAGE* stages = _gmfLoadStages(&count);
  ASSERT_GT(count, 0);
  EXPECT_EQ(stages[0].number, 0);
  EXPECT_EQ(stages[count - 1].number, GM_LOAD_LAST_STAGE);
  for (int32_t i = 1; i < count; ++i) EXPECT_LT(stages[i - 1].number, stages[i].number);
  const std::map<int32_t, int32_t> codes = {{5, 705},  {7, 707},  {12, 712}, {15, 715}, {17, 717}, {23, 719},
                                            {24, 720}, {26, 722}, {28, 724}, {30, 726}, {33, 728}, {34, 729},
                                            {35, 730}, {38, 733}, {40, 735}, {41, 736}, {42, 737}, {43, 738},
                                            {44, 739}, {47, 742}, {50, 745}};
  for (int32_t stage = 0; stage <= GM_LOAD_LAST_STAGE + 1; ++stage) {
    const auto it = codes.find(stage);
    EXPECT_EQ(_gmfLoadFailCode(stage), it == codes.end() ? GM_LOAD_FAIL_CODE : it->second) << stage;
  }
  const std::map<int32_t, std::string> names = {{15, "ANALYZE"}, {35, "CONVERT_LOCALCDT"}, {43, "LOAD_INST"}};
  for (int32_t i = 0; i < count; ++i)
    if (names.count(stages[i].number)) {
      EXPECT_EQ(names.at(stages[i].number), stages[i].name);
    }
}

// Names that leave the data folders, a null map and a load while one runs
// are refused; the running load is left as it was.
TEST_F(Bare, LoadSceneRefusals) {
  for (const char* map : {"../beach.qv", "Models/../../x.qv", "/tmp/beach.qv", "\\beach.qv", "C:beach.qv"}) {
    EXPECT_EQ(gmfLoadScene(map, nullptr), 0) << map;
    EXPECT_EQ(gmpFindAddress(GM_ADR_LOAD, 0), nullptr) << map;
  }
  EXPECT_EQ(gmfLoadScene(nullptr, nullptr), 0);
  EXPECT_EQ(gmfLoadScene(std::string(GM_MAP_NAME_MAX, 'a').c_str(), nullptr), 0);
  ASSERT_EQ(gmfLoadScene("beach.qv", nullptr), 1);
  EXPECT_STREQ(gmfGetMapName(), "beach.qv");
  EXPECT_STREQ(gmfGetLoader()->entryPoint, GM_DEFAULT_ENTRY);
  EXPECT_EQ(gmfLoadScene("other.qv", "Entry"), 0);
  EXPECT_STREQ(gmfGetMapName(), "beach.qv");
  EXPECT_EQ(gmfGetLoadProgress(), 0);
}

// 'GLOA' clears the idle counter completely and sets it once; its end
// clears once. Counted by clearing: one clear leaves the framework running.
TEST_F(Bare, LoaderOwnsTheIdleCounter) {
  for (int i = 0; i < 3; ++i) gmpSetGMPIdle();
  ASSERT_EQ(gmfLoadScene("beach.qv", nullptr), 1);
  EXPECT_TRUE(gmpIsGMPIdle());
  gmpClearGMPIdle();
  EXPECT_FALSE(gmpIsGMPIdle());
  gmpSetGMPIdle();
  gmpSetGMPIdle();  // another owner
  // Stage 0 still: the end is a failure, which starts the unload of mode 1.
  gmpDestroyAddress(GM_ADR_LOAD, 0);
  EXPECT_TRUE(gmpIsGMPIdle());
  gmpClearGMPIdle();
  EXPECT_FALSE(gmpIsGMPIdle());
  EXPECT_EQ(_gmfLastLoadFailure(), GM_LOAD_FAIL_CODE);
  EXPECT_NE(gmpFindAddress(GM_ADR_UNLOAD, 0), nullptr);
}

// A failed load tells a player (no developer mode) in a box, with the
// report's line when the library has no text for the code, and unloads back
// to the main menu; in developer mode it goes back to the console, no box.
TEST_F(Bare, AFailedLoadTellsThePlayerAndReturnsToTheMenus) {
  static std::vector<std::string> boxes;
  const winBoxObserver previous =
      winSetBoxObserver([](const char* text, const char*, uint32_t, int) { boxes.emplace_back(text); });
  const struct {
    const char* line;
    int32_t mode;
    std::vector<std::string> boxes;
  } cases[] = {
      {"", GM_UNLOAD_MAIN_MENU, {"Error loading map (error code 0)"}},
      {"-dev", GM_UNLOAD_CONSOLE, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    boxes.clear();
    _gmcResetOptions();
    VEKCommandLine cl;
    cl.Parse(c.line);
    ASSERT_EQ(_gmcParseCmdLine(&cl), 1);
    ASSERT_EQ(gmfLoadScene("beach.qv", nullptr), 1);
    gmpDestroyAddress(GM_ADR_LOAD, 0);  // at stage 0: a failure
    EXPECT_EQ(boxes, c.boxes);
    const gmpADDRESS* unload = gmpFindAddress(GM_ADR_UNLOAD, 0);
    ASSERT_NE(unload, nullptr);
    EXPECT_EQ(static_cast<int32_t>(unload->userData), c.mode);
    _gmfDestroySilently();
    while (gmpIsGMPIdle()) gmpClearGMPIdle();
  }
  winSetBoxObserver(previous);
  _gmcResetOptions();
}

// 'GUNL' runs one step a frame: the idle counter is set at step 3 and
// cleared at step 7, the map counts as unloaded from step 4; the unload that
// ends the program quits at its end, the others do not; with nothing loaded
// the unload with quit ends at once.
TEST_F(Bare, UnloaderStepsAndModes) {
  for (int32_t mode :
       {GM_UNLOAD_PREVIOUS, GM_UNLOAD_CONSOLE, GM_UNLOAD_MAIN_MENU, GM_UNLOAD_MODE_MENUS, GM_UNLOAD_QUIT}) {
    SCOPED_TRACE(mode);
    _gmQuitFlag = 0;
    _gmfSetMapLoaded(1);
    ASSERT_EQ(gmfUnloadScene(mode), 1);
    gmpADDRESS* unload = gmpFindAddress(GM_ADR_UNLOAD, 0);
    ASSERT_NE(unload, nullptr);
    EXPECT_EQ(gmfUnloadScene(mode), 0) << "one unload at a time";
    // The idle state after each step, by the step that ran (a level hook
    // may ask for more frames at a step).
    std::map<int32_t, int32_t> idle;
    for (int frame = 0; frame < 200 && gmpFindAddress(GM_ADR_UNLOAD, 0); ++frame) {
      const int32_t step = _gmfUnloadStage();
      const bool last = step == 7;
      gmpSend(unload, GMP_TIMER, 0, nullptr);
      if (!last) idle[step] = gmpIsGMPIdle();
    }
    EXPECT_EQ(gmpFindAddress(GM_ADR_UNLOAD, 0), nullptr);
    EXPECT_EQ(idle, (std::map<int32_t, int32_t>{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}));
    EXPECT_EQ(_gmfUnloadStage(), 7);
    EXPECT_EQ(_gmfMapLoaded(), 0);
    EXPECT_EQ(_gmQuitFlag, mode == GM_UNLOAD_QUIT ? 1 : 0);
    // The menus' own hooks may keep the framework idle; the others leave it running.
    if (mode != GM_UNLOAD_MAIN_MENU && mode != GM_UNLOAD_MODE_MENUS) {
      EXPECT_FALSE(gmpIsGMPIdle());
    }
    while (gmpIsGMPIdle()) gmpClearGMPIdle();
  }
  _gmQuitFlag = 0;
  ASSERT_EQ(gmfUnloadScene(GM_UNLOAD_QUIT), 1);
  EXPECT_EQ(gmpFindAddress(GM_ADR_UNLOAD, 0), nullptr);
  EXPECT_EQ(_gmQuitFlag, 1);
  _gmQuitFlag = 0;
}

// The unload with quit ends a running load first, as a failed load ends but
// without its report and its own unload: with nothing loaded yet the program
// quits at once, with a map up the unload with quit takes it down. A load
// that waits for the unload of the previous map is left to it.
TEST_F(Bare, QuitEndsARunningLoadFirst) {
  const struct {
    const char* name;
    bool mapLoaded;
    bool previousUnload;  // the load's own unload of the previous map runs
    int result;
    bool quit, loader;
    int32_t unloadMode;  // of the 'GUNL' left, -1 for none
  } cases[] = {
      {"nothing loaded", false, false, 1, true, false, -1},
      {"a map up", true, false, 1, false, false, GM_UNLOAD_QUIT},
      {"the previous map unloading", true, true, 0, false, true, GM_UNLOAD_PREVIOUS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    _gmQuitFlag = 0;
    _gmfSetMapLoaded(c.mapLoaded ? 1 : 0);
    ASSERT_EQ(gmfLoadScene("beach.qv", nullptr), 1);
    if (c.previousUnload) {
      ASSERT_EQ(gmfUnloadScene(GM_UNLOAD_PREVIOUS), 1);
    }
    EXPECT_EQ(gmfUnloadScene(GM_UNLOAD_QUIT), c.result);
    EXPECT_EQ(_gmQuitFlag, c.quit ? 1 : 0);
    EXPECT_EQ(gmpFindAddress(GM_ADR_LOAD, 0) != nullptr, c.loader);
    EXPECT_EQ(_gmfLastLoadFailure(), 0) << "no failure report";
    gmpADDRESS* unload = gmpFindAddress(GM_ADR_UNLOAD, 0);
    EXPECT_EQ(unload ? static_cast<int32_t>(unload->userData) : -1, c.unloadMode);
    _gmfDestroySilently();
    while (gmpIsGMPIdle()) gmpClearGMPIdle();
  }
  _gmQuitFlag = 0;
  _gmfSetMapLoaded(0);
}

// ---- the per-face collision reader ------------------------------------------

namespace {

// A level of objects with the given face counts and a grid of two cells:
// the first holds object 0, the second objects 1 and 0.
class Cdtf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(framework.start({.title = "Drovak"})) << framework.failure();
    scene_ = scnCreate();
    ASSERT_NE(scene_, nullptr);
  }
  void TearDown() override {
    scnDestroy(scene_);
    framework.stop();
  }
  void makeLevel(const std::vector<int32_t>& faces, const std::vector<std::vector<int32_t>>& cells) {
    const auto meshes = static_cast<int32_t>(faces.size());
    scene_->staticCount = static_cast<int16_t>(meshes);
    scene_->statics = static_cast<objINSTANCE**>(vekCalloc(faces.size(), sizeof(objINSTANCE*)));
    for (int32_t m = 0; m < meshes; ++m) {
      objINSTANCE* o = objCreate();
      ASSERT_NE(o, nullptr);
      o->faceCount = faces[static_cast<size_t>(m)];
      scene_->statics[m] = o;
      if (m == 0) scene_->level = o;
      else objAttach(scene_->level, o);
    }
    scnGRID* g = scnCreateGrid(static_cast<int32_t>(cells.size()), 1, 1, meshes);
    scene_->grid = g;
    g->cellEntryCount = static_cast<uint16_t*>(vekCalloc(cells.size(), sizeof(uint16_t)));
    g->cellFirstEntry = static_cast<int32_t*>(vekCalloc(cells.size(), sizeof(int32_t)));
    size_t total = 0;
    for (const auto& c : cells) total += c.size();
    g->entries = static_cast<int32_t*>(vekCalloc(total + 1, sizeof(int32_t)));
    g->meshMarks = static_cast<uint16_t*>(vekCalloc(faces.size(), sizeof(uint16_t)));
    int32_t at = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
      g->cellFirstEntry[c] = at;
      g->cellEntryCount[c] = static_cast<uint16_t>(cells[c].size());
      for (int32_t m : cells[c]) g->entries[at++] = m;
    }
  }
  std::string file(const std::vector<std::vector<uint8_t>>& bitmaps) {
    const std::string path = drovak::testing::scratchPath("cdtf.bin");
    EXPECT_TRUE(mkdataWriteCdtf(path.c_str(), bitmaps));
    return readText(path);
  }
  int32_t read(const std::string& bytes) {
    return gmfReadCdtf(scene_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  drovak::testing::Framework framework;
  scnSCENE* scene_ = nullptr;
};

// Object 0 has 10 faces (2 bytes), object 1 has 3 (1 byte).
const std::vector<std::vector<uint8_t>> kGood = {{0x05, 0x02}, {0x06}, {0x00, 0xFE}};

}  // namespace

TEST_F(Cdtf, BitmapsBecomeFaceLists) {
  makeLevel({10, 3}, {{0}, {1, 0}});
  const std::string bytes = file(kGood);
  // Header, then each bitmap padded to four bytes.
  EXPECT_EQ(bytes.size(), GM_CDTF_HEADER_SIZE + 4u + 4u + 4u);
  EXPECT_EQ(_gmfCdtfSize(scene_), static_cast<int64_t>(bytes.size()));
  ASSERT_EQ(read(bytes), 1);
  const scnGRID* g = scene_->grid;
  ASSERT_EQ(g->entryCount, 3u);
  const std::vector<std::vector<uint16_t>> lists = {{0, 2, 9}, {1, 2}, {9}};  // bits past face 9 name nothing
  for (size_t e = 0; e < lists.size(); ++e) {
    ASSERT_EQ(g->entryFaceCount[e], lists[e].size()) << e;
    for (size_t i = 0; i < lists[e].size(); ++i) EXPECT_EQ(g->faces[g->entryFirstFace[e] + i], lists[e][i]) << e;
    EXPECT_EQ(g->entryFaceBits[e][0], kGood[e][0]) << e;
  }
  EXPECT_EQ(g->meshBitsLength[0], 2);
  EXPECT_EQ(g->meshBitsLength[1], 1);
  EXPECT_NE(g->meshFaceMarks[1], nullptr);
  EXPECT_NE(g->meshFaceMarks2[0], nullptr);
  EXPECT_NE(g->meshValues, nullptr);
  EXPECT_EQ(_gmfHasPerFace(g), 1);
}

// A bad file fails (the map fails at its stage) and leaves the grid without
// per-face data.
TEST_F(Cdtf, BadFilesAreRefusedWhole) {
  makeLevel({10, 3}, {{0}, {1, 0}});
  const std::string good = file(kGood);
  auto with = [&](size_t at, uint8_t value) {
    std::string b = good;
    b[at] = static_cast<char>(value);
    return b;
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"wrong magic", with(0, 'X')},
      {"wrong major version", with(7, 0x32)},
      {"wrong minor version", with(11, 0x31)},
      {"wrong repeated magic", with(12, 'X')},
      {"too many entries", with(16, 4)},
      {"too few entries", with(16, 2)},
      {"last bitmap short", good.substr(0, good.size() - 4)},
      {"padding missing", good.substr(0, good.size() - 1)},
      {"header only", good.substr(0, GM_CDTF_HEADER_SIZE)},
      {"header short", good.substr(0, 10)},
      {"empty", std::string()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.bytes), 0) << c.name;
    EXPECT_EQ(_gmfHasPerFace(scene_->grid), 0) << c.name;
  }
  // Per-face data from the level file are not replaced.
  ASSERT_EQ(read(good), 1);
  EXPECT_EQ(read(good), 0);
}

// A missing file is no failure: the map loads without per-face data.
TEST_F(Cdtf, MissingFileLoadsWithout) {
  makeLevel({10, 3}, {{0}, {1, 0}});
  EXPECT_EQ(_gmfLoadCdtf(scene_, drovak::testing::scratchPath("none.cdtf").c_str()), 1);
  EXPECT_EQ(_gmfHasPerFace(scene_->grid), 0);
  const std::string path = drovak::testing::scratchPath("good.cdtf");
  ASSERT_TRUE(mkdataWriteCdtf(path.c_str(), kGood));
  EXPECT_EQ(_gmfLoadCdtf(scene_, path.c_str()), 1);
  EXPECT_EQ(scene_->grid->entryCount, 3u);
}

// ---- whole runs of the game ---------------------------------------------------

namespace {

constexpr const char* kMapScript = "LevelMessages";

struct Seen {
  bool loader = false;     // 'GLOA' was seen
  int32_t maxStage = -1;   // the highest loading stage seen
  int32_t endStage = -1;   // the loader's stage once it was gone
  int32_t failure = 0;     // the code reported
  int32_t instances = -1;  // scene objects once loaded
  int32_t cameras = -1;    // viewport cameras once loaded
  int32_t camerasAfterUnload = -1;
  uint32_t cdtfEntries = 0;
  bool perFace = false;
  bool unloadAfterClose = false;
  int32_t unloadStage = -1;
  bool levelAfterUnload = true;
  bool closed = false;
  int32_t reloads = 0;  // loads of the same map still to start once one ended
  int32_t completed = 0;
  bool closeEarly = false;      // close once the start-up map's load began, before the start-up ends
  bool mapScript = false;       // the level's message script while loaded
  bool mapScriptAfter = false;  // and after the unload
  std::string mapFile;          // the loader's stored map path once loaded
  bool sun = false;             // the first sun address found its marker
  r3dV sunAt{};
  std::vector<int32_t> loadInstances;  // scene objects at the end of each completed load
  // After every completed load, each prototype's node is none or one of the
  // database's, which outlives the load.
  bool protosKeepNoDroppedNode = true;
};
Seen g_seen;

void closeEvent() {
  winEVENT e;
  e.kind = WIN_EVENT_CLOSE;
  winPushEvent(e);
}

void collectNodes(modOBJECT* node, std::set<const modOBJECT*>& out) {
  if (!node) return;
  out.insert(node);
  if (modOBJECT* first = node->child) {
    modOBJECT* n = first;
    do {
      collectNodes(n, out);
      n = n->next;
    } while (n != first);
  }
}

// A completed load's scene objects, and whether its prototypes point at
// nothing but the database's nodes (compared as addresses, never read).
void noteLoadEnd() {
  auto* s = static_cast<scnSCENE*>(_gmScene);
  if (!s) return;
  int32_t count = 0;
  for (scnINSTANCE* o = s->firstLive; o; o = o->next) ++count;
  g_seen.loadInstances.push_back(count);
  std::set<const modOBJECT*> database;
  collectNodes(modGetDBRoot(), database);
  for (int32_t i = 0; s->protos && i < SCN_MAX_PROTOS; ++i) {
    const scnPROTO& p = s->protos[i];
    if (p.magic == SCN_PROTO_MAGIC && p.model && !database.count(p.model)) g_seen.protosKeepNoDroppedNode = false;
  }
}

// Once the load has ended either way and nothing runs any more, the hook
// closes the window: the unload with quit runs after a loaded map.
void watchLoad(uint32_t pass) {
  if (g_seen.closeEarly && !g_seen.closed && gmpFindAddress(GM_ADR_LOAD, 0) && gmpFindAddress(GM_ADR_STARTUP, 0)) {
    g_seen.closed = true;
    closeEvent();
  }
  if (gmpFindAddress(GM_ADR_LOAD, 0)) {
    g_seen.loader = true;
    g_seen.maxStage = std::max(g_seen.maxStage, gmfGetLoader()->stage);
  }
  const bool busy =
      gmpFindAddress(GM_ADR_STARTUP, 0) || gmpFindAddress(GM_ADR_LOAD, 0) || gmpFindAddress(GM_ADR_UNLOAD, 0);
  if (g_seen.closed && gmpFindAddress(GM_ADR_UNLOAD, 0)) {
    g_seen.unloadAfterClose = true;
    g_seen.unloadStage = _gmfUnloadStage();
  }
  if (g_seen.closed && !busy) g_seen.camerasAfterUnload = gmCameraGetCount();
  if (g_seen.closed && _gmScene) g_seen.levelAfterUnload = static_cast<scnSCENE*>(_gmScene)->level != nullptr;
  if (g_seen.closed && g_seen.mapScript && !gmpFindAddress(GM_ADR_UNLOAD, 0) && !_gmfMapLoaded())
    g_seen.mapScriptAfter = gmcFindScript(kMapScript) != nullptr;
  if (!g_seen.closed && g_seen.loader && !busy) {
    g_seen.endStage = gmfGetLoader()->stage;
    g_seen.completed += g_seen.endStage == GM_LOAD_LAST_STAGE;
    if (g_seen.endStage == GM_LOAD_LAST_STAGE) noteLoadEnd();
    g_seen.mapScript = g_seen.endStage == GM_LOAD_LAST_STAGE && gmcFindScript(kMapScript);
    if (g_seen.reloads > 0) {
      --g_seen.reloads;
      gmfLoadScene(gmfGetMapName(), nullptr);
      return;
    }
    g_seen.failure = _gmfLastLoadFailure();
    g_seen.cameras = gmCameraGetCount();
    g_seen.mapFile = gmfGetMapName();
    if (const flareSUN* sun = flareGetSun(0)) {
      g_seen.sun = sun->present != 0;
      g_seen.sunAt = sun->position;
    }
    if (auto* s = static_cast<scnSCENE*>(_gmScene)) {
      g_seen.instances = 0;
      for (scnINSTANCE* o = s->firstLive; o; o = o->next) ++g_seen.instances;
      g_seen.perFace = s->grid && s->grid->faces;
      g_seen.cdtfEntries = s->grid ? s->grid->entryCount : 0;
    }
    g_seen.closed = true;
    closeEvent();
  }
  if (pass > 5000) _gmQuitFlag = 1;
}

// A model tree as a QV file.
bool saveQV(const std::string& path, modOBJECT* root) {
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
  if (!h) return false;
  tioSetHandle(h);
  const int saved = modbSaveFile("map.qv", root, nullptr);
  if (!saved) tiohSetErrorState(h, 1);
  const int closed = tiohTermHandle(h);
  tioSetHandle(previous);
  return saved && closed == 1;
}

bool addScript(modOBJECT* parent, const char* name, const char* text, uint32_t exState) {
  modOBJECT* node = modCreate(MOD_SCRIPT);
  if (!node || !parent) return false;
  modSetName(node, name);
  node->exState |= exState;
  auto* s = reinterpret_cast<modSCRIPT*>(node);
  s->text = vekStrDup(text);
  s->length = static_cast<uint32_t>(std::strlen(text));
  return modAttach(node, parent) != 0;
}

modOBJECT* addFolder(modOBJECT* parent) {
  modOBJECT* node = modCreate(MOD_FOLDER);
  if (node) modAttach(node, parent);
  return node;
}

std::string demoFolder() { return std::string(gmcDataFolder()) + "/" DEMO_MODEL_DIR; }

// Map files made from the demo level: the level without its own per-face
// data (so the ".cdtf" beside it is read), one whose level has a script that
// does not compile, and one without a static model.
class MapRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    maps_ = drovak::testing::scratchDir("maprun/maps");
    using drovak::testing::Parts;
    drovak::testing::Framework framework;
    ASSERT_TRUE(framework.start({.title = "Drovak", .parts = Parts::kFramework | Parts::kData | Parts::kModels}))
        << framework.failure();
    const std::string beach = demoFolder() + "/" DEMO_LEVEL_DB;
    bool ok = true;
    // Without per-face data in the level, with good, bad and no ".cdtf".
    if (modOBJECT* root = modbLoadPath(beach.c_str())) {
      ok = ok && saveLevelDatabase(root);
      modOBJECT* level = modFindName(root, DEMO_LEVEL_MODEL, MOD_MODEL, 0);
      const auto bitmaps = mkdataLevelCdtf(level);
      auto* c = reinterpret_cast<modCOLLISION*>(modFindID(level, 0, MOD_COLLISION | MODF_SHALLOW));
      if (c && c->faceBits) {
        vekFree(c->faceBits[0]);
        vekFree(c->faceBits);
        vekFree(c->faceCounts);
        c->faceBits = nullptr;
        c->faceCounts = nullptr;
      }
      entries_ = static_cast<uint32_t>(bitmaps.size());
      // The level's command script and a message script in a folder.
      ok = ok && addScript(level, "Autoexec.gm", "LevelHello 1\n", MOD_SCRI_STX_NOCOMPILE) &&
           addScript(addFolder(level), kMapScript, "Section Keys \"K\"\n  a = 1\nEnd\n", 0);
      for (const char* name : {"flat", "wrongcount", "short", "nocdtf"})
        ok = ok && saveQV(maps_ + "/" + name + ".qv", root);
      auto more = bitmaps;
      more.push_back({0});
      ok = ok && mkdataWriteCdtf((maps_ + "/flat.cdtf").c_str(), bitmaps) &&
           mkdataWriteCdtf((maps_ + "/wrongcount.cdtf").c_str(), more) &&
           mkdataWriteCdtf((maps_ + "/short.cdtf").c_str(), bitmaps);
      const std::string shortFile = readText(maps_ + "/short.cdtf");
      writeText(maps_ + "/short.cdtf", shortFile.substr(0, shortFile.size() - 4));
      // A message script of the level that does not compile.
      ok = ok && addScript(level, "Broken", "Section OnMessage DURING, 1\nEnd\n", 0) &&
           saveQV(maps_ + "/badscript.qv", root);
      modDestroy(root);
    } else {
      ok = false;
    }
    modOBJECT* empty = modCreate(MOD_EMPTY);
    modSetName(empty, "No level");
    modAttach(modCreate(MOD_MARKER), empty);
    ok = ok && saveQV(maps_ + "/nomodel.qv", empty);
    modDestroy(empty);
    framework.stop();
    ASSERT_TRUE(ok);
  }
  // The level as a database of its own: the level file with the main
  // database's textures, which the engine's classes ask for by name.
  static bool saveLevelDatabase(modOBJECT* level) {
    const std::string main = demoFolder() + "/" DEMO_MAIN_DB;
    modOBJECT* db = modbLoadPath(main.c_str());
    if (!db) return false;
    std::vector<modOBJECT*> moved;  // the children form a ring
    if (modOBJECT* first = db->child) {
      modOBJECT* n = first;
      do {
        if (n->kind == MOD_GLBTEXTURE) moved.push_back(n);
        n = n->next;
      } while (n != first);
    }
    for (modOBJECT*& n : moved)
      if (!modAttach(modDetach(n), level)) n = nullptr;
    const bool ok = saveQV(maps_ + "/" + kLevelDatabase, level);
    for (modOBJECT* n : moved)
      if (n) modAttach(modDetach(n), db);
    modDestroy(db);
    return ok && !moved.empty();
  }
  static constexpr const char* kLevelDatabase = "leveldb.qv";

  void SetUp() override {
    g_seen = Seen();
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    config_ = drovak::testing::scratchDir("maprun/" + name);
    fs::remove_all(config_);
    fs::create_directories(config_);
    writeText(config_ + "/" GM_AUTOEXEC_GM, "");
    _gmSetLoopHook(watchLoad);
  }
  void TearDown() override {
    _gmSetLoopHook(nullptr);
    winClearEvents();
  }
  // The demo data's config.gm, with the fixture maps' folder first when
  // asked; the log stays open after the start-up.
  void config(const std::string& extra) {
    writeText(config_ + "/" GM_CONFIG_GM,
              "Debuglevel = 5\n" + extra + readText(std::string(gmcDataFolder()) + "/" GM_CONFIG_GM));
  }
  int run(const std::string& map) {
    const std::string commandLine = "-dev -ini \"" + config_ + "\" -map " + map;
    vekApp.Init(commandLine.c_str());
    const int rc = gmcInitPreset();
    vekApp.Term();
    _gmcResetOptions();
    return rc;
  }
  std::string log() const { return readText(config_ + "/" GM_LOG_FILE); }
  static std::string maps_;
  static uint32_t entries_;
  std::string config_;
};
std::string MapRun::maps_;
uint32_t MapRun::entries_ = 0;

}  // namespace

// The demo map through every stage, found through the scene paths of the
// demo data's config.gm; its instance made; the close unloads it and the
// program ends after the unload's last step.
TEST_F(MapRun, DemoMapLoadsAndTheCloseUnloadsAndQuits) {
  config("");
  EXPECT_EQ(run(DEMO_LEVEL_DB), 0);
  const std::string text = log();
  EXPECT_TRUE(g_seen.loader) << text;
  EXPECT_EQ(g_seen.endStage, GM_LOAD_LAST_STAGE) << text;
  EXPECT_EQ(g_seen.failure, 0) << text;
  EXPECT_GE(g_seen.instances, 1) << text;
  EXPECT_EQ(g_seen.cameras, 1) << text;  // the race set-up's viewport
  EXPECT_TRUE(g_seen.perFace) << "the demo level carries its own per-face data";
  EXPECT_NE(text.find("Loading complete"), std::string::npos) << text;
  EXPECT_NE(text.find("CDTF information is found in QV file"), std::string::npos) << text;
  EXPECT_TRUE(g_seen.unloadAfterClose);
  EXPECT_EQ(_gmfUnloadStage(), 7);
  EXPECT_FALSE(g_seen.levelAfterUnload);
  EXPECT_EQ(g_seen.camerasAfterUnload, 0);
  EXPECT_EQ(_gmfMapLoaded(), 0);
}

// The per-face collision file beside a map file whose level has none: read
// when good, the load goes on without one, and a bad one fails with 730.
TEST_F(MapRun, PerFaceFileBesideTheMap) {
  config("ScenePath = \"" + maps_ + "\"\n");
  const struct {
    const char* map;
    int32_t end, failure;
    bool perFace;
  } cases[] = {
      {"flat.qv", GM_LOAD_LAST_STAGE, 0, true},
      {"nocdtf.qv", GM_LOAD_LAST_STAGE, 0, false},
      {"wrongcount.qv", 35, 730, false},
      {"short.qv", 35, 730, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    g_seen = Seen();
    EXPECT_EQ(run(c.map), 0);
    EXPECT_EQ(g_seen.endStage, c.end) << log();
    EXPECT_EQ(g_seen.failure, c.failure);
    EXPECT_EQ(g_seen.perFace, c.perFace);
    if (c.perFace) {
      EXPECT_EQ(g_seen.cdtfEntries, entries_);
    }
    // The level's scripts: its commands ran, its message script was there
    // while it was loaded.
    EXPECT_NE(log().find("Unknown command LevelHello 1"), std::string::npos) << log();
    EXPECT_EQ(g_seen.mapScript, c.end == GM_LOAD_LAST_STAGE);
    EXPECT_FALSE(g_seen.mapScriptAfter);
    if (c.failure) {
      EXPECT_NE(log().find("Error loading map (error code 35)"), std::string::npos) << log();
    }
  }
}

// Failing stages report their codes: a map the database lacks, a map file
// without a static model, one that cannot be found, a map script that does
// not compile.
TEST_F(MapRun, FailingStagesReportTheirCodes) {
  config("ScenePath = \"" + maps_ + "\"\n");
  const struct {
    const char* map;
    int32_t stage, code;
    const char* message;
  } cases[] = {
      {"NoSuchMap", 15, 715, "Map NoSuchMap not found in database. Loading aborted"},
      {"nomodel.qv", 15, 715, "Static model is not found in file"},
      {"missing.qv", 15, 715, "Error finding file missing.qv"},
      {"badscript.qv", 30, 726, "Error loading map (error code 30)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    g_seen = Seen();
    EXPECT_EQ(run(c.map), 0);
    EXPECT_EQ(g_seen.endStage, c.stage) << log();
    EXPECT_EQ(g_seen.failure, c.code);
    EXPECT_NE(log().find(c.message), std::string::npos) << log();
    EXPECT_EQ(_gmfMapLoaded(), 0) << "the unload of mode 1 ran";
  }
}

// A map of the database, loaded twice: the second load unloads the first
// (mode 0) and reads the map again; the database keeps the map's model.
TEST_F(MapRun, DatabaseMapLoadsAgain) {
  config("Database = \"" + maps_ + "/" + kLevelDatabase + "\"\n");
  g_seen.reloads = 1;
  EXPECT_EQ(run(DEMO_LEVEL_MODEL), 0);
  EXPECT_EQ(g_seen.completed, 2) << log();
  EXPECT_EQ(g_seen.failure, 0);
  EXPECT_GE(g_seen.instances, 1);
  EXPECT_TRUE(g_seen.unloadAfterClose);
}

// A race map of the database, whose models come from the level's file (an
// external model file), loads twice: the creatures, whose prototypes the
// first load made, are made again from the second load's nodes, and no
// prototype keeps a node of the files a load dropped at its end.
TEST_F(MapRun, ARaceMapLoadsAgainWithItsCreatures) {
  config("");
  g_seen.reloads = 1;
  EXPECT_EQ(run(demoRaceMap(DEMO_MAP_BEACH).model), 0);
  const std::string text = log();
  EXPECT_EQ(g_seen.completed, 2) << text;
  ASSERT_EQ(g_seen.loadInstances.size(), 2u);
  EXPECT_GE(g_seen.loadInstances[0], 2) << "the cars' and the creatures' objects";
  EXPECT_EQ(g_seen.loadInstances[1], g_seen.loadInstances[0]);
  EXPECT_TRUE(g_seen.protosKeepNoDroppedNode);
  EXPECT_EQ(text.find("sea-gull: visibility volume not found"), std::string::npos) << text;
}

// A copy of the demo data in a folder whose path is `depth` characters long.
std::string deepDataFolder(const char* name, size_t depth) {
  const std::string deep = drovak::testing::deepCopy(gmcDataFolder(), name, depth);
  EXPECT_EQ(deep.size(), depth);
  return deep;
}

// A data folder 200 characters deep: the map's stored path (the folder,
// "Models/", the file) fills most of the map record's name, well past the
// fields of a model node, and the map still loads through every stage with
// the sun found at the demo level's marker.
TEST_F(MapRun, DeepDataFolderLoadsTheMapAndFindsTheSun) {
  const std::string deep = deepDataFolder("maprun/deep", 200);
  _gmcSetDataFolder(deep.c_str());
  config("");
  EXPECT_EQ(run(DEMO_LEVEL_DB), 0);
  const std::string text = log();
  EXPECT_EQ(g_seen.mapFile, deep + "/" DEMO_MODEL_DIR "/" DEMO_LEVEL_DB) << text;
  EXPECT_EQ(g_seen.endStage, GM_LOAD_LAST_STAGE) << text;
  EXPECT_EQ(g_seen.failure, 0) << text;
  EXPECT_NE(text.find("Loading complete"), std::string::npos) << text;
  EXPECT_TRUE(g_seen.sun);
  EXPECT_FLOAT_EQ(g_seen.sunAt.x, DEMO_SUN_X);
  EXPECT_FLOAT_EQ(g_seen.sunAt.y, DEMO_SUN_Y);
  EXPECT_FLOAT_EQ(g_seen.sunAt.z, DEMO_SUN_Z);
}

// A map file whose full name does not fit the map record is not found (the
// path search keeps to the limit): the load fails at the map's analysis, it
// never opens a cut name.
TEST_F(MapRun, MapFileNameTooLongForTheRecordFailsTheLoad) {
  // The data folder is short enough for the language files; the map's name
  // below its model folder makes the full name too long.
  const std::string deep = deepDataFolder("maprun/deeper", 220);
  const std::string name = "a_copy_of_the_beach_level_map_file.qv";
  const std::string models = deep + "/" DEMO_MODEL_DIR "/";
  ASSERT_GE(models.size() + name.size(), size_t(GM_MAP_NAME_MAX));
  fs::copy_file(models + DEMO_LEVEL_DB, models + name);
  _gmcSetDataFolder(deep.c_str());
  config("");
  EXPECT_EQ(run(name.c_str()), 0);
  const std::string text = log();
  EXPECT_NE(text.find("Error finding file " + name), std::string::npos) << text;
  EXPECT_EQ(g_seen.failure, 715) << text;
  EXPECT_EQ(text.find("Loading complete"), std::string::npos) << text;
}

// A close while the start-up map's load has begun and the start-up still
// runs ends the program: no unload against what the shutdown tears down,
// no failure report of the load.
TEST_F(MapRun, CloseWhileTheStartupMapLoads) {
  config("");
  g_seen.closeEarly = true;
  EXPECT_EQ(run(DEMO_LEVEL_DB), 0);
  EXPECT_TRUE(g_seen.closed);
  EXPECT_FALSE(g_seen.unloadAfterClose);
  const std::string text = log();
  EXPECT_EQ(text.find("Error loading map"), std::string::npos) << text;
  EXPECT_EQ(text.find("Start-up failed"), std::string::npos) << text;
  EXPECT_EQ(text.find("Loading complete"), std::string::npos) << text;
}

// The sound glue on the recording device: SND_Init 0 opens nothing, the
// master volume of the settings, the map's background and its one ground
// noise, the channels of scene objects (none for an object without sound),
// the volume and mute tables (names compared with case), the free buffers'
// line of the messages panel.
#include "game/sound/gm_sound.h"
#include "game/gm_local.h"
#include "game/sound/gm_sound_testface.h"

#include "core/framework/vekcfg.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "gamelib/vekgdata.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "platform/sound8/sound8_fake.h"
#include "services/sound/wav/wav.h"
#include "testing/framework.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using drovak::testing::Bringup;
using drovak::testing::Channels;
using drovak::testing::Framework;
using drovak::testing::Parts;

// Flag bits for a node's exState: the first goes on channel nodes, the second on the sound nodes
// beneath them.
constexpr uint32_t SNCH_2D = 0x4, SOND_LOOP = 0x20;

// The name is cut to the node's fixed array. A node given a parent belongs to that parent's tree;
// without one the caller must keep it, which root() does by listing it for TearDown.
modOBJECT* node(uint32_t kind, const char* name, modOBJECT* parent) {
  modOBJECT* n = modCreate(kind);
  vekStrCopy(n->name, sizeof n->name, name);
  if (parent) modAttach(n, parent);
  return n;
}

// A 2D channel node of looping states named after their sounds.
modOBJECT* channelNode(const char* name, modOBJECT* parent, std::vector<const char*> sounds) {
  modOBJECT* ch = node(MOD_SNDCHANNEL, name, parent);
  ch->exState = SNCH_2D;
  reinterpret_cast<modSNDCHANNEL*>(ch)->valueA = 10;
  // The order of the names is the order of the states: {"tone", "other"} gives state 0 "tone" and
  // state 1 "other", which the table test relies on.
  for (const char* s : sounds) node(MOD_SOUND, s, ch)->exState = SOND_LOOP;
  return ch;
}

// SetUp selects the fake device but does not open it. Opening is left to start(), so that a test
// can first change the settings or swap in another fake system.
class GameSound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fw.start(Bringup{nullptr, Parts::kAll, Channels::kErrors | Channels::kWarnings}));
    ASSERT_EQ(gmsSoundRegisterDefaults(), 1);
    ASSERT_EQ(gmPathInit(), 1);
    folder = drovak::testing::scratchDir("glue");
    // 16-bit mono at 8000 Hz is 16000 bytes a second, so the 1600 zero bytes below make 0.1 s of
    // silence.
    const sd8WaveFormat f = wavPcmFormat(8000, 1, 16);
    const std::vector<uint8_t> data(1600, 0);
    for (const char* name : {"tone", "other", "wind"})
      ASSERT_EQ(wavWriteFile(folder + "/" + name + ".wav", f, data.data(), data.size()), WAV_OK);
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SOUND, folder.c_str(), 0, 0), 1);
    system = sd8CreateFakeSystem(sd8FakeSetup{});
    ASSERT_EQ(snd8UseSystem(system), 1);
  }
  // The order matters: the glue shuts down while its device, paths and nodes still exist, then the
  // system is deselected before its reference is dropped, and the node trees go last.
  void TearDown() override {
    gmsSoundTerm();
    snd8UseSystem(nullptr);
    system->Release();
    gmPathTerm();
    for (modOBJECT* r : roots) modDestroy(r);
  }
  // A failed ASSERT in here returns from this helper alone; the test that called it carries on.
  void start() {
    snd8DRIVER drivers[2];
    int32_t def = -1;
    ASSERT_GE(snd8EnumDrivers(drivers, 2, &def), 1);
    ASSERT_EQ(gmsSoundInit(&GMS_SOUND_INIT, &drivers[def], nullptr), 1);
    ASSERT_EQ(gmsSoundIsUp(), 1);
    // The sound manager has a search path of its own, apart from the game path added in SetUp.
    ASSERT_EQ(snmAddSoundPath(folder.c_str(), 0), 1);
  }
  // Calls the glue's procedure directly, without an address or the message dispatch, so sender,
  // user data and self are null.
  int32_t send(uint32_t message, vekPtrInt param = 0) { return gmsSoundProc(message, nullptr, param, 0, nullptr); }
  modOBJECT* root(const char* name) {
    roots.push_back(node(MOD_EMPTY, name, nullptr));
    return roots.back();
  }

  Framework fw;
  sd8System* system = nullptr;
  std::string folder;
  std::vector<modOBJECT*> roots;
};

// Initialisation still reports 1 with the setting at 0, so success does not mean that a device is
// open; gmsSoundIsUp tells the two apart. start() can't serve here because it asserts that sound
// is up.
TEST_F(GameSound, SndInitZeroOpensNoDeviceAndEveryCallIsIdle) {
  vekCfgSetInt(VEKCFG_APP, nullptr, "SND_Init", 0);
  snd8DRIVER drivers[2];
  int32_t def = -1;
  ASSERT_GE(snd8EnumDrivers(drivers, 2, &def), 1);
  EXPECT_EQ(gmsSoundInit(&GMS_SOUND_INIT, &drivers[def], nullptr), 1);
  EXPECT_EQ(snd8IsOpen(), 0);
  EXPECT_EQ(gmsSoundIsUp(), 0);
  EXPECT_EQ(scnProtoHook, nullptr);
  EXPECT_EQ(snmChannelIsInit(), 0);
  scnPROTO proto{};
  // A dummy that is never dereferenced: a setup that did run on this prototype could show by
  // clearing it.
  proto.sound[0] = reinterpret_cast<void*>(uintptr_t(1));  // left alone
  EXPECT_EQ(gmsSoundProtoHook(&proto, SCN_HOOK_PROTO_SETUP), 1);
  EXPECT_NE(proto.sound[0], nullptr);
  vekCfgSetInt(VEKCFG_APP, nullptr, "SND_Init", 1);
}

TEST_F(GameSound, TheMasterVolumeFollowsSoundVolume) {
  start();
  // The three cases lie on one line of 0.2 dB a step below 100: 70 gives -30 * 0.2 = -6 dB, and 0
  // gives -20 dB, which is quieter but not silence.
  const struct {
    int32_t setting;
    float dB;
  } cases[] = {{100, 0.0f}, {70, -6.0f}, {0, -20.0f}};
  for (const auto& c : cases) {
    vekCfgSetInt(VEKCFG_APP, "Sound", "SoundVolume", c.setting);
    EXPECT_EQ(send(GMP_INIT_APP), 1);
    EXPECT_FLOAT_EQ(snmGetMasterVolume(), c.dB) << c.setting;
  }
  EXPECT_EQ(gmsSoundIsOn(), 1);
  vekCfgSetInt(VEKCFG_APP, "Sound", "Use_Sound", 0);
  // The changed setting is picked up by sending the message again.
  send(GMP_INIT_APP);
  EXPECT_EQ(gmsSoundIsOn(), 0);
  vekCfgSetInt(VEKCFG_APP, "Sound", "Use_Sound", 1);
}

// A channel under a volume node counts as ordinary background, one under a plain node as ground
// noise. Of the three channels here the second ground noise is dropped with a warning, which
// leaves two.
TEST_F(GameSound, AMapKeepsItsFirstGroundNoiseAndStartsItsBackground) {
  start();
  send(GMP_INIT_APP);
  modOBJECT* map = root("map");
  modOBJECT* sphere = node(MOD_VOLUME, "sphere", map);
  reinterpret_cast<modVOLUME*>(sphere)->type = MOD_VOL_SPHERE;
  reinterpret_cast<modVOLUME*>(sphere)->sphere = {{0, 0, 0}, 50};
  channelNode("wind channel", sphere, {"wind"});
  channelNode("first ground", node(MOD_EMPTY, "a", map), {"tone"});
  channelNode("second ground", node(MOD_EMPTY, "b", map), {"other"});
  gmMAPRECORD record{};
  record.fileRoot = map;
  EXPECT_EQ(send(GMP_INIT_MAP, GMP_INIT_MAP.param(&record)), 1);
  // Fatal on a mismatch, since the channels fetched next are dereferenced.
  ASSERT_EQ(_gmsBackgroundCount(), 2);
  auto* wind = static_cast<snmCHANNEL*>(_gmsBackground(0));
  auto* ground = static_cast<snmCHANNEL*>(_gmsBackground(_gmsGroundNoise()));
  EXPECT_STREQ(ground->name, "first ground");
  EXPECT_TRUE(fw.reports.error("WARNING: more than 1 ground noise background channel is found"));
  EXPECT_EQ(snmChannelIsPlaying(wind), 1);
  EXPECT_EQ(snmChannelIsPlaying(ground), 0);  // the cars switch it
  gmsGroundNoisePlay(1);
  EXPECT_EQ(snmChannelIsPlaying(ground), 1);
  gmsGroundNoisePlay(0);
  EXPECT_EQ(snmChannelIsPlaying(ground), 0);
  EXPECT_EQ(send(GMP_TERM_MAP), 1);
  EXPECT_EQ(_gmsBackgroundCount(), 0);
}

TEST_F(GameSound, SceneObjectsGetTheirPrototypesChannelsUnlessMarkedSilent) {
  start();
  send(GMP_INIT_APP);
  modOBJECT* model = root("model");
  modOBJECT* ch = channelNode("door", model, {"tone", "other"});
  // The node's id picks the slot: the channel is expected in sound[2] of the prototype and later
  // of the instance.
  ch->id = 2;
  scnPROTO proto{};
  ASSERT_EQ(gmsSoundCollectChannelNodes(&proto, model), 1);
  ASSERT_NE(proto.sound[2], nullptr);
  EXPECT_NE(proto.sound[2], ch);                             // a copy of the subtree
  EXPECT_EQ(gmsSoundCollectChannelNodes(&proto, model), 0);  // the slot is taken
  scnINSTANCE silent{};
  silent.proto = &proto;
  silent.flags = SCNF_NOSOUND;
  // The hook is given instances as well as prototypes, so the reason code must match the kind of
  // record passed.
  gmsSoundProtoHook(&silent, SCN_HOOK_INST_CREATED);
  for (void* s : silent.sound) EXPECT_EQ(s, nullptr);
  scnINSTANCE object{};
  object.proto = &proto;
  gmsSoundProtoHook(&object, SCN_HOOK_INST_CREATED);
  auto* c = static_cast<snmCHANNEL*>(object.sound[2]);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->stateCount, 2);
  EXPECT_EQ(static_cast<gmsCHANNEL_EXT*>(snmChannelGetExt(c))->value, -1);
  // The instance goes before its prototype. Freeing the prototype then drops the copied subtree,
  // while the original stays with the model until TearDown.
  gmsSoundProtoHook(&object, SCN_HOOK_INST_DESTROY);
  EXPECT_EQ(object.sound[2], nullptr);
  gmsSoundProtoHook(&proto, SCN_HOOK_PROTO_FREE);
  EXPECT_EQ(proto.sound[2], nullptr);
}

// In snd.dat the first number is a volume, applied as itself minus 100 in dB. In chn.dat the last
// number switches the channel: 0 mutes it, 1 clears the mute.
TEST_F(GameSound, TheTablesSetVolumesAndMutesByExactNames) {
  start();
  send(GMP_INIT_APP);
  ASSERT_TRUE(vekgWriteSoundDat((folder + "/snd.dat").c_str(),
                                {vekgMakeSoundDat("TONE", 50, 0), vekgMakeSoundDat("other", 80, 0)}));
  ASSERT_TRUE(vekgWriteSoundDat((folder + "/chn.dat").c_str(),
                                {vekgMakeSoundDat("quiet", 0, 0), vekgMakeSoundDat("loud", 0, 1)}));
  modOBJECT* model = root("tables");
  snmCHANNEL* quiet = snmChannelCreate(channelNode("quiet", model, {"tone", "other"}));
  snmCHANNEL* loud = snmChannelCreate(channelNode("loud", model, {"tone"}));
  ASSERT_NE(quiet, nullptr);
  // Muted beforehand, so that the table's 1 has something to undo.
  loud->flags |= SNM_CH_MUTED;
  // The tables are applied on this message, so both files and both channels have to exist before
  // it is sent.
  EXPECT_EQ(send(GMP_INIT), 1);
  // A match that ignored case would give 50 - 100 = -50 dB here.
  EXPECT_FLOAT_EQ(snmChannelGetState(quiet, 0)->volume, 0.0f);    // "TONE" is not "tone"
  EXPECT_FLOAT_EQ(snmChannelGetState(quiet, 1)->volume, -20.0f);  // 80 - 100
  EXPECT_EQ(quiet->flags & SNM_CH_MUTED, SNM_CH_MUTED);
  EXPECT_EQ(loud->flags & SNM_CH_MUTED, 0u);
  // A muted channel stays silent on every update.
  ASSERT_EQ(snmChannelPlay(quiet, 1), 1);
  gmsSoundFrame();
  // Either outcome counts as silent: no buffer was taken, or the one taken is not running on the
  // device.
  EXPECT_TRUE(quiet->buffer == nullptr || !sd8FakeBufferOf(quiet->buffer->buffer)->playing);
  snmChannelDelete(quiet, 0);
  snmChannelDelete(loud, 0);
}

// The messages panel's line of free hardware buffers follows the count
// every frame, also when the line it keeps was made for another count.
std::vector<std::string> g_posts;
// Takes the place of the interface's post function. A plain function pointer carries no context,
// hence the global list, which the test clears before use. Text beyond 255 characters is cut.
void recordPost(gmpADDRESS*, uint32_t, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_posts.push_back(text);
}
int32_t panelProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

TEST_F(GameSound, TheFreeBufferLineFollowsTheCountEveryFrame) {
  // Replaces the fixture's system before anything is opened on it. The member is reassigned, so
  // TearDown releases the new one.
  snd8UseSystem(nullptr);
  system->Release();
  sd8FakeSetup setup;
  setup.hwBuffers = 2;
  system = sd8CreateFakeSystem(setup);
  ASSERT_EQ(snd8UseSystem(system), 1);
  start();
  gmUISERVICES ui{};
  ui.version = GM_UI_VERSION;
  ui.messagesPost = recordPost;
  ASSERT_EQ(gmInstallUI(&ui), 1);
  ASSERT_TRUE(gmpRegisterClass(GM_ADR_MESSAGES, "panel", panelProc, 0));
  ASSERT_NE(gmpCreateAddress(GM_ADR_MESSAGES, GM_MESSAGES_NUMBER, 0, panelProc, 0, 0), nullptr);
  g_posts.clear();
  // Read after start(), as opening the device may itself use up a buffer; the expected lines are
  // built from this count and not from the 2 configured.
  const int32_t free = snd8GetFreeHwBuffers();
  send(GM_FRAME_TICK3);
  send(GM_FRAME_TICK3);
  const snd8WAVEFORMAT mono{SD8_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  snd8BUFFER held{};
  ASSERT_EQ(snd8Create(&held, &mono, 4410, 1, 1, 0), 1);  // takes a hardware buffer
  send(GM_FRAME_TICK3);
  snd8Release(&held);
  send(GM_FRAME_TICK3);
  const std::string full = "FreeSnd:" + std::to_string(free), less = "FreeSnd:" + std::to_string(free - 1);
  // With 2 free this reads 2, 2, 1, 2: the repeated line shows that a tick posts even when the
  // count is unchanged, and the last that releasing the buffer is noticed.
  EXPECT_EQ(g_posts, (std::vector<std::string>{full, full, less, full}));
  // With no free buffer at the start, the one created above could not have lowered the count.
  EXPECT_GE(free, 1);
  gmpDestroyAddress(GM_ADR_MESSAGES, GM_MESSAGES_NUMBER);
  // The table is a local of this test, so it is uninstalled before it goes out of scope.
  gmInstallUI(nullptr);
}

}  // namespace

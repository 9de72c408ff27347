// The game's sound glue and its system address 'GSND': start-up and end of
// the sound device and manager, the Sound settings, the per-frame update
// with the viewport cameras, the map's background channels, the channels of
// scene objects through the scene's prototype hook, and the per-map volume
// and mute tables.
// Depends on the sound manager and the snd8 layer, the scene, the model
// database, the script constants, the data paths and the shared library.
#include "game/sound/gm_sound.h"

#include "core/dataio/text/tiotext.h"
#include "core/dataio/tio.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gm_local.h"
#include "game/objects/gm_objects.h"
#include "game/sound/gm_music.h"
#include "game/start/gm_start.h"
#include "gamelib/vekgame.h"
#include "gamelib/vekgdata.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "platform/win/winclock.h"
#include "services/sound/snm.h"
#include "services/sound/wav/wav.h"

#include <strings.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

#define GMS_SECTION "Sound"
constexpr int32_t LOG_LEVEL = 5;
constexpr uint32_t FREE_SOUND_LINE_FLAGS = 0x140000;  // top right of the messages panel
constexpr int32_t DRIVER_NAME_MAX = 256;
#define GMS_VOLUME_FILE "snd.dat"
#define GMS_CHANNEL_FILE "chn.dat"

// Becomes 1 only at the end of a gmsSoundInit that got the device, manager and channels up. The
// scene hook, frame update and settings calls all return early while it is 0.
int32_t g_on = 0;
// Follows the Use_Sound setting, not the device: it can be 0 while g_on is 1, when the user has
// switched sounds off.
int32_t g_soundsOn = 0;
// Only the first g_backgroundCount entries are valid; freeBackground leaves old pointers behind
// them, so go by the count and not by null.
snmCHANNEL* g_background[GMS_BACKGROUND_CHANNELS] = {};
int32_t g_backgroundCount = 0;
// Index into g_background of the one channel that gmsGroundNoisePlay switches, or -1 when the map
// has none.
int32_t g_groundNoise = -1;
// First camera's matrix from the last update that had a camera; meaningful only once
// g_havePrevious is set.
r3dM g_previous{};
bool g_havePrevious = false;
// The messages panel's line of free hardware buffers, made again only when
// the count changes.
char g_freeLine[32] = {};
int32_t g_freeCount = 0;
bool g_freeMade = false;

// The capture: the mix rendered by the loopback device at the pace of the
// real clock, written as a WAV file at the end.
constexpr uint32_t CAPTURE_RATE = 44100;
// The cap is 26,460,000 frames, each of two 16-bit samples, so a full capture holds about 106 MB
// in memory.
constexpr size_t CAPTURE_MAX_FRAMES = size_t(CAPTURE_RATE) * 600;  // ten minutes
sd8System* g_capture = nullptr;
std::string g_capturePath;
std::vector<int16_t> g_captured;  // left, right
std::vector<float> g_rendered;
uint32_t g_captureTime = 0;
uint64_t g_captureDue = 0;  // frames owed by the clock, x 1000

// ---- internal functions ----------------------------------------------------

bool getInt(const char* section, const char* key, int32_t* out) {
  return vekCfgGetInt(VEKCFG_APP, section, key, out) != 0;
}

// The engine's scene objects (dynamic objects) play their channels through
// its services table.
int32_t playForEngine(void* channel, int32_t state) {
  return snmChannelPlay(static_cast<snmCHANNEL*>(channel), state);
}
void placeForEngine(void* channel, const r3dV* pos, const r3dV* velocity, const r3dV* orientation) {
  snmChannelSetPosition(static_cast<snmCHANNEL*>(channel), pos, velocity, orientation);
}

// Changes three entries in a copy of the current table and installs the copy, so that services set
// by other modules stay as they were.
void installEngineCalls(bool on) {
  svcSERVICES services = *svcGet();
  services.soundProtoHook = on ? gmsSoundProtoHook : nullptr;
  services.channelPlay = on ? playForEngine : nullptr;
  services.channelSetPosition = on ? placeForEngine : nullptr;
  svcInstall(&services);
}

// May be called at any time, also before the first start: the engine's table is touched only if
// this module had filled it. g_on must still hold its old value when the test runs.
void off() {
  if (g_on) installEngineCalls(false);
  g_on = 0;
  scnProtoHook = nullptr;
}

// These casts hold because gmsSoundInit passes the sizes of both structs to snmChannelInit; a
// change there must keep the two in step.
gmsCHANNEL_EXT* channelExt(snmCHANNEL* c) { return static_cast<gmsCHANNEL_EXT*>(snmChannelGetExt(c)); }
gmsSTATE_EXT* stateExt(snmSTATE* s) { return static_cast<gmsSTATE_EXT*>(snmStateGetExt(s)); }

// Frees the lists hanging from each state's extension block, not the block itself. Resetting the
// block afterwards leaves no pointer to freed memory and no stale counts.
void freeStateLists(snmCHANNEL* c) {
  for (int32_t i = 0; i < c->stateCount; ++i) {
    gmsSTATE_EXT* e = stateExt(snmChannelGetState(c, i));
    if (!e) continue;
    vekFree(e->messages);
    vekFree(e->values);
    *e = {};
  }
}

// The 'SOND' node's text: integer expressions separated by commas, up to the
// end of its first line, with the script constants known.
int32_t readValues(const char* text, int32_t* out) {
  // scrpSetupHandle takes no handle, so the new one is made current before it runs. The caller's
  // handle is put back at the end; when the open fails nothing has been switched yet.
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitMemory(text, static_cast<int32_t>(std::strlen(text)), TIO_READ | TIO_ONELINE);
  if (!h) return 0;
  tioSetHandle(h);
  scrpSetupHandle();
  int32_t n = 0;
  if (tiohReadLine(h)) {
    // For "10,20" this stores 10, accepts the comma, stores 20 and stops at the end test, giving
    // 2. An expression that fails ends the list but keeps the values before it, and
    // GMS_STATE_VALUES bounds the writes to out.
    while (n < GMS_STATE_VALUES && !tiohReadChar(h, TIO_RC_TESTEND)) {
      const int32_t v = tiohReadExp_I(h);
      if (tiohGetErrorState(h)) break;
      out[n++] = v;
      if (tiohReadChar(h, TIO_RC_TESTEND) || !tiohReadChar(h, ',' | TIO_RC_THISLINE)) break;
    }
  }
  tiohTermHandle(h);
  tioSetHandle(previous);
  return n;
}

// A false return can leave a list already allocated in the block. The caller must then drop the
// whole channel, which frees it through freeStateLists.
bool fillStateExt(snmSTATE* st, modOBJECT* node) {
  gmsSTATE_EXT* e = stateExt(st);
  if (!e) return false;
  auto* snd = reinterpret_cast<modSOUND*>(node);
  if (snd->nameCount > 0) {
    e->messages = static_cast<int32_t*>(vekCalloc(size_t(snd->nameCount), sizeof(int32_t)));
    if (!e->messages) return false;
    for (int32_t i = 0; i < snd->nameCount; ++i) e->messages[i] = scrpGetConst(snd->names[i]);
    e->messageCount = snd->nameCount;
  }
  if (snd->text && snd->text[0]) {
    int32_t values[GMS_STATE_VALUES];
    const int32_t n = readValues(snd->text, values);
    // Text that yields no integer is not a failure: the state simply has no values list.
    if (n > 0) {
      e->values = static_cast<int32_t*>(vekCalloc(size_t(n), sizeof(int32_t)));
      if (!e->values) return false;
      std::memcpy(e->values, values, size_t(n) * sizeof(int32_t));
      e->valueCount = n;
    }
  }
  return true;
}

// The lists go first because they can be reached only through the channel's states, which must
// still exist at that point.
void dropChannel(snmCHANNEL* c) {
  freeStateLists(c);
  snmChannelDelete(c, 0);
}

// A scene object's channel from a prototype's 'SNCH' subtree; null on failure.
snmCHANNEL* objectChannel(scnINSTANCE* o, modOBJECT* node) {
  snmCHANNEL* c = snmChannelCreate(node);
  if (!c) return nullptr;
  gmsCHANNEL_EXT* ext = channelExt(c);
  const char* extra = reinterpret_cast<modSNDCHANNEL*>(node)->name;
  // The channel record carries a second name besides the node's own. When it is set, it must name
  // a part of this object's tree, or the channel is refused; when empty, no part is looked up.
  if (ext && extra[0]) {
    ext->object = o->tree ? objFindName(o->tree, extra) : nullptr;
    if (!ext->object) {
      vekError("can't initialize additional data for %s", node->name);
      dropChannel(c);
      return nullptr;
    }
  }
  if (ext) ext->value = -1;
  int32_t filled = 0;
  // Pairs the sound children with the channel's states by order: the first child fills state 0,
  // the next state 1. A missing state or a failed fill ends the pairing.
  for (modOBJECT* s = modGetNextChildEx(node, nullptr, MOD_SOUND); s; s = modGetNextChildEx(node, s, MOD_SOUND)) {
    snmSTATE* st = snmChannelGetState(c, filled);
    if (!st || !fillStateExt(st, s)) break;
    ++filled;
  }
  // A channel is kept only when every state was filled. With three states and a failure at the
  // second, filled is 1, so the channel is dropped together with the lists made so far.
  if (filled != c->stateCount) {
    dropChannel(c);
    return nullptr;
  }
  return c;
}

// Carried through the tree walk as its integer argument; it lives on the stack of
// gmsSoundCollectChannelNodes for the length of the walk.
struct Collect {
  scnPROTO* proto;
  bool full;
};

// Returns 1 to go on and 0 to stop, and nested walks hand the 0 upwards. Channel nodes are not
// searched for further channels below them.
int32_t collectNode(modOBJECT* node, uint32_t, vekPtrInt arg) {
  auto* k = reinterpret_cast<Collect*>(arg);
  if (node->kind == MOD_SNDCHANNEL) {
    // The node's id picks the slot, so an id outside the range is passed over without ending the
    // walk.
    if (node->id < 0 || node->id >= SCN_SOUND_SLOTS) return 1;
    // Two nodes with the same id collide: the first keeps the slot, the second sets full and stops
    // the search.
    if (k->proto->sound[node->id]) {
      k->full = true;
      return 0;
    }
    // The prototype owns this copy, apart from the model's tree, until SCN_HOOK_PROTO_FREE
    // destroys it.
    k->proto->sound[node->id] = modDuplicateTree(node);
    return 1;
  }
  return modForAllChild(node, collectNode, arg) ? 1 : 0;
}

// Walks the whole tree below the node, descending through everything that is not a sound channel;
// a channel node is taken as it is and not searched further.
void startBackground(modOBJECT* node) {
  for (modOBJECT* n = modGetNextChild(node, nullptr); n; n = modGetNextChild(node, n)) {
    if (n->kind != MOD_SNDCHANNEL) {
      startBackground(n);
      continue;
    }
    if (g_backgroundCount >= GMS_BACKGROUND_CHANNELS) {
      vekError("Too many ground noise sounds is found");
      continue;
    }
    snmCHANNEL* c = snmChannelCreate(n);
    if (!c) continue;
    // The parent decides the role. A channel under a volume, or without a parent, plays from now
    // on; under any other parent it is the ground noise and stays silent until gmsGroundNoisePlay.
    // A second ground noise is deleted, and the first one stays.
    if (n->parent && n->parent->kind != MOD_VOLUME) {
      if (g_groundNoise >= 0) {
        vekError("WARNING: more than 1 ground noise background channel is found");
        snmChannelDelete(c, 0);
        continue;
      }
      // The slot this channel is about to take below; nothing between here and there may change
      // the count.
      g_groundNoise = g_backgroundCount;
    } else {
      snmChannelPlay(c, 0);
    }
    vekLogPrintf(LOG_LEVEL, "convert and load background noise sound channel: %s\n", c->name);
    g_background[g_backgroundCount++] = c;
  }
}

void freeBackground() {
  for (int32_t i = 0; i < g_backgroundCount; ++i) snmChannelDelete(g_background[i], 1);
  g_backgroundCount = 0;
  g_groundNoise = -1;
}

// The library's reader while the library is loaded (null when it lacks
// one), else (tests of the glue alone) the same reader linked in.
VEKSOUNDDATREAD soundDatReader() {
  if (!gmDllIsLoaded()) return vekgReadSoundDat;
  return gmDllHasSoundDatRead() ? gmDllSoundDatRead : nullptr;
}

// Exact, case-sensitive comparison; when a name occurs twice in the table, the first entry wins.
const vekSoundDatEntry* findEntry(vekSoundDatEntry** entries, int32_t n, const char* name) {
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(entries[i]->name, name) == 0) return entries[i];
  return nullptr;
}

// Applies two tables to the channels existing at the moment of the call: volumes matched by sound
// name, mutes by channel name. Whatever has no entry keeps its present value, and a table that is
// not found is skipped.
void loadTables() {
  const VEKSOUNDDATREAD read = soundDatReader();
  if (!snmChannelIsInit() || !read) return;
  const char* volumes = gmPathFindFile(GM_PATH_SOUND, GMS_VOLUME_FILE);
  vekSoundDatEntry** entries = nullptr;
  int32_t n = volumes ? read(volumes, &entries) : -1;
  if (n >= 0 && entries) {
    for (int32_t i = 0; i < SNM_CHANNELS; ++i) {
      snmCHANNEL* c = snmChannelGet(i);
      if (c->kind == SNM_KIND_FREE) continue;
      for (int32_t s = 0; s < c->stateCount; ++s) {
        snmSTATE* st = snmChannelGetState(c, s);
        if (!st->sound) continue;
        if (const vekSoundDatEntry* e = findEntry(entries, n, st->sound->name)) {
          // The file's number is taken relative to 100: 100 gives 0.0 and 80 gives -20.0.
          st->volume = float(e->value1) - 100.0f;
          vekLogPrintf(LOG_LEVEL, "write sound volume: %s - %f\n", st->sound->name, double(st->volume));
        }
      }
    }
  }
  // Each entry is a block of its own, as is the array, so both are freed here; this also runs when
  // the read reported failure but left an array.
  if (entries) {
    for (int32_t i = 0; i < n; ++i) vekFree(entries[i]);
    vekFree(entries);
  }
  // Cleared before the second read, so that when the mute table is missing the cleanup below does
  // not free the first array again.
  entries = nullptr;
  const char* mutes = gmPathFindFile(GM_PATH_SOUND, GMS_CHANNEL_FILE);
  n = mutes ? read(mutes, &entries) : -1;
  if (n >= 0 && entries) {
    for (int32_t i = 0; i < SNM_CHANNELS; ++i) {
      snmCHANNEL* c = snmChannelGet(i);
      if (c->kind == SNM_KIND_FREE) continue;
      if (const vekSoundDatEntry* e = findEntry(entries, n, c->name)) {
        // Zero mutes and any other number unmutes, so the table can also lift a mute the channel
        // came with.
        if (e->value2 == 0) c->flags |= SNM_CH_MUTED;
        else c->flags &= ~SNM_CH_MUTED;
      }
    }
  }
  if (entries) {
    for (int32_t i = 0; i < n; ++i) vekFree(entries[i]);
    vekFree(entries);
  }
}

void captureStart() {
  // Does nothing unless the environment variable names a file, the game is in developer mode and
  // no capture is already running.
  const char* path = std::getenv(GMS_CAPTURE_ENV);
  if (!path || !path[0] || !gmcIsDevMode() || g_capture) return;
  g_capture = sd8CreateLoopbackSystem(CAPTURE_RATE);
  // The device may exist and still be turned down by the sound layer; it is then released here,
  // since nobody else will do so.
  if (!g_capture || !snd8UseSystem(g_capture)) {
    vekError("sound capture: no loopback device");
    if (g_capture) g_capture->Release();
    g_capture = nullptr;
    return;
  }
  g_capturePath = path;
  g_captured.clear();
  g_captureTime = winTimeMs();
  g_captureDue = 0;
}

void captureFrame() {
  if (!g_capture || !snd8IsOpen()) return;
  const uint32_t now = winTimeMs();
  // Milliseconds times rate is frames times 1000, so the remainder can be carried over. A 16 ms
  // step gives 705,600: 705 frames with 600 kept; the next 16 ms make 706,200, hence 706 frames.
  // The unsigned difference stays right when the millisecond clock wraps.
  g_captureDue += uint64_t(now - g_captureTime) * CAPTURE_RATE;
  g_captureTime = now;
  const size_t frames = size_t(g_captureDue / 1000);
  g_captureDue %= 1000;
  // The vector counts samples, two to a frame. Taking the minimum first keeps the unsigned
  // subtraction from going below zero; at the cap room is 0 and nothing more is rendered.
  const size_t room = CAPTURE_MAX_FRAMES - std::min(CAPTURE_MAX_FRAMES, g_captured.size() / 2);
  const size_t n = std::min(frames, room);
  if (n == 0) return;
  g_rendered.resize(n * 2);
  if (sd8LoopbackRender(g_capture, g_rendered.data(), uint32_t(n)) != SD8_OK) return;
  // Clamped before scaling, so a mix louder than full scale saturates at 32767 instead of
  // overflowing the 16-bit sample.
  for (float v : g_rendered) g_captured.push_back(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
}

// Written while the device is still open; the machine's output is the
// layer's choice again afterwards.
void captureEnd() {
  if (!g_capture) return;
  // Fetches the frames owed since the last update, which works only while the device is open;
  // hence gmsSoundTerm calls this before snd8Close.
  captureFrame();
  const sd8WaveFormat format = wavPcmFormat(CAPTURE_RATE, 2, 16);
  if (wavWriteFile(g_capturePath, format, reinterpret_cast<const uint8_t*>(g_captured.data()),
                   g_captured.size() * sizeof(int16_t)) != WAV_OK)
    vekError("sound capture: cannot write %s", g_capturePath.c_str());
  g_captured.clear();
  g_captured.shrink_to_fit();
}

const char* freeSoundLine(int32_t count) {
  if (!g_freeMade || count != g_freeCount) {
    static constexpr char kLabel[] = "FreeSnd:";
    // The label's 8 characters are copied without their terminator, and an int32_t needs at most
    // 11 more, so 32 bytes suffice. A count of 12 gives "FreeSnd:12".
    std::memcpy(g_freeLine, kLabel, sizeof kLabel - 1);
    // Decimal as "%d" writes it.
    *std::to_chars(g_freeLine + sizeof kLabel - 1, g_freeLine + sizeof g_freeLine - 1, count).ptr = 0;
    g_freeCount = count;
    g_freeMade = true;
  }
  return g_freeLine;
}

void captureRelease() {
  if (!g_capture) return;
  // The layer is turned away from the loopback system before that is released, so it is not left
  // holding a dead pointer.
  snd8UseSystem(nullptr);
  g_capture->Release();
  g_capture = nullptr;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmsSoundInit(const gmsSOUNDINIT* init, const snd8DRIVER* driver, const char* busyQuestion) {
  // Every path of this function returns 1, so a missing device never stops the game; callers learn
  // the outcome from gmsSoundIsUp. Withdrawing the hooks first makes a repeated start begin from
  // the off state.
  off();
  g_soundsOn = 0;
  int32_t sndInit = 1;
  // Only a stored 0 switches sound off; a missing setting counts as on.
  if (getInt(nullptr, "SND_Init", &sndInit) && sndInit == 0) return 1;
  if (!soundDatReader()) return 1;
  bool up = false;
  if (driver && init) {
    // Repeats only while the device is busy and the user answers yes; any other result, good or
    // bad, leaves the loop.
    for (;;) {
      // Effects on: the cars' tunnel reverb needs buffers with effect control.
      const int32_t r = snd8Open(driver, init->distanceFactor, 1, 1);
      if (r == SND8_OPEN_BUSY) {
        const char* q = busyQuestion ? busyQuestion : "Sound system is in use. Try again?";
        if (vekQuestionBox("%s", q) == VEK_IDYES) continue;
        break;
      }
      up = r == SND8_OPEN_OK;
      break;
    }
  }
  if (up) {
    const uint16_t channels = init->stereo ? 2 : 1;
    snd8WAVEFORMAT format{};
    format.formatTag = 1;
    format.channels = channels;
    format.samplesPerSec = uint32_t(init->rate);
    format.bitsPerSample = 16;
    // Two bytes for each 16-bit sample: stereo gives 4 bytes a frame, which at a rate of 44100
    // makes 176400 bytes a second.
    format.blockAlign = uint16_t(channels * 2);
    format.avgBytesPerSec = format.blockAlign * format.samplesPerSec;
    up = snd8IsOpen() && snd8SetFormat(&format) && snmInit(init->maxSounds);
    if (up) {
      snmSetSoundExt("wav");
      up = snmChannelInit(int32_t(sizeof(gmsSTATE_EXT)), int32_t(sizeof(gmsCHANNEL_EXT))) != 0;
    }
  }
  if (!up) {
    // Any failed step ends here, however far the start got, and the layers are closed in the
    // reverse of the order they were opened.
    vekPrint("sound is not initilized");
    snmChannelTerm();
    snmTerm();
    snd8Close();
    off();
    return 1;
  }
  // Set before the hooks are installed, because gmsSoundProtoHook ignores calls while it is 0.
  g_on = 1;
  scnProtoHook = gmsSoundProtoHook;
  installEngineCalls(true);
  snd8SetRolloff(GMS_ROLLOFF);
  return 1;
}

void gmsSoundInitDevice() {
  // Must come before the drivers are listed and opened, so that both steps already work on the
  // loopback system when a capture is wanted.
  captureStart();
  char wanted[DRIVER_NAME_MAX] = "";
  vekCfgGetString(VEKCFG_APP, GMS_SECTION, "SndDriver", wanted, sizeof wanted);
  snd8DRIVER drivers[GMS_MAX_DRIVERS] = {};
  int32_t def = -1;
  const int32_t n = snd8EnumDrivers(drivers, GMS_MAX_DRIVERS, &def);
  const snd8DRIVER* driver = nullptr;
  // The configured name is compared without regard to case, and the last match counts. An empty or
  // unknown name falls back to the default driver, if its index lies within the list.
  for (int32_t i = 0; i < n; ++i)
    if (wanted[0] && strcasecmp(drivers[i].description, wanted) == 0) driver = &drivers[i];
  if (!driver && def >= 0 && def < n) driver = &drivers[def];
  gmsSoundInit(&GMS_SOUND_INIT, driver, _vekGetString(vekCurTable, GMS_BUSY_QUESTION_ID));
  if (!g_on) return;
  if (const char* path = gmPathGet(GM_PATH_SOUND, 0, 0)) snmAddSoundPath(path, 1);
}

// The order matters: scene channels go while g_on is set and the manager is alive, the capture is
// written while the device is open, and the loopback system is released only after the device is
// closed.
void gmsSoundTerm() {
  // What the scene still holds goes first, the hook being about to leave:
  // the objects' channels with their lists, the prototypes' node copies.
  if (auto* scene = static_cast<scnSCENE*>(_gmScene); scene && g_on) {
    for (scnINSTANCE* o = scene->firstLive; o; o = o->next) gmsSoundProtoHook(o, SCN_HOOK_INST_DESTROY);
    for (int32_t i = 0; scene->protos && i < SCN_MAX_PROTOS; ++i)
      if (scene->protos[i].magic) gmsSoundProtoHook(&scene->protos[i], SCN_HOOK_PROTO_FREE);
  }
  freeBackground();
  captureEnd();
  off();
  g_soundsOn = 0;
  snmChannelTerm();
  snmTerm();
  snd8Close();
  captureRelease();
  g_havePrevious = false;
}

int32_t gmsSoundApplySettings() {
  if (!g_on) return 1;
  int32_t use = 1;
  // As with SND_Init, a missing setting means sounds are on.
  if (!getInt(GMS_SECTION, "Use_Sound", &use) || use != 0) {
    g_soundsOn = 1;
    snmSetAvailable(1);
    vekError("Reload all sounds");
    int32_t quality = 0;
    // Quality is set before the reload that follows, so that the sounds are loaded with the new
    // choice in force.
    if (getInt(GMS_SECTION, "SoundQuality", &quality)) snmSetQuality(quality);
    snmLoadAllSounds();
    int32_t volume = 0;
    // Setting 100 gives 0.0 and 50 gives -10.0; without a setting the master volume is 0.0.
    snmSetMasterVolume(getInt(GMS_SECTION, "SoundVolume", &volume) ? float(volume - 100) * 0.2f : 0.0f);
  } else {
    // Channels are stopped before their sounds are unloaded beneath them.
    snmChannelStopAll();
    snmSetAvailable(0);
    snmUnloadAllSounds();
    g_soundsOn = 0;
  }
  return gmsMPApplySettings() & 1;
}

void gmsSoundPause(int32_t on) {
  if (!g_on) return;
  snmRestoreLost();
  snmSetPause(on);
  // Runs an update at once instead of waiting for the next GM_FRAME_TICK3.
  gmsSoundFrame();
}

int32_t gmsSoundIsOn() { return g_soundsOn; }
int32_t gmsSoundIsUp() { return g_on; }

void gmsSoundFrame() {
  if (!g_on) return;
  // Bounded by the size of the matrix array below; cameras beyond it are left out.
  const int32_t n = std::min(gmCameraGetCount(), SVC_MAX_CAMERAS);
  // Without cameras the manager still gets its update, with an identity matrix as the previous
  // view; g_previous stays untouched for when a camera returns.
  if (n <= 0) {
    r3dM identity{};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
    snmUpdate(0, 0, nullptr, &identity, gmpElapsedTime);
    return;
  }
  r3dM matrices[SVC_MAX_CAMERAS];
  for (int32_t i = 0; i < n; ++i) {
    gmCAMERA* cam = gmCameraGet(i);
    matrices[i] = cam ? cam->camera.matrix : r3dM{};
  }
  // On the first update the previous view equals the current one, so the start does not look like
  // a jump from a zero matrix.
  if (!g_havePrevious) g_previous = matrices[0];
  snmUpdate(n, 0, matrices, &g_previous, gmpElapsedTime);
  g_previous = matrices[0];
  g_havePrevious = true;
}

void gmsGroundNoisePlay(int32_t on) {
  if (!g_on || g_groundNoise < 0 || g_groundNoise >= g_backgroundCount) return;
  snmCHANNEL* c = g_background[g_groundNoise];
  // Acts only on a change, so calling it repeatedly with the same value does not restart the
  // noise.
  if ((snmChannelIsPlaying(c) != 0) == (on != 0)) return;
  if (on) snmChannelPlay(c, 0);
  else snmChannelStop(c);
}

// Answers 0 only when two nodes want the same slot; the slots filled before that stay filled.
// Slots must have been cleared by SCN_HOOK_PROTO_SETUP, as anything not null counts as taken.
int32_t gmsSoundCollectChannelNodes(scnPROTO* proto, modOBJECT* model) {
  if (!g_on || !proto || !model) return 1;
  Collect k{proto, false};
  collectNode(model, 0, reinterpret_cast<vekPtrInt>(&k));
  return k.full ? 0 : 1;
}

void gmsSoundMoveInstChannels(scnINSTANCE* o) {
  if (!g_on || !o) return;
  // Elements 12 to 14 of the placement matrix are the object's position.
  const r3dV pos{o->placement.m[12], o->placement.m[13], o->placement.m[14]};
  for (void* slot : o->sound) {
    auto* c = static_cast<snmCHANNEL*>(slot);
    // Volume channels are left where they are; the others follow the object.
    if (c && c->kind != SNM_KIND_VOLUME) snmChannelSetPosition(c, &pos, nullptr, nullptr);
  }
}

// The code decides what record points to: a prototype for the PROTO codes, an instance for the
// INST codes. A wrong pairing would go unnoticed through the casts.
int32_t gmsSoundProtoHook(void* record, int32_t code) {
  if (!g_on || !record) return 1;
  switch (code) {
    case SCN_HOOK_PROTO_SETUP: {
      auto* p = static_cast<scnPROTO*>(record);
      // Overwritten without freeing, as a record being set up may hold leftover values; calling
      // this on a prototype with filled slots would lose its node copies.
      for (void*& s : p->sound) s = nullptr;
      break;
    }
    case SCN_HOOK_PROTO_FREE: {
      auto* p = static_cast<scnPROTO*>(record);
      for (void*& s : p->sound) {
        if (s) modDestroy(static_cast<modOBJECT*>(s));
        s = nullptr;
      }
      break;
    }
    case SCN_HOOK_INST_CREATED: {
      auto* o = static_cast<scnINSTANCE*>(record);
      // Cleared before the early exit, so that the destroy hook finds nulls even for objects that
      // take no sound.
      for (void*& s : o->sound) s = nullptr;
      if ((o->flags & SCNF_NOSOUND) || !o->proto) break;
      // A channel that cannot be made leaves its slot null, and the object lives on without it.
      for (int32_t i = 0; i < SCN_SOUND_SLOTS; ++i)
        if (o->proto->sound[i]) o->sound[i] = objectChannel(o, static_cast<modOBJECT*>(o->proto->sound[i]));
      break;
    }
    case SCN_HOOK_INST_DESTROY: {
      auto* o = static_cast<scnINSTANCE*>(record);
      for (void*& s : o->sound) {
        auto* c = static_cast<snmCHANNEL*>(s);
        // Only a channel still marked as allocated is dropped. The slot is cleared either way, so
        // a second destroy call finds nothing to do.
        if (c && (c->flags & SNM_CH_ALLOCATED)) dropChannel(c);
        s = nullptr;
      }
      break;
    }
    default: break;
  }
  return 1;
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kSoundQuiet[] = {GMP_TIMER, GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2};

int32_t gmsSoundProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_INIT_APP: return gmsSoundApplySettings();
    case GMP_INIT_MAP:
      // Resets the list without deleting anything, relying on GMP_TERM_MAP to have deleted the
      // previous map's channels.
      g_backgroundCount = 0;
      g_groundNoise = -1;
      if (g_on)
        if (modOBJECT* root = svcMapRoot(GMP_INIT_MAP.read(param))) startBackground(root);
      return 1;
    case GMP_TERM_MAP:
      if (g_on && snmChannelIsInit()) snmChannelStopAll();
      freeBackground();
      return 1;
    case GMP_INIT:
      if (g_on) loadTables();
      return 1;
    case GM_PAUSE:
      if (const gmPAUSE* p = GM_PAUSE.read(param)) snmSetPause(p->paused != 0);
      return 1;
    case GM_FRAME_TICK3:
      if (g_on) {
        // The capture comes after the update, so the frames it renders already reflect this
        // frame's cameras and positions.
        snmUpdateBuffers();
        gmsSoundFrame();
        captureFrame();
        if (gmpADDRESS* panel = gmpFindAddress(GM_ADR_MESSAGES, GM_MESSAGES_NUMBER))
          gmUI().messagesPost(panel, FREE_SOUND_LINE_FLAGS, "%s", freeSoundLine(snd8GetFreeHwBuffers()));
      }
      return 1;
    case GMP_CREATE:
      gmpSetQuietMessages(gmsSoundProc, kSoundQuiet, static_cast<int32_t>(std::size(kSoundQuiet)));
      return 1;
    case GMP_DESTROY:
    case GMP_TIMER_CLASS:
    case GMP_TERM_APP:
    case GMP_TERM: return 1;
    default: return 0;
  }
}

int32_t _gmsBackgroundCount() { return g_backgroundCount; }
void* _gmsBackground(int32_t index) {
  // The count is checked because entries beyond it may still hold pointers to deleted channels.
  return index >= 0 && index < g_backgroundCount ? g_background[index] : nullptr;
}
int32_t _gmsGroundNoise() { return g_groundNoise; }

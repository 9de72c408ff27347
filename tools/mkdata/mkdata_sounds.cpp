// The demo data's sounds: a tone file for every sound the data names (one
// 8-bit, the rest 16-bit, written with the WAV writer), every channel node
// the cars look up in the main database with its state count (CAR_SOUND_NODES), the test
// level's background and ground-noise channels and its tunnel volume, and
// the windmill's prototype channel with repeat, delay, fades and follow-up.
// Runs after the databases and the sound folder exist; rewrites them whole.
#include "cars/car.h"
#include "core/framework/vek.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "services/sound/snm.h"
#include "services/sound/wav/wav.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/demodata_sounds.h"
#include "tools/mkdata/mkdata_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace mkdata;

// ---- internal functions ----------------------------------------------------

namespace {

constexpr uint32_t LOOPING = SNM_NODE_SND_LOOP | SNM_NODE_SND_NO_RESTART;
constexpr float CAR_MIN = 1.0f, CAR_MAX = 30.0f;
constexpr double TWO_PI = 6.283185307179586;

bool writeTone(const std::string& folder, const DemoTone& t) {
  const sd8WaveFormat f = wavPcmFormat(DEMO_SOUND_RATE, 1, t.bits);
  const size_t frames = demoToneFrames(t);
  std::vector<uint8_t> data;
  data.reserve(frames * (t.bits / 8));
  const size_t fade = t.faded ? size_t(DEMO_SOUND_RATE) * DEMO_TONE_FADE_MS / 1000 : 0;
  // From phase 0 over whole periods: the tone starts and ends at zero and
  // goes round a loop without a step.
  for (size_t i = 0; i < frames; ++i) {
    const size_t edge = std::min(i, frames - 1 - i);
    const double level = edge < fade ? 0.5 - 0.5 * std::cos(TWO_PI * 0.5 * double(edge) / double(fade)) : 1.0;
    const double v = 0.5 * level * std::sin(TWO_PI * double(t.hz) * double(i) / DEMO_SOUND_RATE);
    if (t.bits == 8) {
      data.push_back(uint8_t(std::lround(128.0 + 127.0 * v)));
    } else {
      const auto s = int16_t(std::lround(32767.0 * v));
      data.push_back(uint8_t(s & 0xFF));
      data.push_back(uint8_t((uint16_t(s) >> 8) & 0xFF));
    }
  }
  const std::string path = folder + "/" + t.name + ".wav";
  return wavWriteFile(path, f, data.data(), data.size()) == WAV_OK ? true : fail("cannot write " + path);
}

using Sond = SoundState;

// The states of a car node by the rules of its channel.
std::vector<Sond> carStates(const std::string& node, int32_t count) {
  if (node.rfind("car_motor", 0) == 0 && count == 7)
    return {{DEMO_SOUND_MOTOR_START, 0, DEMO_SOUND_MOTOR_DRIVE},
            {DEMO_SOUND_MOTOR_DRIVE, LOOPING},
            {"motor_idle", LOOPING},
            {"motor_off", 0},
            {"motor_air", LOOPING},
            {"motor_land", 0},
            {"motor_reverse", LOOPING}};
  if (node.find("_ws") != std::string::npos)
    return {{"wheel_spin", 0}, {"wheel_spin", LOOPING | SNM_NODE_SND_AT_PASS_END}, {"wheel_spin", 0}};
  if (node.rfind("car_motor", 0) == 0)
    return {{"motor_high", LOOPING}, {"motor_high", LOOPING}, {"motor_idle", LOOPING}};
  if (node == "car_CDT&Boost")
    return {{DEMO_SOUND_CAR_CRASH, 0}, {"car_hit", 0},   {"car_hit", 0},       {"car_brake", LOOPING},
            {"car_boost", LOOPING},    {"car_boost", 0}, {DEMO_SOUND_RESET, 0}};
  if (node == "carAI_motor") return {{DEMO_SOUND_MOTOR_DRIVE, LOOPING}};
  std::vector<Sond> list;
  // Surfaces: the rolling states loop, the hits play once.
  static const int32_t kRolling[] = {0, 1, 2, 3, 4, 9, 15, 16};
  for (int32_t i = 0; i < count; ++i) {
    bool rolling = node == "carAI_Surfaces" ? i == 3 : false;
    if (node != "carAI_Surfaces")
      for (int32_t r : kRolling) rolling = rolling || (r == i && count > 4);
    if (node == "car_suspension") rolling = false;
    list.push_back(rolling ? Sond{"car_roll", LOOPING}
                           : Sond{node == "car_suspension" ? "car_spring" : "car_hit", 0});
  }
  return list;
}

bool addCarNodes(modOBJECT* root) {
  const int32_t n = CAR_SOUND_NODE_COUNT;
  const carSOUND_NODE* nodes = CAR_SOUND_NODES;
  for (int32_t i = 0; i < n; ++i) {
    const std::string name = nodes[i].name;
    const bool other = name.rfind("carAI_", 0) == 0;
    // A player's channels are not placed: they play without distance.
    const uint32_t flags = other ? 0 : SNM_NODE_CH_2D | (name.rfind("car_motor", 0) == 0 ? SNM_NODE_CH_REVERB : 0);
    const std::vector<Sond> states = carStates(name, nodes[i].states);
    if (int32_t(states.size()) != nodes[i].states) return fail("wrong state count for " + name);
    if (!channelNode(nodes[i].name, flags, CAR_MIN, CAR_MAX, root, states)) return false;
  }
  return true;
}

bool addLevelSounds(modOBJECT* root) {
  modOBJECT* level = modFindName(root, DEMO_TEST_MODEL, MOD_MODEL, 0);
  if (!level) return fail("no test level model");
  modOBJECT* sphere = named(MOD_VOLUME, DEMO_VOL_BACKGROUND, level);
  if (!sphere) return false;
  auto* v = reinterpret_cast<modVOLUME*>(sphere);
  v->type = MOD_VOL_SPHERE;
  v->sphere = {{0, 0, 0}, 2 * DEMO_TEST_HALF};
  if (!channelNode(DEMO_SNCH_BACKGROUND, SNM_NODE_CH_2D, 0, v->sphere.radius, sphere,
                   {{DEMO_SOUND_BACKGROUND, LOOPING}}))
    return false;
  modOBJECT* group = named(MOD_EMPTY, DEMO_GROUND_GROUP, level);
  if (!group || !channelNode(DEMO_SNCH_GROUND, SNM_NODE_CH_2D, 0, 10, group, {{DEMO_SOUND_GROUND, LOOPING}}))
    return false;
  modOBJECT* tunnel = named(MOD_VOLUME, DEMO_VOL_TUNNEL, level);
  if (!tunnel) return false;
  tunnel->exState |= MOD_VOL_STX_ACTIVE;
  auto* t = reinterpret_cast<modVOLUME*>(tunnel);
  t->type = MOD_VOL_BOX;
  t->box = {DEMO_TEST_HALF - 8, 0, -4, DEMO_TEST_HALF - 2, 3, 4};
  return true;
}

bool addWindmillChannel(modOBJECT* root) {
  modOBJECT* mill = modFindName(root, DEMO_PROTO_WINDMILL, MOD_MODEL, 0);
  if (!mill) return fail("no windmill prototype");
  modOBJECT* ch = channelNode(DEMO_SNCH_WINDMILL, SNM_NODE_CH_START, 2, 40, mill,
                              {{DEMO_SOUND_EIGHT_BIT, 0, "mill_wind"}, {"mill_wind", LOOPING}});
  if (!ch) return false;
  ch->id = 0;  // the prototype's sound slot
  auto* creak = reinterpret_cast<modSOUND*>(modGetNextChildEx(ch, nullptr, MOD_SOUND));
  creak->valueA = DEMO_MILL_REPEAT;
  creak->valueB = DEMO_MILL_DELAY;
  creak->valueC = DEMO_MILL_FADE_IN;
  creak->valueD = DEMO_MILL_FADE_OUT;
  return true;
}

// Loads a database, lets `add` change it, writes it back.
template <class F>
bool rewrite(const std::string& path, F add) {
  modOBJECT* root = modbLoadPath(path.c_str());
  if (!root) return fail("cannot read " + path);
  const bool ok = add(root) && writeQV(path, root);
  modDestroy(root);
  return ok;
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

modOBJECT* channelNode(const char* name, uint32_t flags, float minDist, float maxDist, modOBJECT* parent,
                       const std::vector<SoundState>& states) {
  modOBJECT* ch = named(MOD_SNDCHANNEL, name, parent);
  if (!ch) return nullptr;
  ch->exState = flags;
  auto* c = reinterpret_cast<modSNDCHANNEL*>(ch);
  c->valueA = maxDist;
  c->valueB = minDist;
  for (const SoundState& s : states) {
    modOBJECT* n = named(MOD_SOUND, s.sound, ch);
    if (!n) return nullptr;
    n->exState = s.flags;
    vekStrCopy(reinterpret_cast<modSOUND*>(n)->linked, MOD_TEXT_MAX, s.next);
  }
  return ch;
}

bool writeSounds(const std::string& out) {
  const std::string sounds = join(out, DEMO_SOUND_DIR);
  if (!makeFolder(sounds)) return false;
  for (const DemoTone& t : kDemoTones)
    if (!writeTone(sounds, t)) return false;
  const std::string dir = join(out, DEMO_MODEL_DIR);
  return rewrite(join(dir, DEMO_MAIN_DB), addCarNodes) && rewrite(join(dir, DEMO_TEST_DB), addLevelSounds) &&
         rewrite(join(dir, DEMO_LEVEL_DB), addWindmillChannel);
}

}  // namespace mkdata

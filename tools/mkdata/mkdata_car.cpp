// The demo data module of the cars: a toy car of each of the three types
// (its model and three detail prototypes with the type's running gear and
// all twelve upgrade parts), their tyre textures and type 0's skins, every
// tuning section of the three car types as slider files, the upgrade and AI
// scripts and the curves. The numbers make a small, drivable radio-controlled
// car: about 0.34 m long, wheels of 5 cm, 30 km/h flat out; the other types
// get copies of type 0's numbers but where their models differ. The cars'
// contract test reads all of it back.
#include "cars/car.h"
#include "core/framework/vek.h"
#include "game/gamedata.h"
#include "gamelib/vekgdata.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "platform/win/winpath.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_antenna.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/mkdata_local.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

// One tuning key: an integer slider position (or a plain integer), or a float.
struct Key {
  const char* section;  // "%d" is the car type + 1 (1..3)
  const char* key;
  bool isFloat;
  float value;  // the position of an integer slider, or the float
  const char* why;
};

// The range an integer key is written with (from -kIntRange for a negative one).
constexpr int32_t kIntRange = 1000;

// Positions are on the reader's slider (1..100 unless it says 1..N); the
// comments give what the reader makes of them.
const Key kKeys[] = {
    {"MAX_IMPULSE", "maxImpAng", true, 1.0f, "angular momentum limit"},
    {"MAX_IMPULSE", "maxImpLinear", true, 20.0f, "momentum limit per unit of mass"},
    {"MAX_IMPULSE", "coeffPeople", true, 1.0f, "push of the inhabitants"},
    {"ENGINE%d", "boostSpeedUp", false, 50, "0.79 a second: a full boost in about a second"},
    {"ENGINE%d", "boostSpeedDown", false, 50, "5.5: the boost fades in a fifth of a second"},
    {"ENGINE%d", "speedBaseMax", false, 30, "30.1 km/h: brisk for a toy"},
    {"ENGINE%d", "speedBoostMax", false, 40, "40.1 km/h with boost"},
    {"STEERING%d", "angleSteer", false, 30, "29 degrees of front wheel angle"},
    {"Tires%d", "CoeffFrontTires", false, 8, "0.8 of 1..10: good grip"},
    {"Tires%d", "CoeffRearTires", false, 8, "0.8: no oversteer at rest"},
    {"Tires%d", "angleDriftOn", false, 20, "drifts beyond 20 degrees of slip"},
    {"Tires%d", "speedDriftOn", false, 15, "and above 15 km/h"},
    {"Tires%d", "coeffDriftRear", false, 50, "0.55 of the rear grip while drifting"},
    {"Tires%d", "coeffDeepSand", false, 50, "sand halves the grip"},
    {"Tires%d", "coeffWater", false, 30, "water leaves 0.29"},
    {"Tires%d", "SpeedAngMaxREL", true, 1.5f, "relative limit of the spin"},
    {"CDT%d", "CdtRadWheel", false, 45, "0.05 m wheels, as the model"},
    {"CDT%d", "coeffRadBackWheels", false, 1, "rear wheels as big as the front"},
    {"CDT%d", "CdtRadUp", false, 11, "body spheres of 0.04 m: 4 cm above the ground at rest"},
    {"CDT%d", "CdtRadUp2", false, 11, ""},
    {"CDT%d", "CdtRadUp3", false, 11, ""},
    {"CDT%d", "CdtRadUp4", false, 11, ""},
    {"CDT%d", "CdtDeltaX", false, 51, "spheres on the middle line (0.003 m)"},
    {"CDT%d", "CdtDeltaY", false, 64, "0.08 m above the origin, the body's middle"},
    {"CDT%d", "CdtDeltaZ", false, 67, "front sphere 0.1 m ahead"},
    {"CDT%d", "CdtDeltaX2", false, 51, ""},
    {"CDT%d", "CdtDeltaY2", false, 64, ""},
    {"CDT%d", "CdtDeltaZ2", false, 51, "middle sphere"},
    {"CDT%d", "CdtDeltaX3", false, 51, ""},
    {"CDT%d", "CdtDeltaY3", false, 64, ""},
    {"CDT%d", "CdtDeltaZ3", false, 34, "rear sphere 0.1 m behind"},
    {"CDT%d", "CdtDeltaX4", false, 51, ""},
    {"CDT%d", "CdtDeltaY4", false, 64, ""},
    {"CDT%d", "CdtDeltaZ4", false, 51, ""},
    {"CDT%d", "CdtDeltaZ_CENTRAL", false, 51, "no central shift"},
    {"CDT%d", "CdtDeltaZ_CENTRAL2", false, 51, ""},
    {"CDT%d", "CdtDeltaZ_CENTRAL3", false, 51, ""},
    {"CDT%d", "CenterMassOY", false, 25, "0.048 m: low, hard to roll"},
    {"CDT%d", "shiftRoofBaseLefter", true, 0.06f, "side spheres at the body's edges"},
    {"CDT%d", "shiftRoofBaseRighter", true, 0.06f, ""},
    {"Springs%d", "coeffMomentOX", false, 34, "1.0"},
    {"Springs%d", "coeffMomentOZ", false, 1, "1.0"},
    {"Springs%d", "length", false, 19, "0.1 m springs"},
    {"Springs%d", "lenMin", false, 50, "compress to half"},
    {"Springs%d", "lenMax", false, 50, "stretch to 1.55"},
    {"Springs%d", "kPos", false, 50, "rests half way down its travel"},
    {"Springs%d", "kSpeed", false, 34, "damping 4: settles in a bounce or two"},
    {"Springs%d", "dx", false, 0, "mounts above the model's wheels"},
    {"Springs%d", "touchPoint", false, 11, "0.1 m up: the hubs at rest where the model draws them"},
    {"Springs%d", "dz", false, 0, ""},
    {"Springs%d", "lenAxe", false, 34, "0.1 m axle arm"},
    {"Springs%d", "angleProcUpMax", false, 34, "30 degrees"},
    {"Springs%d", "angleProcDownMax", false, 34, "30 degrees"},
    {"RESISTANCE%d", "coeffFrictionBearings", false, 10, "0.91: rolls out slowly"},
    {"RESISTANCE%d", "coeffAirResistance", false, 20, "0.019"},
    {"CAMERA", "defDistXZ", false, 50, "1 m behind"},
    {"CAMERA", "defDistY", false, 34, "0.4 m above"},
    {"CAMERA", "accDistY", false, 50, ""},
    {"CAMERA", "accAlpha", false, 50, ""},
    {"CAMERA", "VisTurn", false, 51, "no pitch"},
    {"CAMERA", "CDT_AngleUp", true, 10.0f, ""},
    {"CAMERA", "CDT_AngleUpSpeed", true, 30.0f, ""},
    {"CAMERA", "CDT_AngleUp_DIR_ADD", true, 0.0f, ""},
    {"CAMERA", "CDT_AngleUp_SPEED_DIR_ADD", true, 0.0f, ""},
    {"CAMERA", "splitScrAngle", false, 60, "split screen: 60 degrees high"},
    {"CAMERA", "splitScrAspect", false, 271, "split screen: a half of 800 x 600, x 100"},
    {"BALLON", "radius", false, 50, "props of about 5 cm"},
    {"BALLON", "shift0", false, 30, ""},
    {"BALLON", "shift1", false, 50, ""},
    {"BALLON", "shift2", false, 70, ""},
    {"KETTLE", "radius", false, 50, ""},
    {"KETTLE", "shiftX1", false, 60, ""},
    {"KETTLE", "shiftY1", false, 55, ""},
    {"KETTLE", "shiftY2", false, 65, ""},
    {"KETTLE", "shiftZ1", false, 51, ""},
    {"SHELL", "radius", false, 40, ""},
    {"SHELL", "shift0", false, 40, ""},
    {"SHELL", "shift1", false, 50, ""},
    {"SHELL", "shift2", false, 60, ""},
    {"BUCKET", "radiusSmall", true, 0.03f, ""},
    {"BUCKET", "dxSmall", true, 0.04f, ""},
    {"BUCKET", "dySmall", true, 0.03f, ""},
    {"BUCKET", "dzSmall", true, 0.04f, ""},
    {"BUCKET", "radiusMiddle", true, 0.05f, ""},
    {"BUCKET", "dyMiddle", true, 0.06f, ""},
    {"BUCKET", "radiusUp", true, 0.05f, ""},
    {"BUCKET", "dyUp", true, 0.1f, ""},
    {"BOTTLE", "radius", false, 30, ""},
    {"BOTTLE", "shift0", false, 34, ""},
    {"BOTTLE", "shift1", false, 50, ""},
    {"BOTTLE", "shift2", false, 70, ""},
    {"CYLINDER", "radius", false, 40, ""},
    {"CYLINDER", "shift1", false, 30, ""},
    {"CYLINDER", "shift2", false, 70, ""},
    {"LOD", "DistLOD1SwitchOn", false, 31, "5 m"},
    {"LOD", "Delta12", false, 50, "then 5 m more"},
    {"LOD", "Delta23", false, 50, "and 5 m more"},
    {"CarRender", "ShadowSize1", false, 30, "0.3 m shadow"},
    {"CarRender", "ShadowSize2", false, 30, ""},
    {"CarRender", "ShadowSize3", false, 30, ""},
    {"CarRender", "ShadowShift1", false, 50, "centred"},
    {"CarRender", "ShadowShift2", false, 50, ""},
    {"CarRender", "ShadowShift3", false, 50, ""},
    {"CarLight", "AmbientI", false, 80, ""},
    {"CarLight", "DirectI", false, 200, ""},
    {"CarLight", "AngleAzimuth", false, 45, "the light travels along +z turned 45 degrees about y"},
    {"CarLight", "AngleElevation", false, -60, "turned away from up: it falls steeply onto the car"},
    {"CarEnvMap", "EnvMapGRE1", false, 128, ""},
    {"CarEnvMap", "EnvMapGRE2", false, 128, ""},
    {"CarEnvMap", "EnvMapBody", false, 96, "a faint shine"},
    {"CarEnvMap", "EnvMapUpgrades", false, 160, ""},
    {"XXX", "momentFloorBackABS", true, 0.5f, "roll push of a car on its side"},
    {"WheelsVisual", "SpringLength", false, 50, "drawn springs of 5.5 cm"},
};

// Keys of one type (0..2) that differ from the copies: type 2's origin is
// level with its wheels' middles, 5 cm lower in its body than type 0's, and
// its body is longer, so its body spheres and centre of mass sit lower
// and its end spheres further out.
struct TypeKey {
  int32_t type;
  const char* section;
  const char* key;
  float value;
  const char* why;
};
const TypeKey kTypeKeys[] = {
    {carTYPE_HUMMER, "CDT%d", "CdtDeltaY", 57, "0.039 m above the origin, the body's middle"},
    {carTYPE_HUMMER, "CDT%d", "CdtDeltaY2", 57, ""},
    {carTYPE_HUMMER, "CDT%d", "CdtDeltaY3", 57, ""},
    {carTYPE_HUMMER, "CDT%d", "CdtDeltaY4", 57, ""},
    {carTYPE_HUMMER, "CDT%d", "CdtDeltaZ", 74, "front sphere 0.14 m ahead"},
    {carTYPE_HUMMER, "CDT%d", "CdtDeltaZ3", 27, "rear sphere 0.14 m behind"},
    {carTYPE_HUMMER, "CDT%d", "CenterMassOY", 1, "level with the wheels' middles, as type 0's"},
};

// The key as type t (0..2) gets it.
Key typeKey(const Key& k, int32_t t) {
  for (const TypeKey& o : kTypeKeys)
    if (o.type == t && std::strcmp(o.section, k.section) == 0 && std::strcmp(o.key, k.key) == 0)
      return {k.section, k.key, k.isFloat, o.value, o.why[0] ? o.why : k.why};
  return k;
}

// Upgrade factors by level 0..3: each level a little stronger.
const char* const kUpgrades =
    "// Upgrade factors of the three car types by level 0..3.\n"
    "Section Keys \"RESONATORS\"\n"
    "  OverkillUpgrades (Float[4]) = 1.0, 1.05, 1.1, 1.15\n"
    "  OverkillUpgrades_SPL_OY (Float[4]) = 1.0, 1.05, 1.1, 1.15\n"
    "  BuggyUpgrades (Float[4]) = 1.0, 1.05, 1.1, 1.15\n"
    "  BuggyUpgrades_SPL_OY (Float[4]) = 1.0, 1.05, 1.1, 1.15\n"
    "  HummerUpgrades (Float[4]) = 1.0, 1.05, 1.1, 1.15\n"
    "  HummerUpgrades_SPL_OY (Float[4]) = 1.0, 1.05, 1.1, 1.15\n"
    "End\n"
    "Section Keys \"BOOSTERS\"\n"
    "  OverkillUpgrades (Float[4]) = 1.0, 1.1, 1.2, 1.3\n"
    "  BuggyUpgrades (Float[4]) = 0.9, 1.0, 1.1, 1.2\n"
    "  HummerUpgrades (Float[4]) = 1.1, 1.2, 1.3, 1.4\n"
    "End\n"
    "Section Keys \"TIRES\"\n"
    "  OverkillUpgrades (Float[4]) = 1.0, 1.05, 1.1, 1.15\n"
    "  BuggyUpgrades (Float[4]) = 1.0, 1.05, 1.1, 1.15\n"
    "  HummerUpgrades (Float[4]) = 1.0, 1.05, 1.1, 1.15\n"
    "End\n";

const char* const kAICoeffs =
    "// Speed of the opponents by difficulty.\n"
    "Section Keys \"CommonCoeffs\"\n"
    "  easy = 0.85\n"
    "  normal = 0.95\n"
    "  hard = 1.0\n"
    "  ultra = 1.05\n"
    "End\n";

const char* const kAIShifts =
    "// Distance shifts of the opponents by place gap.\n"
    "Section Keys \"eqSHIFTS\"\n"
    "  frontShifts (Float[10]) = 0, 1, 2, 3, 4, 5, 6, 7, 8, 9\n"
    "End\n";

// A node of the car model: a box of half size `half` around `centre` of its
// own frame, placed at pos (turned by yaw degrees about y, then by tilt
// about its own x) below its parent.
struct Part {
  const char* name;
  const char* parent;  // null: below the body
  r3dV pos;
  r3dV half;
  float yaw;
  int32_t texture;  // GLTX ID
  r3dV centre = {0, 0, 0};
  float tilt = 0;
};

// A part of the running gear of car types 1 and 2, given in the car's frame:
// where its origin stands and its turn about y there; the builder turns it
// into a Part below its parent.
struct GearPart {
  std::string name;
  std::string parent;  // empty: below the body
  r3dV at;
  float yaw;
  r3dV half;
  r3dV centre;
  float tilt;
  int32_t texture;
};

constexpr int32_t TEX_SKIN = 0, TEX_TIRE = DEMO_CAR_SKINS;  // GLTX IDs: the skins, then the tyres
// The running gear of type 0. The wheels' local Z is their axle (the spin is
// about Z, the tyre width is its scale).
const Part kOverkillGear[] = {
    {"WHEEL_FRONT_LEFT", nullptr, {-0.12f, 0.05f, 0.12f}, {0.05f, 0.05f, 0.02f}, 90, TEX_TIRE},
    {"WHEEL_FRONT_RIGHT", nullptr, {0.12f, 0.05f, 0.12f}, {0.05f, 0.05f, 0.02f}, 90, TEX_TIRE},
    {"WHEEL_REAR_LEFT", nullptr, {-0.12f, 0.05f, -0.12f}, {0.05f, 0.05f, 0.02f}, 90, TEX_TIRE},
    {"WHEEL_REAR_RIGHT", nullptr, {0.12f, 0.05f, -0.12f}, {0.05f, 0.05f, 0.02f}, 90, TEX_TIRE},
    {"AXLE_FRONT_LEFT_SUPPORT", nullptr, {-0.09f, 0.05f, 0.12f}, {0.01f, 0.01f, 0.01f}, 0, TEX_SKIN},
    {"AXLE_FRONT_RIGHT_SUPPORT", nullptr, {0.09f, 0.05f, 0.12f}, {0.01f, 0.01f, 0.01f}, 0, TEX_SKIN},
    {"FRONT_AXLE", nullptr, {0, 0.05f, 0.12f}, {0.1f, 0.005f, 0.005f}, 0, TEX_SKIN},
    {"REAR_AXLE", nullptr, {0, 0.05f, -0.12f}, {0.1f, 0.005f, 0.005f}, 0, TEX_SKIN},
    {"SPRING_FRONT_1", nullptr, {-0.06f, 0.08f, 0.12f}, {0.005f, 0.02f, 0.005f}, 0, TEX_SKIN},
    {"SPRING_FRONT_2", nullptr, {-0.03f, 0.08f, 0.12f}, {0.005f, 0.02f, 0.005f}, 0, TEX_SKIN},
    {"SPRING_FRONT_3", nullptr, {0.03f, 0.08f, 0.12f}, {0.005f, 0.02f, 0.005f}, 0, TEX_SKIN},
    {"SPRING_FRONT_4", nullptr, {0.06f, 0.08f, 0.12f}, {0.005f, 0.02f, 0.005f}, 0, TEX_SKIN},
    {"SPRING_REAR_1", nullptr, {-0.06f, 0.08f, -0.12f}, {0.005f, 0.02f, 0.005f}, 0, TEX_SKIN},
    {"SPRING_REAR_2", nullptr, {-0.03f, 0.08f, -0.12f}, {0.005f, 0.02f, 0.005f}, 0, TEX_SKIN},
    {"SPRING_REAR_3", nullptr, {0.03f, 0.08f, -0.12f}, {0.005f, 0.02f, 0.005f}, 0, TEX_SKIN},
    {"SPRING_REAR_4", nullptr, {0.06f, 0.08f, -0.12f}, {0.005f, 0.02f, 0.005f}, 0, TEX_SKIN},
};

// What every type carries on its body: the upgrade parts and the antenna's
// stub (types 1 and 2 move them with their roofs and tails).
const Part kCommonParts[] = {
    // Exhausts (resonators) side by side at the back, their ends pointing back.
    {"booster_1", nullptr, {-0.045f, 0.12f, -0.15f}, {0.01f, 0.01f, 0.03f}, 0, TEX_SKIN},
    {"booster_2", nullptr, {-0.015f, 0.12f, -0.15f}, {0.01f, 0.01f, 0.03f}, 0, TEX_SKIN},
    {"booster_3", nullptr, {0.015f, 0.12f, -0.15f}, {0.01f, 0.01f, 0.03f}, 0, TEX_SKIN},
    {"booster_4", nullptr, {0.045f, 0.12f, -0.15f}, {0.01f, 0.01f, 0.03f}, 0, TEX_SKIN},
    {"booster_1_end", "booster_1", {0, 0, -0.03f}, {0.002f, 0.002f, 0.002f}, 180, TEX_SKIN},
    {"booster_2_end", "booster_2", {0, 0, -0.03f}, {0.002f, 0.002f, 0.002f}, 180, TEX_SKIN},
    {"booster_3_end", "booster_3", {0, 0, -0.03f}, {0.002f, 0.002f, 0.002f}, 180, TEX_SKIN},
    {"booster_4_end", "booster_4", {0, 0, -0.03f}, {0.002f, 0.002f, 0.002f}, 180, TEX_SKIN},
    // Boost compressors in a row on the roof.
    {"compressor_1", nullptr, {0, 0.125f, 0.06f}, {0.015f, 0.015f, 0.01f}, 0, TEX_SKIN},
    {"compressor_2", nullptr, {0, 0.125f, 0.03f}, {0.015f, 0.015f, 0.01f}, 0, TEX_SKIN},
    {"compressor_3", nullptr, {0, 0.125f, 0.0f}, {0.015f, 0.015f, 0.01f}, 0, TEX_SKIN},
    {"compressor_4", nullptr, {0, 0.125f, -0.03f}, {0.015f, 0.015f, 0.01f}, 0, TEX_SKIN},
    // The antenna's stub, where the antenna chain stands.
    {DEMO_ANTENNA_OBJECT,
     nullptr,
     {(DEMO_ANTENNA_STUB[0] + DEMO_ANTENNA_STUB[3]) * 0.5f, (DEMO_ANTENNA_STUB[1] + DEMO_ANTENNA_STUB[4]) * 0.5f,
      (DEMO_ANTENNA_STUB[2] + DEMO_ANTENNA_STUB[5]) * 0.5f},
     {(DEMO_ANTENNA_STUB[3] - DEMO_ANTENNA_STUB[0]) * 0.5f, (DEMO_ANTENNA_STUB[4] - DEMO_ANTENNA_STUB[1]) * 0.5f,
      (DEMO_ANTENNA_STUB[5] - DEMO_ANTENNA_STUB[2]) * 0.5f},
     0,
     TEX_SKIN},
};

// The front wheels' angle at the end of the steering key's ramp: the
// "angleSteer" of the tuning.
constexpr float kSteerDegrees = 29.0f;

// The engine curve is read at the forward speed in km/h (over the throttle):
// 6 m/s^2 from rest falling to 2 at the base top speed of about 30 km/h, so a
// toy takes off briskly and reaches 5 m/s in about a second.
constexpr float kEngineFromRest = 6.0f, kEngineAtTop = 2.0f, kEngineCurveEnd = 30.0f;

// The blob shadow under the car: how much of the light it takes in its core,
// the share of its radius the core fills (then a soft edge), and where the
// disc ends in the picture (its outer ring of pixels stays clear: the
// projection clamps its coordinates, which repeats the rim).
constexpr float kShadowDensity = 0.7f;
constexpr float kShadowCore = 0.5f;
constexpr float kShadowRim = 0.45f;
// The texture node's state bits that make the game clamp u and v.
constexpr uint32_t kTextureClampUV = 0x4 | 0x8;

// ---- internal functions ----------------------------------------------------

std::string typed(const char* pattern, int32_t number) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, static_cast<int>(number));
  return buf;
}

// The store matches sections without case, so "CAMERA" and "Camera" are one file.
std::string fold(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool writeSliders(const std::string& out) {
  const std::string dir = mkdata::join(out, DEMO_SLIDER_DIR);
  if (!mkdata::makeFolder(dir)) return false;
  std::map<std::string, std::pair<std::string, std::vector<vekSlider>>> files;
  for (const Key& k : kKeys) {
    const bool perType = std::strstr(k.section, "%d") != nullptr;
    for (int32_t t = 1; t <= (perType ? CAR_TYPE_COUNT : 1); ++t) {
      const std::string section = perType ? typed(k.section, t) : k.section;
      auto& file = files[fold(section)];
      if (file.first.empty()) file.first = section;
      const Key v = typeKey(k, t - 1);
      file.second.push_back(v.isFloat ? vekgMakeSlider(v.key, VEK_SLIDER_FLOAT, 0, 1, 1, 0.0f, v.value, v.why)
                                      : vekgMakeSlider(v.key, 0, v.value < 0 ? -kIntRange : 0, kIntRange,
                                                       static_cast<int32_t>(v.value), 0.0f, 0.0f, v.why));
    }
  }
  for (const auto& [folded, file] : files) {
    const std::string path = mkdata::join(dir, (file.first + ".ini").c_str());
    if (!vekgWriteSliderText(path.c_str(), file.second)) return mkdata::fail("cannot write " + path);
  }
  return mkdata::writeCarEffectSliders(dir);
}

bool writeScripts(const std::string& out) {
  const std::string dir = mkdata::join(out, DEMO_SCRIPT_DIR);
  if (!mkdata::makeFolder(dir)) return false;
  const std::pair<const char*, const char*> scripts[] = {
      {CAR_SCRIPT_UPGRADES, kUpgrades}, {CAR_SCRIPT_AI_COEFFS, kAICoeffs}, {CAR_SCRIPT_AI_SHIFTS, kAIShifts}};
  for (const auto& [name, text] : scripts) {
    const std::string path = mkdata::join(dir, name);
    if (!winWriteFileAtomic(path.c_str(), text, std::strlen(text))) return mkdata::fail("cannot write " + path);
  }
  return true;
}

// A straight curve from (0, a) to (end, b), clamped: a Bezier segment with
// its handles on the line (the curve files hold Bezier curves).
bool writeCurve(const std::string& dir, const std::string& name, float a, float b, float end = 1.0f) {
  return mkdata::writeStraightCurve(dir, name + ".spl", 0.0f, a, end, b);
}

bool writeCurves(const std::string& out) {
  const std::string dir = mkdata::join(out, DROVAK_SPLINE_DIR);
  if (!mkdata::makeFolder(dir)) return false;
  static const char* const kTypes[CAR_TYPE_COUNT] = {"OVERKILL", "BUGGY", "HUMMER"};
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) {
    // The engine's acceleration (m/s^2) by the forward speed in km/h: it
    // pulls hardest from rest and fades towards top speed; no restriction.
    if (!writeCurve(dir, kTypes[t], kEngineFromRest, kEngineAtTop, kEngineCurveEnd) ||
        !writeCurve(dir, std::string(kTypes[t]) + "_RESTRICT", 1, 1, kEngineCurveEnd) ||
        !writeCurve(dir, typed("steering%d", t + 1), 0.0f, kSteerDegrees))  // the key's ramp 0..1 in degrees
      return false;
  }
  for (int32_t r = 1; r <= 5; ++r)  // opponents keep their recorded pace
    if (!writeCurve(dir, typed("FuncWaitAccel%d", r), 1, 1) ||
        !writeCurve(dir, typed("FuncWaitAccel%d_A", r), 1, 1))
      return false;
  return true;
}

// A one-level picture of one colour.
pxaPICTURE* flatPicture(uint32_t argb) {
  pxaHEADER h{};
  h.width = h.height = 8;
  h.mipCount = 1;
  h.dataOffset = PXA_HEADER_SIZE;
  pxaHeaderApplyFormat(&h, PXA_FMT_RGB565);
  pxaPICTURE* p = pxaCreateImage(&h);
  if (!p) return nullptr;
  const imPIXEL px{(argb >> 16 & 0xFF) / 255.0f, (argb >> 8 & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f, 1.0f, 0};
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) pxaSetImPixel(p, x, y, 0, &px);
  return p;
}

// A shadow darkens by its colour (the frame times one minus it).
imPIXEL shadowPixel(float u, float v) {
  const float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) / kShadowRim;
  float d = r < kShadowCore ? 1.0f : (1.0f - r) / (1.0f - kShadowCore);
  if (d < 0.0f) d = 0.0f;
  d *= kShadowDensity;
  return imPIXEL{d, d, d, d, 0};
}

bool writeTextures(const std::string& out) {
  const std::string dir = mkdata::join(out, DEMO_TEXTURE_DIR);
  if (!mkdata::makeFolder(dir)) return false;
  for (int32_t n = 1; n <= 4; ++n) {
    // Tyres darker with each level; skins in four colours.
    const uint32_t grey = 0x60 - 0x10 * static_cast<uint32_t>(n);
    if (!mkdata::writePicture(dir, typed("tire3_%d", n), flatPicture(grey << 16 | grey << 8 | grey))) return false;
    // Car type 1 (the demo car in its place) wears its own tyre textures.
    if (!mkdata::writePicture(dir, typed("tire2_%d", n), flatPicture(grey << 16 | grey << 8 | (grey + 0x10))))
      return false;
    if (!mkdata::writePicture(dir, typed("car_askin1%d", n), flatPicture(DEMO_CAR_SKIN_COLOURS[n - 1])))
      return false;
  }
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t)
    if (!mkdata::writePicture(dir, CAR_SHADOW_TEXTURES[t], mkdata::makePicture(PXA_FMT_ARGB8888, 16, shadowPixel)))
      return false;
  return mkdata::writeCarEffectPictures(dir);
}

// A box mesh of half size h around c in the node's frame; one texture layer.
modOBJECT* boxMesh(const char* name, int32_t id, const r3dV& c, const r3dV& h, int32_t texture,
                   modOBJECT* parent) {
  modOBJECT* n = mkdata::named(MOD_MESH, name, parent);
  if (!n) return nullptr;
  n->id = id;
  n->exState |= MOD_MESH_STX_PRISM | MOD_MESH_STX_SPHERE;
  auto* m = reinterpret_cast<modMESH*>(n);
  m->box = {c.x - h.x, c.y - h.y, c.z - h.z, c.x + h.x, c.y + h.y, c.z + h.z};
  m->prism.count = 4;
  m->prism.c[0] = {c.x - h.x, c.z - h.z};
  m->prism.c[1] = {c.x + h.x, c.z - h.z};
  m->prism.c[2] = {c.x + h.x, c.z + h.z};
  m->prism.c[3] = {c.x - h.x, c.z + h.z};
  m->prism.ymin = c.y - h.y;
  m->prism.ymax = c.y + h.y;
  m->sphere = {c, std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z)};
  m->vertCount = 8;
  m->verts = static_cast<r3dV*>(vekCalloc(8, sizeof(r3dV)));
  m->uvCount = 8;
  m->uvs = static_cast<r2dV*>(vekCalloc(8, sizeof(r2dV)));
  if (!m->verts || !m->uvs) return nullptr;
  for (int32_t i = 0; i < 8; ++i) {
    m->verts[i] = {c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)};
    m->uvs[i] = {(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f};
  }
  static const uint32_t kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                        {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  static const r3dV kNormals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  m->faceCount = 6;
  m->faces = static_cast<modFACE*>(vekCalloc(7, sizeof(modFACE)));
  if (!m->faces) return nullptr;
  for (int32_t f = 0; f < 6; ++f) {
    modFACE& face = m->faces[f];
    face.cornerCount = 4;
    face.vertIndex = static_cast<uint32_t*>(vekMalloc(4 * sizeof(uint32_t)));
    face.info = static_cast<modINFOTYPE*>(vekCalloc(2, sizeof(modINFOTYPE)));
    if (!face.vertIndex || !face.info) return nullptr;
    std::memcpy(face.vertIndex, kQuads[f], sizeof kQuads[f]);
    face.colour = 0xFFFFFFFF;
    face.tag = -1;
    face.normal = kNormals[f];
    face.infoCount = 1;
    face.info[0].code = 'BAS1';
    face.info[0].texRef = texture;
    face.info[0].uvIndex = static_cast<uint32_t*>(vekMalloc(4 * sizeof(uint32_t)));
    if (!face.info[0].uvIndex) return nullptr;
    std::memcpy(face.info[0].uvIndex, kQuads[f], sizeof kQuads[f]);
  }
  return n;
}

void placeNode(modOBJECT* n, const r3dV& pos, float yaw, float tilt = 0) {
  modTRS* t = modGetTRS(n);
  if (!t) return;
  t->pos = pos;
  t->rot = {tilt, yaw, 0};
  t->flags &= ~0x01u;
}

// ---- the running gear of types 1 and 2 ----------------------------------------
// Left is -x as on type 0; corners in the order front left, front right, rear
// left, rear right. The part animations read the gear from the models: each
// table turns an arm or axle about one of its own axes and notes how high a
// wheel below it goes, so the wheels hang below what lifts them, level with
// its pivot (the heights run one way over the tables' half turn), and each
// arm and axle is turned so that its tables fall or rise as the animations
// expect.

constexpr const char* kCorner[4] = {"FRONT_LEFT", "FRONT_RIGHT", "REAR_LEFT", "REAR_RIGHT"};
constexpr float kSideOf[4] = {-1, 1, -1, 1};  // x sign of a corner
constexpr r3dV kWheelHalf = {0.05f, 0.05f, 0.02f};
constexpr float kWheelYaw = 90;  // local Z across the car, as type 0's
constexpr r3dV kSpringHalf = {0.004f, 0.015f, 0.004f};
constexpr r3dV kSpringCentre = {0, 0.015f, 0};  // a rod up its own y, which the pair aims

std::string partName(const char* a, const char* b, const char* c = "") { return std::string(a) + b + c; }

// A spring pair: one rod on the body turned upside down, one on what carries
// the wheel, aiming at each other from the start.
void springPair(std::vector<GearPart>* g, int32_t pair, const std::string& carrier, const r3dV& top,
                const r3dV& bottom) {
  const std::string stem = "Spring" + std::to_string(pair);
  g->push_back({stem + "_1", "", top, 0, kSpringHalf, kSpringCentre, 180, TEX_SKIN});
  g->push_back({stem + "_2", carrier, bottom, 0, kSpringHalf, kSpringCentre, 0, TEX_SKIN});
}

// Type 1: per corner an upper and a lower arm hinged at the body's side, the
// upper one carrying the hub with the wheel. The arms' own x runs along the
// car (+z), so a turn about it swings the outer end: the left wheels go down
// as the angle grows, the right ones up.
constexpr float kBuggyWheelX = 0.13f, kBuggyWheelY = 0.05f, kBuggyWheelZ = 0.12f;
constexpr float kBuggyPivotX = 0.04f, kBuggyLowerY = 0.025f, kBuggyArmYaw = -90;
std::vector<GearPart> buggyGear() {
  std::vector<GearPart> g;
  const float arm = kBuggyWheelX - kBuggyPivotX;
  for (int32_t c = 0; c < 4; ++c) {
    const float sx = kSideOf[c], z = c < 2 ? kBuggyWheelZ : -kBuggyWheelZ;
    // Outward is the arm's +z on the left, its -z on the right.
    const r3dV armHalf{0.006f, 0.004f, arm / 2}, armCentre{0, 0, -sx * arm / 2};
    const std::string up = partName("AXLE_", kCorner[c], "_UP"), hub = partName("AXLE_", kCorner[c], "_WHEEL");
    g.push_back({up, "", {sx * kBuggyPivotX, kBuggyWheelY, z}, kBuggyArmYaw, armHalf, armCentre, 0, TEX_SKIN});
    g.push_back({partName("AXLE_", kCorner[c], "_DOWN"),
                 "",
                 {sx * kBuggyPivotX, kBuggyLowerY, z},
                 kBuggyArmYaw,
                 armHalf,
                 armCentre,
                 0,
                 TEX_SKIN});
    g.push_back(
        {hub, up, {sx * kBuggyWheelX, kBuggyWheelY, z}, kBuggyArmYaw, {0.008f, 0.015f, 0.01f}, {}, 0, TEX_SKIN});
    g.push_back({partName("WHEEL_", kCorner[c]),
                 hub,
                 {sx * kBuggyWheelX, kBuggyWheelY, z},
                 kWheelYaw,
                 kWheelHalf,
                 {},
                 0,
                 TEX_TIRE});
    springPair(&g, c + 1, up, {sx * 0.07f, 0.105f, z}, {sx * 0.1f, kBuggyWheelY, z});
  }
  return g;
}

// Type 2: six wheels on three swinging axles. The model's origin is level
// with the wheels' middles: the roll tables are looked up with half the
// height difference of an axle's wheels, which is the wheel's height only
// where the wheels rest at 0. The front axle swings from the nose with the
// front wheels on their steering supports behind it, the rear axle from the
// tail (the front one turned about), the middle axle rolls about the car's
// length.
constexpr float kHummerWheelX = 0.12f, kHummerWheelZ = 0.15f, kHummerPivotZ = 0.25f;
std::vector<GearPart> hummerGear() {
  std::vector<GearPart> g;
  const r3dV plateHalf{0.05f, 0.005f, 0.09f}, plateCentre{-0.05f, 0, 0};  // from the pivot to the wheels
  g.push_back({"FRONT_AXLE", "", {0, 0, kHummerPivotZ}, -90, plateHalf, plateCentre, 0, TEX_SKIN});
  g.push_back({"REAR_AXLE", "", {0, 0, -kHummerPivotZ}, 90, plateHalf, plateCentre, 0, TEX_SKIN});
  g.push_back({"MIDDLE_AXLE", "", {0, 0, 0}, 180, {0.1f, 0.005f, 0.005f}, {}, 0, TEX_SKIN});
  for (int32_t side = 0; side < 2; ++side) {
    const float sx = kSideOf[side];
    const std::string support = partName("AXLE_", kCorner[side], "_SUPPORT");
    // The support turns about the wheel's middle, which stays where the suspension holds it.
    g.push_back({support,
                 "FRONT_AXLE",
                 {sx * kHummerWheelX, 0, kHummerWheelZ},
                 0,
                 {0.01f, 0.03f, 0.01f},
                 {},
                 0,
                 TEX_SKIN});
    g.push_back({partName("WHEEL_", kCorner[side]),
                 support,
                 {sx * kHummerWheelX, 0, kHummerWheelZ},
                 kWheelYaw,
                 kWheelHalf,
                 {},
                 0,
                 TEX_TIRE});
    g.push_back({partName("WHEEL_", kCorner[2 + side]),
                 "REAR_AXLE",
                 {sx * kHummerWheelX, 0, -kHummerWheelZ},
                 kWheelYaw,
                 kWheelHalf,
                 {},
                 0,
                 TEX_TIRE});
    g.push_back({partName("WHEEL_MIDDLE_", side ? "RIGHT" : "LEFT"),
                 "MIDDLE_AXLE",
                 {sx * kHummerWheelX, 0, 0},
                 kWheelYaw,
                 kWheelHalf,
                 {},
                 0,
                 TEX_TIRE});
  }
  const struct {
    const char* carrier;
    float z;
  } rows[3] = {{"FRONT_AXLE", 0.17f}, {"MIDDLE_AXLE", 0.0f}, {"REAR_AXLE", -0.17f}};
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t side = 0; side < 2; ++side) {
      const float sx = kSideOf[side];
      springPair(&g, r * 2 + side + 1, rows[r].carrier, {sx * 0.06f, 0.06f, rows[r].z},
                 {sx * 0.09f, 0, rows[r].z});
    }
  return g;
}

// Each car type's model: its running gear, its body and where the common
// parts sit on it, its tyres.
struct CarType {
  r3dV bodyCentre, bodyHalf;
  r3dV commonShift;  // of the upgrade parts and the antenna's stub
  const char* tire;  // the tyres' texture stem
};
const CarType kCarTypes[CAR_TYPE_COUNT] = {
    {{0, 0.08f, 0}, {0.09f, 0.03f, 0.17f}, {0, 0, 0}, "tire3_%d"},
    {{0, 0.08f, 0}, {0.09f, 0.03f, 0.17f}, {0, 0, 0}, "tire2_%d"},
    {{0, 0.04f, 0}, {0.09f, 0.03f, 0.21f}, {0, -0.04f, -0.04f}, "tire3_%d"},
};

// A gear part below its parent: its position and turn in the parent's frame
// (every parent is turned about y only).
Part localPart(const GearPart& p, const std::map<std::string, const GearPart*>& byName) {
  r3dV pos = p.at;
  float yaw = p.yaw;
  const auto it = byName.find(p.parent);
  if (!p.parent.empty() && it != byName.end()) {
    const GearPart& q = *it->second;
    const float a = q.yaw * R3D_DEG2RAD, c = std::cos(a), s = std::sin(a);
    const r3dV d{p.at.x - q.at.x, p.at.y - q.at.y, p.at.z - q.at.z};
    pos = {c * d.x - s * d.z, d.y, s * d.x + c * d.z};  // onto the parent's x, y and z axes
    yaw = p.yaw - q.yaw;
  }
  return {p.name.c_str(), p.parent.empty() ? nullptr : p.parent.c_str(), pos, p.half, yaw, p.texture, p.centre,
          p.tilt};
}

bool addParts(modOBJECT* body, const Part* parts, size_t count, const r3dV& shift, int32_t* meshId,
              std::map<std::string, modOBJECT*>* made) {
  for (size_t i = 0; i < count; ++i) {
    const Part& p = parts[i];
    modOBJECT* parent = p.parent ? (*made)[p.parent] : body;
    modOBJECT* n = parent ? boxMesh(p.name, (*meshId)++, p.centre, p.half, p.texture, parent) : nullptr;
    if (!n) return false;
    const bool moved = !p.parent && (shift.x != 0 || shift.y != 0 || shift.z != 0);
    const r3dV pos = moved ? r3dV{p.pos.x + shift.x, p.pos.y + shift.y, p.pos.z + shift.z} : p.pos;
    placeNode(n, pos, p.yaw, p.tilt);
    (*made)[p.name] = n;
  }
  return true;
}

// One car tree of the type: the body as the root part, every other part below it.
modOBJECT* makeCarModel(const char* name, int32_t type, modOBJECT* root) {
  modOBJECT* model = mkdata::named(MOD_MODEL, name, root);
  if (!model) return nullptr;
  const CarType& kind = kCarTypes[type];
  // Prototypes are made only of models marked for animation.
  model->exState |= MOD_MOD_STX_ANIMATION;
  vekStrCopy(reinterpret_cast<modMODEL*>(model)->className, MOD_TEXT_MAX, DEMO_CAR_CLASS);
  // Every skin and tyre texture of the type is named, so that all of them exist.
  int32_t id = 0;
  for (; id < DEMO_CAR_SKINS + 4; ++id) {
    char skin[32];
    std::snprintf(skin, sizeof skin, DEMO_CAR_SKIN_TEXTURE, static_cast<int>(type + 1), static_cast<int>(id + 1));
    const std::string texture = id < DEMO_CAR_SKINS ? std::string(skin) : typed(kind.tire, id - 3);
    modOBJECT* t = mkdata::named(MOD_GLBTEXTURE, texture.c_str(), model);
    if (!t) return nullptr;
    t->id = id;
  }
  // The car itself brings the shadow textures of every type, clamped.
  if (std::strcmp(name, DEMO_CAR_MODEL) == 0)
    for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) {
      modOBJECT* n = mkdata::named(MOD_GLBTEXTURE, CAR_SHADOW_TEXTURES[t], model);
      if (!n) return nullptr;
      n->id = id++;
      n->exState |= kTextureClampUV;
    }
  // The wheel traces', wake's and dirt's textures.
  if (std::strcmp(name, DEMO_CAR_MODEL) == 0 && !mkdata::addCarEffectTextures(model, &id)) return nullptr;
  // The water trace's textures.
  if (std::strcmp(name, DEMO_CAR_MODEL) == 0 && !mkdata::addCarWaterTextures(model, &id)) return nullptr;
  // Car type 1's tyres too, which the race maps carry (that car names its own).
  if (std::strcmp(name, DEMO_CAR_MODEL) == 0)
    for (int32_t n = 1; n <= 4; ++n) {
      modOBJECT* t = mkdata::named(MOD_GLBTEXTURE, typed("tire2_%d", n).c_str(), model);
      if (!t) return nullptr;
      t->id = id++;
    }
  // The car's body follows the deformation lattice.
  if (std::strcmp(name, DEMO_CAR_MODEL) == 0 &&
      !mkdata::makeScript("CarLattice", "Section Keys \"Lattice\"\n  UseLattice = 1\nEnd\n", model))
    return nullptr;
  // Type 0 is the model without a type.
  if (type != carTYPE_OVERKILL &&
      !mkdata::makeScript("CarType", "Section Keys \"Geometry\"\n  typeCar = " + std::to_string(type) + "\nEnd\n",
                          model))
    return nullptr;
  // A box body riding above the wheels. It is the root part, which stands at
  // the car's origin: its box is placed by its vertices.
  modOBJECT* body = boxMesh(DEMO_CAR_BODY, 0, kind.bodyCentre, kind.bodyHalf, TEX_SKIN, model);
  if (!body) return nullptr;
  std::map<std::string, modOBJECT*> made;
  int32_t meshId = 1;
  if (type == carTYPE_OVERKILL) {
    if (!addParts(body, kOverkillGear, std::size(kOverkillGear), {}, &meshId, &made)) return nullptr;
  } else {
    const std::vector<GearPart> gear = type == carTYPE_BUGGY ? buggyGear() : hummerGear();
    std::map<std::string, const GearPart*> byName;
    for (const GearPart& p : gear) byName[p.name] = &p;
    std::vector<Part> parts;
    for (const GearPart& p : gear) parts.push_back(localPart(p, byName));
    if (!addParts(body, parts.data(), parts.size(), {}, &meshId, &made)) return nullptr;
  }
  if (!addParts(body, kCommonParts, std::size(kCommonParts), kind.commonShift, &meshId, &made)) return nullptr;
  return model;
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

modOBJECT* makeCarPrototype(const char* name, int32_t type, modOBJECT* root) {
  return type >= 0 && type < CAR_TYPE_COUNT ? makeCarModel(name, type, root) : nullptr;
}

}  // namespace mkdata

// ---- public functions ------------------------------------------------------

std::string demoCarModel(int32_t type, int32_t lod) {
  char name[32];
  if (lod == 0) std::snprintf(name, sizeof name, DEMO_CAR_TYPE_MODEL, static_cast<int>(type + 1));
  else std::snprintf(name, sizeof name, DEMO_CAR_LOD_MODEL, static_cast<int>(type + 1), static_cast<int>(lod));
  return name;
}

bool mkdataWriteCar(const char* folder) {
  const std::string out = folder;
  const bool ownDatabase = _modFindKind(MOD_MESH) == nullptr;
  if (ownDatabase && !modInit()) return mkdata::fail("the model database did not start");
  bool ok = writeSliders(out) && writeScripts(out) && writeCurves(out) && writeTextures(out);
  if (ok) {
    const std::string dir = mkdata::join(out, DEMO_MODEL_DIR);
    modOBJECT* root = mkdata::makeFolder(dir) ? mkdata::named(MOD_EMPTY, DEMO_CAR_ROOT, nullptr) : nullptr;
    bool built = root != nullptr;
    for (int32_t type = 0; built && type < CAR_TYPE_COUNT; ++type) {
      built = makeCarModel(demoCarModel(type, 0).c_str(), type, root) != nullptr;
      for (int32_t i = 1; built && i <= 3; ++i) built = makeCarModel(demoCarModel(type, i).c_str(), type, root);
    }
    built = built && mkdataAddAntennaModel(root);
    ok = built ? mkdata::writeQV(mkdata::join(dir, DEMO_CAR_DB), root) : mkdata::fail("cannot build the car");
    if (root) modDestroy(root);
  }
  if (ownDatabase) modTerm();
  return ok;
}

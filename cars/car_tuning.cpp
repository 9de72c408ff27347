// The tuning tables every car shares: per-type engine, steering, tyre,
// collision, spring and resistance records, the impulse limits, the chase
// camera's controllers, the AI curves and coefficients, the detail distances,
// the render constants and the loose-prop shapes. Read once at GMP_INIT_APP
// from the tuning store (slider files), three scripts and the curve list.
// One reader serves two uses: loading, and listing every name it asks for
// (the demo data's contract is that list).
#include "cars/car_local.h"

#include "core/framework/vekcfg.h"
#include "core/messages/scripts/scrp.h"
#include "game/gm.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

// Every slider, integer and float key is looked up in this one store. The scripts and curves come
// from the game's own finders instead.
constexpr vekPtrInt STORE = VEKCFG_SESSION;

// Per-type records are indexed by car type. The whole struct is copyable by plain assignment,
// which names() uses to put the live values back after a listing pass.
struct Tables {
  carENGINE_PARAMS engine[CAR_TYPE_COUNT];
  carSTEER_PARAMS steer[CAR_TYPE_COUNT];
  carTIRE_PARAMS tire[CAR_TYPE_COUNT];
  carRESIST_PARAMS resist[CAR_TYPE_COUNT];
  carCDT_PARAMS cdt[CAR_TYPE_COUNT];
  carSPRING_PARAMS spring[CAR_TYPE_COUNT];
  carIMPULSE_PARAMS impulse;
  carCAMERA_PARAMS camera;
  carAI_PARAMS ai;
  carRENDER_PARAMS render;
  carPROP_SHAPE props[CAR_PROP_SHAPES];
};

// The single live copy. The getters hand out pointers into it, so a re-read or a reset changes the
// values behind pointers callers already hold, while the addresses stay the same.
Tables g_t;
// Set by carInitTuning and cleared by carTermTuning; while it is 0, carReadTuning does nothing.
int32_t g_enabled = 0;

// Listing mode: every lookup is recorded instead of made.
struct Names {
  // Each entry is section, key and a kind: 0 for an integer, 1 for a float. The key pointer is
  // stored as given, so it must be a literal or a string held by keep().
  std::vector<carTUNING_KEY> keys;
  // A deque does not move its elements when it grows at the end. In a vector the strings would
  // move, and the pointers handed out by keep() could dangle.
  std::deque<std::string> texts;  // owners of the built names (stable addresses)
  std::vector<const char*> curves;
  std::vector<carSCRIPT_ARRAY> arrays;
};
// Non-null only while names() runs. Each low-level lookup below tests it, so a new kind of lookup
// needs the same test or it will be missing from the lists.
Names* g_list = nullptr;
// Its texts also grow during ordinary loads, because readCdt and readRender build key names
// through keep(). Filled texts therefore do not mean that the lists exist.
Names g_names;

const char* const kTypeName[CAR_TYPE_COUNT] = {"Overkill", "Buggy", "Hummer"};
const char* const kEngineCurve[CAR_TYPE_COUNT] = {"OVERKILL", "BUGGY", "HUMMER"};
const char* const kRestrictCurve[CAR_TYPE_COUNT] = {"OVERKILL_RESTRICT", "BUGGY_RESTRICT", "HUMMER_RESTRICT"};

// ---- internal functions ----------------------------------------------------

void resetTables() {
  // Must come first, since it wipes everything. The readers leave a field alone when its key is
  // missing, so what is set here is what such a field ends up with.
  g_t = Tables();
  g_t.impulse.maxImpAng = 1.0f;
  g_t.impulse.maxImpLinear = 20.0f;
  g_t.impulse.coeffPeople = 1.0f;
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) g_t.cdt[t].wheelCount = t == carTYPE_HUMMER ? 6 : 4;
}

// Types count from 0 but names count from 1: pattern "ENGINE%d" with type 0 gives "ENGINE1". The
// pattern must hold exactly one %d, and results are cut at 63 characters.
std::string typed(const char* pattern, int32_t type) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, static_cast<int>(type + 1));
  return buf;
}

// A built name kept for good: listed names point at it.
const char* keep(Names* n, const std::string& text) {
  // Equal texts share one stored string, so repeated loads that build the same names do not make
  // the store grow.
  for (const std::string& s : n->texts)
    if (s == text) return s.c_str();
  n->texts.push_back(text);
  return n->texts.back().c_str();
}

// A missing or mistyped key leaves the field; the store reports it to its
// missing-key callback, which fails the start-up.
bool getInt(const std::string& section, const char* key, int32_t* out) {
  // Listing reports failure so that nothing is written. It also means a lookup placed behind the
  // success of another would never be listed, so lookups must not be nested that way.
  if (g_list) {
    g_list->keys.push_back({keep(g_list, section), key, 0});
    return false;
  }
  return vekCfgGetInt(STORE, section.c_str(), key, out) != 0;
}
bool getFloat(const std::string& section, const char* key, float* out) {
  if (g_list) {
    g_list->keys.push_back({keep(g_list, section), key, 1});
    return false;
  }
  return vekCfgGetFloat(STORE, section.c_str(), key, out) != 0;
}

// Slider lo..hi over 1..n, then × scale + add; the field keeps its value when missing.
bool slider(float* dst, const std::string& section, const char* key, float lo, float hi, int32_t n = 100,
            float scale = 1.0f, float add = 0.0f) {
  // Example: speedBaseMax at position 50 of 100 over 1..100 gives 50, then × 1 + 0.1 stores 50.1.
  // Scale and add apply after the clamping, so the result may lie outside lo..hi.
  int32_t v = 0;
  if (!getInt(section, key, &v)) return false;
  *dst = carSliderValue(v, lo, hi, n) * scale + add;
  return true;
}
bool floatKey(float* dst, const std::string& section, const char* key) { return getFloat(section, key, dst); }
bool intKey(int32_t* dst, const std::string& section, const char* key) { return getInt(section, key, dst); }

// Unlike the slider and key readers, a failed lookup here yields null, and the callers store it
// over the pointer they had.
r3dSpline* curve(const std::string& name) {
  if (g_list) {
    g_list->curves.push_back(keep(g_list, name));
    return nullptr;
  }
  // The finder returns the address of a spline pointer. It is followed once, here, so the tables
  // keep the spline that was current at load time.
  r3dSpline** c = gmcFindSpline(name.c_str());
  return c ? *c : nullptr;
}

const scrpSCRIPT* script(const char* name) {
  // Null while listing, so callers must test "s || g_list" before they skip a block; testing s
  // alone would drop that block's arrays from the list.
  if (g_list) return nullptr;
  return gmcFindScript(name);
}

// -1 when the script lacks the array (the caller stops there).
int32_t array(const scrpSCRIPT* s, const char* scriptName, const char* section, const std::string& key,
              int32_t max, float* out) {
  // Answers 0 and not -1, so the callers' early returns do not fire and the listing reaches the
  // last array. It also keeps the null script of listing mode away from the script reader.
  if (g_list) {
    g_list->arrays.push_back({scriptName, section, keep(g_list, key), max});
    return 0;
  }
  return scrpGetFloatArray(s, section, key.c_str(), max, out);
}

void readImpulse() {
  floatKey(&g_t.impulse.maxImpAng, "MAX_IMPULSE", "maxImpAng");
  floatKey(&g_t.impulse.maxImpLinear, "MAX_IMPULSE", "maxImpLinear");
  floatKey(&g_t.impulse.coeffPeople, "MAX_IMPULSE", "coeffPeople");
}

// The upgrade arrays end at the first one missing; then the engine curves
// stay unread too. A missing script reads no arrays but the curves.
void readEngine(int32_t loadCurves) {
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) {
    carENGINE_PARAMS& e = g_t.engine[t];
    const std::string sec = typed("ENGINE%d", t);
    slider(&e.boostSpeedUp, sec, "boostSpeedUp", 0.1f, 1.5f);
    slider(&e.boostSpeedDown, sec, "boostSpeedDown", 1.0f, 10.0f);
    slider(&e.speedBaseMax, sec, "speedBaseMax", 1.0f, 100.0f, 100, 1.0f, 0.1f);
    slider(&e.speedBoostMax, sec, "speedBoostMax", 1.0f, 100.0f, 100, 1.0f, 0.1f);
    // Derived, not read, so it must follow both speeds. Positions 50 and 75 give 50.1 and 75.1, a
    // ratio of about 1.5. A base speed near zero gives 1 instead of a division by zero.
    e.boostRatio = std::fabs(e.speedBaseMax) < 1e-6f ? 1.0f : e.speedBoostMax / e.speedBaseMax;
  }
  const scrpSCRIPT* s = script(CAR_SCRIPT_UPGRADES);
  if (s || g_list) {
    for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) {
      carENGINE_PARAMS& e = g_t.engine[t];
      const std::string name = std::string(kTypeName[t]) + "Upgrades";
      if (array(s, CAR_SCRIPT_UPGRADES, "RESONATORS", name, CAR_UPGRADE_LEVELS, e.resonatorFactors) < 0) return;
      if (array(s, CAR_SCRIPT_UPGRADES, "RESONATORS", name + "_SPL_OY", CAR_UPGRADE_LEVELS,
                e.resonatorCurveValues) < 0)
        return;
    }
    // A separate loop, so all resonator arrays are read before the first booster array; one
    // missing resonator array leaves the boosters of every type unread.
    for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) {
      const std::string name = std::string(kTypeName[t]) + "Upgrades";
      if (array(s, CAR_SCRIPT_UPGRADES, "BOOSTERS", name, CAR_UPGRADE_LEVELS, g_t.engine[t].boosterFactors) < 0)
        return;
    }
  }
  // With 0, the curve pointers from an earlier load stay in place while the numbers above are
  // refreshed.
  if (!loadCurves) return;
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) {
    g_t.engine[t].restrictCurve = curve(kRestrictCurve[t]);
    g_t.engine[t].engineCurve = curve(kEngineCurve[t]);
  }
}

void readSteering(int32_t loadCurves) {
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t)
    slider(&g_t.steer[t].angleSteer, typed("STEERING%d", t), "angleSteer", 0.0f, 100.0f);
  if (!loadCurves) return;
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) g_t.steer[t].curve = curve(typed("steering%d", t));
}

void readTires() {
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) {
    carTIRE_PARAMS& p = g_t.tire[t];
    const std::string sec = typed("Tires%d", t);
    // Over ten positions each step is worth 0.1: position 5 gives 0.1 + 4 × 0.9 / 9 = 0.5.
    slider(&p.coeffFront, sec, "CoeffFrontTires", 0.1f, 1.0f, 10);
    slider(&p.coeffRear, sec, "CoeffRearTires", 0.1f, 1.0f, 10);
    slider(&p.angleDriftOn, sec, "angleDriftOn", 1.0f, 45.0f, 45);
    slider(&p.speedDriftOn, sec, "speedDriftOn", 1.0f, 50.0f, 50);
    // Runs downwards: position 1 gives 1.0 and position 100 gives 0.1. The interpolation allows lo
    // above hi.
    slider(&p.coeffDriftRear, sec, "coeffDriftRear", 1.0f, 0.1f);
    slider(&p.coeffDeepSand, sec, "coeffDeepSand", 0.0f, 1.0f);
    slider(&p.coeffWater, sec, "coeffWater", 0.0f, 1.0f);
    floatKey(&p.speedAngMaxRel, sec, "SpeedAngMaxREL");
  }
  const scrpSCRIPT* s = script(CAR_SCRIPT_UPGRADES);
  if (!s && !g_list) return;
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t)
    if (array(s, CAR_SCRIPT_UPGRADES, "TIRES", std::string(kTypeName[t]) + "Upgrades", CAR_UPGRADE_LEVELS,
              g_t.tire[t].upgradeFactors) < 0)
      return;
}

void readCdt() {
  static const char* const kRadius[4] = {"CdtRadUp", "CdtRadUp2", "CdtRadUp3", "CdtRadUp4"};
  static const char* const kCentral[3] = {"CdtDeltaZ_CENTRAL", "CdtDeltaZ_CENTRAL2", "CdtDeltaZ_CENTRAL3"};
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) {
    carCDT_PARAMS& p = g_t.cdt[t];
    const std::string sec = typed("CDT%d", t);
    p.wheelCount = t == carTYPE_HUMMER ? 6 : 4;
    slider(&p.wheelRadius[0], sec, "CdtRadWheel", 0.01f, 0.1f);
    p.wheelRadius[1] = p.wheelRadius[0];
    // The back wheels are a multiple of the front radius, so the front radius must be read first.
    // With a front radius of 0.1 and a factor of 2.0, wheels 2 and up get 0.2. Without the key
    // they keep their earlier radii, even if the front radius changed.
    float back = 0.0f;
    if (slider(&back, sec, "coeffRadBackWheels", 1.0f, 2.0f))
      for (int32_t w = 2; w < CAR_MAX_WHEELS; ++w) p.wheelRadius[w] = p.wheelRadius[0] * back;
    for (int32_t k = 0; k < 4; ++k) slider(&p.sphereRadius[k], sec, kRadius[k], 0.1f, 3.0f, 100, 0.1f);
    for (int32_t k = 0; k < 4; ++k) {
      // The first sphere's keys carry no number: "CdtDeltaX", then "CdtDeltaX2" to "CdtDeltaX4".
      // The joined key is a temporary, so it goes through keep() to outlive the call when it is
      // listed.
      const std::string n = k ? std::to_string(k + 1) : "";
      slider(&p.sphereOffset[k].x, sec, keep(&g_names, "CdtDeltaX" + n), -3.0f, 3.0f, 100, 0.1f);
      slider(&p.sphereOffset[k].y, sec, keep(&g_names, "CdtDeltaY" + n), -3.0f, 3.0f, 100, 0.1f);
      slider(&p.sphereOffset[k].z, sec, keep(&g_names, "CdtDeltaZ" + n), -3.0f, 3.0f, 100, 0.1f);
    }
    for (int32_t k = 0; k < 3; ++k) slider(&p.centralOffset[k].z, sec, kCentral[k], -3.0f, 3.0f, 100, 0.1f);
    slider(&p.centerMassY, sec, "CenterMassOY", 0.0f, 0.2f);
    floatKey(&p.roofShiftLeft, sec, "shiftRoofBaseLefter");
    floatKey(&p.roofShiftRight, sec, "shiftRoofBaseRighter");
  }
}

void readSprings() {
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) {
    carSPRING_PARAMS& p = g_t.spring[t];
    const std::string sec = typed("Springs%d", t);
    slider(&p.momentX, sec, "coeffMomentOX", 0.5f, 2.0f);
    slider(&p.momentZ, sec, "coeffMomentOZ", 1.0f, 3.0f);
    // Order matters from here to kPos, because the later ranges are scaled by values just read.
    // With length 0.5, lenMin at position 1 is 0.1 × 0.5 = 0.05, and kPos at position 100 is 0.9 ×
    // (0.5 - 0.05) = 0.405. Moving length below them would scale them by the previous load's
    // value.
    slider(&p.length, sec, "length", 0.01f, 0.5f);
    slider(&p.lenMin, sec, "lenMin", 0.1f, 0.9f, 100, p.length);
    slider(&p.lenMax, sec, "lenMax", 1.1f, 2.0f, 100, p.length);
    slider(&p.kPos, sec, "kPos", 0.1f, 0.9f, 100, p.length - p.lenMin);
    slider(&p.kSpeed, sec, "kSpeed", 1.0f, 10.0f);
    slider(&p.dx, sec, "dx", 0.0f, 1.0f);
    slider(&p.touchPoint, sec, "touchPoint", 0.0f, 1.0f);
    slider(&p.dz, sec, "dz", 0.0f, 1.0f);
    slider(&p.lenAxe, sec, "lenAxe", 0.05f, 0.2f);
    slider(&p.angleUpMax, sec, "angleProcUpMax", 0.0f, 90.0f);
    slider(&p.angleDownMax, sec, "angleProcDownMax", 0.0f, 90.0f);
  }
}

void readResistance() {
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) {
    const std::string sec = typed("RESISTANCE%d", t);
    slider(&g_t.resist[t].frictionBearings, sec, "coeffFrictionBearings", 0.0f, 10.0f);
    slider(&g_t.resist[t].airResistance, sec, "coeffAirResistance", 0.0f, 0.1f);
  }
}

void readAI() {
  // Ranks count from 1 in the names: rank 0 asks for "FuncWaitAccel1" and "FuncWaitAccel1_A".
  // These curves are looked up on every read, whatever loadCurves says.
  for (int32_t r = 0; r < CAR_AI_RANKS; ++r) {
    g_t.ai.waitAccelChamp[r] = curve("FuncWaitAccel" + std::to_string(r + 1));
    g_t.ai.waitAccel[r] = curve("FuncWaitAccel" + std::to_string(r + 1) + "_A");
  }
  if (const scrpSCRIPT* s = script(CAR_SCRIPT_AI_SHIFTS); s || g_list) {
    const int32_t n = array(s, CAR_SCRIPT_AI_SHIFTS, "eqSHIFTS", "frontShifts", CAR_AI_SHIFTS, g_t.ai.frontShifts);
    // A missing array answers a negative number, which becomes a count of 0. A missing script
    // skips the block and leaves the earlier count.
    g_t.ai.frontShiftCount = n > 0 ? n : 0;
  }
  static const char* const kLevel[4] = {"easy", "normal", "hard", "ultra"};
  const scrpSCRIPT* s = script(CAR_SCRIPT_AI_COEFFS);
  for (int32_t i = 0; i < 4; ++i) {
    // A length of 0 marks a single number rather than an array, matching the scalar read in the
    // other branch.
    if (g_list) g_list->arrays.push_back({CAR_SCRIPT_AI_COEFFS, "CommonCoeffs", kLevel[i], 0});
    else if (s) scrpGetFloat(s, "CommonCoeffs", kLevel[i], &g_t.ai.commonCoeffs[i]);
  }
}

void axis(carAXIS_PARAMS* a, float rest, float below, float above, float pull, float clamp, float falloff) {
  *a = {rest, 0.0f, below, above, pull, clamp, falloff};
}

void readCamera() {
  carCAMERA_PARAMS& c = g_t.camera;
  // The locals start from the values in force because axis() rewrites each record whole; a missing
  // slider thus keeps its earlier value through the rebuild.
  float distXZ = c.distXZ.rest, height = c.height.rest, accY = c.height.pullSpeed, accAlpha = c.angle.pullSpeed;
  slider(&distXZ, "CAMERA", "defDistXZ", 0.5f, 1.5f);
  slider(&height, "CAMERA", "defDistY", 0.1f, 1.0f);
  slider(&accY, "CAMERA", "accDistY", 0.1f, 2.0f);
  slider(&accAlpha, "CAMERA", "accAlpha", 0.0f, 1.0f);
  axis(&c.distXZ, distXZ, CAR_NO_LIMIT, CAR_NO_LIMIT, CAR_NO_LIMIT, CAR_NO_LIMIT, 0.0f);
  // The limits on both sides follow the rest height: a height of 1.0 gives 0.75 below and 0.75
  // above.
  axis(&c.height, height, 0.75f * height, 0.75f * height, accY, CAR_NO_LIMIT, 0.0f);
  axis(&c.angle, 0.0f, 90.0f, 90.0f, accAlpha, CAR_NO_LIMIT, 1.2f);
  slider(&c.visTurn, "Camera", "VisTurn", -30.0f, 30.0f);
  floatKey(&c.angleUp, "CAMERA", "CDT_AngleUp");
  floatKey(&c.angleUpSpeed, "CAMERA", "CDT_AngleUpSpeed");
  floatKey(&c.angleUpDirAdd, "CAMERA", "CDT_AngleUp_DIR_ADD");
  floatKey(&c.angleUpSpeedDirAdd, "CAMERA", "CDT_AngleUp_SPEED_DIR_ADD");
}

// Three spheres along the prop's Y axis.
void propColumn(int32_t shape, const char* section, bool firstShift, float lo, float hi) {
  carPROP_SHAPE& p = g_t.props[shape];
  p.count = 3;
  // One radius serves all three spheres; the first sphere's present radius stands in when the key
  // is missing.
  float r = p.radius[0];
  slider(&r, section, "radius", 0.01f, 0.1f);
  static const char* const kShift[3] = {"shift0", "shift1", "shift2"};
  for (int32_t i = 0; i < 3; ++i) {
    p.radius[i] = r;
    // Without firstShift the first sphere keeps its centre, and "shift0" is neither read nor
    // listed.
    if (i > 0 || firstShift) slider(&p.centre[i].y, section, kShift[i], lo, hi);
  }
}

void readProps() {
  propColumn(carPROP_BALLON, "BALLON", true, -0.2f, 0.2f);
  {
    carPROP_SHAPE& p = g_t.props[carPROP_KETTLE];
    p.count = 4;
    // The starting values are taken back from the slots the corner table below writes them to, y2
    // from centre 2, so a re-read with missing keys reproduces the same shape.
    float r = p.radius[0], x1 = p.centre[0].x, y1 = p.centre[0].y, y2 = p.centre[2].y, z1 = p.centre[0].z;
    slider(&r, "KETTLE", "radius", 0.01f, 0.1f);
    slider(&x1, "KETTLE", "shiftX1", -0.3f, 0.3f);
    slider(&y1, "KETTLE", "shiftY1", -0.3f, 0.3f);
    slider(&y2, "KETTLE", "shiftY2", -0.3f, 0.3f);
    slider(&z1, "KETTLE", "shiftZ1", -0.3f, 0.3f);
    // Two heights, each mirrored in x, all at the same z.
    const r3dV c[4] = {{x1, y1, z1}, {-x1, y1, z1}, {x1, y2, z1}, {-x1, y2, z1}};
    for (int32_t i = 0; i < 4; ++i) {
      p.centre[i] = c[i];
      p.radius[i] = r;
    }
  }
  propColumn(carPROP_SHELL, "SHELL", true, -0.3f, 0.3f);
  {
    carPROP_SHAPE& p = g_t.props[carPROP_BUCKET];
    // Spheres 0 to 3 are the small ones, built from one radius and one offset mirrored in x and z;
    // 4 and 5 are the middle and upper ones, written directly. These keys are plain floats, with
    // no slider range to bound them.
    p.count = 6;
    float rs = p.radius[0], dx = p.centre[0].x, dy = p.centre[0].y, dz = p.centre[0].z;
    floatKey(&rs, "BUCKET", "radiusSmall");
    floatKey(&dx, "BUCKET", "dxSmall");
    floatKey(&dy, "BUCKET", "dySmall");
    floatKey(&dz, "BUCKET", "dzSmall");
    floatKey(&p.radius[4], "BUCKET", "radiusMiddle");
    floatKey(&p.centre[4].y, "BUCKET", "dyMiddle");
    floatKey(&p.radius[5], "BUCKET", "radiusUp");
    floatKey(&p.centre[5].y, "BUCKET", "dyUp");
    const r3dV c[4] = {{dx, dy, dz}, {dx, dy, -dz}, {-dx, dy, dz}, {-dx, dy, -dz}};
    for (int32_t i = 0; i < 4; ++i) {
      p.centre[i] = c[i];
      p.radius[i] = rs;
    }
  }
  propColumn(carPROP_BOTTLE, "BOTTLE", true, -0.2f, 0.4f);
  propColumn(carPROP_CYLINDER, "CYLINDER", false, -0.1f, 0.1f);
}

void readRender() {
  carRENDER_PARAMS& r = g_t.render;
  // The second and third distances are stored as steps from the one before. With 2, 10 and 10 the
  // distances are 2, 12 and 22. The steps cannot be negative, so the distances never decrease; a
  // missing step counts as 0, not as its earlier value.
  float first = r.lodDist[0], d12 = 0.0f, d23 = 0.0f;
  slider(&first, "LOD", "DistLOD1SwitchOn", 20.0f, 120.0f, 100, 0.1f);
  slider(&d12, "LOD", "Delta12", 0.0f, 100.0f, 100, 0.1f);
  slider(&d23, "LOD", "Delta23", 0.0f, 100.0f, 100, 0.1f);
  r.lodDist[0] = first;
  r.lodDist[1] = first + d12;
  r.lodDist[2] = r.lodDist[1] + d23;
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t) {
    int32_t v = 0;
    // Whole hundredths: 150 becomes 1.5. The shift below is also centred on 50, so 50 gives 0 and
    // 100 gives 0.5.
    if (intKey(&v, "CarRender", keep(&g_names, "ShadowSize" + std::to_string(t + 1)))) r.shadowSize[t] = v * 0.01f;
    if (intKey(&v, "CarRender", keep(&g_names, "ShadowShift" + std::to_string(t + 1))))
      r.shadowShift[t] = v * 0.01f - 0.5f;
  }
  intKey(&r.ambientI, "CarLight", "AmbientI");
  intKey(&r.directI, "CarLight", "DirectI");
  int32_t v = 0;
  if (intKey(&v, "CarLight", "AngleAzimuth")) r.angleAzimuth = static_cast<float>(v);
  if (intKey(&v, "CarLight", "AngleElevation")) r.angleElevation = static_cast<float>(v);
  uint8_t* const bytes[4] = {&r.envMapGRE1, &r.envMapGRE2, &r.envMapBody, &r.envMapUpgrades};
  static const char* const kEnv[4] = {"EnvMapGRE1", "EnvMapGRE2", "EnvMapBody", "EnvMapUpgrades"};
  // Only the low eight bits are kept, so values above 255 wrap instead of being clamped: 256
  // becomes 0.
  for (int32_t i = 0; i < 4; ++i)
    if (intKey(&v, "CarEnvMap", kEnv[i])) *bytes[i] = static_cast<uint8_t>(v & 0xff);
}

// Shared by loading and listing, so the order of the calls is also the order of the listed names.
// On a load, values are written over the current ones without a reset first.
void readAll(int32_t loadCurves) {
  readImpulse();
  readEngine(loadCurves);
  readSteering(loadCurves);
  readTires();
  readCdt();
  readSprings();
  readResistance();
  readAI();
  readCamera();
  readProps();
  readRender();
  floatKey(&g_t.impulse.momentFloorBackABS, "XXX", "momentFloorBackABS");
}

// Builds the lists on first use by running the real readers in listing mode. Later calls return
// the same lists, so the pointers given out by the three list functions stay good.
const Names& names() {
  if (g_names.keys.empty()) {
    // Listing still writes to the tables: curve() returns null into the pointers, and the derived
    // values are recomputed. The copy undoes that, so asking for the names does not disturb loaded
    // tuning.
    const Tables saved = g_t;
    g_list = &g_names;
    readAll(1);
    g_list = nullptr;
    g_t = saved;
  }
  return g_names;
}

// Exists for its side effect: the defaults are in place at static initialisation, before
// carInitTuning. It must stay below the definition of g_t, which has to be constructed first.
[[maybe_unused]] const bool g_init = (resetTables(), true);

}  // namespace

// ---- public functions ------------------------------------------------------

float carClampLerp(float lo, float hi, float x0, float x1, float x) {
  // An empty range answers 0, not lo. The two tests after it expect x0 below x1, whereas lo and hi
  // may come in either order.
  if (std::fabs(x1 - x0) < 1e-6f) return 0.0f;
  if (x < x0) return lo;
  if (x > x1) return hi;
  return lo + (x - x0) * (hi - lo) / (x1 - x0);
}

// Position 1 is lo and position n is hi; positions outside are clamped, so 0 also gives lo. With n
// of 1 the range is empty and the answer is 0.
float carSliderValue(int32_t v, float lo, float hi, int32_t n) {
  return carClampLerp(lo, hi, 1.0f, static_cast<float>(n), static_cast<float>(v));
}

// Answers 1 whatever the lookups found. The enabling must come before the read, which otherwise
// returns at once.
int32_t carInitTuning() {
  g_enabled = 1;
  carReadTuning(1);
  return 1;
}

void carReadTuning(int32_t loadCurves) {
  if (g_enabled) readAll(loadCurves);
}

// Resets values and forgets the curve pointers without freeing any spline. Pointers from the
// getters stay usable and show the defaults.
void carTermTuning() {
  g_enabled = 0;
  resetTables();
}

// The count must not be null. The array belongs to the module, and the call works before
// carInitTuning, since listing does not depend on the enabled flag.
const carTUNING_KEY* carTuningKeys(int32_t* count) {
  const Names& n = names();
  *count = static_cast<int32_t>(n.keys.size());
  return n.keys.data();
}

const char* const* carTuningCurves(int32_t* count) {
  const Names& n = names();
  *count = static_cast<int32_t>(n.curves.size());
  return n.curves.data();
}

const carSCRIPT_ARRAY* carTuningArrays(int32_t* count) {
  const Names& n = names();
  *count = static_cast<int32_t>(n.arrays.size());
  return n.arrays.data();
}

// An unknown type falls back to type 0, so the getters below never return null.
static int32_t typeIndex(int32_t type) { return type >= 0 && type < CAR_TYPE_COUNT ? type : 0; }

const carENGINE_PARAMS* carGetEngineParams(int32_t type) { return &g_t.engine[typeIndex(type)]; }
const carSTEER_PARAMS* carGetSteerParams(int32_t type) { return &g_t.steer[typeIndex(type)]; }
// Not const, unlike its neighbours: a caller's write changes the shared tyre record for every car
// of the type, until a later read finds the same key or the tables are reset.
carTIRE_PARAMS* carGetTireParams(int32_t type) { return &g_t.tire[typeIndex(type)]; }
const carRESIST_PARAMS* carGetResistParams(int32_t type) { return &g_t.resist[typeIndex(type)]; }
const carCDT_PARAMS* carGetCdtParams(int32_t type) { return &g_t.cdt[typeIndex(type)]; }
const carSPRING_PARAMS* carGetSpringParams(int32_t type) { return &g_t.spring[typeIndex(type)]; }
const carIMPULSE_PARAMS* carGetImpulseParams() { return &g_t.impulse; }
const carCAMERA_PARAMS* carGetCameraParams() { return &g_t.camera; }
const carAI_PARAMS* carGetAIParams() { return &g_t.ai; }
const carRENDER_PARAMS* carGetRenderParams() { return &g_t.render; }
const carPROP_SHAPE* carGetPropShape(int32_t shape) {
  return &g_t.props[shape >= 0 && shape < CAR_PROP_SHAPES ? shape : 0];
}

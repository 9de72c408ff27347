// The tracks' opponent tables: which AI opponents race where, with which
// car, upgrades, face and recorded path; the recorded paths of the players,
// network racers and ghosts; the mini-map tables; the money format.
// Depends on the script list ("AIlayouts.ini"), the data path table, the
// faces of the game manager, the texture manager and the language table.
#include "race/race_local.h"

#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "engine/txm/txm.h"
#include "modeldb/proc/modp.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// ---- types -----------------------------------------------------------------

namespace {

// ---- state -----------------------------------------------------------------

constexpr int32_t FACE_NAME_MAX = 128;
constexpr int32_t SCRIPT_TEXT_MAX = 260;
constexpr int32_t GROUP_MAX = 15, DECIMALS_MAX = 15;
constexpr const char* PATH_EXT = ".dat";
constexpr const char* FACE_EXT = ".tga";

raceFACEFIND g_faceFind = gmFaceFind;
raceFACEDEFAULT g_faceDefault = gmFaceGetDefault;

// ---- internal functions ----------------------------------------------------

bool validTrack(int32_t track) { return track >= 0 && track < GM_TRACK_COUNT; }

std::string raceSection(int32_t track) { return "AIRace" + std::to_string(track + 1); }
std::string key(const char* format, int32_t n) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<int>(n));
  return text;
}

// The track's script section and a reader of its keys; every read answers
// whether the key exists.
struct Layout {
  const scrpSCRIPT* script;
  std::string section;
  bool getInt(const std::string& k, int32_t* out) const {
    return script && scrpGetInt(script, section.c_str(), k.c_str(), out) == 1;
  }
  bool getFloat(const std::string& k, float* out) const {
    return script && scrpGetFloat(script, section.c_str(), k.c_str(), out) == 1;
  }
  bool getString(const std::string& k, char* out, int32_t size) const {
    return script && scrpGetString(script, section.c_str(), k.c_str(), size, out) == 1;
  }
};
Layout layout(int32_t track) { return {_raceAILayouts(), raceSection(track)}; }

// The bit of AI%iRaces that lets an opponent into a race of the mode.
int32_t raceMaskBit(int32_t mode) {
  switch (mode) {
    case GM_MODE_SINGLE: {
      const int32_t level = gmGetAILevel();
      if (level == 0) return 1;
      if (level == 1) return 2;
      return level == 2 || level == 3 ? 4 : 0;
    }
    case GM_MODE_CHAMP: return 4;
    case GM_MODE_CHAMP_PRACTICE: return 1;
    default: return 0;
  }
}

// A face of the list by its file name; a name without extension is also
// tried as a picture file.
pxaPICTURE* findFace(const char* name) {
  if (!modpIsSafeName(name)) return nullptr;
  if (pxaPICTURE* face = g_faceFind(name, 0)) return face;
  if (std::strchr(name, '.')) return nullptr;
  return g_faceFind((std::string(name) + FACE_EXT).c_str(), 0);
}

// The path file named by a key of the track's section; 0 when the key is missing.
int32_t pathFromKey(const Layout& l, const std::string& k, carSETUP* setup, const char* suffix = "") {
  char name[SCRIPT_TEXT_MAX] = {};
  if (!l.getString(k, name, sizeof name)) return 0;
  _raceFindPathFile(setup, (std::string(name) + suffix).c_str());
  return 1;
}

// The digits of a non-negative integer; width > 0 pads with zeros.
std::string digits(int64_t value, int32_t width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", static_cast<int>(width), static_cast<long long>(value));
  return text;
}

int64_t power10(int32_t n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

// ---- internal functions of the module --------------------------------------

void _raceSetFaceCalls(raceFACEFIND find, raceFACEDEFAULT fallback) {
  g_faceFind = find ? find : gmFaceFind;
  g_faceDefault = fallback ? fallback : gmFaceGetDefault;
}

const scrpSCRIPT* _raceAILayouts() { return gmcFindScript(GM_SCRIPT_AI_LAYOUTS); }

void _raceFindPathFile(carSETUP* setup, const char* name) {
  setup->fileName[0] = '\0';
  if (!name || !modpIsSafeName(name)) return;
  const char* full = gmPathFindFile(RACE_PATH_CAR_PROFILES, (std::string(name) + PATH_EXT).c_str());
  if (full && std::strlen(full) < sizeof setup->fileName)
    vekStrCopy(setup->fileName, sizeof setup->fileName, full);
}

// ---- public functions ------------------------------------------------------

int32_t gmIsAIInRace(int32_t track, int32_t number, int32_t mode) {
  if (!validTrack(track)) return 0;
  int32_t races = 0;
  if (!layout(track).getInt(key("AI%iRaces", number), &races)) return 0;
  return (races & raceMaskBit(mode)) != 0 ? 1 : 0;
}

int32_t gmReadAIPlayer(int32_t player, carSETUP* setup) {
  if (!setup || player < 1 || player > RACE_AI_PLAYERS || !_raceAILayouts()) return 0;
  vekStrCopy(setup->name, sizeof setup->name, _vekGetString(vekCurTable, DROVAK_TEXT_AI_NAME + player - 1));
  const Layout l{_raceAILayouts(), "AIPlayer" + std::to_string(player)};
  char face[FACE_NAME_MAX] = {};
  // The car names the car's prototype: one outside the car types is refused
  // as a missing key is (the skin is the cars' to check, with the levels).
  if (!l.getInt("Skin", &setup->skin) || !l.getInt("Car", &setup->carType) ||
      !l.getString("Face", face, sizeof face) || setup->carType < 0 || setup->carType >= GM_CAR_COUNT)
    return 0;
  pxaPICTURE* picture = findFace(face);
  if (!picture) picture = g_faceDefault(0);
  setup->face = picture;
  return picture ? 1 : 0;
}

int32_t gmReadAIOpponent(int32_t track, carSETUP* setup) {
  if (!setup || !validTrack(track)) return 0;
  const Layout l = layout(track);
  const int32_t n = setup->number;
  setup->personalCoeff = setup->commonCoeff = 1.0f;
  int32_t ref = 0, car = 0;
  if (!l.getFloat("CoeffCommonOpponents", &setup->commonCoeff) || !l.getInt(key("AI%iRef", n), &ref) ||
      !gmReadAIPlayer(ref, setup) || !l.getInt(key("AI%iCar", n), &car))
    return 0;
  if (!l.getInt(key("AI%iBoost", n), &setup->boost) || !l.getInt(key("AI%iReson", n), &setup->resonator) ||
      !l.getInt(key("AI%iTires", n), &setup->tires))
    return 0;
  return pathFromKey(l, key("AI%iPath", n), setup);
}

int32_t gmReadDemoOpponent(int32_t track, carSETUP* setup) {
  if (!setup || !validTrack(track)) return 0;
  const Layout l = layout(track);
  int32_t ref = 0;
  if (!l.getInt(key("Demo%iRef", setup->number), &ref) || !gmReadAIPlayer(ref, setup)) return 0;
  setup->boost = setup->resonator = setup->tires = 0;
  return pathFromKey(l, key("Demo%iPath", setup->number), setup);
}

int32_t gmGetPlayerPathFile(int32_t track, carSETUP* setup, int32_t player) {
  if (!setup || !validTrack(track)) return 0;
  return pathFromKey(layout(track), "PlayerPath", setup, player == 1 ? "2" : "");
}

int32_t gmGetNetPathFile(int32_t track, carSETUP* setup) {
  if (!setup || !validTrack(track)) return 0;
  const int32_t index = setup->racerIndex;
  return pathFromKey(layout(track), index == 0 ? std::string("PlayerPath") : key("AI%iPath", index), setup);
}

int32_t gmGetGhostFile(int32_t track, carSETUP* setup) {
  if (!setup || !validTrack(track)) return 0;
  setup->tires = setup->boost = setup->resonator = setup->skin = 0;
  setup->number = 0;
  setup->face = nullptr;
  setup->fileName[0] = '\0';
  char sub[SCRIPT_TEXT_MAX] = {};
  if (!layout(track).getString("GhostPath", sub, sizeof sub)) return 0;
  const char* folder = gmPathGet(RACE_PATH_GHOSTS, 0, 0);
  if (!folder || !modpIsSafeName(sub)) return 0;
  char file[48];
  std::snprintf(file, sizeof file, "Track%i_Car%i.scg", static_cast<int>(track + 1),
                static_cast<int>(setup->carType + 1));
  const std::string full = std::string(folder) + "/" + sub + "/" + file;
  if (full.size() >= sizeof setup->fileName) return 0;
  vekStrCopy(setup->fileName, sizeof setup->fileName, full.c_str());
  return 1;
}

txmTEXTURE* gmLoadTrackMap(int32_t track, float* worldPoints, float* mapPoints) {
  if (!validTrack(track)) return nullptr;
  char name[32];
  std::snprintf(name, sizeof name, RACE_TRACK_MAP_TEXTURE, static_cast<int>(track + 1));
  const txmCREATE create{name, 0, TXM_CF_NEW_SLOT | TXM_CF_MUST_EXIST};
  txmTEXTURE* texture = txmCreateTexture(&create);
  if (!texture) return nullptr;
  if (!txmLoadTexture(texture, nullptr)) {
    txmDestroyTexture(texture);
    return nullptr;
  }
  const raceTRACK_MAP& m = RACE_TRACK_MAPS[track];
  for (int32_t i = 0; i < RACE_TRACK_MAP_POINTS; ++i)
    for (int32_t c = 0; c < 2; ++c) {
      if (worldPoints) worldPoints[i * 2 + c] = m.world[i][c];
      if (mapPoints) mapPoints[i * 2 + c] = m.map[i][c] / RACE_TRACK_MAP_TEXELS;
    }
  return texture;
}

int32_t gmGetTrackMapCheckpoint(int32_t track, int32_t checkpoint, float* uv) {
  if (!validTrack(track) || checkpoint < 0 || checkpoint >= RACE_TRACK_MAP_MARKS || !uv) return 0;
  uv[0] = RACE_TRACK_MAPS[track].marks[checkpoint][0] / RACE_TRACK_MAP_TEXELS;
  uv[1] = RACE_TRACK_MAPS[track].marks[checkpoint][1] / RACE_TRACK_MAP_TEXELS;
  return 1;
}

int32_t gmFormatMoney(double amount, char* buffer, int32_t size) {
  int32_t currency = 0;
  if (!vekCfgGetInt(VEKCFG_APP, nullptr, "Currency", &currency)) currency = 0;
  return gmFormatNumber(amount, currency, 3, 0, buffer, size);
}

int32_t gmFormatNumber(double value, int32_t currency, int32_t groupWidth, int32_t decimals, char* buffer,
                       int32_t size) {
  if (!buffer || size < 1 || groupWidth < 0 || groupWidth > GROUP_MAX || decimals < 0 || decimals > DECIMALS_MAX ||
      (currency != 0 && currency != 1))
    return 0;
  std::string text = currency == 0 ? "$" : std::string(1, GM_EURO_SIGN);
  if (value < 0.0f) text += "-";
  // Through 64 bits with a clamp: NaN counts as 0, huge amounts stop at the top.
  const double magnitude = std::isnan(value) ? 0.0 : std::fabs(static_cast<double>(value));
  constexpr double TOP = 9223372036854775807.0;  // rounds up to 2^63
  int64_t whole = magnitude >= TOP ? INT64_MAX : static_cast<int64_t>(magnitude);
  int64_t fraction = 0;
  if (decimals > 0 && whole < INT64_MAX) {
    const int64_t scale = power10(decimals);
    fraction = std::llround((magnitude - static_cast<double>(whole)) * static_cast<double>(scale));
    if (fraction >= scale) {  // rounded up to the next whole number
      fraction = 0;
      ++whole;
    }
  }
  if (groupWidth == 0) {
    text += digits(whole, 0);
  } else {
    const int64_t base = power10(groupWidth);
    std::string groups;
    while (whole >= base) {
      groups = " " + digits(whole % base, groupWidth) + groups;
      whole /= base;
    }
    text += digits(whole, 0) + groups;
  }
  if (decimals > 0) text += "." + digits(fraction, decimals);
  vekStrCopy(buffer, static_cast<size_t>(size), text.c_str());
  return 1;
}

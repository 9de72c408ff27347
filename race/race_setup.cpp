// The race set-up of a loaded map: the split-screen players' choice, the car
// markers the map places, the racers each game mode brings (player, AI
// opponents, ghosts, demo cars, network racers), one set-up record per
// racer, the cars made from them with their viewport cameras and focus, and
// the finish script once the local players are through.
// Depends on the game manager (settings, profiles, faces, lobby, cameras,
// instances, scene scripts), the model database's walk of the map and the
// cars' set-up record.
#include "race/race_local.h"

#include "cars/car.h"
#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/gmp.h"
#include "engine/mod2/mod2.h"
#include "engine/r2d/r2d.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "math/geometry/r3dgeo.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/proc/modp.h"

#include <strings.h>
#include <cstdio>
#include <cstring>
#include <string>

// ---- types -----------------------------------------------------------------

namespace {

// One split-screen player's car and upgrades.
struct SplitPlayer {
  // A car type from 0 to GM_CAR_COUNT - 1. gmSetTwoPlayersCar checks the range, so fillSplit
  // copies it into a set-up record without a further test.
  int32_t car;
  int32_t levels[4];  // boost, resonator, tires, skin
};

// ---- state -----------------------------------------------------------------

constexpr int32_t AI_OPPONENTS = 5, DEMO_RACERS = 5, GHOSTS = 3;
constexpr int32_t SPLIT_GAP = 5;  // pixels above and below the middle line
constexpr int32_t REFERENCE_WIDTH = 800, REFERENCE_HEIGHT = 600;
constexpr int32_t LAG_FIXED_LAPS = 2, LAG_DISTANCE = 1;
constexpr int32_t LAST_TRACK = GM_TRACK_COUNT - 1;
constexpr uint32_t FIND_BLANK_ENDS = 0x2;
constexpr const char* SECTION_TWO = "TwoPlayers";
constexpr const char* LEVEL_KEYS[4] = {"boost", "reson", "tires", "skin"};
constexpr const char* PLAYER_MARKER = "Player";
constexpr const char* CAR_CLASS = "Car";

SplitPlayer g_split[2] = {};
// createCar passes out the address of a slot here, so the records must not move once the cars
// exist.
carSETUP g_setups[RACE_MAX_RACERS] = {};
// Markers detached from the map belong to this array until gmFreeRacerNodes destroys them. In mode
// 0, entry j is the marker of racer j.
modOBJECT* g_nodes[RACE_MAX_RACERS] = {};
int32_t g_nodeCount = 0;  // collected markers
int32_t g_count = 0;      // racers; in mode 0 one per marker
// Pose of the last "Player" marker collected. It is a copy, so it stays usable after buildRacers
// has destroyed the markers.
r3dV g_startPos = {0.0f, 0.0f, 0.0f};
r3dV g_startDir = {0.0f, 0.0f, 1.0f};
scnSCENE* g_testScene = nullptr;

// ---- internal functions ----------------------------------------------------

bool validPlayer(int32_t player) { return player == 0 || player == 1; }
// The profiles and settings of the game keep the cars' types and levels.
static_assert(GM_CAR_COUNT == CAR_TYPE_COUNT && GM_PLAYER_LEVELS == CAR_UPGRADE_LEVELS);
bool validLevel(int32_t level) { return level >= 0 && level < CAR_UPGRADE_LEVELS; }
bool splitMode(int32_t mode) { return mode == GM_MODE_SPLIT || mode == GM_MODE_SPLIT_LAG; }

// A scene set through _raceSetScene takes precedence over the game's own for both the prototype
// lookup and the making of cars.
scnSCENE* scene() { return g_testScene ? g_testScene : gmGetScene(); }

std::string twoKey(const char* stem, int32_t player) { return stem + std::to_string(player + 1); }

// Appends a cleared record and leaves the rest to gmFillRacerSetup. A full list ignores the call.
// The meaning of number depends on the kind: a lobby index for a remote car, a car type plus one
// for a ghost, with 0 for the own ghost.
void addRacer(int32_t kind, int32_t number) {
  if (g_count >= RACE_MAX_RACERS) return;
  carSETUP& s = g_setups[g_count++];
  std::memset(&s, 0, sizeof s);
  s.kind = kind;
  s.number = number;
}

// A class id of '$CAR' for the marker's class (its own or its prototype's).
bool isCarMarker(modOBJECT* node) {
  if (node->kind != MOD_INSTANCE) return false;
  const auto* inst = reinterpret_cast<const modINSTANCE*>(node);
  scnPROTO* proto = gmfFindProtoName(nullptr, scene(), inst->name1);
  if (!proto) return false;
  // A class name on the instance itself overrides the one of its prototype.
  const char* className = inst->name2[0] ? inst->name2 : proto->className;
  const gmpCLASS* cls = gmpFindClassName(className, FIND_BLANK_ENDS);
  return cls && cls->classId == CAR_CLASS_ID;
}

// Racer j of a network race: the first lobby player with address number j.
bool addLobbyRacers() {
  const int32_t players = gmNet().gmRaceNet_GetNumPlayers();
  if (players < 1 || players > GM_LOBBY_PLAYERS_MAX) {
    vekError("_gmSetupMap: %i lobby players", static_cast<int>(players));
    return false;
  }
  // Racer order follows addrNum, not the lobby position. With two players whose address numbers
  // are 1 and 0, racer 0 is lobby player 1 and becomes a remote car, and racer 1 is lobby player
  // 0, the local one. Numbers must therefore cover 0 to players - 1 without a gap, or the set-up
  // fails.
  for (int32_t j = 0; j < players; ++j) {
    int32_t index = -1;
    for (int32_t i = 0; i < players && index < 0; ++i) {
      gmRaceNet_PLAYER p;
      if (gmNet().gmRaceNet_GetPlayer(i, &p) && p.addrNum == j) index = i;
    }
    if (index < 0) {
      vekError("_gmSetupMap: no lobby player for racer %i", static_cast<int>(j));
      return false;
    }
    addRacer(index == 0 ? carKIND_PLAYER : carKIND_REMOTE, index);
  }
  return true;
}

// The racer list of the mode; markers are kept only in mode 0.
bool buildRacers(int32_t mode) {
  // Here the markers are the racers: createCar later places car j from g_nodes[j], so both arrays
  // keep the same order. AI numbers count from 1 in marker order; markers named Car, Player, Car
  // give the numbers 1, 0, 2.
  if (mode == GM_MODE_DIRECT) {
    int32_t ai = 0;
    g_count = g_nodeCount;
    for (int32_t j = 0; j < g_count; ++j) {
      carSETUP& s = g_setups[j];
      std::memset(&s, 0, sizeof s);
      const bool player = strcasecmp(g_nodes[j]->name, PLAYER_MARKER) == 0;
      s.kind = player ? carKIND_PLAYER : carKIND_AI;
      s.number = player ? 0 : ++ai;
    }
    return true;
  }
  // The other modes append to g_count, so the list has to be empty at this point, as
  // _raceClearRacers leaves it. Freeing the markers also sets g_nodeCount to 0, which makes
  // createCar take its other branch for every racer.
  gmFreeRacerNodes();
  switch (mode) {
    case GM_MODE_SINGLE:
    case GM_MODE_CHAMP_PRACTICE:
    case GM_MODE_CHAMP:
      addRacer(carKIND_PLAYER, 0);
      for (int32_t n = 1; n <= AI_OPPONENTS; ++n)
        if (gmIsAIInRace(gmGetCurTrack(), n, mode)) addRacer(carKIND_AI, n);
      return true;
    case GM_MODE_OWN_GHOST:
      addRacer(carKIND_PLAYER, 0);
      addRacer(carKIND_GHOST, 0);
      return true;
    case GM_MODE_GHOSTS:
      addRacer(carKIND_PLAYER, 0);
      for (int32_t n = 1; n <= GHOSTS; ++n) addRacer(carKIND_GHOST, n);
      return true;
    case GM_MODE_DEMO:
      for (int32_t n = 1; n <= DEMO_RACERS; ++n) addRacer(carKIND_PLAYBACK, n);
      return true;
    case GM_MODE_NET_SERVER:
    case GM_MODE_NET_CLIENT: return addLobbyRacers();
    case GM_MODE_SPLIT:
    case GM_MODE_SPLIT_LAG:
      addRacer(carKIND_PLAYER, 0);
      addRacer(carKIND_PLAYER, 1);
      return true;
    default: return false;
  }
}

// An empty name counts as a missing file. The handle is closed at once, as only the presence of
// the file matters.
bool fileOpens(const char* name) {
  tioHANDLE* h = name[0] ? tioInitFile(name, TIO_READ) : nullptr;
  if (!h) return false;
  tiohTermHandle(h);
  return true;
}

// Ghost races: a ghost of another car type without its file drops out; the
// records behind it move up and keep their racer indices.
void dropMissingGhosts() {
  // The index advances only when a record stays, because a removal brings the next record into
  // slot j and that one needs testing too.
  for (int32_t j = 0; j < g_count;) {
    const carSETUP& s = g_setups[j];
    if (s.kind == carKIND_GHOST && s.carType != gmGetCurCar() && !fileOpens(s.fileName)) {
      // With four records and j = 1, two records move down, slot 3 is cleared and the count
      // becomes 3.
      std::memmove(&g_setups[j], &g_setups[j + 1], sizeof(carSETUP) * static_cast<size_t>(g_count - j - 1));
      std::memset(&g_setups[--g_count], 0, sizeof(carSETUP));
    } else {
      ++j;
    }
  }
}

bool createCameras(int32_t mode) {
  int32_t w = r2dGetScreenWidth(), h = r2dGetScreenHeight();
  // Without a usable screen size the viewports are laid out for the reference size instead of
  // failing.
  if (w <= 0 || h <= 0) {
    w = REFERENCE_WIDTH;
    h = REFERENCE_HEIGHT;
  }
  if (!splitMode(mode)) return gmCameraCreate(0, 0, w, h, 0) != nullptr;
  // The arguments are edges, not sizes. At a height of 600 the upper view covers rows 0 to 295 and
  // the lower one 305 to 600, leaving a strip of ten between them. Camera numbers match the
  // split-screen player numbers.
  return gmCameraCreate(0, 0, w, h / 2 - SPLIT_GAP, 0) && gmCameraCreate(0, h / 2 + SPLIT_GAP, w, h, 1);
}

// The current profile; in developer mode the profile "Player" stands in.
gmPLAYER* currentPlayer() {
  if (!gmPlayerGetCurrent() && gmcIsDevMode())
    if (gmPLAYER* p = gmPlayerFind(PLAYER_MARKER)) gmPlayerSelect(p);
  return gmPlayerGetCurrent();
}

bool createCar(int32_t j) {
  carSETUP& s = g_setups[j];
  scnPLACEMENT placement;
  // Only mode 0 still has markers here; its cars take over the placement of their marker.
  if (j < g_nodeCount && g_nodes[j]) {
    if (!mod2MakeInstDesc(g_nodes[j], &placement)) {
      vekError("Can't convert instance %s to savedata", g_nodes[j]->name);
      return false;
    }
  } else {
    scnInitPlacement(nullptr, nullptr, &placement);
    // Without a marker, a player's car starts at the stored start pose, while other kinds keep the
    // default placement. In split screen both players' cars are given the same pose here.
    if (s.kind == carKIND_PLAYER) {
      placement.pos = g_startPos;
      placement.forward = g_startDir;
    }
  }
  char proto[16];
  _raceCarProtoName(s.carType, proto);
  // The car receives a pointer to the record in g_setups, not a copy of it.
  const carCREATE create{CAR_CREATE_MAGIC, &s};
  scnINSTANCE* car = gmCreateInstanceParam(scene(), CAR_CLASS, proto, &placement, &create, 0);
  if (!car) {
    vekError("_gmSetupMap(): FALSE. Can't prepare instance");
    return false;
  }
  // bindFocus passes over records without a game object, so this has to be set before it runs.
  s.gameObject = car;
  vekStrCopy(car->name, sizeof car->name, s.name);
  return true;
}

// Local players' cars take the player focus channels.
void bindFocus(int32_t mode) {
  bool demoBound = false;
  for (int32_t j = 0; j < g_count; ++j) {
    const carSETUP& s = g_setups[j];
    if (!s.gameObject) continue;
    int32_t channel = -1;
    // Split screen has exactly two racers, so j is 0 or 1 and each car gets a channel of its own.
    if (splitMode(mode)) channel = GM_FOCUS_PLAYER_CAR + j;
    else if (s.kind == carKIND_PLAYER) channel = GM_FOCUS_PLAYER_CAR;
    else if (mode == GM_MODE_DEMO && s.kind == carKIND_PLAYBACK && !demoBound) channel = GM_FOCUS_PLAYER_CAR;
    if (channel < 0) continue;
    // A demo has no player's car, so the first playback car takes the channel and this flag keeps
    // the later ones from replacing it.
    demoBound = demoBound || s.kind == carKIND_PLAYBACK;
    gmpSetFocus(s.gameObject->address, channel, 0);
  }
}

// The profile's car entry of a car type.
const gmPLAYER_CAR& profileCar(const gmPLAYER* p, int32_t type) {
  // An out-of-range type falls back to entry 0, so the index never leaves the array.
  return p->cars[type >= 0 && type < GM_CAR_COUNT ? type : 0];
}

int32_t fillNet(carSETUP* s, const gmPLAYER* profile) {
  if (s->kind != carKIND_PLAYER && s->kind != carKIND_REMOTE) return 0;
  gmRaceNet_PLAYER p;
  // The local player is lobby entry 0; for a remote car addRacer stored the lobby index in number.
  const int32_t index = s->kind == carKIND_PLAYER ? 0 : s->number;
  if (!gmNet().gmRaceNet_GetPlayer(index, &p)) return 0;
  // Lobby names come from the peers: copied bounded whatever they hold.
  char name[sizeof p.name + 1] = {};
  // The array is one byte longer than the lobby name and starts zeroed, so the text ends even if
  // the name fills its whole field.
  std::memcpy(name, p.name, sizeof p.name);
  vekStrCopy(s->name, sizeof s->name, name);
  // The local car type comes from the current settings, not from the lobby entry; the upgrades
  // come from the lobby for both kinds.
  s->carType = s->kind == carKIND_PLAYER ? gmGetCurCar() : p.car;
  s->boost = p.boost;
  s->resonator = p.resonator;
  s->tires = p.tires;
  s->skin = p.skin;
  if (s->kind == carKIND_PLAYER) {
    s->number = 0;
    s->face = profile->face;
  }
  s->netPlayer = p.player;
  return gmGetNetPathFile(gmGetCurTrack(), s);
}

int32_t fillSplit(carSETUP* s) {
  const int32_t player = validPlayer(s->racerIndex) ? s->racerIndex : 0;
  vekStrCopy(s->name, sizeof s->name, _vekGetString(vekCurTable, DROVAK_TEXT_SPLIT_NAME + player));
  s->carType = g_split[player].car;
  s->boost = g_split[player].levels[0];
  s->resonator = g_split[player].levels[1];
  s->tires = g_split[player].levels[2];
  s->skin = g_split[player].levels[3];
  // The result is not looked at: a split-screen racer is set up whether or not its path file is
  // found.
  gmGetPlayerPathFile(gmGetCurTrack(), s, s->racerIndex);
  return 1;
}

// The player's own car, or the own ghost (which wears the next skin).
void fillFromProfile(carSETUP* s, const gmPLAYER* profile, bool ghost) {
  // A ghost already carries the name of its car type, written by fillGhost, and must keep it.
  if (!ghost) vekStrCopy(s->name, sizeof s->name, profile->name);
  s->carType = gmGetCurCar();
  s->number = 0;
  const gmPLAYER_CAR& c = profileCar(profile, s->carType);
  s->boost = c.boost;
  s->resonator = c.resonator;
  s->tires = c.tires;
  // The next skin tells the ghost from the player's car; the highest skin wraps round to 0.
  s->skin = ghost ? (c.skin + 1) % CAR_UPGRADE_LEVELS : c.skin;
  s->face = profile->face;
}

int32_t fillGhost(carSETUP* s, const gmPLAYER* profile) {
  const int32_t track = gmGetCurTrack();
  if (s->number == 0) {
    _raceCarTypeName(gmGetCurCar(), s->name);
    fillFromProfile(s, profile, true);
    return gmGetPlayerPathFile(track, s, 0);
  }
  // Ghosts 1, 2 and 3 drive car types 0, 1 and 2, each with the file gmGetGhostFile finds for the
  // track.
  s->carType = s->number - 1;
  _raceCarTypeName(s->carType, s->name);
  s->face = nullptr;
  return gmGetGhostFile(track, s);
}

int32_t fillByKind(carSETUP* s, const gmPLAYER* profile, int32_t mode) {
  switch (s->kind) {
    case carKIND_PLAYER:
      fillFromProfile(s, profile, false);
      // Mode 0 needs no path file. In the other modes handled here the result of the path lookup
      // is returned, and a 0 ends the whole set-up.
      return mode == GM_MODE_DIRECT ? 1 : gmGetPlayerPathFile(gmGetCurTrack(), s, 0);
    case carKIND_AI: return gmReadAIOpponent(gmGetCurTrack(), s);
    case carKIND_GHOST: return fillGhost(s, profile);
    case carKIND_PLAYBACK: return gmReadDemoOpponent(gmGetCurTrack(), s);
    default: return 0;
  }
}

// The finish place of a car in the race table; -1 while unknown.
int32_t finishPlace(scnINSTANCE* car) {
  const raceCAR_INFO* entry = raceFindEntry(car);
  return entry ? entry->finishPlace : -1;
}

}  // namespace

// ---- internal functions of the module --------------------------------------

void _raceSetScene(scnSCENE* s) { g_testScene = s; }

// Car types count from 0 and prototype names from 1, so type 0 gives "Car1". The caller's buffer
// must hold 16 bytes.
void _raceCarProtoName(int32_t type, char* name) { std::snprintf(name, 16, "Car%i", static_cast<int>(type + 1)); }

void _raceCarTypeName(int32_t type, char* name) {
  vekStrCopy(name, 16, _vekGetString(vekCurTable, DROVAK_TEXT_CAR_TYPE + type));
}

void _raceResetStartPose() {
  g_startPos = {0.0f, 0.0f, 0.0f};
  g_startDir = {0.0f, 0.0f, 1.0f};
}

// Destroys the markers and empties the records, but leaves the start pose alone;
// _raceResetStartPose resets that separately.
void _raceClearRacers() {
  gmFreeRacerNodes();
  std::memset(g_setups, 0, sizeof g_setups);
  g_count = 0;
}

// No static model means no markers, which counts as success. A result of 0 means the walk was
// stopped, for instance by too many markers.
int32_t _raceCollectRacers(modOBJECT* staticModel) {
  if (!staticModel) return 1;
  return modForAllChild(staticModel, gmCollectRacerNode, 0) ? 1 : 0;
}

// ---- public functions ------------------------------------------------------

// Values from the settings file pass the setters' checks; one out of range
// reads as 0 with a warning (the two-car screen refuses to open on it).
int32_t gmTwoPlayersRead() {
  for (int32_t p = 0; p < 2; ++p) {
    // The present value goes in as the starting value for the read. Keys number the players from
    // 1, so player 0 reads "car1", "boost1" and so on.
    int32_t car = g_split[p].car;
    vekCfgGetInt(VEKCFG_APP, SECTION_TWO, twoKey("car", p).c_str(), &car);
    if (!gmSetTwoPlayersCar(p, car)) {
      vekWarning("TwoPlayers: %s %d is out of range, 0 taken", twoKey("car", p).c_str(), static_cast<int>(car));
      g_split[p].car = 0;
    }
    for (int32_t k = 0; k < 4; ++k) {
      int32_t level = g_split[p].levels[k];
      vekCfgGetInt(VEKCFG_APP, SECTION_TWO, twoKey(LEVEL_KEYS[k], p).c_str(), &level);
      if (!gmSetTwoPlayersUpgrade(p, k, level)) {
        vekWarning("TwoPlayers: %s %d is out of range, 0 taken", twoKey(LEVEL_KEYS[k], p).c_str(),
                   static_cast<int>(level));
        g_split[p].levels[k] = 0;
      }
    }
  }
  return 1;
}

int32_t gmTwoPlayersWrite() {
  for (int32_t p = 0; p < 2; ++p) {
    vekCfgSetInt(VEKCFG_APP, SECTION_TWO, twoKey("car", p).c_str(), g_split[p].car);
    for (int32_t k = 0; k < 4; ++k)
      vekCfgSetInt(VEKCFG_APP, SECTION_TWO, twoKey(LEVEL_KEYS[k], p).c_str(), g_split[p].levels[k]);
  }
  return 1;
}

int32_t gmSetTwoPlayersCar(int32_t player, int32_t type) {
  if (!validPlayer(player) || type < 0 || type >= GM_CAR_COUNT) return 0;
  g_split[player].car = type;
  return 1;
}

int32_t gmGetTwoPlayersCar(int32_t player) { return validPlayer(player) ? g_split[player].car : 0; }

int32_t gmSetTwoPlayersUpgrade(int32_t player, int32_t kind, int32_t level) {
  // The upgrade kind is an index in the order of LEVEL_KEYS: 0 boost, 1 resonator, 2 tires, 3
  // skin.
  if (!validPlayer(player) || kind < 0 || kind > 3 || !validLevel(level)) return 0;
  g_split[player].levels[kind] = level;
  return 1;
}

int32_t gmGetTwoPlayersUpgrade(int32_t player, int32_t kind) {
  return validPlayer(player) && kind >= 0 && kind <= 3 ? g_split[player].levels[kind] : 0;
}

int32_t gmGetTwoPlayersLag(int32_t* value) {
  if (!value) return 0;
  int32_t type = LAG_DISTANCE;
  vekCfgGetInt(VEKCFG_APP, SECTION_TWO, "lagType", &type);
  // The type decides which key fills value, so it is read first. Any type other than
  // LAG_FIXED_LAPS reads the distance.
  vekCfgGetInt(VEKCFG_APP, SECTION_TWO, type == LAG_FIXED_LAPS ? "fixedNLaps" : "lagMetre", value);
  return type;
}

int32_t gmSetTwoPlayersLag(int32_t type, int32_t value) {
  // Any type other than LAG_FIXED_LAPS is stored as a distance: type 7 writes "lagMetre" and a
  // lagType of 1. The key of the other type keeps its old value.
  const bool laps = type == LAG_FIXED_LAPS;
  vekCfgSetInt(VEKCFG_APP, SECTION_TWO, laps ? "fixedNLaps" : "lagMetre", value);
  vekCfgSetInt(VEKCFG_APP, SECTION_TWO, "lagType", laps ? LAG_FIXED_LAPS : LAG_DISTANCE);
  return 1;
}

// A callback for modForAllChild that calls itself for folders, so markers at any folder depth are
// found. It returns 1 to go on, 0 to stop the walk and -1 to have it restarted after a change.
int32_t gmCollectRacerNode(modOBJECT* node, uint32_t, intptr_t) {
  if (node->kind == MOD_FOLDER) return modForAllChild(node, gmCollectRacerNode, 0) ? 1 : 0;
  if (!isCarMarker(node)) return 1;
  if (g_nodeCount >= RACE_MAX_RACERS) {
    vekError("Too many playes in race");
    return 0;
  }
  // From here the map no longer holds the marker, and g_nodes has to free it. Detaching also keeps
  // the restarted walk from collecting the same marker twice.
  modDetach(node);
  g_nodes[g_nodeCount++] = node;
  if (strcasecmp(node->name, PLAYER_MARKER) == 0) _modpTRSGetPosDir(node, &g_startPos, &g_startDir);
  // The child list changed: the walk starts over.
  return -1;
}

void gmFreeRacerNodes() {
  // Looping by reference lets each slot be set to null, so a second call finds nothing left to
  // destroy.
  for (modOBJECT*& node : g_nodes)
    if (node) {
      modDestroy(node);
      node = nullptr;
    }
  g_nodeCount = 0;
}

// Runs in a fixed order: cameras, profile, racer list, records, cars, focus. Mode 0 builds its
// list from the collected markers, so _raceCollectRacers has to run first. A failing step returns
// 0 at once and leaves what was already made in place.
int32_t _gmSetupMap() {
  const int32_t mode = gmGetGameMode();
  if (!createCameras(mode)) return 0;
  // Needs the cameras made just before, since it changes the view angle of existing ones.
  gmSetupSplitCamera();
  const gmPLAYER* profile = currentPlayer();
  if (!profile) {
    vekError("_gmSetupMap: ERROR: can't find current player\n");
    return 0;
  }
  if (mode < 0 || mode >= GM_MODE_COUNT || !buildRacers(mode)) return 0;
  for (int32_t j = 0; j < g_count; ++j) {
    carSETUP& s = g_setups[j];
    // Set before the fill, because fillSplit picks the player's car and upgrades by this index.
    s.racerIndex = j;
    if (!gmFillRacerSetup(&s)) return 0;
    if (s.kind == carKIND_AI || s.kind == carKIND_PLAYBACK)
      gmFaceSetTexture(s.number, static_cast<const pxaPICTURE*>(s.face));
  }
  // Has to follow the fill, which supplies the car types and file names it tests, and precede
  // createCar, which hands out the addresses of the slots.
  if (mode == GM_MODE_GHOSTS) dropMissingGhosts();
  for (int32_t j = 0; j < g_count; ++j)
    if (!createCar(j)) return 0;
  bindFocus(mode);
  return 1;
}

int32_t gmFillRacerSetup(carSETUP* setup) {
  if (!setup) return 0;
  // Both coefficients start neutral before the mode's fill runs, so a value written there is kept.
  // raceState is cleared after the fill, so nothing written there survives.
  setup->personalCoeff = setup->commonCoeff = 1.0f;
  const gmPLAYER* profile = gmPlayerGetCurrent();
  if (!profile) return 0;
  const int32_t mode = gmGetGameMode();
  int32_t result = 0;
  // A network or split-screen mode decides the source of the data before the racer's kind is
  // considered.
  if (gmIsNetMode(mode)) result = fillNet(setup, profile);
  else if (splitMode(mode)) result = fillSplit(setup);
  else result = fillByKind(setup, profile, mode);
  setup->raceState = 0;
  return result;
}

int32_t gmIsPlayerFinished(int32_t player) {
  const carCAR_DATA* car = carOf(gmGetPlayerInst(player));
  // A raceState of 2 marks a finished car. A player without a car or set-up record counts as not
  // finished.
  return car && car->setup && car->setup->raceState == 2 ? 1 : 0;
}

int32_t gmRunFinishScript(scnINSTANCE* car) {
  if (!car || (car != gmGetPlayerInst(0) && car != gmGetPlayerInst(1))) return 0;
  const int32_t mode = gmGetGameMode();
  // In split screen the call for the first car to finish returns 0 here, and the script can run
  // only once both are through.
  if (!gmIsPlayerFinished(0) || (splitMode(mode) && !gmIsPlayerFinished(1))) return 0;
  // Places count from 0, so the winning script needs first place on the last track of a
  // championship.
  const bool won = mode == GM_MODE_CHAMP && finishPlace(car) == 0 && gmGetCurTrack() == LAST_TRACK;
  const char* script = won ? GM_SCRIPT_CHAMPIONSHIP_WIN : GM_SCRIPT_LEVEL_FINISH;
  vekLogPrintf(5, "execute finish script %s\n", script);
  if (gmScriptRun(script)) return 1;
  // When the script does not run, the scene is unloaded here instead and the call reports 0.
  gmfUnloadScene(GM_UNLOAD_CONSOLE);
  vekPrint("%s script not found or has error", script);
  return 0;
}

void gmSetupSplitCamera() {
  if (!splitMode(gmGetGameMode())) return;
  int32_t angle = 0, aspect = 0;
  // Both settings must be present, or the cameras keep the view they were created with.
  if (!vekCfgGetInt(VEKCFG_SESSION, "Camera", "splitScrAngle", &angle) ||
      !vekCfgGetInt(VEKCFG_SESSION, "Camera", "splitScrAspect", &aspect))
    return;
  for (int32_t i = 0; i < gmCameraGetCount(); ++i)
    if (gmCAMERA* camera = gmCameraGet(i))
      r3dCameraSetFOVV(&camera->camera, static_cast<float>(angle), static_cast<float>(aspect) * 0.01f);
}

int32_t raceGetRacerCount() { return g_count; }

// Returns the live record, not a copy. After ghosts have dropped out, the position in the list can
// differ from the record's racerIndex.
carSETUP* raceGetRacer(int32_t index) { return index >= 0 && index < g_count ? &g_setups[index] : nullptr; }

void raceGetStartPose(float position[3], float direction[3]) {
  // Either pointer may be null when the caller wants only the other half of the pose.
  if (position) {
    position[0] = g_startPos.x;
    position[1] = g_startPos.y;
    position[2] = g_startPos.z;
  }
  if (direction) {
    direction[0] = g_startDir.x;
    direction[1] = g_startDir.y;
    direction[2] = g_startDir.z;
  }
}

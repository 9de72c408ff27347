// Class '$CAR': the per-class messages (physics of all cars once a frame, the
// tuning at application start), the life of one car (record, three detail
// instances, race set-up, initialisation, termination), its controls, the
// shortcut and ghost-lap bookkeeping and the level-of-detail choice.
// Depends on the message framework and the scene; everything a car does per
// frame beyond that is handed to the other car files and stand-ins.
#include "cars/car_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/vvol/vvol.h"
#include "game/gm.h"
#include "game/gm_texts.h"
#include "game/settings/gm_layout.h"

#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t FOCUS_PLAYER0 = 4;  // local player 0's controls
constexpr int32_t FOCUS_PLAYER1 = 5;
// Gaining either camera channel starts the car's chase camera afresh, see setFocus.
constexpr int32_t FOCUS_CAMERA0 = 12;
constexpr int32_t FOCUS_CAMERA1 = 13;
constexpr uint32_t OBJ_LIT_FLAG = OBJ_LIT;
// The highest number of cars carListCars can write. It is not told the size of the caller's array,
// so an array handed to it needs this many places.
constexpr int32_t MAX_CARS = 16;
constexpr float BEST_LAP_SHOW_TIME = 2.0f;

// Set once the water service sends GM_CAR_EFFECTS after its update; until
// then each car's timer runs its effects.
int32_t gEffectsMessage = 0;

// Searched in this order, so a part with the longer name wins when a tree has both.
const char* const kBodyNames[2] = {"ENVIR_CAR_BODY_body", "ENVIR_CAR_BODY"};

// ---- internal functions ----------------------------------------------------

bool isLocalPlayer0(const carCAR_DATA* car) { return car->gameObject && gmGetPlayerInst(0) == car->gameObject; }

// Vertex normals for lighting, and the body's environment-map strength.
void prepareTree(scnINSTANCE* object, bool created) {
  objINSTANCE* tree = object->tree;
  if (!tree) return;
  // The order matters: the arrays must exist before normals are calculated into them, and the
  // scene update for normals and matrices is asked for in between.
  objAllocVertexNormals(tree);
  scnUpdate(object, SCND_NORMALS | SCND_MATRICES);
  objCalcVertexNormals(tree);
  if (objINSTANCE* body = carFindBody(tree)) {
    if (created)
      vekLogPrintf(5, "object with environment map to be scaled for \"%s\"(\"%s\") is found...\n", object->name,
                   object->className);
    else vekLogPrintf(5, "CAR: %s object with environment map to be scaled is found...\n", object->name);
    // The strength goes into the top byte and the three lower bytes stay full: a strength of 128
    // gives 0x80ffffff.
    body->color = 0x00ffffffu | (static_cast<uint32_t>(carGetRenderParams()->envMapBody) << 24);
  } else if (created) {
    vekLogPrintf(5, "CAR \"%s\"(\"%s\") can't find car object with environment map to be scaled...\n",
                 object->name, object->className);
  } else {
    vekLogPrintf(5, "CAR: %s can't find car object with environment map to be scaled...\n", object->name);
  }
}

// The changed mark is set on the whole tree in both cases, since clearing the light flag alters
// the tree as much as setting it.
void setLit(objINSTANCE* tree, bool lit) {
  if (lit) objSetFlagsTree(tree, OBJ_LIT_FLAG);
  else objClearFlagsTree(tree, OBJ_LIT_FLAG);
  objSetRenderFlagsTree(tree, OBJ_RF_CHANGED);
}

// Empty slots are passed over and freed ones set to null, so this also serves a car whose
// createLods stopped halfway, and a second call does nothing.
void destroyLods(carCAR_DATA* car) {
  for (scnINSTANCE*& lod : car->lodInst)
    if (lod) {
      scnDestroyInst(lod->scene, lod);
      lod = nullptr;
    }
}

// "Car%dLOD%d" instances of the type; 0 with the log when one is missing.
int32_t createLods(carCAR_DATA* car, scnINSTANCE* object) {
  car->lodCount = CAR_LOD_COUNT;
  // Type 0 with i 0 looks for "Car1LOD1". On a failure the instances already made stay in lodInst;
  // _carCreate then calls _carDestroy, which takes them down.
  for (int32_t i = 0; i < CAR_LOD_COUNT; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Car%dLOD%d", static_cast<int>(car->type + 1), static_cast<int>(i + 1));
    scnPROTO* proto = gmfFindProtoName(nullptr, object->scene, name);
    if (!proto) {
      vekLogPrintf(1, "Car can't find proto for LOD\n");
      return 0;
    }
    car->lodInst[i] = scnCreateInstProto(object->scene, proto, nullptr);
    if (!car->lodInst[i]) {
      vekLogPrintf(1, "Car can't create instance of LOD\n");
      return 0;
    }
  }
  scnINSTANCE* first = car->lodInst[0];
  // Only the first detail instance gets normals and the light flag here; the others stay as the
  // scene created them.
  prepareTree(first, true);
  setLit(first->tree, true);
  return 1;
}

void readControls(carCAR_DATA* car, InputDeviceManager* deviceValues) {
  gmpADDRESS* self = car->gameObject->address;
  // A car counts as player 1 only if it holds channel 5 and not channel 4. A car that holds
  // neither reads the layout of player 0.
  const bool player0 = gmpGetFocus(FOCUS_PLAYER0) == self || gmpGetFocus(FOCUS_PLAYER1) != self;
  carACTION actions[CAR_CONTROL_COUNT];
  // The actions are fetched before the race test, so the layout is updated from the devices even
  // while the race state keeps the controls from changing.
  const int32_t n = carInputActions(player0 ? 0 : 1, deviceValues, actions, CAR_CONTROL_COUNT);
  if (!car->setup || car->setup->raceState != 1 || car->setup->kind != carKIND_PLAYER) return;
  // Clearing first makes a control without an action in this layout read as released instead of
  // keeping its value from the last message.
  std::memset(car->controls, 0, sizeof car->controls);
  for (int32_t i = 0; i < n; ++i)
    if (actions[i].code >= 0 && actions[i].code < CAR_CONTROL_COUNT)
      car->controls[actions[i].code] = carControlFromAction(actions[i].state, actions[i].amount);
}

// The first of the level's shortcut volumes watches the player's car and
// tells it when it enters (GM_FOG_ENTER, shortcutEntered).
void bindShortcutVolumes(carCAR_DATA* car) {
  vmngBindVolume(CAR_SHORTCUT_PREFIX, car->gameObject->address, VMNG_TARGET_PLAYER);
}

void shortcutEntered(carCAR_DATA* car) {
  if (!isLocalPlayer0(car)) return;
  // The lap starts at -1, so if the race code fills in none, no flag is set. The upper bound
  // protects the shortcut array on races with more laps than it has flags.
  int32_t lap = -1;
  gmRaceGetCarInfo(car->gameObject, nullptr, nullptr, nullptr, nullptr, &lap);
  if (lap >= 0 && lap < CAR_LAP_FLAGS) car->shortcut[lap] = 1;
}

void restartRecording(carCAR_DATA* car) {
  if (!car->recorded) return;
  car->recorded->index = 0;
  car->recorded->time = 0.0f;
}

// The other ghosts with a path start again; the recording too.
void restartGhosts(carCAR_DATA* car, carCAR_DATA* ghost) {
  int32_t count = 0;
  scnINSTANCE* cars[MAX_CARS];
  // The list is asked for without the ready check, which would empty it if one car were not ready;
  // cars that are not ready are skipped one by one below.
  carListCars(&count, cars, 0);
  for (int32_t i = 0; i < count; ++i) {
    carCAR_DATA* other = carOf(cars[i]);
    if (!other || other == car || !other->ready || other->kind != carKIND_GHOST) continue;
    if (!other->followed || other->followed->count <= 0) continue;
    other->ghostActive = 1;
    other->followed->index = 0;
    other->followed->time = 0.0f;
  }
  restartRecording(car);
  // The car's own ghost is switched on even if the loop passed it over, for instance because its
  // path is still empty.
  ghost->ghostActive = 1;
}

// At the end of a lap the recording is weighed against the ghost's path and copied over it when
// faster; then both start again from the beginning. Without a ghost car or without sample arrays
// on both sides nothing happens, and the boost energy is not refilled either.
void ghostLapDone(carCAR_DATA* car) {
  carCAR_DATA* ghost = carOf(car->ghostCar);
  if (!ghost || !ghost->followed || !ghost->followed->samples || !car->recorded || !car->recorded->samples) return;
  car->boost.energy = carGetBoostRating(car->gameObject);
  // In race state 2 the ghost is kept active, but the paths are neither compared nor rewound.
  if (car->setup && car->setup->raceState == 2) {
    ghost->ghostActive = 1;
    return;
  }
  int32_t lap = 0;
  float lapTime = 0.0f;
  gmRaceGetCarInfo(car->gameObject, nullptr, nullptr, &lapTime, nullptr, &lap);
  // With a lap number of 1 the lap is not compared: the recording is rewound, so what it held is
  // overwritten by the next lap.
  if (lap == 1) {
    restartGhosts(car, ghost);
    return;
  }
  // The ghost may have been hidden until now; its detail instances carry their own disabled flag
  // and have to be shown along with it.
  car->ghostCar->flags &= ~SCNF_DISABLED;
  for (scnINSTANCE* lod : ghost->lodInst)
    if (lod) lod->flags &= ~SCNF_DISABLED;
  carPATH* path = ghost->followed;
  // An empty path loses to any lap. Otherwise the lap must be strictly shorter: against a last
  // time of 62.5, a lap of 61.9 replaces the path and one of 62.5 leaves it.
  if (path->count <= 0 || lapTime < carPathLastTime(path)) {
    // The ghost's arrays were grown to the recording's capacity at set-up.
    if (!carPathCopy(path, car->recorded, car->recorded->index)) {
      vekLogPrintf(1, "Car: the lap does not fit the ghost's path\n");
      restartGhosts(car, ghost);
      return;
    }
    gmRaceSetCarLap(ghost->gameObject, lap);
    // A type outside the table falls back to slot 0, so neither index can leave the upgrade
    // arrays.
    const carUPGRADE_SLOT& mine = car->upgrades[car->type >= 0 && car->type < CAR_TYPE_COUNT ? car->type : 0];
    carUPGRADE_SLOT& theirs = ghost->upgrades[ghost->type >= 0 && ghost->type < CAR_TYPE_COUNT ? ghost->type : 0];
    theirs.resonator = mine.resonator;
    theirs.booster = mine.booster;
    theirs.tire = mine.tire;
    // The ghost takes the player's parts but the next skin, so the two cars look different; the
    // last skin wraps round to 0.
    theirs.skin = (mine.skin + 1) % CAR_UPGRADE_LEVELS;
    carSetupAllUpgrades(ghost, theirs.resonator, theirs.booster, theirs.tire, theirs.skin);
    // Only local player 0 records a ghost, so the message is theirs.
    gmUI().cockpitShowMessage(0, GM_COCKPIT_BEST_LAP, BEST_LAP_SHOW_TIME, 0.0f, GM_COCKPIT_ZOOM);
    char text[64];
    gmUI().timeToText(lapTime, 3, text, sizeof text);
    gmUI().postRaceText(UI_TEXT_RECORD_LAP, car->setup ? car->setup->name : "", text);
  }
  // Reached whether or not the path was replaced, so a slower lap also starts the ghost and the
  // recording anew.
  restartGhosts(car, ghost);
}

void raceRestart(carCAR_DATA* car) {
  gmWorld().bmngStopSmoke(car->world.burst);
  car->driver.ai = carAI_STATE{};
  car->driver.blendTimer = 0.0f;
  carSFXClearDirt(car);
  // State 0 makes readControls leave the controls alone until GM_RACE_START sets the state to 1.
  if (car->setup) car->setup->raceState = 0;
  car->distance = 0.0f;
  car->boost.knockCount = 0;
  // The jump latch and the boost energy are written after the reset, so they hold these values
  // whatever the reset does to them.
  carReset(car, -1);
  car->jumpLatch = 0;
  car->boost.energy = carGetBoostRating(car->gameObject);
  car->net.displayedCount = 0;
  if (car->kind == carKIND_GHOST) carRestartLap(car);
}

void setFocus(carCAR_DATA* car, const gmpFOCUSPARAM* focus) {
  if (!focus) return;
  if (focus->channel == FOCUS_PLAYER0) {
    // The old controls are kept as the previous ones and the current ones cleared, so a key held
    // while the focus changes does not carry on acting on the car.
    std::memcpy(car->prevControls, car->controls, sizeof car->controls);
    std::memset(car->controls, 0, sizeof car->controls);
  } else if (focus->channel == FOCUS_CAMERA0 || focus->channel == FOCUS_CAMERA1) {
    carCameraInit(car);
  }
}

// Works only while a race is running. Car number 0 receives both the controls of player 0 and the
// view of camera 0, so input and picture stay on the same car.
void consoleC1(const char* text) {
  if (!(gmRaceFlags & GM_RACE_FLAG_RUNNING) || !text || strcasecmp(text, "C1") != 0) return;
  gmpADDRESS* car = gmpFindAddress(CAR_CLASS_ID, 0);
  if (!car) return;
  gmpSetFocus(car, FOCUS_PLAYER0, 0);
  gmCameraSetTarget(gmCameraGet(0), car, 0);
}

carCAR_DATA* localPlayerCar() { return carOf(gmGetPlayerInst(0)); }

// The physics collides with the loaded map's scene from its initialisation
// to its end; surface kinds and water are the world code's (its table).
void setMapWorld() {
  // The scene is taken once, at this moment, while the local player's car is passed as a function:
  // it is looked up when asked for, so a car created or destroyed later needs no new call here.
  const carPHYS_WORLD world = {gmGetScene(), gmWorld().surfaceKind, localPlayerCar, gmWorld().waterHeight,
                               gmWorld().levelHasWater};
  carSetPhysWorld(&world);
}

// Instance messages; -1 for a message the car does not take.
int32_t instanceMessage(uint32_t message, vekPtrInt param, scnINSTANCE* object) {
  carCAR_DATA* car = carOf(object);
  // With no record attached there is nothing left to free, so a destroy counts as done; other
  // messages are refused.
  if (!car) return message == GMP_DESTROY ? 1 : 0;
  switch (message) {
    case GMP_DESTROY: _carDestroy(object); return 1;  // no sound hook: the record is gone
    case GMP_TIMER:
      if (car->ready) {
        // The lattice is updated before the shadow is drawn, and both run even while the framework
        // is idle; only the effects wait.
        if (car->latticeMark) carUpdateLattice(car);
        carRenderShadow(car);
        if (!gEffectsMessage && !gmpIsGMPIdle()) carSFXFrame(car, gmpElapsedTime);
      }
      break;
    case GMP_SET_FOCUS: setFocus(car, GMP_SET_FOCUS.read(param)); break;
    case GMP_KILL_FOCUS: {
      const gmpFOCUSPARAM* focus = GMP_KILL_FOCUS.read(param);
      if (focus && focus->channel == FOCUS_PLAYER0) std::memset(car->controls, 0, sizeof car->controls);
      break;
    }
    case GMP_CAMERA_PLACE: {
      gmCAMERA* camera = GMP_CAMERA_PLACE.read(param);
      if (!gmpIsGMPIdle()) {
        // The rig has to be moved for this frame before its pose is copied to the camera, or the
        // picture would lag a frame behind the car.
        carCameraUpdate(car, gmpElapsedTime);
        carCameraApply(camera, car);  // stores the car position first
      }
      break;
    }
    case GMP_AFTER_CAMERA_CHANGE: {
      const gmCAMERA* camera = GMP_AFTER_CAMERA_CHANGE.read(param);
      carUpdateLOD(car, camera ? camera->index : 0);
      break;
    }
    case GMP_RENDER: carRender(GMP_RENDER.read(param), car); break;
    case GMP_TERM: _carTermInstance(car); break;
    case GM_MSG_DEVICE_VALUES: readControls(car, GM_MSG_DEVICE_VALUES.read(param)); break;
    case GM_FOG_ENTER: shortcutEntered(car); break;
    case GM_FRAME_TICK2:
      // The message reaches the cars one by one; the test for number 0 lets a single car pass the
      // frame time on, so it is not counted once per car.
      if (!gmpIsGMPIdle() && car->setup && car->setup->raceState && object->number == 0)
        gmWorld().ocolFrame(gmpElapsedTime);
      break;
    case GM_MSG_SHOW_OBJECT: object->flags &= ~SCNF_DISABLED; break;
    case GM_MSG_HIDE_OBJECT: object->flags |= SCNF_DISABLED; break;
    case GM_RELOAD_PARAMS:
    case GM_MSG_134: break;
    case GM_RACE_START:
      if (car->setup) car->setup->raceState = 1;
      if (carGhostMode() && isLocalPlayer0(car)) car->ghostRecording = 1;
      break;
    case GM_LAP_DONE:
      // The parameter names the car that finished the lap. Other cars leave the switch here but
      // still get their sound frame below.
      if (GM_LAP_DONE.read(param) != object) break;
      gmNet().carNetSendBestLap(car);
      if (carGhostMode() && isLocalPlayer0(car)) ghostLapDone(car);
      break;
    case GM_CAR_EFFECTS:
      gEffectsMessage = 1;
      if (!gmpIsGMPIdle()) carSFXFrame(car, gmpElapsedTime);
      break;
    case GM_RACE_RESTART: raceRestart(car); break;
    default: return 0;
  }
  // Reached by the messages handled above except the destroy, which returns early; an unknown
  // message returns 0 before it.
  carSoundFrame(car, message);
  return 1;
}

// Network messages, for the whole class first.
void networkMessage(uint32_t message, vekPtrInt param, scnINSTANCE* object) {
  carCAR_DATA* car = carOf(object);
  if (!car) return;
  switch (message) {
    case GMR_NET_PLAYER_LEFT:
      // Only the car whose number matches the address of the player who left is put on hold.
      if (gmNet().carNetPlayerAddress(GMR_NET_PLAYER_LEFT.read(param)) == static_cast<int32_t>(object->number))
        car->net.hold = 1;
      break;
    case CAR_MSG_NET_STATE:
      // Whether the sender is the car's player is the synchronisation's check.
      if (car->kind == carKIND_REMOTE) gmNet().carNetReceiveState(car, CAR_MSG_NET_STATE.read(param));
      break;
    case CAR_MSG_NET_IMPULSE:
      if (car->kind == carKIND_PLAYER) gmNet().carNetReceiveImpulse(car, CAR_MSG_NET_IMPULSE.read(param));
      break;
    case CAR_MSG_NET_BESTLAP: gmNet().carNetReceiveSync(car, CAR_MSG_NET_BESTLAP.read(param)); break;
    default: break;
  }
}

}  // namespace

// ---- internal functions of the module --------------------------------------

objINSTANCE* carFindBody(objINSTANCE* tree) {
  for (const char* name : kBodyNames)
    if (objINSTANCE* o = objFindName(tree, name)) return o;
  return nullptr;
}

int32_t carIsLocalPlayer(const carCAR_DATA* car) {
  const scnINSTANCE* o = car->gameObject;
  // The null test comes first because gmGetPlayerInst may have no car to give, and a car without
  // an object would then match it.
  return o && (o == gmGetPlayerInst(0) || o == gmGetPlayerInst(1)) ? 1 : 0;
}

int32_t _carClassInit() {
  if (gmcIsDevMode()) gmdAddKeySequence("C1", consoleC1);
  carInitTuning();
  carSoundInit();
  // Cleared at application start, so the timers run the effects again until the first
  // GM_CAR_EFFECTS arrives.
  gEffectsMessage = 0;
  carSFXInitAll();
  return 1;
}

void _carClassTerm() { carSoundTerm(); }

// The record comes zeroed, so its pointers start as null and a creation that fails halfway can be
// undone by _carDestroy. The record belongs to the object through classData until then.
int32_t _carCreate(scnINSTANCE* object, const carCREATE* create) {
  auto* car = static_cast<carCAR_DATA*>(vekCalloc(1, sizeof(carCAR_DATA)));
  if (!car) {
    vekLogPrintf(1, "Car can't alocate memory\n");
    return 0;
  }
  object->classData = car;
  car->gameObject = object;
  // The creation data is used only if it carries the right mark; otherwise setup stays null, which
  // is why other code tests it before use. The pointer is kept, not a copy, so the set-up must
  // outlive the car.
  car->setup = create && create->magic == CAR_CREATE_MAGIC ? create->setup : nullptr;
  car->lod = -1;
  // Full light until the effects read the level's light maps around the car.
  car->lightLevel = 1.0f;
  int32_t type = 0;
  // A missing script value and one out of range both end as type 0, so later code can index by
  // type.
  if (!scnGetScriptInt(object, "Geometry", "typeCar", &type) || type < 0 || type >= CAR_TYPE_COUNT) type = 0;
  car->type = type;
  // A refused creation gets no GMP_DESTROY: what was made goes here.
  bool ok = createLods(car, object) != 0;
  // Race set-up runs only once the detail instances exist; after a failure there it is skipped and
  // the clean-up follows directly.
  if (ok && !carRaceSetup(car, create)) {
    vekLogPrintf(1, "Car can't create physics subsystem\n");
    ok = false;
  }
  if (!ok) _carDestroy(object);
  return ok ? 1 : 0;
}

// Sound, antenna and effects may already have been released by _carTermInstance, so their release
// calls must bear a second run. The parts go before the record that points to them, and classData
// is cleared last, after which carOf answers null for this object.
void _carDestroy(scnINSTANCE* object) {
  carCAR_DATA* car = carOf(object);
  if (!car) return;
  if (car->latticeMark) carDestroyLattice(car);
  // A car destroyed without its GMP_TERM (an opponent leaving mid-race).
  carSoundDelete(car);
  carAntennaFree(car);
  carSFXFree(car);
  carFreeBuffers(car);
  carFreePartAnims(car);
  destroyLods(car);
  vekFree(car);
  object->classData = nullptr;
}

int32_t _carInitInstance(carCAR_DATA* car) {
  scnINSTANCE* object = car->gameObject;
  if (gmIsNetRace()) gmNet().carNetRegister(car);
  if (isLocalPlayer0(car)) bindShortcutVolumes(car);
  int32_t lattice = 0;
  // The lattice is optional, but once the script asks for it, a failure to create or initialise it
  // fails the whole car.
  if (scnGetScriptInt(object, "Lattice", "UseLattice", &lattice) && lattice == 1) {
    // Kept on the car: the scene's flag 2 would disable the object.
    car->latticeMark = 1;
    if (!carCreateLattice(car)) {
      vekLogPrintf(1, "Car: carCreateLattice return FALSE\n");
      return 0;
    }
    if (!carInitLattice(car)) {
      vekLogPrintf(1, "Car: carInitLattice return FALSE\n");
      return 0;
    }
  }
  if (!carInitPhysics(car)) {
    vekLogPrintf(1, "Car: carInitPhysics return FALSE\n");
    return 0;
  }
  // Set once physics stands. From here carGetReadyCars can list the car, and its timer and
  // level-of-detail work begin.
  car->ready = 1;
  prepareTree(object, false);
  int32_t light = 0;
  // The preset of 0 holds if the setting is missing, so the tree is then left unlit.
  vekCfgGetInt(VEKCFG_APP, "Video", "VIDEO_Light", &light);
  if (object->tree) setLit(object->tree, light != 0);
  carAntennaInit(car);
  carSFXCreate(car);
  if (!carRenderInitChar(car)) {
    vekLogPrintf(1, "Car: carRenderInitChar return FALSE\n");
    return 0;
  }
  // The matrices are brought up to date before the position and the body box are read, since the
  // centre below is the difference of the two.
  scnUpdate(object, SCND_MATRICES);
  r3dV pos = {object->placement.m[12], object->placement.m[13], object->placement.m[14]};
  objINSTANCE* body = object->tree ? carFindBody(object->tree) : nullptr;
  if (!body) {
    vekLogPrintf(1, "can't find body box for guard\n");
    // Without a named body the box is taken round the whole tree. If there is no tree either,
    // centre and half size keep their zeros from the allocation.
    body = object->tree;
  }
  if (body) {
    BBOX box;
    objCalcBox(body, &box);
    // The centre is stored relative to the object's position, along the world axes. With minx 2,
    // maxx 6 and pos.x 3, the centre is 4 - 3 = 1 and the half size 2.
    car->bodyCentre = {(box.minx + box.maxx) * 0.5f - pos.x, (box.miny + box.maxy) * 0.5f - pos.y,
                       (box.minz + box.maxz) * 0.5f - pos.z};
    car->bodyHalf = {(box.maxx - box.minx) * 0.5f, (box.maxy - box.miny) * 0.5f, (box.maxz - box.minz) * 0.5f};
  }
  carSoundCreate(car);
  return 1;
}

// Ends the car's active life but keeps the record, the buffers and the detail instances, which
// _carDestroy releases. With ready at 0 the timer and carUpdateLOD pass the car by.
void _carTermInstance(carCAR_DATA* car) {
  if (gmIsNetRace()) gmNet().carNetUnregister(car);
  carSoundDelete(car);
  carAntennaFree(car);
  carSFXFree(car);
  car->ready = 0;
}

// Bit 1 is carried over as it is, the others are translated. State 11, which is 8 + 2 + 1, gives
// the low flag, carCTLF_SOURCE_A and carCTLF_ANALOG.
carCONTROL carControlFromAction(int32_t state, float amount) {
  carCONTROL c = {state & 1, amount};
  if (state & 4) c.flags |= carCTLF_SOURCE_B;
  if (state & 8) c.flags |= carCTLF_SOURCE_A;
  if (state & 2) c.flags |= carCTLF_ANALOG;
  return c;
}

int32_t carInputActions(int32_t player, InputDeviceManager* devices, carACTION* out, int32_t max) {
  // A player other than 0 or 1 has no layout and gets no actions; the player number is the offset
  // from the first race layout.
  INPActionMap* map = player == 0 || player == 1 ? gmcGetLayout(GM_LAYOUT_RACE1 + player) : nullptr;
  if (!map || !devices) return 0;
  map->Update(devices);
  int32_t n = 0;
  // Codes without an action leave no gap in the output, so a place in out says nothing about the
  // code; callers must read the code stored in the entry.
  for (int32_t code = 0; code < CAR_CONTROL_COUNT && n < max; ++code) {
    const INPAction* action = map->GetAction(code);
    if (action) out[n++] = carACTION{code, action->flags, action->value};
  }
  return n;
}

// ---- public functions ------------------------------------------------------

bool carGhostMode() { return (gmRaceFlags & GM_RACE_FLAG_GHOSTS) != 0; }

carCAR_DATA* carOf(scnINSTANCE* object) {
  // Mark and class are checked before the cast, as classData of another class has a different
  // layout. The answer may still be null for a car object whose record is not made yet or already
  // gone.
  if (!object || object->magic != SCN_INST_MAGIC || object->classId != CAR_CLASS_ID) return nullptr;
  return static_cast<carCAR_DATA*>(object->classData);
}

void carListCars(int32_t* count, scnINSTANCE** cars, int32_t check) {
  *count = 0;
  // Unused numbers are skipped, so the place in the list need not be the car's number. An object
  // without a record ends the search and leaves the cars found so far.
  for (int32_t n = 0; n < MAX_CARS; ++n) {
    gmpADDRESS* address = gmpFindAddress(CAR_CLASS_ID, n);
    if (!address) continue;
    auto* object = reinterpret_cast<scnINSTANCE*>(address->userData);
    carCAR_DATA* car = carOf(object);
    if (!car) return;
    // With the check on, the list is all or nothing: one car that is not ready empties it.
    if (check && !car->ready) {
      *count = 0;
      return;
    }
    cars[(*count)++] = object;
  }
}

void carGetReadyCars(int32_t* count, scnINSTANCE** cars) { carListCars(count, cars, 1); }

int32_t carChooseLOD(const r3dV* cameraPos, const carCAR_DATA* car) {
  const r3dV& p = car->body.position;
  const float dx = cameraPos->x - p.x, dy = cameraPos->y - p.y, dz = cameraPos->z - p.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float* t = carGetRenderParams()->lodDist;
  int32_t i = 0;
  // The index counts the thresholds passed, and the result is one less. With thresholds 10, 30,
  // 60, a distance of 5 gives -1, 40 gives 1 and 100 gives 2. carTYPE_OVERKILL uses the second
  // threshold first, so at 20 it still gives -1 where another type gives 0.
  while (i < CAR_LOD_COUNT) {
    const float threshold = i == 0 && car->type == carTYPE_OVERKILL ? t[1] : t[i];
    if (d < threshold) break;
    ++i;
  }
  // A computer-driven car never gets -1; close up it starts at level 0.
  if (car->kind == carKIND_AI && i == 0) return 0;
  return i - 1;
}

void carUpdateLOD(carCAR_DATA* car, int32_t cameraIndex) {
  if (!car->ready || cameraIndex < 0 || cameraIndex >= CAR_MAX_CAMERAS) return;
  // Camera 0 starts from the coarsest level and each later camera can only lower it, so lod ends
  // as the finest level a camera needs: 1 from camera 0 and 0 from camera 1 leave 0. Camera 0
  // therefore has to be handled first.
  if (cameraIndex == 0) car->lod = 2;
  gmCAMERA* camera = gmCameraGet(cameraIndex);
  if (!camera) return;
  const float* m = camera->camera.matrix.m;
  const r3dV pos = {m[12], m[13], m[14]};
  const int32_t lod = carChooseLOD(&pos, car);
  car->lodPerCamera[cameraIndex] = lod;
  if (lod < car->lod) car->lod = lod;
}

void carInstallClasses() {
  gmSetClassProc(CAR_CLASS_ID, carClassProc);
  gmSetClassProc(CAR_DUMMY_CLASS_ID, carDummyProc);
  // The record starts zeroed, so a service that is not filled in below stays null.
  gmCARSERVICES services{};
  services.version = GM_CARS_VERSION;
  services.resetInitZones = carResetInitZones;
  services.resetTermZones = carResetTermZones;
  services.aiEmuRegister = carAIEmuRegister;
  services.aiEmuUnregister = carAIEmuUnregister;
  gmInstallCars(&services);
}

// Messages pass through in stages: the framework's own, then those for the class as a whole, and
// last those for one car, which need an instance in self and userData.
int32_t carClassProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_SYSTEM_STOP:
    case GMP_SYSTEM_RESUME: return 1;
    case GMP_TIMER_CLASS:
      if (!gmpIsGMPIdle()) {
        // One call steps the physics of all cars, so it belongs to the class timer and not to the
        // timer of each car; the sound budget follows the step.
        carStep(gmpElapsedTime);
        carSoundBudget();
      }
      return 1;
    case GMP_INIT_APP: return _carClassInit();
    case GMP_TERM_APP: _carClassTerm(); return 1;
    case GMP_INIT_MAP: setMapWorld(); return 1;
    // The physics lets go of the scene here, so it does not keep a pointer to a map that is
    // ending.
    case GMP_TERM_MAP: carSetPhysWorld(nullptr); return 1;
    default: break;
  }
  if (!self) return 0;
  auto* object = reinterpret_cast<scnINSTANCE*>(userData);
  if (!object || object->magic != SCN_INST_MAGIC) return 0;
  // Runs ahead of the switch and does not affect the returned value. On GMP_CREATE the car has no
  // record yet, so the call returns at once.
  networkMessage(message, param, object);
  switch (message) {
    case GMP_CREATE: return _carCreate(object, reinterpret_cast<const carCREATE*>(param));
    case GMP_INIT: {
      carCAR_DATA* car = carOf(object);
      return car ? _carInitInstance(car) : 0;
    }
    default: return instanceMessage(message, param, object);
  }
}

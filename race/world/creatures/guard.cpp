// The guards 'GUAM': hidden until a racing car enters the visibility
// volume, then out, turning toward the car held in the guard volume and
// firing bursts at it through the burst manager, or kicking a car that
// stops within arm's reach. Far AI cars are shot through the AI emulation.
// Depends on the inhabitants' machinery (tracker, animation tables), the
// people's turn and kick, the character light, the burst manager's shot
// request, the cars, the race clock and table, the game manager (modes, AI
// emulation) and the engine (scene objects, textures).
#include "race/world/creatures/dogguard_local.h"
#include "race/world/hazards/hazards.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds2.h"
#include "race/race.h"
#include "race/race_net.h"
#include "race/world/collisions/ocol.h"

#include <cmath>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kFirstDelay = 0.15f, kRepeatDelay = 1.25f;
constexpr int32_t kMaxShots = 2, kSpare = 45;
constexpr float kFaceRate = 360.0f;  // degrees a second
constexpr float kFade = 0.2f;
constexpr float kAIPeriod = 1.2f;
constexpr float kAIQuiet = 40.0f;  // seconds of race clock between two shootings of a car
constexpr float kAIGap = -30.0f;   // a car this far behind is left where it is
constexpr int32_t kAnimKick = 0, kAnimShoot = 1, kAnimStand = 2;

constexpr const char* kAnimNames[GUARD_ANIMS] = {GUARD_SEQ_KICK, GUARD_SEQ_SHOOT, GUARD_SEQ_STAND};
// Any change but out of the shot, which runs to its end.
constexpr int8_t kTransitions[GUARD_ANIMS * GUARD_ANIMS] = {-1, 0, 0, -1, -1, -1, 0, 0, -1};
constexpr inhANIM_DESC kDescs[GUARD_ANIMS] = {
    {INH_PLAY_LOOP, -1}, {INH_PLAY_ONCE, kAnimStand}, {INH_PLAY_LOOP, -1}};
inhANIM_SET g_anims{GUARD_ANIMS, kAnimNames, kTransitions, kDescs, {}, {}};

// ---- internal functions ----------------------------------------------------

r3dV posOf(const scnINSTANCE* o) {
  r3dV p;
  r3dMGetPos(&o->placement, &p);
  return p;
}

guardRECORD* recordOf(const scnINSTANCE* object) {
  return static_cast<guardRECORD*>(inhRecord(object, WORLD_CLASS_GUARD));
}

guardRECORD* recordAt(gmpADDRESS* address) {
  return static_cast<guardRECORD*>(_creatureRecordAt(address, WORLD_CLASS_GUARD));
}

int32_t outOfReach(const void* record, const r3dV& at) {
  return r3dBVolHasPoint(&at, &static_cast<const guardRECORD*>(record)->keep) ? 0 : 1;
}

netANIMSTATE* netState(scnINSTANCE* object) {
  guardRECORD* g = recordOf(object);
  return g ? &g->net : nullptr;
}

// The class's replication: a character played back four snapshots behind.
const netANIMCODEC kNetCodec = {
    WORLD_CLASS_GUARD, {-1, 4, 10, 15, 25}, NET_CHAR_PAYLOAD,    NET_CHAR_STATE, NET_CHAR_DEPTH, 0.0f,
    netState,          netCharEncodeObject, netCharDecodeObject, netCharBetween, netCharAfter};

bool volumeOf(modOBJECT* model, const char* name, r3dBVOL* out) {
  modOBJECT* volume = model ? modFindName(model, name, MOD_VOLUME, 0) : nullptr;
  return volume && modVolToBVol(volume, out);
}

// A burst at the car from the guard's muzzle.
void shoot(scnINSTANCE* object, scnINSTANCE* car) {
  bmngSHOT shot{posOf(object), car};
  shot.origin.y += GUARD_MUZZLE_HEIGHT;
  gmpSendTo(GM_ADR_BURST, 0, GM_BURST_SHOT, &shot, object->address);
}

void think(scnINSTANCE* object, guardRECORD* g, float dt) {
  if (gmIsNetHost()) netAnimSetIdle(&g->net, 0);
  const int32_t status = trkUpdate(g->tracker, 0, dt);
  g->out = status != TRK_NO_CAR ? 1 : 0;
  if (!g->out) {
    if (gmIsNetHost()) netAnimSetIdle(&g->net, 1);
    return;
  }
  scnINSTANCE* car = trkGetStepTarget(g->tracker);
  if (!car) return;
  if (peopleChooseReaction(object, car, dt, 0) & PEOP_REQ_KICK) {
    g->state = GUARD_KICKING;
    peopleKick(object, car, dt, &g->kickTimer, g->anim == kAnimKick ? 1 : 0);
  } else if (status == TRK_FIRE) {
    g->state = GUARD_SHOOTING;
    shoot(object, car);
  } else {
    g->state = GUARD_AIMING;
    peopleFaceTarget(object, car, kFaceRate, dt);
  }
}

void animate(scnINSTANCE* object, guardRECORD* g, float dt) {
  const int32_t wanted = inhFilterAnim(g->state == GUARD_KICKING    ? kAnimKick
                                       : g->state == GUARD_SHOOTING ? kAnimShoot
                                                                    : kAnimStand);
  const bool allowed = g->anim < 0 || kTransitions[g->anim * GUARD_ANIMS + wanted] == INH_MAY_SWITCH;
  if (wanted != g->anim && allowed && g_anims.seqOf[wanted] >= 0) {
    scnStartAnim(object, g_anims.seqOf[wanted], 0.0f, kFade);
    g->anim = wanted;
  }
  inhAnimStep(object, &g_anims, &g->anim, g->anim, dt);
}

// The uniform of a guard whose script asks for it.
void dressUp(scnINSTANCE* object) {
  int32_t uniform = 0;
  if (!scnGetScriptInt(object, PEOP_PATH_SECTION, PEOP_PATH_KEY_CLOTHES, &uniform) || !uniform) return;
  txmTEXTURE* one = txmFind(GUARD_TEX_UNIFORM_1);
  txmTEXTURE* two = txmFind(GUARD_TEX_UNIFORM_2);
  if (!one || !two) {
    vekError("NE MOGU ODET AVTOMATCHIKA!!!");
    return;
  }
  objBindTextureByPrefix(object, GUARD_TEX_PREFIX_1, one);
  objBindTextureByPrefix(object, GUARD_TEX_PREFIX_2, two);
}

// The handler's class and instance answers.
int32_t onClass(uint32_t message, int32_t*) {
  if (message == GMP_INIT_APP) gmdAddDebugVar("Guard", nullptr, 0);
  return 0;
}

const creatureLIFE kLife = {
    .create = _guardCreate,
    .destroy = _guardDestroy,
    .setup = [](scnINSTANCE* o, void* r) { return _guardSetup(o, static_cast<guardRECORD*>(r)); },
    .step = [](scnINSTANCE* o, void* r, float dt) { _guardStep(o, static_cast<guardRECORD*>(r), dt); },
    .isOut = [](const void* r) { return static_cast<const guardRECORD*>(r)->out; },
    .term = nullptr,
    .restart = [](scnINSTANCE*, void* r) { static_cast<guardRECORD*>(r)->out = 0; },
    .ai = {_guardAIReady, _guardAICheck, _guardAINotify, kAIPeriod},
};

int32_t onInstance(uint32_t message, intptr_t param, scnINSTANCE* object, gmpADDRESS* self) {
  int32_t result = 0;
  if (_creatureLife(&kLife, message, object, self, &result)) return result;
  auto* g = static_cast<guardRECORD*>(object->classData);
  switch (message) {
    case GM_INSTANCE_GONE:
      if (g) trkForget(g->tracker, GM_INSTANCE_GONE.read(param));
      return 1;
    case GM_RELOAD_PARAMS: return 1;
    default: return 0;
  }
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

int32_t _guardCreate(scnINSTANCE* object) {
  bmngEnable();
  auto* g = static_cast<guardRECORD*>(inhCreateRecord(object, sizeof(guardRECORD)));
  if (!g) return 0;
  modOBJECT* model = object->proto ? object->proto->model : nullptr;
  r3dBVOL seen{};
  if (!volumeOf(model, GUARD_VOLUME_VISIBILITY, &seen)) {
    vekError("Guard_Man: visibility volume not found\n");
    inhFreeRecord(object);
    return 0;
  }
  if (!volumeOf(model, GUARD_VOLUME_GUARD, &g->keep)) {
    vekError("Guard_Man: guard volume not found\n");
    inhFreeRecord(object);
    return 0;
  }
  if (!gmIsNetClient()) {
    g->tracker = trkCreate(object, &seen, kFirstDelay, kRepeatDelay, &g->keep, kMaxShots, kSpare);
    if (!g->tracker) {
      inhFreeRecord(object);
      return 0;
    }
  }
  return 1;
}

void _guardDestroy(scnINSTANCE* object) {
  if (auto* g = static_cast<guardRECORD*>(object->classData)) trkFree(g->tracker);
  inhFreeRecord(object);
}

int32_t _guardSetup(scnINSTANCE* object, guardRECORD* g) {
  g->active = 1;
  g->out = 0;
  g->state = GUARD_AIMING;
  if (inhAnimSetup(&g_anims, object) < GUARD_ANIMS) {
    vekError("Guard_Man: animation not found\n");
    return 0;
  }
  g->anim = kAnimStand;
  scnStartAnim(object, g_anims.seqOf[kAnimStand], 0.0f, 0.0f);
  dressUp(object);
  // Lit once from the light map below him: he does not walk.
  charLightInit(&g->light, CHARLIGHT_MODE_RAY);
  charLightSetup(&g->light, 0.0f, 0.0f, -1.0f, nullptr);
  charLightUpdate(&g->light, object, nullptr, -1.0f);
  return 1;
}

void _guardStep(scnINSTANCE* object, guardRECORD* g, float dt) {
  if (!g->active) return;
  if (gmIsNetClient()) {
    g->out = netAnimIsIdle(&g->net) ? 0 : 1;
    return;
  }
  think(object, g, dt);
  if (g->out) animate(object, g, dt);
}

int32_t _guardAIReady(gmpADDRESS* address) {
  const guardRECORD* g = recordAt(address);
  return g && !g->out ? 1 : 0;
}

int32_t _guardAICheck(gmpADDRESS* address, scnINSTANCE* car) {
  return _creatureAICheck(recordAt(address), car, &carWORLD_BLOCK::guardIncident, kAIQuiet, outOfReach);
}

void _guardAINotify(gmpADDRESS*, scnINSTANCE* car) {
  carCAR_DATA* record = carOf(car);
  float gap = 0.0f;
  if (!record || !raceFindEntry(car) || !gmRaceGetCarGap(car, &gap) || gap <= kAIGap) return;
  carReset(record, -1);
  if (gmIsCarMsgShown(car, 1, 1))
    gmUI().chatPost(1, DROVAK_TEXT_CAR_SHOT, record->setup ? record->setup->name : car->name, -1);
}

// ---- public functions ------------------------------------------------------

void guardGetSpheres(scnINSTANCE* guard, int32_t* count, carCOLL_SPHERE* spheres) {
  *count = 0;
  const guardRECORD* g = recordOf(guard);
  if (!g || !g->out) return;
  const r3dV at = posOf(guard);
  spheres[0] = {at.x, at.y, at.z, GUARD_SPHERE_RADIUS};
  spheres[1] = {at.x, at.y + GUARD_SPHERE_RADIUS, at.z, GUARD_SPHERE_RADIUS};
  *count = 2;
}

int32_t guardHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self) {
  return inhHandle(message, sender, param, userData, self, onClass, onInstance);
}

void guardInstall() {
  gmSetClassProc(WORLD_CLASS_GUARD, guardHandlerCB);
  ocolCLASSHOOKS hooks{};
  hooks.spheres = guardGetSpheres;
  ocolSetClass(WORLD_CLASS_GUARD, &hooks);
  netAnimSetClass(&kNetCodec);
}

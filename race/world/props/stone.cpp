// The stone class 'STON': the level's loose props. Creation with the wind
// noise, set-up from the object's script keys (kind, wind, body), the
// recolouring of the kinds that have it, the draw distance, the class-wide
// start counter, the knock sound and the character light from the last
// contact, the restart to the designed placement, and in a network race the
// replication's marks and the clients' contacts.
// Depends on the game manager (classes, settings, cameras, sound channels),
// the engine (scene objects, textures, the renderer) and the stone's body
// (stone_body.cpp).
#include "race/world/props/props_local.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "math/r3d.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kNoiseSize = 256;
constexpr uint32_t kEnvMapped = 0x40000000u;  // a render object's state flag
constexpr int32_t kEnvFactor = 0x7FFFFFFF;
constexpr uint32_t kChanged = 0x20;
constexpr int32_t kKnockState = 0;
constexpr int32_t kHighQuality = 2;  // Video/RenderQual

// Both fields are set or both are null; recolor() treats a null in either as a kind without
// recolouring.
struct Recolor {
  const char* prefix;
  const char* texture;
};
// Indexed by kind - 1, so the filled rows belong to kinds 5, 7 and 8. A new kind needs its row in
// the matching place.
const Recolor kRecolor[STONE_KINDS] = {{nullptr, nullptr},       {nullptr, nullptr},   {nullptr, nullptr},
                                       {nullptr, nullptr},       {"VEDRO", "VEDRO_R"}, {nullptr, nullptr},
                                       {"kotelok", "kotelok_2"}, {"BALON", "BALON_2"}};

// Never reset while the program runs: the first race's stones wait for it,
// later races' do not.
float g_startCounter = 0.0f;

int32_t movePlay(snmCHANNEL* channel, int32_t state) { return snmChannelPlay(channel, state); }
int32_t moveIsPlaying(const snmCHANNEL* channel) { return snmChannelIsPlaying(channel); }
const stoneSOUND kManagerSound = {movePlay, moveIsPlaying, gmsSoundMoveInstChannels};
// A copy of the table in use; _stoneSetSound swaps it whole.
stoneSOUND g_sound = kManagerSound;

// ---- internal functions ----------------------------------------------------

int32_t readKind(scnINSTANCE* object) {
  // A missing key and a value outside 1..STONE_KINDS both end as kind 1, so the later kind - 1
  // lookups stay within the table.
  int32_t kind = 1;
  if (!scnGetScriptInt(object, STONE_SECTION_GEOM, STONE_KEY_TYPE, &kind)) return 1;
  return kind >= 1 && kind <= STONE_KINDS ? kind : 1;
}

void recolor(stoneRECORD* s) {
  scnINSTANCE* object = s->object;
  // The object's name asks for recolouring and its kind decides whether there is one. Each failure
  // here only logs or returns, and the set-up goes on with the original texture.
  if (!std::strstr(object->name, STONE_RECOLOR_TAG)) return;
  const char* prefix = stoneRecolorPrefix(s->kind);
  const char* name = stoneRecolorTexture(s->kind);
  if (!prefix || !name) {
    vekLogPrintf(5, "this stone (%s) is not for recoloring", object->name);
    return;
  }
  txmTEXTURE* texture = txmFind(name);
  if (!texture) {
    vekLogPrintf(5, "can't find texture %s for object %s", name, object->name);
    return;
  }
  objBindTextureByPrefix(object, prefix, texture);
}

int envMap(objINSTANCE* node, void*) {
  // Passes itself to objForAllChild, so the walk reaches parts nested at deeper levels; parts
  // without the flag are left alone but their children are still visited.
  if (node->flags & kEnvMapped) {
    node->envWord = kEnvFactor;
    rendObjMarkChanged(node, kChanged);
  }
  return objForAllChild(node, envMap, nullptr);
}

// A shell's smooth normals and its environment-mapped parts at full shine.
void shine(scnINSTANCE* object) {
  if (!object->tree) return;
  // The normals need their storage before they can be computed, hence the allocation first and the
  // calculation after the update.
  objAllocVertexNormals(object->tree);
  scnUpdate(object, SCND_NORMALS);
  objCalcVertexNormals(object->tree);
  envMap(object->tree, nullptr);
  rendObjMarkChangedTree(object->tree, ~0u);
}

void knock(stoneRECORD* s) {
  scnINSTANCE* object = s->object;
  auto* channel = static_cast<snmCHANNEL*>(object->sound[0]);
  // Leaves before hit is cleared, so a knock on an object without a channel stays pending.
  if (!channel) return;
  // A fresh hit moves the channels to the object before playing, so the knock starts where the
  // stone is now. Clearing hit makes it play once; in later steps a channel still sounding just
  // follows the stone.
  if (s->hit) {
    if (g_sound.moveChannels) g_sound.moveChannels(object);
    g_sound.play(channel, kKnockState);
    s->hit = 0;
  } else if (g_sound.isPlaying(channel) && g_sound.moveChannels) {
    g_sound.moveChannels(object);
  }
}

float drawDistance() {
  // Read on each call: 20 normally, 30 at quality 2.
  const int32_t quality = vekCfgIntOr(VEKCFG_APP, "Video", "RenderQual", 1);
  return STONE_DRAW_DIST * (quality == kHighQuality ? STONE_DRAW_DIST_HIGH : 1.0f);
}

int32_t timer(stoneRECORD* s) {
  if (gmpIsGMPIdle()) return 1;
  // Every stone's timer adds to the shared counter, so it fills faster with more stones: ten
  // stones at 0.05 s a frame add 0.5 a frame and reach the 5.0 delay in about ten frames.
  g_startCounter += gmpElapsedTime;
  if (g_startCounter < STONE_START_DELAY) return 1;
  const bool host = s->replicated && gmIsNetHost();
  // Cleared before the step so that the value handed to netAnimSetIdle afterwards comes from this
  // step alone.
  if (host) s->restFlag = 0;
  _stoneStep(s, gmpElapsedTime);
  // An asleep stone's snapshot goes once, guaranteed, and then none.
  if (host) netAnimSetIdle(&s->net, s->restFlag);
  return 1;
}

// What the world-object collisions ask of a stone: its spheres (none
// before set-up), its body for the push-outs, the hit that knocks, and the
// notice of a push-out undone.
void collisionSpheres(scnINSTANCE* object, int32_t* count, carCOLL_SPHERE* out) {
  // The local array takes the stone's own sphere type before conversion to the cars' one. The
  // caller's array needs room for STONE_MAX_SPHERES entries; when the count is 0 nothing is
  // written to it.
  BSPHERE spheres[STONE_MAX_SPHERES];
  int32_t n = 0;
  stoneGetSpheres(object, &n, spheres);
  for (int32_t i = 0; i < n; ++i)
    out[i] = {spheres[i].centre.x, spheres[i].centre.y, spheres[i].centre.z, spheres[i].radius};
  *count = n;
}
RigidBody* collisionBody(scnINSTANCE* object) {
  // The pointer leads into the stone's record, so a push-out changes the live body, and it must
  // not be kept past the object's destruction. Before set-up there is no body to give.
  stoneRECORD* s = _stoneOf(object);
  return s && s->initialised ? &s->body.rb : nullptr;
}
void collisionHit(scnINSTANCE* object) {
  // Only a mark: the sound waits for knock() in the next step.
  if (stoneRECORD* s = _stoneOf(object)) s->hit = 1;
}
void collisionRestored(scnINSTANCE* object) {
  stoneRECORD* s = _stoneOf(object);
  if (!s) return;
  _stoneSleep(s);
  _stoneGuardLog(s, "a push-out gave a state that is not finite; undone, the stone sleeps");
}

int32_t restart(stoneRECORD* s) {
  // The matrix has to be restored before the set-up, which takes home from the placement. The null
  // address leaves the network registration from GMP_INIT in place, and reset 1 skips the shading
  // work already done on the tree.
  _stoneTerm(s, nullptr);
  scnSetMatrix(s->object, &s->saved, R3D_SET);
  return _stoneSetup(s, nullptr, 1);
}

}  // namespace

// ---- module functions ------------------------------------------------------

stoneRECORD* _stoneOf(scnINSTANCE* object) {
  // Checks the magic and class before trusting classData to be a stone record. The result can
  // still be null for a stone whose record was not created or is already destroyed.
  if (!object || object->magic != SCN_INST_MAGIC || object->classId != WORLD_CLASS_STONE) return nullptr;
  return static_cast<stoneRECORD*>(object->classData);
}

int32_t _stoneCreate(scnINSTANCE* object) {
  // Zeroed memory makes the new record read as not set up, without hit or contact. It is attached
  // to the object only once the noise exists too, so a failed creation leaves nothing behind.
  auto* s = static_cast<stoneRECORD*>(vekCalloc(1, sizeof(stoneRECORD)));
  if (!s) return 0;
  s->noise = noiseCreate(0, kNoiseSize);
  if (!s->noise) {
    vekFree(s);
    return 0;
  }
  noiseEval(s->noise, 0);
  s->object = object;
  object->classData = s;
  return 1;
}

void _stoneDestroy(scnINSTANCE* object) {
  auto* s = static_cast<stoneRECORD*>(object->classData);
  if (!s) return;
  // The noise goes first because its pointer lives in the record. Nulling classData makes _stoneOf
  // answer null from here on and a second call do nothing.
  noiseDestroy(s->noise);
  vekFree(s);
  object->classData = nullptr;
}

int32_t _stoneSetup(stoneRECORD* s, gmpADDRESS* self, int32_t reset) {
  scnINSTANCE* object = s->object;
  s->replicated = netAnimIsReplicated(object);
  s->replica = netAnimIsClient(object);
  // Every stone hears every contact; each takes its own.
  if (self && s->replicated) gmNet().gmnRegisterMsg(GM_NET_ID_STONE, GM_NET_STONE.number, self);
  s->kind = readKind(object);
  int32_t wind = 0;
  // Wind needs the key to be present and non-zero; anything else turns it off.
  s->wind = scnGetScriptInt(object, STONE_SECTION_FORCES, STONE_KEY_WIND, &wind) && wind ? 1 : 0;
  // On failure the record stays uninitialised, so steps, sphere queries and contacts keep ignoring
  // the stone.
  if (!_stoneInitBody(s)) return 0;
  recolor(s);
  r3dMGetPos(&object->placement, &s->home);
  // The stone keeps its own drawing distance; the engine's cull by size
  // would hide a small prop well before it.
  object->flags |= SCNF_NODISTCULL;
  charLightInit(&s->light, CHARLIGHT_MODE_HIT);
  charLightSetup(&s->light, 2.0f, 0.1f, -1.0f, nullptr);
  // The normals and shine stay on the object's tree, so a restart need not build them again.
  if (!reset && s->kind == 6) shine(object);
  if (!reset && object->tree) rendObjMarkChangedTree(object->tree, ~0u);
  // Set last, because this flag opens the stone to stepping and to the collisions, which need the
  // finished body.
  s->initialised = 1;
  return 1;
}

void _stoneTerm(stoneRECORD* s, gmpADDRESS* self) {
  // Relies on replicated as the set-up left it, so it must run before another set-up recomputes
  // the value. The record and its noise survive until GMP_DESTROY.
  if (self && s->replicated) gmNet().gmnUnregisterMsg(self);
  s->initialised = 0;
}

int32_t _stoneRender(const gmCAMERA* camera, stoneRECORD* s) {
  if (!camera || !s->object) return 0;
  // Distance is horizontal only, so a stone far below the camera but close in plan is still drawn.
  if (scnIsFartherXZ(s->object, &camera->camera.matrix, drawDistance())) return 0;
  return rendRenderInst(s->object, nullptr) ? 1 : 0;
}

void _stoneStep(stoneRECORD* s, float dt) {
  if (!s->initialised) return;
  // A replica's body is moved by snapshots and is not simulated here, but its knock still plays.
  // The body steps before knock() so that a moving sound follows the new position, and the light
  // uses the contact that the body's own tests keep.
  if (!s->replica) _stoneStepBody(s, dt);
  knock(s);
  if (!s->replica && s->body.hasContact) charLightUpdate(&s->light, s->object, &s->body.contact, dt);
}

float _stoneStartCounter() { return g_startCounter; }
void _stoneSetStartCounter(float seconds) { g_startCounter = seconds; }

// The table is copied, so the caller's need not outlive the call. A replacement must fill play and
// isPlaying, which knock() calls unchecked; moveChannels may be null.
void _stoneSetSound(const stoneSOUND* sound) { g_sound = sound ? *sound : kManagerSound; }

// ---- public functions ------------------------------------------------------

const char* stoneRecolorPrefix(int32_t kind) {
  // The range is tested before indexing, so kind 0 or 9 gives null instead of reading outside the
  // table.
  return kind >= 1 && kind <= STONE_KINDS ? kRecolor[kind - 1].prefix : nullptr;
}

const char* stoneRecolorTexture(int32_t kind) {
  return kind >= 1 && kind <= STONE_KINDS ? kRecolor[kind - 1].texture : nullptr;
}

int32_t stoneHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    // These concern the application, the map or the class as a whole, so they are answered before
    // userData is taken for an object.
    case GMP_INIT_APP:
    case GMP_INIT_MAP:
    case GMP_TERM_APP:
    case GMP_TERM_MAP:
    case GMP_SYSTEM_STOP:
    case GMP_SYSTEM_RESUME:
    case GMP_TIMER_CLASS: return 1;
    default: break;
  }
  auto* object = reinterpret_cast<scnINSTANCE*>(userData);
  if (!self || !object || object->magic != SCN_INST_MAGIC) return 0;
  // Creation comes before the record is read, since there is none yet.
  if (message == GMP_CREATE) return _stoneCreate(object);
  auto* s = static_cast<stoneRECORD*>(object->classData);
  // Handled ahead of the null check, so destroying an object whose creation failed still answers
  // 1.
  if (message == GMP_DESTROY) {
    _stoneDestroy(object);
    return 1;
  }
  if (!s) return 0;
  switch (message) {
    case GMP_TIMER: return timer(s);
    case GMP_SET_FOCUS:
    case GMP_KILL_FOCUS:
    case GM_MSG_MENU_ACTIONS: return 1;
    case GMP_RENDER: return _stoneRender(GMP_RENDER.read(param), s);
    // The placement is saved before the set-up and only here; a restart reads it back without
    // overwriting it, so every restart returns to the same spot.
    case GMP_INIT: s->saved = object->placement; return _stoneSetup(s, self, 0);
    case GMP_TERM: _stoneTerm(s, self); return 1;
    case GM_RACE_RESTART: return restart(s);
    case GM_NET_STONE:
      // A contact arriving before set-up is dropped, yet the message still counts as handled.
      if (s->initialised) _stoneNetContact(s, GM_NET_STONE.read(param));
      return 1;
    default: return 0;
  }
}

void stoneInstall() {
  gmSetClassProc(WORLD_CLASS_STONE, stoneHandlerCB);
  // Hooks not assigned below stay null.
  ocolCLASSHOOKS hooks{};
  hooks.spheres = collisionSpheres;
  hooks.body = collisionBody;
  hooks.setHit = collisionHit;
  hooks.bodyRestored = collisionRestored;
  hooks.netContact = _stoneNetCarContact;
  ocolSetClass(WORLD_CLASS_STONE, &hooks);
  _stoneNetInstall();
}

void stoneGetSpheres(scnINSTANCE* stone, int32_t* count, BSPHERE* spheres) {
  stoneRECORD* s = _stoneOf(stone);
  // A null array gives count 0 rather than a count without data, and count itself may be null.
  const int32_t n = s && s->initialised && spheres ? _stoneGetSpheres(s, spheres) : 0;
  if (count) *count = n;
}

int32_t stoneGetState(scnINSTANCE* stone, float state[13]) {
  stoneRECORD* s = _stoneOf(stone);
  if (!s || !state) return 0;
  _stoneGetState(s, state);
  return 1;
}

int32_t stoneSetState(scnINSTANCE* stone, const float state[13]) {
  stoneRECORD* s = _stoneOf(stone);
  if (!s || !state) return 0;
  _stoneSetState(s, state);
  return 1;
}

void stoneWake(scnINSTANCE* stone) {
  if (stoneRECORD* s = _stoneOf(stone)) _stoneWake(s);
}

void stoneSleep(scnINSTANCE* stone) {
  if (stoneRECORD* s = _stoneOf(stone)) _stoneSleep(s);
}

int32_t stoneGetContact(scnINSTANCE* stone, cdtRESULT* out) {
  stoneRECORD* s = _stoneOf(stone);
  // Passing a null out just asks whether there is a contact.
  if (!s || !s->body.hasContact) return 0;
  if (out) *out = s->body.contact;
  return 1;
}

void stoneApplyImpulse(scnINSTANCE* stone, const r3dV* point, const r3dV* impulse) {
  stoneRECORD* s = _stoneOf(stone);
  // One check on the sum covers all three components: a NaN or an infinity in any of them makes
  // the sum non-finite, and opposite infinities add up to NaN.
  if (!s || !point || !impulse || !std::isfinite(impulse->x + impulse->y + impulse->z)) return;
  RigidBody& b = s->body.rb;
  // The arm runs from the body's position to the point, and its cross product with the impulse is
  // the angular part: an arm of (0, 1, 0) and an impulse of (2, 0, 0) give (0, 0, -2). A push
  // straight through the body's position adds no spin.
  const r3dV arm = {point->x - b.position.x, point->y - b.position.y, point->z - b.position.z};
  r3dV turn;
  r3dVCross(&arm, impulse, &turn);
  rbApplyImpulse(&b, impulse, &turn);
  _stoneWake(s);
  s->hit = 1;
}

// The checkpoint arrows 'A_CP' 0: the level objects named after checkpoints
// ("ACP<n>" pieces of their names) are tinted and the next one blinks; a
// camera-facing arrow stands above each viewport player's next checkpoint;
// the "Checkpoint" and "Prestart" channels play the race's notices.
// Depends on the game manager (cameras, players, channels, the scene), the
// race table and the engine's level tree, textures and world polygons.
#include "race/world/scenery/scenery_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "modeldb/mod.h"
#include "race/race.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

// Alpha of a marker that is not the next checkpoint, and also the lowest point of the blink ramp,
// so the two states meet without a jump.
constexpr uint8_t kAlphaLow = 50;
constexpr float kAlphaSpan = 500.0f;  // alpha a second: 200 over a half-period
// Caps the arrow's alpha, not the markers': with a blink top of 250 the marker reaches 250 while
// the arrow holds at 220.
constexpr uint32_t kArrowAlphaMax = 220;
constexpr uint32_t kWhite = 0x00FFFFFFu;
constexpr uint32_t kArrowMaterial = RENDM_TRANSPARENT | RENDM_ADD | RENDM_BLEND;
// Guards two divisions: the fade over its distance range and the scaling of the arrow's side
// vector to length 1.
constexpr float kTiny = 1e-6f;
constexpr size_t kNameMax = 64;  // a name is read up to 63 characters

// Both texture sets are filled by loadResources and indexed by frame from 0, while the texture
// names count from 1.
txmTEXTURE* g_common[ACP_FRAMES] = {};
txmTEXTURE* g_custom[ACP_FRAMES] = {};
// The entries point into the level tree, so they are good for one map; the count is set to 0 when
// the map ends.
acpMARKER g_markers[ACP_MARKER_MAX] = {};
int32_t g_markerCount = 0;
// Never reset between maps.
float g_blinkTimer = 0.0f;
// Phase 1 lets the alpha fall from high to low as the timer runs down, phase 0 lets it rise again.
int32_t g_blinkPhase = 1;
// The nodes are looked up when the application starts; the channels are made from them later, at
// GMP_INIT.
modOBJECT* g_checkpointNode = nullptr;
modOBJECT* g_prestartNode = nullptr;
snmCHANNEL* g_checkpoint = nullptr;
snmCHANNEL* g_prestart = nullptr;
// Used until the section gives its own values.
acpSETTINGS g_settings = {0.5f, 1.0f, 2.0f, 6.0f, 0.1f};

// ---- internal functions ----------------------------------------------------

// The pieces of a name between '_' that begin with "ACP" in any case: each
// adds a marker with the number after it, minus 1.
void addMarkers(objINSTANCE* object) {
  // strtok_r writes terminators into the text it splits, so a copy is cut up and the object keeps
  // its name. "gate_ACP3_acp4" yields two markers on the same object, with checkpoints 2 and 3.
  char name[kNameMax];
  vekStrCopy(name, sizeof name, object->name);
  char* save = nullptr;
  for (char* piece = strtok_r(name, "_", &save); piece; piece = strtok_r(nullptr, "_", &save)) {
    if (strncasecmp(piece, "ACP", 3) != 0) continue;
    // A full table drops the remaining pieces without a report; the tree walk goes on, but adds
    // nothing more.
    if (g_markerCount >= ACP_MARKER_MAX) return;
    const long number = std::strtol(piece + 3, nullptr, 10);
    // The lower bound leaves room for the subtraction in the next step, which would otherwise
    // overflow at the smallest value. A piece without digits parses as 0 and is stored as
    // checkpoint -1.
    const long clamped = std::clamp<long>(number, INT32_MIN + 1L, INT32_MAX);
    g_markers[g_markerCount++] = {object, static_cast<int32_t>(clamped - 1)};
  }
}

// Handles the object before its children, so markers are stored parents first. renderArrow takes
// the first match, which makes this order decide where the arrow stands.
int collect(objINSTANCE* object, void*) {
  addMarkers(object);
  return objForAllVisibleChild(object, collect, nullptr);
}

// A null channel is silent, so notices may arrive before the channels are opened or after they are
// closed.
void play(snmCHANNEL* channel, int32_t state) {
  if (channel) snmChannelPlay(channel, state);
}

void closeChannels() {
  // Goes through the addresses of the globals so that each is nulled after deletion; a second call
  // then finds nothing to delete.
  for (snmCHANNEL** c : {&g_checkpoint, &g_prestart}) {
    if (*c) snmChannelDelete(*c, 1);
    *c = nullptr;
  }
}

void openChannels() {
  // Closing first keeps a repeated GMP_INIT from losing the channels already open.
  closeChannels();
  g_checkpoint = snmChannelCreate(g_checkpointNode);
  g_prestart = snmChannelCreate(g_prestartNode);
  // A wrong number of states is reported, but the channel stays in use.
  if (g_checkpoint && snmChannelGetNStates(g_checkpoint) != ACP_CHECKPOINT_STATES)
    vekError("incorrect number of sounds in CP sound channel");
}

bool findTextures(txmTEXTURE* (&slots)[ACP_FRAMES], const char* pattern, const char* kind) {
  // Stops at the first missing texture: its slot is null and later slots keep what they held. Slot
  // 0 takes the name made with number 1.
  for (int32_t i = 0; i < ACP_FRAMES; ++i) {
    char name[kNameMax];
    std::snprintf(name, sizeof name, pattern, static_cast<int>(i + 1));
    if (!(slots[i] = txmFind(name))) {
      vekError("Can't load %s checkpoint arrow texture: %s", kind, name);
      return false;
    }
  }
  return true;
}

int32_t loadResources() {
  // The channels were made from the nodes that are about to be looked up again, so they go first.
  closeChannels();
  g_checkpointNode = g_prestartNode = nullptr;
  _acpReadConfig();
  if (modOBJECT* root = modGetDBRoot()) {
    g_checkpointNode = modFindName(root, ACP_CHANNEL_CHECKPOINT, MOD_SNDCHANNEL, 0);
    g_prestartNode = modFindName(root, ACP_CHANNEL_PRESTART, MOD_SNDCHANNEL, 0);
  }
  // Both sets are required for a result of 1. If the common set fails, the custom one is not
  // looked up.
  return findTextures(g_common, ACP_TEXTURE_COMMON, "common") &&
                 findTextures(g_custom, ACP_TEXTURE_CUSTOM, "custom")
             ? 1
             : 0;
}

void freeResources() {
  // Drops the pointers without deleting anything; the textures were found by name, not created
  // here.
  for (int32_t i = 0; i < ACP_FRAMES; ++i) g_common[i] = g_custom[i] = nullptr;
  g_checkpointNode = g_prestartNode = nullptr;
}

// The next checkpoint of a local player's car; false when the car is not in
// the race.
bool playerNext(int32_t player, int32_t* next) {
  raceCAR_INFO entry{};
  scnINSTANCE* car = gmGetPlayerInst(player);
  // On false the caller's value is left as it was, which is why the callers start it at -1.
  if (!car || !raceGetEntry(car, &entry)) return false;
  *next = entry.nextCheckpoint;
  return true;
}

void colorMarkers(int32_t next) {
  for (int32_t i = 0; i < g_markerCount; ++i) {
    objINSTANCE* o = g_markers[i].object;
    // The alpha goes in the top byte over white, so alpha 50 gives 0x32FFFFFF. All markers with
    // the next number blink together, the others get the low alpha.
    o->color = static_cast<uint32_t>(acpGetAlpha(g_markers[i].checkpoint, next)) << 24 | kWhite;
    o->renderFlags |= OBJ_RF_CHANGED;
  }
}

// The mean of an object's own vertices in the world; false without any.
bool centroid(const objINSTANCE* o, r3dV* out) {
  // Tested before the sum because the mean divides by the vertex count.
  if (o->vertexCount <= 0 || !o->vertices) return false;
  double x = 0, y = 0, z = 0;
  for (int32_t i = 0; i < o->vertexCount; ++i) {
    r3dV p = o->vertices[i];
    // Flagged vertices are already in world space, and transforming them again would move the
    // centre away. The transform works on a copy, so the mesh is unchanged.
    if (!(o->flags & OBJ_WORLD_VERTICES)) r3dMTransformPoint(&p, &p, &o->world);
    x += p.x, y += p.y, z += p.z;
  }
  const double n = o->vertexCount;
  *out = {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
  return true;
}

void renderArrow(gmCAMERA* view) {
  int32_t next = -1;
  // Leaves before the tinting when the player has no next checkpoint, so the markers keep their
  // last colours. The tint is redone for each view that gets past this test, since players can be
  // at different checkpoints.
  if (!playerNext(view->index, &next) || next == -1) return;
  colorMarkers(next);
  const acpMARKER* marker = nullptr;
  // Several objects may carry the same number; the first one collected gets the arrow, so a view
  // has at most one.
  for (int32_t i = 0; i < g_markerCount && !marker; ++i)
    if (g_markers[i].checkpoint == next) marker = &g_markers[i];
  r3dV centre;
  if (!marker || !centroid(marker->object, &centre)) return;
  centre.y += g_settings.shift;
  const r3dM& m = view->camera.matrix;
  // Elements 12 to 14 of the camera matrix are its position.
  const r3dV eye = {m.m[12], m.m[13], m.m[14]};
  // Measured in the ground plane, so neither the arrow's lift nor the camera's height affects the
  // fade.
  const float distance = std::hypot(centre.x - eye.x, centre.z - eye.z);
  // Asking with the same number twice gives the blinking alpha, so the arrow pulses in step with
  // its marker.
  const uint32_t alpha = std::min<uint32_t>(acpGetAlpha(next, next), kArrowAlphaMax);
  const float fade = _acpDistanceFade(distance, g_settings.minDist, g_settings.maxDist);
  rendWVERTEX quad[4];
  if (!_acpArrowQuad(centre, eye, g_settings.size, static_cast<uint32_t>(static_cast<float>(alpha) * fade), quad))
    return;
  if (marker->object->faceCount < 1) return;
  int32_t custom = 0;
  const int32_t frame = _acpArrowFrame(gmpTotalTime, g_settings.blinkDelta, next, &custom);
  rendMATERIAL material{};
  material.flags = kArrowMaterial;
  material.textureCount = 1;
  // The custom set belongs to checkpoint 0, the common set to the others.
  material.textures[0] = custom ? g_custom[frame] : g_common[frame];
  rendRenderPoly(&view->camera, 4, quad, 0, &material);
}

int32_t answerQuery(acpARROW_QUERY* query) {
  int32_t next = -1;
  if (!playerNext(query->player, &next)) {
    query->alpha = 0;
    return 0;
  }
  query->alpha = acpGetAlpha(query->checkpoint, next);
  return 1;
}

void countdownSound() { acpStartCountdownSound(); }

}  // namespace

// ---- module functions ------------------------------------------------------

int32_t _acpCollectMarkers(objINSTANCE* level) {
  // Cleared first, since collecting appends; without a level the table stays empty and the result
  // is still 1.
  _acpClearMarkers();
  return level ? collect(level, nullptr) : 1;
}

int32_t _acpGetMarkerCount() { return g_markerCount; }

const acpMARKER* _acpGetMarker(int32_t index) {
  return index >= 0 && index < g_markerCount ? &g_markers[index] : nullptr;
}

void _acpClearMarkers() {
  std::memset(g_markers, 0, sizeof g_markers);
  g_markerCount = 0;
}

void _acpBlinkUpdate(float step) {
  // The timer counts down and the phase flips once it drops below 0. With a half-period of 0.4, a
  // timer of 0.01 and a step of 0.03 give -0.02, so the phase changes and the timer restarts at
  // 0.4; the overshoot is dropped.
  g_blinkTimer -= step;
  if (g_blinkTimer < 0) {
    g_blinkPhase ^= 1;
    g_blinkTimer = ACP_BLINK_HALF;
  }
}

void _acpSetBlink(float timer, int32_t phase) {
  g_blinkTimer = timer;
  g_blinkPhase = phase;
}
float _acpGetBlinkTimer() { return g_blinkTimer; }
int32_t _acpGetBlinkPhase() { return g_blinkPhase; }

void _acpReadConfig() {
  vekCFGSECTION* section = vekCfgFindSection(VEKCFG_SESSION, ACP_SECTION);
  // Without the section the current settings stay in force.
  if (!section) return;
  const struct {
    const char* key;
    float* value;
  } keys[] = {{ACP_KEY_SIZE, &g_settings.size},
              {ACP_KEY_SHIFT, &g_settings.shift},
              {ACP_KEY_MIN_DIST, &g_settings.minDist},
              {ACP_KEY_MAX_DIST, &g_settings.maxDist},
              {ACP_KEY_BLINK_DELTA, &g_settings.blinkDelta}};
  for (const auto& k : keys) {
    int32_t v = 0;
    // Only present keys are read: a lookup of a missing one counts as a settings error.
    if (!vekCfgGetIntIfPresent(VEKCFG_SESSION, ACP_SECTION, k.key, &v)) continue;
    // The settings are whole hundredths: 150 is read as 1.5.
    const float read = static_cast<float>(v) * 0.01f;
    // The frame choice divides by the blink delta.
    if (k.value == &g_settings.blinkDelta && !(read > 0)) continue;
    *k.value = read;
  }
}

const acpSETTINGS* _acpGetSettings() { return &g_settings; }
void _acpSetSettings(const acpSETTINGS& settings) { g_settings = settings; }

float _acpDistanceFade(float distance, float minDist, float maxDist) {
  // The arrow vanishes close up and is at full strength far away. For a range of 2 to 6, distance
  // 3 gives 0.25. With both limits equal, that exact distance gives 0 instead of a division by
  // zero.
  if (distance < minDist) return 0.0f;
  if (distance > maxDist) return 1.0f;
  const float span = maxDist - minDist;
  return span < kTiny ? 0.0f : (distance - minDist) / span;
}

int32_t _acpArrowFrame(float time, float blinkDelta, int32_t next, int32_t* custom) {
  // Set before the early returns, so the caller gets a valid choice of set even when the frame
  // falls back to 0.
  if (custom) *custom = next == 0 ? 1 : 0;
  if (!(blinkDelta > 0)) return 0;
  // Counts whole blink steps since time 0: time 1.6 with a delta of 0.25 is 6.4, so step 6, which
  // is then wrapped to the number of frames. An infinite or NaN count could not be converted to an
  // integer and gives frame 0.
  const double steps = std::floor(static_cast<double>(time) / blinkDelta);
  if (!std::isfinite(steps)) return 0;
  double frame = std::fmod(steps, static_cast<double>(ACP_FRAMES));
  // fmod keeps the sign of its first operand, so a negative time needs one more turn to become a
  // valid index.
  if (frame < 0) frame += ACP_FRAMES;
  return std::clamp(static_cast<int32_t>(frame), 0, ACP_FRAMES - 1);
}

int32_t _acpArrowQuad(const r3dV& centre, const r3dV& eye, float size, uint32_t alpha, rendWVERTEX quad[4]) {
  // The horizontal direction from eye to centre, turned by a quarter. The quad therefore turns to
  // the camera about the vertical axis and stays upright. For an eye at the origin and a centre at
  // z 10, the side is (-1, 0, 0) once normalized.
  r3dV side = {-(centre.z - eye.z), 0.0f, centre.x - eye.x};
  // An eye straight above or below the centre leaves no horizontal direction, so there is no quad.
  if (r3dVLength(&side) < kTiny || !r3dVNormalize(&side)) return 0;
  // Each row holds the side sign, the up sign, u and v. The lower corners have v 1. Since the
  // signs are multiplied by the size, the quad is twice the size wide and high.
  static constexpr float kCorner[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
  // A larger alpha would lose its upper bits in the shift and come out too faint.
  const uint32_t color = std::min<uint32_t>(alpha, 255) << 24 | kWhite;
  for (int32_t i = 0; i < 4; ++i) {
    const float s = kCorner[i][0] * size, up = kCorner[i][1] * size;
    quad[i] = rendWVERTEX{};
    quad[i].x = centre.x + s * side.x;
    quad[i].y = centre.y + up;
    quad[i].z = centre.z + s * side.z;
    quad[i].color = color;
    quad[i].u = kCorner[i][2];
    quad[i].v = kCorner[i][3];
  }
  return 1;
}

snmCHANNEL* _acpGetChannel(int32_t prestart) { return prestart ? g_prestart : g_checkpoint; }

// ---- public functions ------------------------------------------------------

uint8_t acpGetAlpha(int32_t checkpoint, int32_t next) {
  if (checkpoint != next) return kAlphaLow;
  // The top of the ramp: with a half-period of 0.4 it is 50 + 500 * 0.4 = 250, which fits the byte
  // returned. A longer half-period or steeper span must keep it at 255 or below.
  const float high = kAlphaLow + kAlphaSpan * ACP_BLINK_HALF;
  float a = 0;
  // At timer 0.1 and a half-period of 0.4, phase 1 gives 50 + 50 = 100 and phase 0 gives 250 - 50
  // = 200. Timers outside the half-period take the ramp's end value.
  if (g_blinkPhase == 1)
    a = g_blinkTimer < 0                ? kAlphaLow
        : g_blinkTimer > ACP_BLINK_HALF ? high
                                        : kAlphaLow + kAlphaSpan * g_blinkTimer;
  else a = g_blinkTimer < 0 ? high : g_blinkTimer > ACP_BLINK_HALF ? kAlphaLow : high - kAlphaSpan * g_blinkTimer;
  return static_cast<uint8_t>(a);
}

int32_t acpStartCountdownSound() {
  play(g_checkpoint, ACP_SOUND_COUNTDOWN);
  // Single race, championship practice and race, demo.
  const int32_t mode = gmGetGameMode();
  if (mode == GM_MODE_SINGLE || mode == GM_MODE_CHAMP_PRACTICE || mode == GM_MODE_CHAMP || mode == GM_MODE_DEMO)
    play(g_prestart, 0);
  return 1;
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kAcpQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t acpHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self) {
  int32_t result = 0;
  // The framework's own messages are answered first and do not reach the switch.
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      gmpSetQuietMessages(acpHandlerCB, kAcpQuiet, static_cast<int32_t>(std::size(kAcpQuiet)));
      return 1;
    case GMP_DESTROY:
    case GMP_TIMER_CLASS: return 1;
    case GMP_TIMER:
      // Without markers the blink stands still, and goes on from the same point on the next map
      // that has some.
      if (g_markerCount > 0) _acpBlinkUpdate(gmpElapsedTime);
      return 1;
    case GMP_RENDER:
      if (gmCAMERA* view = GMP_RENDER.read(param)) renderArrow(view);
      return 1;
    case GMP_INIT_APP: return loadResources();
    case GMP_TERM_APP: freeResources(); return 1;
    case GMP_INIT_MAP: {
      scnSCENE* scene = gmGetScene();
      // The walk's result becomes the answer to the map start; a missing scene counts as an empty
      // level.
      return _acpCollectMarkers(scene ? scene->level : nullptr);
    }
    // Setting the count to 0 is enough, as the readers of the table stop at the count.
    case GMP_TERM_MAP: g_markerCount = 0; return 1;
    case GMP_INIT: openChannels(); return 1;
    case GMP_TERM: closeChannels(); return 1;
    case GM_ACP_ARROW:
      if (acpARROW_QUERY* query = GM_ACP_ARROW.read(param)) return answerQuery(query);
      return 0;
    case GM_ACP_PASSED: play(g_checkpoint, ACP_SOUND_PASSED); return 1;
    case GM_ACP_MISSED: play(g_checkpoint, ACP_SOUND_MISSED); return 1;
    case GM_ACP_RESET: play(g_checkpoint, ACP_SOUND_RESET); return 1;
    case GM_ACP_NOTICE: play(g_checkpoint, ACP_SOUND_WRONG_WAY); return 1;
    default: return 0;
  }
}

void acpInstall() {
  gmSetClassProc(GM_ADR_ACP, acpHandlerCB);
  // Zeroed, so services not set here are passed as null.
  gmRACESERVICES services{};
  services.version = GM_RACE_VERSION;
  services.countdownSound = countdownSound;
  gmInstallRace(&services);
}

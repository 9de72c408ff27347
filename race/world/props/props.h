// The world's loose props: the 'STON' objects (stones, buckets, kettles,
// balloons, bottles, shells, cylinders), each a rigid body of spheres that
// cars knock about, asleep when still, frozen when no camera sees it; their
// network codec.
// Depends on the game manager (class table, cameras, settings), the cars'
// prop shapes and impulse limits, the world-object collisions (which it lends
// its spheres, body and network contact), the character light
// (race/world/inhab) and the replication of a network race (race/race_net.h:
// the stones' snapshot and contact codec is here).
// Errors: handlers answer 1/0 as the message table says; state calls answer
// 0 for an object that is no stone.
// Ownership: each stone's record hangs on its scene object and goes with it.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"
#include "race/race_net.h"

struct cdtRESULT;
struct gmpADDRESS;
struct scnINSTANCE;

// ---- stones --------------------------------------------------------------------
// 'STON' objects are the level's loose props (stones, buckets, kettles,
// balloons, bottles, shells, cylinders): each a rigid body of spheres that
// cars knock about, asleep when still, frozen when no camera sees it. Its
// kind and body come from the object's script keys below; the shapes of
// the named kinds are the cars' prop-shape tuning sections.

constexpr int32_t STONE_KINDS = 8;        // kinds 1..8
constexpr int32_t STONE_MAX_SPHERES = 6;  // spheres of one stone
#define STONE_RECOLOR_TAG "_RECOLOR"      // in an object's name: its texture is recoloured
#define STONE_SECTION_GEOM "Geom"         // keys "type", "shiftCenterMassOY"
#define STONE_KEY_TYPE "type"
#define STONE_KEY_SHIFT "shiftCenterMassOY"
#define STONE_SECTION_PARAMS "Params"  // keys "mass", "coeffHookNorm", "coeffFrict"
#define STONE_KEY_MASS "mass"
#define STONE_KEY_HOOK "coeffHookNorm"
#define STONE_KEY_FRICT "coeffFrict"
#define STONE_SECTION_FORCES "ExtForces"  // key "fWindBlow"
#define STONE_KEY_WIND "fWindBlow"
constexpr float STONE_DRAW_DIST = 20.0f;      // horizontal, from the camera
constexpr float STONE_DRAW_DIST_HIGH = 1.5f;  // times, at Video/RenderQual 2
constexpr float STONE_START_DELAY = 5.0f;     // the class-wide counter before any stone steps

// The recolouring of a kind: the prefix of the base textures replaced and
// the texture that replaces them; null for a kind that is not recoloured.
const char* stoneRecolorPrefix(int32_t kind);
const char* stoneRecolorTexture(int32_t kind);

// The handler of the class (WORLD_CLASS_STONE); stoneInstall gives it to
// the game's class table and lends the collisions its spheres and body
// (before the start-up, the program's gmInstallProgramClasses).
int32_t stoneHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
void stoneInstall();

// The collision spheres of a stone object in the world (at most
// STONE_MAX_SPHERES); count 0 for an object that is not a set-up stone.
void stoneGetSpheres(scnINSTANCE* stone, int32_t* count, BSPHERE* spheres);
constexpr int32_t STONE_STATE_SIZE = 13;
// The 13-float state: position, orientation quaternion (w, x, y, z),
// momentum, angular momentum. Setting it normalises the quaternion, derives
// the velocities and places the object. 0 for an object that is no stone.
int32_t stoneGetState(scnINSTANCE* stone, float state[13]);
int32_t stoneSetState(scnINSTANCE* stone, const float state[13]);
// The rest timers to 0 (awake) or asleep.
void stoneWake(scnINSTANCE* stone);
void stoneSleep(scnINSTANCE* stone);
// 1 with the last contact with the level, when there is one.
int32_t stoneGetContact(scnINSTANCE* stone, cdtRESULT* out);
// A push of a collision response: the momentum change at a world point; it
// ends a sleep, and the next step plays the knock.
void stoneApplyImpulse(scnINSTANCE* stone, const r3dV* point, const r3dV* impulse);

// ---- stones' network codec -----------------------------------------------------
// Their snapshots and contacts in a network race (the replication:
// race/race_net.h; the class's own replication is stone_net.cpp).
// Payload: position as three u16 within +-NET_POS_RANGE, the orientation
// packed in 6 bytes, the linear and angular momentum as six f32.
constexpr int32_t NET_STONE_PAYLOAD = 36;
constexpr float NET_STONE_DROP = 0.8f;  // metres of correction dropped at once
void netStoneEncode(const float state[NET_STONE_STATE], uint8_t* out);
// 1, or 0 (nothing written) for another size or momenta not finite.
int32_t netStoneDecode(const uint8_t* payload, int32_t size, float out[NET_STONE_STATE]);
// Position and momenta linear, orientation spherical.
void netStoneMix(const float a[NET_STONE_STATE], const float b[NET_STONE_STATE], float f,
                 float out[NET_STONE_STATE]);
// The correction's fade over dt: dropped beyond NET_STONE_DROP, else each
// value toward 0 at twice its size a second (position at least 0.1).
void netStoneDecay(float correction[NET_STONE_STATE], float dt);
// state += sign x correction, value by value; an orientation nearly gone
// becomes the identity.
void netStoneAdd(float state[NET_STONE_STATE], const float correction[NET_STONE_STATE], float sign);

// A stone contact (GM_NET_ID_STONE), little-endian: the hitting object's
// class id and address number (-1 none), 'STON' and the stone's number,
// -1.0, the contact point and the impulse (f32 x 3 each).
constexpr int32_t NET_STONE_CONTACT_SIZE = 44;
constexpr float NET_CONTACT_RECENT = 0.2f;  // seconds a contact of the same hitter is not sent or taken again
constexpr float NET_CONTACT_STALE = 1.0f;   // seconds after which its slot is free
struct netSTONECONTACT {
  netANIMCONTACT hitter;
  int32_t stoneClass;
  int32_t stoneNumber;
  r3dV point;
  r3dV impulse;
};
void netStoneEncodeContact(const netSTONECONTACT* contact, uint8_t* out);
// 1, or 0 (nothing written) for another size, a marker other than -1.0 or
// values that are not finite.
int32_t netStoneDecodeContact(const uint8_t* data, int32_t size, netSTONECONTACT* out);
// Whether the hitter touched the stone within NET_CONTACT_RECENT seconds.
int32_t netStoneIsRecent(const netANIMSTATE* state, const netANIMCONTACT* hitter);
// Notes a contact: the hitter's slot, the first stale one or a new one
// while there is room; its timer restarts. 1 when noted.
int32_t netStoneRememberContact(netANIMSTATE* state, const netANIMCONTACT* hitter);
// A client's contact with a replicated stone to every machine (not
// guaranteed), unless the hitter touched it just before: 1 when sent.
int32_t netStoneSendContact(scnINSTANCE* hitter, scnINSTANCE* stone, const r3dV* point, const r3dV* impulse);
// On the host: whether a received contact is taken for this stone: its
// class and number, sent by the hitting car's own player, not a recent
// hitter; the impulse comes back clamped to maxImpulse (a stone's mass
// times the cars' maxImpLinear). A taken contact is counted and
// remembered; the stone applies it.
int32_t netStoneTakeContact(scnINSTANCE* stone, netANIMSTATE* state, const gmnRECV_REC* message, float maxImpulse,
                            netSTONECONTACT* out);

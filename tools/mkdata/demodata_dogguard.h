// The demo data of the beach's dog and guard (mkdata_dogguard.cpp), beside
// the other creatures of tools/mkdata/demodata.h; race/world/world.h names
// what the dog and the guard ask for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/mkdata/demodata.h"

// A dog of the prototype DEMO_PROTO_DOG (class DEMO_DOG_CLASS) at home on
// the sand beside the loop's first straight (x -3.5, running -z), facing
// the road: its body (a box) with the five body objects, its three
// sequences, its attack volume (a box over DEMO_DOG_ATTACK: x0, z0, x1, z1)
// and its voice channel DEMO_DOG_CHANNEL (the growl, the yelp); its script
// asks for the coat DOG_TEX_COAT over its base texture DOG_TEX_PREFIX.
#define DEMO_PROTO_DOG "BeachDog"
#define DEMO_DOG_CLASS "Dog"
#define DEMO_DOG_PLACEMENT "Dog01"
#define DEMO_DOG_CHANNEL "dog_voice"
#define DEMO_DOG_GROWL "motor_idle"  // demo tones (tools/mkdata/demodata_sounds.h)
#define DEMO_DOG_YELP "car_brake"
inline constexpr float DEMO_DOG_HOME[3] = {-6.5f, 0.0f, -2.5f};
inline constexpr float DEMO_DOG_ATTACK[4] = {-9.0f, -8.0f, 0.0f, 4.0f};
// The dog's tuning (section DOG_SECTION, in the order of world.h's
// DOG_KEY_*): a cone of 35 degrees, the chase point 0.6 to 1.5 (slow) or 4
// (fast) ahead, reached within 0.3, attacks of 1.5 s, the run at speed 1.
inline constexpr demoTUNING_KEY DEMO_DOG[] = {{"ConeAngle", 35},   {"RadNear", 60},  {"RadFar_Near", 150},
                                              {"RadFar_Far", 400}, {"RadReach", 30}, {"TimeAttack", 150},
                                              {"AniSpeed", 100}};
// A guard of the prototype DEMO_PROTO_GUARD (class DEMO_GUARD_CLASS) on the
// sand beyond the loop's far straight (z 17, running -x), facing it: his body
// of the base textures DEMO_GUARD_TEX_1/2 (prefixes GUARD_TEX_PREFIX_1/2),
// his three sequences, the visibility volume over DEMO_GUARD_SEEN and the
// guard volume over DEMO_GUARD_HOLD (x0, z0, x1, z1), clear of the start (the
// cars wait unseen by him and by the dog); his script asks for the uniform.
#define DEMO_PROTO_GUARD "BeachGuard"
#define DEMO_GUARD_CLASS "Guard"
#define DEMO_GUARD_PLACEMENT "Guard01"
#define DEMO_GUARD_TEX_1 "military_man_1_body"
#define DEMO_GUARD_TEX_2 "military_man_2_head"
inline constexpr float DEMO_GUARD_POST[3] = {4.0f, 0.0f, 19.0f};
inline constexpr float DEMO_GUARD_SEEN[4] = {0.0f, 11.0f, 14.0f, 20.0f};
inline constexpr float DEMO_GUARD_HOLD[4] = {1.0f, 14.0f, 10.0f, 20.0f};
// Their files: six pictures (the dog's two coats, the guard's two base
// textures and two uniform textures) and the dog's tuning section.
constexpr size_t DEMO_DOGGUARD_FILES = 6 + 1;
// Their volumes: the dog's one, the guard's two ('EVOL' nodes of the map).
constexpr int32_t DEMO_DOGGUARD_VOLUMES = 3;

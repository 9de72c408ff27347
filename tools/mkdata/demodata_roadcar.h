// What the demo data builder writes for the beach's road cars and their gun
// tower, for its contract test and the game's tests (race/world/world.h
// names what the road cars ask for).
// Depends on nothing.
// Errors: none (constants only). Ownership: none. Threads: any.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/mkdata/demodata.h"

// Three road cars of the prototypes "Trailer", "Hammer" and "Btr" (class
// DEMO_ROADCAR_CLASS), placed at the start of the forward route. The forward
// route runs beside the loop's far side, behind the start: along z
// DEMO_ROADCAR_FORW_Z from x -DEMO_ROADCAR_HALF to +DEMO_ROADCAR_HALF in
// DEMO_ROADCAR_TIME seconds. The back route crosses the track: along x
// DEMO_ROADCAR_CROSS_X from z DEMO_ROADCAR_CROSS_Z0 (off the beach) over the
// loop's far side and its side along the wall to z DEMO_ROADCAR_CROSS_Z1, in
// front of the wall, in DEMO_ROADCAR_CROSS_TIME seconds. Both at 2 m a
// second, at height DEMO_ROADCAR_Y (the body's drop of 0.75 at pitch 0 sets
// the wheels on the ground). A headlight zone DEMO_ROADCAR_ZONE (box x0, y0,
// z0, x1, y1, z1) over the forward route's seaward part.
#define DEMO_ROADCAR_CLASS "RoadCar"
#define DEMO_ROADCAR_TRAILER "RoadTrailer01"
#define DEMO_ROADCAR_HAMMER "RoadHammer01"
#define DEMO_ROADCAR_BTR "RoadBtr01"
constexpr float DEMO_ROADCAR_FORW_Z = 19.0f;
constexpr float DEMO_ROADCAR_HALF = 22.0f, DEMO_ROADCAR_TIME = 22.0f, DEMO_ROADCAR_Y = 0.75f;
constexpr float DEMO_ROADCAR_CROSS_X = 1.5f, DEMO_ROADCAR_CROSS_Z0 = 24.0f, DEMO_ROADCAR_CROSS_Z1 = -8.0f;
constexpr float DEMO_ROADCAR_CROSS_TIME = 16.0f;
#define DEMO_ROADCAR_ZONE "roadcar_seaside"
constexpr int32_t DEMO_ROADCAR_VOLUMES = 1;  // trigger volumes of the level
inline constexpr float DEMO_ROADCAR_ZONE_BOX[6] = {5.0f, -1.0f, 18.0f, 22.0f, 3.0f, 21.0f};
// The trailer's script: Model/body 1 and Model/box 1 (textures "_01", and
// "treiler_box_02").
constexpr int32_t DEMO_ROADCAR_BODY = 1, DEMO_ROADCAR_BOX = 1;
// The headlights' texture: the lit half bright, the other dark (the
// trailer's halves along v, the jeep's along u).
#define DEMO_ROADCAR_LIGHT_V "roadcar_light_v"
#define DEMO_ROADCAR_LIGHT_U "roadcar_light_u"
constexpr uint32_t DEMO_ROADCAR_LIT = 0xFFFFF0A0, DEMO_ROADCAR_DARK = 0xFF202020;
// Tuning: the level's section (rdc_<level>) and the class's.
inline constexpr demoTUNING_KEY DEMO_ROADCAR_LEVEL[] = {
    {"Freq", 600}, {"Disp", 30}, {"Accel", 10}, {"Wheel", 720}, {"Slow", 0}};
inline constexpr demoTUNING_KEY DEMO_ROADCAR[] = {
    {"DeltaAlpha", 10}, {"ShadowY", 5}, {"ShadowR", 20}, {"TowerVel", 6000}, {"TowerShift", 200}};
// The files: two routes, the trailer's nine pictures, the two light
// pictures, two tuning sections (the wheel shadow's picture is the bursts').
constexpr size_t DEMO_ROADCAR_FILES = 2 + 9 + 2 + 2;

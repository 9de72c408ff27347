// The mini-maps of the ten tracks, by track index: each picture's name, its
// three calibration pairs (world (x, z) in metres, map (u, v) in texels of a
// RACE_TRACK_MAP_TEXELS-wide picture) and its checkpoints' marks. Kept in a
// header of plain constants so that whoever draws a track's picture fits it
// to the same pairs the race hands to the mini-map.
// Depends on the game's track count. Errors: none. Ownership: constant data.
// Threads: any.
#pragma once

#include "game/gm_types.h"

#include <cstdint>

#define RACE_TRACK_MAP_TEXTURE "trackmap_%d"     // track index + 1
constexpr int32_t RACE_TRACK_MAP_POINTS = 3;     // calibration points of a mini-map
constexpr int32_t RACE_TRACK_MAP_MARKS = 8;      // checkpoint marks of a mini-map
constexpr float RACE_TRACK_MAP_TEXELS = 512.0f;  // the map coordinates' scale

struct raceTRACK_MAP {
  float world[RACE_TRACK_MAP_POINTS][2];  // (x, z) in metres
  float map[RACE_TRACK_MAP_POINTS][2];    // (u, v) in texels
  float marks[RACE_TRACK_MAP_MARKS][2];   // (u, v) in texels; (0, 0) past the last checkpoint
};

inline constexpr raceTRACK_MAP RACE_TRACK_MAPS[GM_TRACK_COUNT] = {
    {{{-18.323f, -10.897f}, {-28.028f, 23.016f}, {-0.002f, -9.417f}},
     {{210, 252}, {125, 285}, {234, 294}},
     {{316, 213}, {174, 341}, {166, 279}, {260, 102}}},
    {{{-4.729f, -29.402f}, {-57.255f, -27.652f}, {7.858f, 23.748f}},
     {{225, 180}, {147, 282}, {343, 236}},
     {{275, 111}, {137, 399}, {218, 290}, {345, 252}}},
    {{{56.994f, -67.272f}, {-48.363f, 11.098f}, {-37.472f, -37.090f}},
     {{74, 222}, {392, 228}, {304, 304}},
     {{285, 339}, {309, 339}, {360, 170}, {254, 185}, {78, 241}}},
    {{{19.051f, -72.294f}, {-36.978f, -36.610f}, {64.694f, 23.494f}},
     {{109, 196}, {154, 350}, {352, 140}},
     {{276, 242}, {345, 130}, {227, 229}, {102, 184}, {144, 370}}},
    {{{-27.229f, 11.027f}, {33.128f, 38.586f}, {14.506f, -49.819f}},
     {{164, 188}, {153, 380}, {377, 235}},
     {{180, 263}, {215, 124}, {171, 236}, {231, 326}, {376, 233}, {318, 84}}},
    {{{-16.759f, 39.283f}, {-79.668f, -14.828f}, {18.392f, 11.452f}},
     {{277, 327}, {88, 317}, {300, 222}},
     {{374, 106}, {110, 265}, {203, 352}, {365, 186}}},
    {{{-72.889f, -34.100f}, {-63.047f, 42.411f}, {12.705f, 32.667f}},
     {{74, 274}, {228, 378}, {333, 223}},
     {{106, 298}, {196, 339}, {273, 191}, {391, 142}, {246, 297}}},
    {{{-48.963f, 15.002f}, {37.444f, 13.423f}, {43.375f, -59.481f}},
     {{91, 309}, {360, 300}, {371, 76}},
     {{311, 106}, {258, 190}, {310, 260}, {292, 286}, {190, 268}, {169, 316}, {350, 249}}},
    {{{-23.312f, 41.315f}, {36.898f, 30.005f}, {-25.369f, -41.338f}},
     {{358, 323}, {370, 157}, {139, 272}},
     {{370, 308}, {217, 277}, {78, 333}, {261, 229}, {379, 119}}},
    {{{41.932f, -56.758f}, {-80.347f, 12.027f}, {4.384f, 54.511f}},
     {{229, 398}, {372, 85}, {157, 141}},
     {{135, 311}, {133, 174}, {371, 79}, {298, 267}, {209, 399}}},
};

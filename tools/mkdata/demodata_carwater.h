// The cars' water effects in the demo data: the spray's, the wake's and the
// water trace's tuning, their curves and the water trace's pictures, and what
// their contract test looks for.
// Depends on nothing but the demo data's folders (demodata.h).
// Errors: the writer prints its failure and answers false.
// Ownership: none. Threads: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "tools/mkdata/demodata.h"

// DEMO_SLIDER_DIR: the sections "WATER_SPRAY", "whr_horse" and "wtr_trace"
// (integer sliders, none negative: the effects read them unsigned);
// DROVAK_SPLINE_DIR: the curves "wspr_int" (spray particles a second by
// km/h) and "wtr_text" (the trace's scroll in percent by km/h);
// DEMO_TEXTURE_DIR: the trace's flat pictures "wtr_trace" and
// "wtr_trace_alpha", named by the demo car's model as the wake's are.
struct demoCARWATER_KEY {
  const char* key;
  int32_t value;
};
struct demoCARWATER_SECTION {
  const char* name;
  const demoCARWATER_KEY* keys;
  size_t count;
};

// The spray: light blue-white, particles of 0.4 for 0.4 s (+-0.1), thrown up
// and out at 120 degrees (+-20) in a cone of 45 at 1.5 m/s (+-0.5), three
// times as big after 0.4 s, 2 cm outside the wheel.
inline constexpr demoCARWATER_KEY DEMO_SPRAY_KEYS[] = {{"ColorR", 230},
                                                       {"ColorG", 240},
                                                       {"ColorB", 255},
                                                       {"ColorA", 180},
                                                       {"DX", 4},
                                                       {"DY", 4},
                                                       {"TimeLife", 40},
                                                       {"TimeLifeDisp", 10},
                                                       {"ShiftX", 520},
                                                       {"AngleIncidence", 120},
                                                       {"AngleIncidenceDisp", 20},
                                                       {"AngleSpan", 45},
                                                       {"VelLen", 150},
                                                       {"VelLenDisp", 50},
                                                       {"Scale", 30},
                                                       {"TimeScale", 40},
                                                       {"OscillationLen", 1},
                                                       {"SpeedDecay", 50}};
// The wake: quads 0.24 long and 0.12 wide about a wheel (0.5 by 0.3 about
// the body), alpha 200, 5 mm over the water, a texture step each 0.1 s.
inline constexpr demoCARWATER_KEY DEMO_WAKE_KEYS[] = {{"ForwZ", 12},     {"ForwX", 6},   {"ForwZBody", 25},
                                                      {"ForwXBody", 15}, {"ForwA", 200}, {"NormalOffset", 5},
                                                      {"AnimDelay", 10}};
constexpr int32_t DEMO_WAKE_ALPHA = 200;
constexpr float DEMO_WAKE_HALF_LENGTH = 0.12f, DEMO_WAKE_HALF_WIDTH = 0.06f;
// The trace: a short bright leading end and a long faint trailing one.
inline constexpr demoCARWATER_KEY DEMO_WTRACE_KEYS[] = {
    {"ForwZ", 10},        {"BackZ", 30},      {"ForwX", 4},       {"BackX", 8},   {"ForwZBody", 15},
    {"BackZBody", 40},    {"ForwXBody", 10},  {"BackXBody", 16},  {"ForwA", 180}, {"BackA", 40},
    {"AnimDUVSpeed", 50}, {"AnimDUVMin", 50}, {"AnimDUVMax", 150}};
inline constexpr demoCARWATER_SECTION DEMO_CARWATER_SECTIONS[] = {
    {"WATER_SPRAY", DEMO_SPRAY_KEYS, std::size(DEMO_SPRAY_KEYS)},
    {"whr_horse", DEMO_WAKE_KEYS, std::size(DEMO_WAKE_KEYS)},
    {"wtr_trace", DEMO_WTRACE_KEYS, std::size(DEMO_WTRACE_KEYS)}};
// The trace's pictures (0xAARRGGBB): a pale foam and a half alpha.
constexpr uint32_t DEMO_WTRACE_ARGB = 0xFFE8F8FFu, DEMO_WTRACE_ALPHA_ARGB = 0x80FFFFFFu;
// The files: three sections, two curves, two pictures.
constexpr size_t DEMO_CARWATER_FILES = 7;

// Writes the sections, curves and pictures into `folder`.
bool mkdataWriteCarWater(const char* folder);

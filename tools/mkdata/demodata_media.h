// Names and contents of the demo data's media: two music tracks, each one
// steady chord (the menus' style 0 in FLAC, style 1 in Ogg Vorbis), found
// through the "Track" data path (DEMO_MUSIC_DIR) and registered by "TrackMP"
// lines of the command file DEMO_MEDIA_AUTOEXEC; the intro clip (Theora and
// Vorbis, one flat colour per quarter) in the same folder and its script
// "intro.ini" with two parts. The builder's media module writes them; its
// contract test reads them back.
// Depends on nothing. Errors, ownership: none. Threads: any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#define DEMO_MUSIC_DIR "Music"
// The command file with the "TrackMP" lines, written in the data folder: the
// game reads "autoexec.gm" from its configuration folder, so a player copies
// it there (the tests do).
#define DEMO_MEDIA_AUTOEXEC "autoexec.gm"

struct DemoChord {
  const char* file;
  int32_t style;
  int32_t vorbis;  // 0 FLAC, 1 Ogg Vorbis
  uint32_t hz[3];
};
constexpr uint32_t DEMO_MUSIC_RATE = 44100;  // stereo, the same in both channels
constexpr uint32_t DEMO_MUSIC_MS = 3000;
constexpr float DEMO_MUSIC_AMPLITUDE = 0.2f;  // of each note, full scale 1
inline constexpr DemoChord kDemoMusic[] = {
    {"menu_c.flac", 0, 0, {262, 330, 392}},  // C major
    {"race_a.ogg", 1, 1, {220, 262, 330}},   // A minor
};

#define DEMO_INTRO_VIDEO "intro.ogv"
constexpr uint32_t DEMO_INTRO_WIDTH = 160, DEMO_INTRO_HEIGHT = 120;
constexpr uint32_t DEMO_INTRO_FPS = 10;
constexpr uint32_t DEMO_INTRO_MS = 2000;
constexpr uint32_t DEMO_INTRO_HZ = 440;  // its sound, mono
// One flat colour (0xAARRGGBB) per DEMO_INTRO_MS / 4.
inline constexpr uint32_t kDemoIntroColours[] = {0xFFC02020u, 0xFF20C020u, 0xFF2020C0u, 0xFFC0C020u};
// The two parts of "intro.ini", in seconds: the first half, then from 1 s
// to the end.
constexpr float DEMO_INTRO_PART1[2] = {0.0f, 1.0f};
constexpr float DEMO_INTRO_PART2[2] = {1.0f, -1.0f};

// Files the media module writes: the tracks, the clip, "intro.ini" and the
// command file.
constexpr size_t DEMO_MEDIA_FILES = std::size(kDemoMusic) + 3;

// Writes the intro clip alone (for tests of its players); false after a
// message on stderr.
bool mkdataWriteIntroClip(const std::string& path);
// The texts of "intro.ini" and of the command file DEMO_MEDIA_AUTOEXEC as
// the builder writes them.
std::string mkdataIntroScriptText();
std::string mkdataMediaAutoexecText();

// Where the game finds its data below a data folder, and the text ids and
// settings it reads from there. The program and the demo data builder share
// these names so the files one writes are the files the other opens. Plain
// constants only: no code, no dependencies.
// Errors: none. Ownership: none; string literals. Threads: any.
#pragma once

#include <cstdint>

// ---- Files below the data folder -------------------------------------------

// The language folder holds one pair of string tables per language: the
// library's texts in "System", the game's texts in "Game", same file name.
#define DROVAK_LANGUAGE_DIR "Language"
#define DROVAK_LANGUAGE_SYSTEM_DIR "System"
#define DROVAK_LANGUAGE_GAME_DIR "Game"
#define DROVAK_LANGUAGE_EXT "tbl"
#define DROVAK_LANGUAGE_DEFAULT "English"

// The user's settings store, in the configuration folder.
#define DROVAK_SETTINGS_FILE "Drovak.vek"

// The pack; its entries read as files below the folder the pack lies in.
#define DROVAK_PACK_FILE "main.pak"
#define DROVAK_PACK_TEXT_DIR "Text"
#define DROVAK_PACK_README "readme.txt"

// Text curves.
#define DROVAK_SPLINE_DIR "Splines"
#define DROVAK_SPLINE_DEMO "demo.spl"

// Race settings as text, read through the preprocessor and expressions:
// "Key = expression" lines; the main file includes a second one. Every
// ".ini" and ".vek" file of the settings folders is a slider file, so the
// race text has an extension of its own.
#define DROVAK_RACE_DIR "Settings"
#define DROVAK_RACE_FILE "race.txt"
#define DROVAK_RACE_INCLUDE "laps.inc"
#define DROVAK_RACE_LAPS "Laps"

// ---- Texts of the game table -------------------------------------------------

constexpr int32_t DROVAK_TEXT_TITLE = 1;
constexpr int32_t DROVAK_TEXT_GREETING = 100;  // sub-id 0
constexpr int32_t DROVAK_SUB_GREETING = 0;
constexpr int32_t DROVAK_SUB_PACKED_FILES = 1;  // "packed files" heading
constexpr int32_t DROVAK_SUB_SETTINGS = 2;      // "settings" heading
constexpr int32_t DROVAK_TEXT_GOODBYE = 101;
constexpr int32_t DROVAK_TEXT_SESSION_NAME = 410;  // default network session name
constexpr int32_t DROVAK_TEXT_UNLOADING = 10800;   // corner caption while a map unloads
constexpr int32_t DROVAK_TEXT_CHAT1 = 20090;       // default quick chat texts 1 and 2
constexpr int32_t DROVAK_TEXT_CHAT2 = 20091;
// Per track t (0..9): display name, three description lines, map name (the
// level model's name the loaded map is matched against).
constexpr int32_t DROVAK_TEXT_TRACK_NAME = 40000;
constexpr int32_t DROVAK_TEXT_TRACK_TEXT1 = 40020;
constexpr int32_t DROVAK_TEXT_TRACK_TEXT2 = 40030;
constexpr int32_t DROVAK_TEXT_TRACK_TEXT3 = 40040;
constexpr int32_t DROVAK_TEXT_TRACK_MAP = 40050;
// Per track t (0..9) its pictures: textures named after its shot name,
// DROVAK_TRACK_SHOTS small ones ("<name>_0".."<name>_4") and a large one
// ("<name>_L").
constexpr int32_t DROVAK_TRACK_SHOTS = 5;
inline constexpr const char* DROVAK_TRACK_SHOT_NAMES[] = {
    "shot_Beach1", "shot_Country3", "shot_Beach3",   "shot_Urban2",   "shot_Country2",
    "shot_Beach2", "shot_Urban1",   "shot_Country1", "shot_Country4", "shot_Beach4"};
#define DROVAK_TRACK_SHOT_SMALL "%s_%i"
#define DROVAK_TRACK_SHOT_LARGE "%s_L"
constexpr int32_t DROVAK_TEXT_LOADING = 41920;  // under the loading and start-up pictures
// The pictures of the loading screen and the start-up's last frames, by
// their texture names: the desktop under both, the game's logo and two
// company logos of the start-up.
#define DROVAK_PICTURE_DESKTOP "Desktop"
#define DROVAK_PICTURE_LOGO "LogoDK"
#define DROVAK_PICTURE_LOGO_LEFT "LogoStudio"
#define DROVAK_PICTURE_LOGO_RIGHT "LogoPublisher"
// The cockpit: the caption of the last lap time, the demo race's notice.
constexpr int32_t DROVAK_TEXT_LAST_LAP = 41900;
constexpr int32_t DROVAK_TEXT_DEMO_RACE = 41903;
// The race set-up's names: car type t (0..2) at 40220 + t, AI player n
// (1..7) at 40500 + n - 1, the two split-screen players at 40508 and 40509.
constexpr int32_t DROVAK_TEXT_CAR_TYPE = 40220;
constexpr int32_t DROVAK_TEXT_AI_NAME = 40500;
constexpr int32_t DROVAK_TEXT_SPLIT_NAME = 40508;
constexpr int32_t DROVAK_TEXT_DEFAULT_PLAYER = 40507;  // the name of the first profile
// The race's event texts: "%s" the car's name, and for a lap "%s" its
// ordinal, the text at lap + DROVAK_TEXT_LAP_ORDINAL, where the language
// files keep them. Laps 10, 11 and 17..19 meet the interface's choice and
// unbound-key texts there (12, 13, 19..21), which win.
constexpr int32_t DROVAK_TEXT_PEOPLE_HIT = 20103;  // a person kicked or threw a car (its name)
constexpr int32_t DROVAK_TEXT_CAR_FINISHED = 20106;
constexpr int32_t DROVAK_TEXT_CAR_LAP = 20108;
// The resets' texts, "%s" the car's name: shot, drowned, put back from a
// reset zone.
constexpr int32_t DROVAK_TEXT_CAR_SHOT = 20102;
constexpr int32_t DROVAK_TEXT_CAR_DROWNED = 20105;
constexpr int32_t DROVAK_TEXT_CAR_RESET = 20107;
constexpr int32_t DROVAK_TEXT_LAP_ORDINAL = 2;

// ---- Texts of the start-up's error boxes ---------------------------------------
// By their ids in the game table, each with the English text a box shows,
// after its id, when the language's table lacks it; the language files carry
// them all.

struct DrovakText {
  int32_t id;
  const char* english;
};
constexpr int32_t DROVAK_TEXT_NO_3D_DRIVER = 400;  // the hardware dialog's three
constexpr int32_t DROVAK_TEXT_NO_VIDEO_MODE = 401;
constexpr int32_t DROVAK_TEXT_NO_WINDOW_MODE = 402;
constexpr int32_t DROVAK_TEXT_NO_PROFILE = 403;  // the first profile cannot be made
constexpr int32_t DROVAK_TEXT_PROFILE_NOT_SAVED = 404;
constexpr int32_t DROVAK_TEXT_NO_DEFAULT_FACE = 405;
constexpr DrovakText DROVAK_BOX_TEXTS[] = {
    {DROVAK_TEXT_NO_3D_DRIVER, "No 3D hardware driver was found."},
    {DROVAK_TEXT_NO_VIDEO_MODE, "The 3D driver offers no usable screen mode."},
    {DROVAK_TEXT_NO_WINDOW_MODE, "The 3D driver cannot run the game in a window."},
    {DROVAK_TEXT_NO_PROFILE, "The first player profile cannot be made."},
    {DROVAK_TEXT_PROFILE_NOT_SAVED, "The first player profile cannot be saved."},
    {DROVAK_TEXT_NO_DEFAULT_FACE, "The default face picture cannot be found."},
};

// ---- Settings the demo store carries -----------------------------------------

#define DROVAK_SETTINGS_SECTION "Demo"
#define DROVAK_SETTINGS_PLAYER "Player"  // string
#define DROVAK_SETTINGS_LAPS "Laps"      // int
#define DROVAK_SETTINGS_VOLUME "Volume"  // float

// ---- Fonts of the interface ----------------------------------------------------

// The text fonts' pages lie in the language's own folder (the language folder
// joined with the language's name): every "<stem>*.pxa" picture, each with
// its character list "<name>.dat" beside it, which names the characters of
// the page's cells in order (a blank skips a cell, a line break starts again
// at cell 0). The cockpit digits are the texture "cock_num" with the digit
// characters in its cells; the menu cursor is the texture "cursor".
#define DROVAK_FONT_SMALL_STEM "Velm20"
#define DROVAK_FONT_LARGE_STEM "Velm26"
#define DROVAK_FONT_LIST_EXT "dat"
#define DROVAK_FONT_DIGITS_PAGE "cock_num"
#define DROVAK_FONT_DIGITS_CHARS "0123456789:'/.,"
#define DROVAK_CURSOR_TEXTURE "cursor"

// ---- Textures ------------------------------------------------------------------

// A texture node ('GLTX') is a light map when its second state word has this
// bit: the game keeps a copy of its picture, read by the light-map lookups of
// moving objects after the picture went to the hardware.
constexpr uint32_t DROVAK_LIGHTMAP_TEXTURE_STATE = 0x1000;

// ---- Scene scripts -------------------------------------------------------------

// A script node ('SCRI') is a scene script when its second state word has
// this bit; the scene script player lists only those. Their text is not a
// message script, so writers also set the node's "not compiled" bit (0x04).
constexpr uint32_t DROVAK_SCENE_SCRIPT_STATE = 0x10;

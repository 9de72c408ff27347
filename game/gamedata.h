// Where the game finds its data below a data folder, and the settings it
// reads from there; the text ids of its string table are in game/gm_texts.h,
// included here. The program and the demo data builder share these names so
// the files one writes are the files the other opens. Plain constants only:
// no code, no dependencies but the text ids.
// Errors: none. Ownership: none; string literals. Threads: any.
#pragma once

#include <cstdint>

#include "game/gm_texts.h"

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

// Per track t (0..9) its pictures: textures named after its shot name,
// DROVAK_TRACK_SHOTS small ones ("<name>_0".."<name>_4") and a large one
// ("<name>_L").
constexpr int32_t DROVAK_TRACK_SHOTS = 5;
inline constexpr const char* DROVAK_TRACK_SHOT_NAMES[] = {
    "shot_Beach1", "shot_Country3", "shot_Beach3",   "shot_Urban2",   "shot_Country2",
    "shot_Beach2", "shot_Urban1",   "shot_Country1", "shot_Country4", "shot_Beach4"};
#define DROVAK_TRACK_SHOT_SMALL "%s_%i"
#define DROVAK_TRACK_SHOT_LARGE "%s_L"
// The pictures of the loading screen and the start-up's last frames, by
// their texture names: the desktop under both, the game's logo and two
// company logos of the start-up.
#define DROVAK_PICTURE_DESKTOP "Desktop"
#define DROVAK_PICTURE_LOGO "LogoDK"
#define DROVAK_PICTURE_LOGO_LEFT "LogoStudio"
#define DROVAK_PICTURE_LOGO_RIGHT "LogoPublisher"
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

// The shared game library libVEKGame20.so as its host sees it: the records its
// readers hand over, the names and signatures of its exports (looked up with
// vekFindRunTimeFunc by name and argument bytes), and the messages of the
// handler that the host installs as its '&CMD' address. The library keeps its
// own copy of the framework and data I/O (packs, string tables, math tables)
// and borrows the host's allocator, pools, stores and log through the service
// codes of vekDllInit (core/framework/vekapp.h).
// Errors: readers return -1, lookups null, dialogs -1 when they cannot run;
// nothing is thrown across the library's edge.
// Ownership: reader arrays and their records come from the host's allocator;
// the host frees every record, then the array, with vekFree. The Game table
// of VEKGameInitLang is the host's (vekFreeTable); the library keeps and
// frees the System table. Packs of SetPackFile stay open until the library's
// data I/O ends (GMP_DESTROY of its address).
// Threads: main thread only, like the host's framework.
#pragma once

#include <cstdint>

#include "core/messages/gmp.h"

struct vekSTRTABLE;
struct tioPACK;
struct rhwDRIVER;
struct rhwMONITOR;

// File name the host loads.
#define VEKGAME_LIBRARY "libVEKGame20.so"

// ---- Slider definitions ----------------------------------------------------

constexpr int32_t VEK_SLIDER_MAX = 50;  // definitions of one file
constexpr int32_t VEK_SLIDER_NAME = 64;
constexpr int32_t VEK_SLIDER_EXPLAIN = 256;
constexpr uint32_t VEK_SLIDER_FLOAT = 0x1;
constexpr uint32_t VEK_SLIDER_SPLINE = 0x2;

struct vekSlider {
  int32_t size;    // VEK_SLIDER_SIZE
  uint32_t flags;  // VEK_SLIDER_*, and the bits of the binary form's flag chunk
  char name[VEK_SLIDER_NAME];
  int32_t first;  // positions: first, last and current of the range
  int32_t last;
  int32_t current;
  float firstValue;  // values at the first and the last position
  float lastValue;
  char explain[VEK_SLIDER_EXPLAIN];
};
constexpr int32_t VEK_SLIDER_SIZE = 348;
static_assert(sizeof(vekSlider) == VEK_SLIDER_SIZE);

// ---- Sound data --------------------------------------------------------------

constexpr int32_t VEK_SOUNDDAT_MAX = 1000;  // entries of one file
constexpr int32_t VEK_SOUNDDAT_NAME = 64;

struct vekSoundDatEntry {
  int32_t size;  // VEK_SOUNDDAT_SIZE
  char name[VEK_SOUNDDAT_NAME];
  uint32_t value1;  // snd.dat: volume 0..100, applied as (value - 100) dB
  uint32_t value2;  // chn.dat: 0 mutes the channel
};
constexpr int32_t VEK_SOUNDDAT_SIZE = 76;
static_assert(sizeof(vekSoundDatEntry) == VEK_SOUNDDAT_SIZE);

// ---- Handler -------------------------------------------------------------------

// Priority of the host's '&CMD' address of the library.
constexpr int32_t VEKGAME_CMD_PRIORITY = 10;
// The handler answers 1 without doing anything to the console command
// GMP_COMMAND (the library has none), the class tick GMP_TIMER_CLASS and the
// game's GMP_INIT_APP to GMP_TERM; on GM_MSG_SCREEN_SIZE, which the host
// broadcasts after GMP_INIT_APP and on a video mode change, it puts its
// crash handler back (core/messages/gmp.h has the numbers).

// ---- Texts of the failure report -------------------------------------------------
// The report's own texts by their ids in the library's language table (the
// System table), with the English text it shows when the table lacks one; a
// code's text is the string of that id, string VEKG_TEXT_NO_TEXT when there
// is none. The language files carry them all.

struct vekgTEXT {
  int32_t id;
  const char* english;
};
constexpr int32_t VEKG_TEXT_NO_TEXT = 30000;     // a code without a text of its own
constexpr int32_t VEKG_TEXT_NO_SUBCODE = 30001;  // the sub error when there is none
constexpr vekgTEXT VEKG_FAIL_TEXTS[] = {
    {1029, "An application initialization routine failed"},
    {1032, "Unexpected error occured in module:"},
    {1034, "Error code:"},
    {1035, "Sub error:"},
    {1036, "Press \"More\" to show message list"},
    {1011, "Exit"},
    {1013, "More..."},
    {VEKG_TEXT_NO_TEXT, "No description of this error is known"},
    {VEKG_TEXT_NO_SUBCODE, "None"},
};

// Texts of the language and video set-up dialogs by their control ids (the
// language dialog's OK and the video set-up's Continue share 1009, and both
// dialogs' Shift box 1005; Exit is the failure report's 1011).
constexpr vekgTEXT VEKG_DIALOG_TEXTS[] = {
    {1015, "Choose language:"},
    {1005, "Only show this dialog when the 'Shift' key down"},
    {1009, "OK"},
    {1012, "Please select 3D hardware accelerator driver:"},
    {1014, "Screen resolution:"},
    {1010, "Run in window"},
    {1020, "Select driver monitor:"},
};
// The English text of a dialog or report text id ("" for none).
constexpr const char* vekgEnglish(int32_t id) {
  for (const vekgTEXT& t : VEKG_DIALOG_TEXTS)
    if (t.id == id) return t.english;
  for (const vekgTEXT& t : VEKG_FAIL_TEXTS)
    if (t.id == id) return t.english;
  return "";
}

// ---- Exports -------------------------------------------------------------------
// Each export with the name and argument bytes that vekFindRunTimeFunc takes
// ("_VEKGameInitDll@4" is found by its plain name).

struct vekgEXPORT {
  const char* name;
  int32_t argumentBytes;
};

// The handler of the library's '&CMD' address; the argument is ignored.
using VEKGAMEINITDLL = gmpPROC (*)(int32_t unused);
constexpr vekgEXPORT VEKG_INIT_DLL = {"VEKGameInitDll", 4};
// The splash window and the id of its status text, or null (headless: null).
using VEKSHOWSTARTUP = void* (*)(int32_t* textId);
constexpr vekgEXPORT VEKG_SHOW_STARTUP = {"VEKShowStartup", 4};
// Appends (kind, folder) to the library's folder table of 50.
using VEKGAMESETPATH = void (*)(const char* kind, const char* folder);
constexpr vekgEXPORT VEKG_SET_PATH = {"VEKGameSetPath", 8};
// Opens a pack in the library's own data I/O; null when it cannot.
using SETPACKFILE = tioPACK* (*)(const char* path, const char* password);
constexpr vekgEXPORT VEKG_SET_PACK_FILE = {"SetPackFile", 8};
// Replaces the library's language table (the old one is not freed); 1.
using VEKGAMESETLANGUAGE = int32_t (*)(vekSTRTABLE* table);
constexpr vekgEXPORT VEKG_SET_LANGUAGE = {"VEKGameSetLanguage", 4};
// Chooses a language pair below the folder: the Game table, or null
// (*found 0: no pair; 1: the choice was cancelled).
using VEKGAMEINITLANG = vekSTRTABLE* (*)(const char* languageFolder, int32_t* found);
constexpr vekgEXPORT VEKG_INIT_LANG = {"VEKGameInitLang", 8};
// The hardware record the video set-up reads (the render hardware's driver
// list and monitor table; the set-up reads the first four fields).
struct vekgHARDWARE {
  int32_t driverCount;
  rhwDRIVER** drivers;
  int32_t monitorCount;
  rhwMONITOR* monitors;
  int32_t currentMonitor;
  int32_t defaultMonitor;
};
// The video set-up over a vekgHARDWARE: 1 Continue (the "RHW" settings
// written), 0 Exit, -1 when it cannot run.
using VEKGAMEINITHWR = int32_t (*)(void* hardware);
constexpr vekgEXPORT VEKG_INIT_HWR = {"VEKGameInitHWR", 4};
// The start-up failure report: 1 after Exit, -1 when it cannot be shown.
using VEKFAILINIT = int32_t (*)(int32_t code);
constexpr vekgEXPORT VEKG_FAIL_INIT = {"VEKFailInit", 4};
using VEKFAILINITEX = int32_t (*)(int32_t code, int32_t subCode);
constexpr vekgEXPORT VEKG_FAIL_INIT_EX = {"VEKFailInitEx", 8};
// The text of a load failure code from the library's table, or null.
using VEKFAILLOAD = const char* (*)(int32_t code);
constexpr vekgEXPORT VEKG_FAIL_LOAD = {"VEKFailLoad", 4};
// Keeps an error or print line in the ring of 20; 1 when it filled the last slot.
using VEKGMDERRORCB = int32_t (*)(const char* line);
constexpr vekgEXPORT VEKG_ERROR_CB = {"VEKGmdErrorCB", 4};
// Readers: the count with the array in *out, or -1 with *out unchanged.
using VEKSETTINGSREAD = int32_t (*)(const char* fileName, vekSlider*** out);
constexpr vekgEXPORT VEKG_SETTINGS_READ = {"VEKSettingsRead", 8};
using VEKSOUNDDATREAD = int32_t (*)(const char* fileName, vekSoundDatEntry*** out);
constexpr vekgEXPORT VEKG_SOUNDDAT_READ = {"VEKSoundDatRead", 8};

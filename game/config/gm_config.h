// The game manager's configuration: the debug log and its output callbacks,
// the data path table and config.gm, the command line, the command files,
// the settings file and the start-up diagnostics.
// Depends on the framework and data I/O; the file names are the demo data's
// (game/gamedata.h).
// Errors: calls answer 1/0 and log the reason; a bad option or config.gm
// line is reported, never fatal by itself.
// Ownership: the manager owns the path table and the texts it hands out.
// Threads: main thread only, except the log writes, which are locked.
#pragma once

#include "game/gamedata.h"

#include <cstddef>
#include <cstdint>

// ---- debug log and output callbacks ----------------------------------------
// "game_dbg.log" lies in the configuration folder; when that folder cannot
// be written it goes to the fallback folder and the path is printed on
// stderr. Level filter: starts at GM_LOG_START_LEVEL, -debug replaces it,
// config.gm's Debuglevel raises it. Writes and the close are locked (other
// threads may log). Every channel text is also printed to the console while
// one is set; errors and prints also go to the shared library's error line.

#define GM_LOG_FILE "game_dbg.log"
constexpr uint32_t GM_LOG_START_LEVEL = 5;

// Finds an export of the shared library: (name, argument bytes) -> function
// or null. Installed by the library binding while the library is loaded
// (null when it is unloaded); the log and config.gm ask it for their
// optional exports, again on each use until found.
using gmLIBLOOKUP = void* (*)(const char* name, int32_t argumentBytes);
void gmSetLibraryLookup(gmLIBLOOKUP lookup);

// The console's print (text, never a format); null while there is none.
void gmLogSetConsole(int (*print)(const char* text));

int gmLogIsOpen();
const char* gmLogPath();  // the file the log writes (or wrote) to; "" before it opened

// ---- data path table and the configuration script --------------------------
// Records {kind, type, path, key} in the order of config.gm. A file is looked
// for under a type in the records of the preferred kind, then of "All".
// Folder names from config.gm go through the platform path layer (matched
// without case, '\' accepted); file names asked for must stay inside the
// record's folder.

constexpr int GM_PATH_NAME_MAX = 32;  // kind and type, with the zero
constexpr int GM_PATH_MAX = 260;
#define GM_PATH_KIND_ALL "All"
#define GM_CONFIG_GM "config.gm"

// Path types of config.gm's keywords; any other word used as a key is a type too.
#define GM_PATH_DB "DB"
#define GM_PATH_TXM "TXM"
#define GM_PATH_SOUND "Sound"
#define GM_PATH_TRACK "Track"
#define GM_PATH_SETTINGS "Settings"
#define GM_PATH_SCRIPT "Script"
#define GM_PATH_SPLINE "Spline"
// A folder of config.gm that begins with this word lies in the user's cache
// folder: $XDG_CACHE_HOME, else ~/.cache (no record without either).
#define GM_PATH_USER_CACHE "$XDG_CACHE_HOME"
// The folder of files the game makes once and keeps (the antennas' tables).
#define GM_PATH_CACHE "CacheDataPath"

struct gmPATH_REC {
  char kind[GM_PATH_NAME_MAX];
  char type[GM_PATH_NAME_MAX];
  char path[GM_PATH_MAX];  // no trailing delimiter
  int32_t key;             // texture quality of a "TXM" record, else 0
};

int gmPathInit();  // 1, or 0 when out of memory
void gmPathTerm();
int gmPathSetPref(const char* kind);  // null = "All"; length + 1
const char* gmPathGetPref();
// resolve: a path that begins with "." and a delimiter is joined to the configuration folder.
int gmPathAdd(const char* kind, const char* type, const char* path, int32_t resolve, int32_t key);
// The full name (a buffer overwritten by the next search), or null.
const char* gmPathFindFile(const char* type, const char* fileName);
// The path of the n-th (0-based) record of the type: preferred kind with
// that key first, then (preferred kind not "All") "All" records of any key.
const char* gmPathGet(const char* type, int32_t n, int32_t key);
int32_t gmPathCount();
const gmPATH_REC* gmPathAt(int32_t index);  // null out of range

// The pack password config.gm gave (PackPassword), else the built-in one.
// Kept out of the settings store, never logged or dumped.
const char* gmcPackPassword();

// ---- command line, command files and the settings file ---------------------
// Options: "-dev", "-assert" and -debug n, -ini folder, -map name, -lang
// folder, -pref kind (names without case). Configuration folder: -ini, else
// $XDG_CONFIG_HOME/drovak. Data folder: the demo data of the build tree, else
// of the install tree. The settings file "Drovak.vek" (store 0) is read from
// and written to the configuration folder, or the fallback folder when that
// cannot be written; a write goes through a temporary name and keeps ".bak".

#define GM_SETTINGS_FILE DROVAK_SETTINGS_FILE
#define GM_AUTOEXEC_GM "autoexec.gm"
#define GM_DEBUG_GM "debug.gm"

// Console commands: each line is broadcast to the class '&CMD' as
// GMP_COMMAND (text as the parameter) until a handler answers 0.
int32_t gmcIsDevMode();
const char* gmcConfigFolder();    // no trailing delimiter
const char* gmcDataFolder();      // the demo data folder
const char* gmcLanguageFolder();  // -lang, else "Language" below the configuration or data folder
const char* gmcStartupMap();      // -map, else ""
const char* gmcSettingsPath();    // set by gmcReadSettings; "" before
// Developer mode or a run without a display only (else ignored with a
// warning): -shot <file.png>, the
// file the frame on screen goes to when the game is asked to end; -drive
// <seconds>, a scripted race (the race layout's throttle held on a scripted
// keyboard from the start of the race, the game closed that many seconds
// later; without -map the seconds run from the start-up's end), for
// headless runs; -keys "<steps>", keys a player presses on the same
// scripted keyboard once the start-up is over (game/input/gm_drive.cpp
// reads the steps; with it the -drive seconds run from the race's start).
// "" and 0 when not given.
const char* gmcShotFile();
float gmcDriveSeconds();
const char* gmcKeyScript();

// Reads the settings file into store 0 (a missing or unreadable one is no error).
int gmcReadSettings(const char* fileName);
// Writes store 0 to the path gmcReadSettings chose; 1/0.
int gmcWriteSettings();
// Runs the lines of a command file of the configuration folder; 1, or 0 when
// it is missing or has errors.
int gmcExecFile(const char* fileName);
// Registers the settings defaults of the debug, video, sound, input and
// network modules, in that order; the network module's result.
int gmcRegisterModuleDefaults();
// The folder that takes the log and the settings file when the configuration
// folder cannot be written: $XDG_STATE_HOME/drovak (~/.local/state/drovak).
void gmGetProgramFilesDir(char* buffer, size_t size);

// ---- the game's files, for the setup program ---------------------------------
// The setup program finds what the game keeps where the game keeps it, by
// the game's own rules: the configuration folder, config.gm and the folders
// it names (gmPathGet), the fallback folder of the log and the settings file.

class VEKCommandLine;
// The configuration folder of a command line as the game takes it (-ini,
// else the default); 1, or 0 when -ini has no usable value.
int gmcFindConfigFolder(const VEKCommandLine* commandLine);
// The config.gm the game reads: the configuration folder's own, else the
// data folder's; "" when neither exists. A buffer the next call overwrites.
const char* gmcConfigScriptPath();
// Reads that script into the path table (after gmPathInit), as the game
// does at start-up: 1 without errors, 0 when missing or with errors.
int gmcReadConfigScript();

// ---- start-up diagnostics --------------------------------------------------
// Dumps into the debug log at level 0: the machine and the program (uname,
// /proc/cpuinfo, memory, displays, the program folder, the command files),
// written when the log opens, and the user's settings store. The pack
// password is masked wherever it would show.

void gmdDumpSystemInfo();
void gmdDumpConfig();

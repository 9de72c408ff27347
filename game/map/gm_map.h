// The game manager's maps: the loader 'GLOA' and the unloader 'GUNL', the
// loader record, the map path types and the per-face collision files.
// Depends on the engine's map record (engine/svc/svc.h) and the scene.
// Errors: a failed load reports its 7xx code through the shared library and
// unloads; the collision file reader refuses bad input and keeps nothing.
// Ownership: the loader owns its record and the loaded map's tree.
// Threads: main thread only.
#pragma once

#include "engine/svc/svc.h"

#include <cstddef>
#include <cstdint>

struct scnSCENE;

// ---- map loading and unloading ---------------------------------------------
// 'GLOA' 0 loads a map one stage per frame (0..53) so that the loading
// screen is drawn; 'GUNL' 0 unloads it (stages 0..7) in one of five modes.
// A failed load reports its 7xx code through the shared library and
// unloads with mode 1.

constexpr int32_t GM_LOAD_LAST_STAGE = 53;
// The map name limits (GM_MAP_NAME_MAX, GM_ENTRY_NAME_MAX) are the map
// record's (engine/svc/svc.h).
#define GM_DEFAULT_ENTRY "LevelEntry"
// Scene scripts of a map started by name: a race again, a race finished, a
// championship won.
#define GM_SCRIPT_RACE_AGAIN "RaceAgain"
#define GM_SCRIPT_LEVEL_FINISH "LevelFinish"
#define GM_SCRIPT_CHAMPIONSHIP_WIN "ChampionshipWin"

// Unload modes (the unloader's user data).
constexpr int32_t GM_UNLOAD_PREVIOUS = 0;    // the loader's own unload of the last map
constexpr int32_t GM_UNLOAD_CONSOLE = 1;     // back to the console (a failed load in developer mode)
constexpr int32_t GM_UNLOAD_MAIN_MENU = 2;   // also a failed load outside it
constexpr int32_t GM_UNLOAD_MODE_MENUS = 3;  // the menu screens of the game mode
constexpr int32_t GM_UNLOAD_QUIT = 4;        // the window was closed: quit afterwards

// The loader record: the map record GMP_INIT_MAP carries, and the load's
// own progress.
struct gmfLOADER : gmMAPRECORD {
  int32_t stage;
  int32_t hookResult;
};
const gmfLOADER* gmfGetLoader();

// 1 when 'GLOA' was created; 0 for a null map, while a load runs, or for a
// map name that is absolute or climbs out of its folder.
int gmfLoadScene(const char* map, const char* entryPoint);
// Creates 'GUNL' 0 with the mode; 1 when created.
int gmfUnloadScene(int32_t mode);
int32_t gmfGetLoadProgress();  // 0..100
const char* gmfGetMapName();

// Path types the loader searches: map files, and the per-face collision
// files of database maps.
#define GM_PATH_SCENE "ScenePath"
#define GM_PATH_CDTF "CDTFPath"
#define GM_MAP_EXT "qv"

// The per-face collision file ("<map>.cdtf"), little-endian: the magic, the
// major and minor version texts, the magic again, the entry count (the
// level's cell-object entries), then per entry in the grid's order a face
// bitmap (bit m of byte l marks face l * 8 + m) padded to a multiple of 4 of
// the file offset. The writer of the demo data uses the same constants.
#define GM_CDTF_EXT "cdtf"
constexpr uint32_t GM_CDTF_MAGIC = 'CDTF';
constexpr uint32_t GM_CDTF_MAJOR = 0x31202020;
constexpr uint32_t GM_CDTF_MINOR = 0x30202020;
constexpr uint32_t GM_CDTF_HEADER_SIZE = 20;
// Bytes of the bitmap of an object with that many faces (one for none).
constexpr int64_t gmCdtfBitmapBytes(int64_t faces) { return faces > 0 ? (faces - 1) / 8 + 1 : 1; }
// The file offset after padding.
constexpr int64_t gmCdtfPad(int64_t offset) { return (offset + 3) & ~int64_t{3}; }
// Reads a per-face collision file's bytes into the scene's grid: 1 read,
// 0 for another format, a wrong entry count, a file too short for its
// bitmaps, or a grid that has per-face data already (nothing is kept then).
int32_t gmfReadCdtf(scnSCENE* scene, const uint8_t* data, size_t size);

// Called after every step of 'GLOA' with the stage, its name and the step's
// result (1 next, 0 fail, -1 again): measurements and tests watch a load
// with it. Null removes it.
using gmfSTAGEHOOK = void (*)(int32_t stage, const char* name, int32_t result);
void gmfSetStageHook(gmfSTAGEHOOK hook);

// Internals of the game manager's maps shared between the files of
// game/map/: the loading stages and their failure codes, the handlers of
// 'GLOA' and 'GUNL', and the per-face collision file.
// Not for other folders: they use game/gm_local.h or the faces.
#pragma once

#include "game/gm_local.h"

// ---- map loading and unloading ---------------------------------------------
// A loading stage of 'GLOA': its action answers 1 next, 0 fail, -1 run again
// next frame (null: nothing to do, next); code is its failure code, 0 for
// the common 700.
struct gmLOADSTAGE {
  int32_t number;
  const char* name;
  int32_t (*action)();
  int32_t code;
};
constexpr int32_t GM_LOAD_FAIL_CODE = 700;

// The handlers of 'GLOA' and 'GUNL'.
int32_t _gmfLoadProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
int32_t _gmfUnloadProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self);

// Whether a map was loaded (or its load begun) and not yet unloaded.
int32_t _gmfMapLoaded();
void _gmfSetMapLoaded(int32_t loaded);  // the unloader clears it with the level

// Ends a running load for a quit as a failed load ends, without the failure
// report and without the unload of its own: the quit's unload follows.
void _gmfEndLoadForQuit();

// The loader's and unloader's answer to the broadcasts of a map's start and
// end, which reach them too: 1, they never refuse one; 0 for other messages.
int32_t _gmfMapBroadcast(uint32_t message);

// The per-face collision file into the scene's grid. Whether the grid
// already has per-face data (from the level file).
int32_t _gmfHasPerFace(const scnGRID* grid);

// The file at path: 1 loaded, or missing (the map loads without it); 0 for
// a file of another format, a wrong entry count, or one too short for its
// bitmaps (nothing is kept in the grid then).
int32_t _gmfLoadCdtf(scnSCENE* scene, const char* path);

// The bytes a file for this scene's level needs: header and padded bitmaps.
int64_t _gmfCdtfSize(const scnSCENE* scene);

// Model processing: operations that tools and the game's loader apply to a
// loaded model tree: collecting nodes, automatic names and renumbering,
// character-volume links, folders, shininess, enclosing volumes; the model,
// sequence, spline, texture and transform utilities; and the external model
// files that 'MODL' references point into.
// Depends on the model database (nodes, kinds, the QV file), the math and
// geometry libraries (matrices, bounding volumes) and the data I/O library
// (streams and file names for the external files).
// Errors: results only (0, -1 or null for a wrong node or a failure); a name
//   that cannot be restored is logged.
// Ownership: collected arrays belong to the caller (vekFree); nodes returned
//   by finds and by modLoadExtModel belong to their trees; external file trees
//   belong to the file table until modDropExtFiles or modTermExtFiles.
// Threads: main thread only; the finds of models and textures and the
//   external file table keep module state.
#pragma once

#include <cstdint>

#include "math/r3d.h"
#include "modeldb/mod.h"

// modpSeqSetName, modpSplGetType, modpCdtGetEntries and modpCdtFillEntries are
// declared in modeldb/mod.h: the kinds themselves call them while loading.

// ---- Collections, names, numbering --------------------------------------------

// The growing collectors enlarge their block by this many entries at a time.
constexpr int32_t MODP_COLLECT_STEP = 50;

// Collect the nodes passing the search flags (kind filter with MODF_PRUNE,
// MODF_FILTER, MODF_SHALLOW), in pre-order, into out (at most capacity);
// the State variants only nodes whose State/ExState/UsrState shares a bit
// with mask. Result: the number stored.
int32_t modpCollectObj(modOBJECT* start, uint32_t flags, modOBJECT** out, int32_t capacity);
int32_t modpCollectState(modOBJECT* start, uint32_t flags, modOBJECT** out, int32_t capacity, uint32_t mask);
int32_t modpCollectExState(modOBJECT* start, uint32_t flags, modOBJECT** out, int32_t capacity, uint32_t mask);
int32_t modpCollectUsrState(modOBJECT* start, uint32_t flags, modOBJECT** out, int32_t capacity, uint32_t mask);
// The same into a block that grows by MODP_COLLECT_STEP entries (vekRealloc
// of *array, which may be null); the block is always handed back through
// array and holds the count rounded up to whole steps. Short memory: 0.
int32_t _modpCollectObj(modOBJECT* start, uint32_t flags, modOBJECT*** array);
int32_t _modpCollectState(modOBJECT* start, uint32_t flags, uint32_t mask, modOBJECT*** array);
int32_t _modpCollectExState(modOBJECT* start, uint32_t flags, uint32_t mask, modOBJECT*** array);
int32_t _modpCollectUsrState(modOBJECT* start, uint32_t flags, uint32_t mask, modOBJECT*** array);

// Sends MOD_MSG_RESTORE_NAME to every MOD_ST_AUTONAME node from start down;
// a refusal is logged and the walk goes on. Always 1.
int modpSetAutoNames(modOBJECT* start);
// One node: 1, or 0 when its handler could not restore the name (logged).
int _modpSetAutoName(modOBJECT* node);
// Gives the nodes passing flags the IDs first, first + 1, ... in walk order;
// changed (optional) gets 1 when any ID differed. Result: nodes numbered.
int32_t modpSetIndices(modOBJECT* start, uint32_t flags, int32_t first, int* changed);

// ---- Character volumes, folders, materials -------------------------------------

// Links every 'CVOL' below start to the 'INST' (else 'DYNM') of each of its
// names inside the nearest 'MODL' above it.
void modpCVolSetCVolPtr(modOBJECT* start);
// Clears the links to volume (to any volume for null) below start.
void modpCVolClearCVolPtr(modOBJECT* start, const modOBJECT* volume);
// Index of name (letter case counts) in a 'CVOL' list; -1 when absent.
int32_t modpCVolFindName(const modOBJECT* volume, const char* name);
// Replaces a name of the list by a copy of newName; 0 when oldName is absent.
int modpCVolChangeName(modOBJECT* volume, const char* oldName, const char* newName);

// The first 'FOLD' below start that holds nodes of kind code ('0000' folders
// hold any kind); null when none.
modOBJECT* modpFldFind(modOBJECT* start, uint32_t code);
int modpFldIsUsed(const modOBJECT* node, uint32_t code);

// Shininess of every 'MATR' below start from its specular exponent:
// trunc(15 ln(exponent + 1)), 0 to 100. Result: materials converted.
int32_t modpMatExp2Shin(modOBJECT* start);

// ---- Enclosing volumes ('EVOL') --------------------------------------------------

// Turns the volume into type (MOD_VOL_NONE to MOD_VOL_SPHERE) through the
// old shape's enclosing box; 0 for a wrong node or type.
int modpVolChangeType(modOBJECT* volume, int32_t type);
// 1 when the point lies in the box, prism, sphere or oriented box; cylinders
// and empty volumes hold no point.
int modpVolIsBelongPoint(const modOBJECT* volume, const r3dV* point);
// Writes the source volume grown by amount (negative shrinks) into
// destination (type, shape, margin); valid (optional) gets 0 when the result
// is degenerate. 0 for wrong nodes or a type without a shape.
int modpVolCenter(modOBJECT* destination, const modOBJECT* source, float amount, int* valid);

// ---- Models, sequences, splines, textures --------------------------------------------

// Both finds walk through 'MODL', 'DESC' and 'FOLD' nodes only. The only
// 'MODL' whose ExState shares a bit with mask (null when none or several).
modOBJECT* modpModFind1stModel(modOBJECT* start, uint32_t exStateMask);
// The first such 'MODL' named exactly name (letter case counts); null.
modOBJECT* modpModFindName(modOBJECT* start, const char* name, uint32_t exStateMask);
// Scales an animated model whose only mesh has ID 1: the mesh's scale and the
// scale of its direct 'ANIM' children become scale; 0 when not applicable.
int modpModSetScale(modOBJECT* model, float scale);

// Gives the sequence and the 'ANIM' nodes of its ID (below the sequence's
// parent) a new ID; 0 for a wrong node.
int modpSeqSetIndex(modOBJECT* sequence, int32_t index);
// Destroys the sequence with those 'ANIM' nodes; 0 for a wrong node.
int modpSeqDelete(modOBJECT* sequence);

// Destroys every 'SPLN' below start whose spline has no keys (start itself
// only when it is not such a spline); result: splines destroyed.
int32_t modpSplEmptyClean(modOBJECT* start);

// The file name part of a 'TEXR' path (after the last '/', else the last
// '\'); null for another node or no path. Points into the node's path.
const char* modpTexExtractName(const modOBJECT* texture);
// The first 'TEXR' below start whose file name part is fileName, letter case
// ignored; null.
modOBJECT* modpTexFindName(modOBJECT* start, const char* fileName);

// ---- Transforms ---------------------------------------------------------------------

// Local matrix from position, rotation (degrees about X, Y, Z) and scale;
// world = local x the parent's world when the parent has a transform.
// 0 for a node without transform.
int _modpTRSCalcLTM(modOBJECT* node);
// The same for every transform node from start down, parents first.
void modpTRSCalcLTM(modOBJECT* start);
// Position 0, rotation 0, scale 1, identity matrices; 0 without transform.
int _modpTRSIdentity(modOBJECT* node);
void modpTRSIdentity(modOBJECT* start);
// Position, and the Z axis turned by the rotation alone (unit length
// whatever the scale); either output may be null. 0 without transform.
int _modpTRSGetPosDir(const modOBJECT* node, r3dV* position, r3dV* direction);

// ---- External model files -------------------------------------------------------------

constexpr int MOD_EXT_PATHS = 10;      // search folders
constexpr int MOD_EXT_PATH_MAX = 256;  // 255 characters and a zero

// 1 when a file name taken from data may be used below a data folder: not
// empty, not absolute (no leading '/', '\\' or drive), no "..".
int modpIsSafeName(const char* name);
// The value of a 'DESC' path key ("TexPath", "DBPath") when it passes
// modpIsSafeName; null otherwise. Points at the node's key.
const char* modpDescGetPath(const modOBJECT* descriptor, const char* key);

// Empties the table and sets the mode (non-zero: files are read as images
// and their streams stay open). 1.
int modInitExtFiles(int imageMode);
// Closes the kept streams, destroys every tree and empties the table.
void modTermExtFiles();
// Adds a search folder (once, letter case ignored; at most MOD_EXT_PATHS).
void modAddExtPath(const char* directory);
void modDelExtPath(const char* directory);
// Path of the first "<folder>/<name>.qv" of the search folders that is a QV
// file of the current format; null. The buffer is overwritten by the next
// call. Names that are absolute or hold a ".." part are refused (null).
const char* _modFindExtFile_Path(const char* name);
// Index of the loaded file whose requested name or path is name; -1.
int32_t _modFindExtFile_Nmb(const char* name);
// Root of a loaded file; null for an index outside the table or a dropped file.
modOBJECT* _modGetExtFile(int32_t index);
// Loads a file once; index in the table or -1. A dropped file loads again.
int32_t modLoadExtFile(const char* name);
// The model a 'MODL' reference stands for (the node itself when it is no
// reference); null when it cannot be found or read.
modOBJECT* modLoadExtModel(modOBJECT* node);
// Drops file index (-1: all): trees are destroyed (unless kept), or in image
// mode without force flushed to their skeleton.
void modDropExtFiles(int32_t index, int force);

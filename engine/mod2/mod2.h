// Conversion of model nodes into engine records: one 'MESH' node into a
// render object with its faces, texture layers, bounds and skin; the texture
// list of a model's 'GLTX' nodes; scene prototypes of animated models with
// their sequences, part poses, splines and volumes; the static level with its
// collision and hiding grids; placement descriptors from instance, marker and
// dynamic nodes.
// Depends on the model database and its kinds, render objects (engine/obj),
// the texture manager (engine/txm) and the scene's placement record.
// Errors: null or 0, a message on the error channel and vekErrorCode (the
// MOD2_ERR_* codes); every index taken from a model is checked, and an item
// with a bad one is skipped with a warning and counted (mod2GetErrorCount).
// Ownership: the caller owns the objects made and the texture list; with
// MOD2_OPT_COPY_VERTS clear an object takes the mesh's vertex and UV arrays.
// Threads: main thread only; the options, callback and error count are
// process-wide.
#pragma once

#include <cstdint>

#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "modeldb/mod.h"

struct txmTEXTURE;

// ---- Options ----------------------------------------------------------------------

constexpr uint32_t MOD2_OPT_COPY_VERTS = 0x00000001;    // copy vertex and UV arrays; else take them over
constexpr uint32_t MOD2_OPT_NO_COLLISION = 0x00000010;  // no collision grid
constexpr uint32_t MOD2_OPT_TAKE_COLLISION = 0x00000040;
constexpr uint32_t MOD2_OPT_NO_HIDING = 0x00000100;
constexpr uint32_t MOD2_OPT_TAKE_HIDING = 0x00000400;
constexpr uint32_t MOD2_OPT_NO_SCRIPTS = 0x00001000;
constexpr uint32_t MOD2_OPT_NO_ANIMATION = 0x00020000;
constexpr uint32_t MOD2_OPT_NO_SKIN = 0x00100000;
constexpr uint32_t MOD2_OPT_PERFACE = 0x00800000;
// What the game sets at start-up.
constexpr uint32_t MOD2_OPT_GAME = 0x00A12121;

// Codes left in vekErrorCode.
constexpr uint32_t MOD2_ERR_NONE = 0;
constexpr uint32_t MOD2_ERR_MEMORY = 1;
constexpr uint32_t MOD2_ERR_NO_PRISM = 2;
constexpr uint32_t MOD2_ERR_NO_SPHERE = 3;
constexpr uint32_t MOD2_ERR_NO_COLLISION = 4;
constexpr uint32_t MOD2_ERR_NO_HIDING = 5;
constexpr uint32_t MOD2_ERR_VISIBILITY = 6;  // a visibility spline that is not constant
constexpr uint32_t MOD2_ERR_NOT_LEVEL = 7;
constexpr uint32_t MOD2_ERR_NOT_ANIMATED = 8;  // a prototype model without MOD_MOD_STX_ANIMATION
constexpr uint32_t MOD2_ERR_SPLINE = 9;
constexpr uint32_t MOD2_ERR_BAD_INDEX = 10;  // a mesh whose ID does not fit a render object

// Called for every object made; its result is ignored.
using mod2CONVERTCB = int32_t (*)(objINSTANCE* object, modOBJECT* mesh);

void mod2SetOptions(uint32_t options);
uint32_t mod2GetOptions();
void mod2SetConvertCallback(mod2CONVERTCB callback);

// Items skipped for a bad index since the last reset.
int32_t mod2GetErrorCount();
void mod2ResetErrorCount();

// ---- Texture list -------------------------------------------------------------------

// One texture-manager texture (or null when the manager has none of that
// name) per 'GLTX' ID of a model.
struct mod2TEXLIST {
  int32_t count;
  txmTEXTURE** textures;
};

// Builds the list of the 'GLTX' nodes of a model, IDs 0 to count - 1 among the
// node and its direct children; 0 when an ID is missing or memory is short.
int mod2MakeTexList(modOBJECT* model, mod2TEXLIST* list);
void mod2FreeTexList(mod2TEXLIST* list);

// ---- Meshes -------------------------------------------------------------------------

// A new render object from a 'MESH' node, or null (no options, no callback,
// a mesh without its bounds, or a failure).
objINSTANCE* mod2ConvertObj(modOBJECT* mesh, const mod2TEXLIST* textures);

// ---- Prototypes -----------------------------------------------------------------------

// The scene's prototype of an animated 'MODL' node, made on first call (a
// prototype of the same name is returned as it is); null on failure, when
// nothing half-made stays in the scene. Poses, splines and volumes whose IDs
// or types fall outside the model's tables are skipped and counted.
scnPROTO* mod2MakeProto(modOBJECT* model, scnSCENE* scene, uint32_t flags);
// Puts a copy of a 'SPLN' node's spline, its keys moved one frame of the
// sequence earlier, into the pose's slot for the node's channel; 0 for an
// unknown channel or no spline.
int mod2MakeSpline(modOBJECT* node, modOBJECT* parent, modOBJECT* sequence, scnSEQTRACK* pose);

// ---- The level ------------------------------------------------------------------------

// Makes the scene's static geometry from the level 'MODL' node (ExState 0x01):
// the static object table (by mesh number) and tree, the collision grid of
// the 'COLL' node with ID 0 and the hiding grid of the 'HHID' node with ID 0.
// 1, or 0 (what was made stays in the scene, which scnFreeLevel frees).
// Collision entries and meshes numbered past the level's meshes are skipped
// and counted; hiding cells are copied unless MOD2_OPT_TAKE_HIDING.
int mod2ConvertStatic(modOBJECT* level, scnSCENE* scene);

// ---- Scripts ------------------------------------------------------------------------------

// The compiled script of the first 'SCRI' node among the node and its direct
// children; null with MOD2_OPT_NO_SCRIPTS, without such a node, for one marked
// not to compile, one without text, or a compile error. `label` names the
// script in messages.
scrpSCRIPT* mod2CompileScript(modOBJECT* node, const char* label);

// ---- Placements -----------------------------------------------------------------------

// Fills a placement descriptor from an instance, marker or dynamic node; 1.
int mod2MakeInstDesc(modOBJECT* node, scnPLACEMENT* out);

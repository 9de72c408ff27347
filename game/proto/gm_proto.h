// The game manager's prototypes: the scene prototypes of the models, the
// game's model database and the textures of its texture nodes, and the
// model converter's hooks.
// Depends on the model database, the scene and the texture manager (records
// only through pointers).
// Errors: calls answer null or 0 on failure and log the reason; texture
// failures go through the shared library's report.
// Ownership: the scene owns the prototypes, the texture manager the textures.
// Threads: main thread only.
#pragma once

#include <cstdint>

// ---- prototypes, textures and the game's model database --------------------
// A prototype is made once per model name and found again in the scene.
// Texture nodes become texture-manager textures with flags derived from
// the nodes' state words.

// UsrState bit of a database model that is made a prototype at start-up.
constexpr uint32_t GM_MODEL_USR_STARTUP = 0x1;

struct modOBJECT;
struct scnSCENE;
struct scnPROTO;
struct scnINSTANCE;
struct scnPLACEMENT;
struct objINSTANCE;

// The scene's prototype of the named model below the file root (the
// database root when null), made on first call; null on failure. A
// prototype kept from an earlier load gets the model's nodes of this load
// (its model field), which the load's end takes again.
scnPROTO* gmfFindProtoName(modOBJECT* fileRoot, scnSCENE* scene, const char* name);
// The 'MODL' node of that name below the root (the database root when
// null), or the first 'MODL' node when the name is null, unfolded and with
// its external model resolved; null when missing or unreadable.
modOBJECT* gmfLoadModel(modOBJECT* root, const char* name);
// Creates the textures of every texture node below (and including) the
// root with the pair {create flags, texture flags} completed per node;
// 1, or 0 when a texture cannot be created.
int32_t gmfCreateNodeTextures(modOBJECT* root, uint32_t createFlags, uint32_t textureFlags);
// The texture manager's failure callback of the game: reports 800 + error
// (800 for errors outside 1..13) through the shared library.
void _gmfTextureFailCB(const char* file, int32_t error);
// At the lowest render quality: drops the detail textures of a static model.
void gmfStripDetailTextures(modOBJECT* staticModel);
// ORs the bits a texture node's state words give into the pair (create
// flags: the texture's state flags; texture flags: its load flags).
void gmfTexLoadFlags(const modOBJECT* node, uint32_t* createFlags, uint32_t* textureFlags);

struct txmTEXTURE;
// The conversion hooks: the model converter's callback for every render
// object made from a mesh (state, material and draw flags from the mesh's
// words and name); the material flags of mesh names; the mode word of a
// texture from its node. Each answers 1.
int32_t gmfMeshConvertHook(objINSTANCE* object, modOBJECT* mesh);
int32_t gmfMaterialFlags(modOBJECT* mesh, objINSTANCE* object);
int32_t gmfTexModeFlags(const modOBJECT* node, txmTEXTURE* texture);

// Internals of the game manager's objects shared between the files of
// game/objects/: the framework's pre- and post-processor, an instance's
// scene object flags and its binding to an address.
// Not for other folders: they use game/gm_local.h or the faces.
#pragma once

#include "game/gm_local.h"

// ---- level hooks, the race address and the game's system addresses ---------
// The processors the framework runs around every handler (gmpSetPreProc,
// gmpSetPostProc): the pre-processor keeps ticks from inactive instances and
// keys from locked dialogs; the post-processor carries an instance's life
// (active after GMP_INIT, address gone after GMP_TERM, scene object gone
// with the address).
int32_t gmPreProcessor(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self,
                       int32_t* result);
int32_t gmPostProcessor(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self, uint32_t classId, int32_t result);

// An instance's scene object: the layer word's active bit is set once it
// accepted GMP_INIT; its distance limit is set before every GMP_INIT.
constexpr uint32_t GM_INST_ACTIVE = 0x1;
constexpr float GM_INST_INIT_DIST = 500.0f;
constexpr float GM_NO_DISTANCE = 2000000.0f;  // gmGetPlayerInstDist without both objects

// Creates the instance address of a scene object of the scene: the class
// (found by name, mode 2), its lowest free number, the class's handler and
// priority; the description goes with GMP_CREATE. The object keeps class id,
// number and address. Null when the class is missing or refuses.
gmpADDRESS* _gmBindInstance(scnINSTANCE* object, const char* className, const void* description);

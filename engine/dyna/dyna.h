// Dummy ('DUMM') and Dynamic ('DYNA') objects: the two classes of level
// objects that need no game logic of their own. A Dummy is inert; a Dynamic
// plays up to DYNA_ANIMS animations, each started by a numbered message (a
// sequence of its own animation data or a turn of named parts), sends an end
// message when a one-shot animation ends or is replaced, lets its sound
// follow it and, when toon shaded, draws dark silhouette edges around itself
// and the static level.
// Depends on engine/scn (the scene object, its script and animation),
// engine/obj (trees, normals), engine/rend (drawing), engine/svc (sound
// channels) and core/messages (the handlers); store 3 section "Toon" gives
// the silhouette width and grey.
// Errors: GMP_CREATE and GMP_INIT answer 0 on failure (out of memory, a bad
// script property); silhouette failures go to the error channel.
// Ownership: the class data hangs off the scene object (classData) and is
// freed on GMP_DESTROY together with the silhouette lists; parts and objects
// named in it belong to the scene.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "math/geometry/r3dgeo.h"

// ---- Types -----------------------------------------------------------------

constexpr uint32_t DUMM_CLASS = 'DUMM';
constexpr uint32_t DYNA_CLASS = 'DYNA';
constexpr int32_t DYNA_ANIMS = 20;
constexpr int32_t DYNA_ROTATIONS = 3;  // per axis
constexpr int32_t DYNA_EXEC_SIZE = 32;

constexpr uint32_t DYNA_ANIM_ONCE = 0x1;
constexpr uint32_t DYNA_ANIM_BACKWARD = 0x2;
constexpr uint32_t DYNA_HAS_SOUND = 0x1;

// Silhouette width per unit of camera depth is SilhWidth times this.
constexpr float DYNA_SILH_WIDTH_UNIT = 0.00002f;

struct dynaROTATION {
  objINSTANCE* part;  // null: unused
  float degreesPerSecond;
};

struct dynaANIM {
  uint32_t flags;     // DYNA_ANIM_*
  int32_t seq;        // -1: a rotation animation
  float speed;        // the section's scale times the Common scale
  float start;        // "from"
  float end;          // "to"; 0: play from the start time on the whole sequence
  uint32_t endClass;  // end notice: address and message (0: none)
  int32_t endNumber;
  uint32_t endMessage;
  char levelExec[DYNA_EXEC_SIZE];             // kept; nothing acts on it
  dynaROTATION rotations[3][DYNA_ROTATIONS];  // about X, Y, Z
};

// One edge of a silhouette object: the two faces that share it (faceB -1 on
// the border of an open mesh), the corner of the lower-numbered vertex in
// face A and of the higher-numbered one in face B.
struct silhEDGE {
  int32_t faceA, faceB;
  int32_t cornerA, cornerB;
};

struct silhOBJECT {
  objINSTANCE* object;
  int32_t edgeCount;
  silhEDGE* edges;
};

struct silhANIM {
  int32_t count;
  int32_t capacity;
  silhOBJECT* objects;
};

struct dynaDATA {
  scnINSTANCE* object;
  int32_t current;                // running animation, -1 none
  uint32_t triggers[DYNA_ANIMS];  // message that starts animation i (0: not configured)
  dynaANIM anims[DYNA_ANIMS];
  silhANIM* silhouettes;  // null unless toon shaded
  uint32_t flags;         // DYNA_HAS_SOUND
};

// ---- Handlers ----------------------------------------------------------------

// User data of both: the scene object. A Dummy's class data is a block that
// points back at its scene object.
int32_t dummProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// GMP_TIMER steps the running animation, GMP_RENDER (parameter: the view's
// gmCAMERA) draws the object and, when it has its silhouette record, the
// silhouettes; GMP_INIT reads the script properties. Any message that equals
// an animation's trigger then starts that animation (the first that matches),
// after sending the end notice of a running one.
int32_t dynaProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// ---- Silhouettes ---------------------------------------------------------------

// The edge list of one object (vekCalloc'd, the caller frees it); its count
// through `count`. Null with count 0 for an object without faces.
silhEDGE* dynaMakeEdges(const objINSTANCE* object, int32_t* count);
// Draws the silhouette edges of every listed object for the camera; the
// number of edge quads drawn.
int32_t dynaDrawSilhouettes(const silhANIM* silhouettes, r3dCamera* camera);

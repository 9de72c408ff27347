// The game manager's objects: game instances (scene objects bound to an
// address of their class), the viewport cameras, the classes' handlers and
// the pause broadcast.
// Depends on the message framework and the scene (records through pointers).
// Errors: calls answer null or 0 on failure with nothing left behind.
// Ownership: an instance's address owns its scene object; the manager owns
// the cameras.
// Threads: main thread only.
#pragma once

#include <cstdint>

struct scnINSTANCE;
struct scnPLACEMENT;
struct scnSCENE;

// ---- game instances and viewport cameras -----------------------------------
// A game object is a scene object bound to an address of its class. Focus
// channel 4 + n holds what player n controls, 8 + n the car of local player
// n, 12 + i what viewport camera i follows.

constexpr int32_t GM_FOCUS_CONTROL = 4;
constexpr int32_t GM_FOCUS_PLAYER_CAR = 8;
constexpr int32_t GM_FOCUS_CAMERA = 12;

struct gmCAMERA;
struct gmpADDRESS;

// Makes the scene object of a prototype of the scene and its address of the
// class (the prototype's class when the name is null or empty); sendInit
// sends GMP_INIT. Null on failure, with nothing left behind.
scnINSTANCE* gmCreateInstance(scnSCENE* scene, const char* className, const char* protoName,
                              const scnPLACEMENT* placement, int32_t sendInit);
// The same, and the class's handler gets the caller's creation record with
// GMP_CREATE (null: none). gmCreateInstance hands none: a handler never
// reads the placement as a record of its own.
scnINSTANCE* gmCreateInstanceParam(scnSCENE* scene, const char* className, const char* protoName,
                                   const scnPLACEMENT* placement, const void* create, int32_t sendInit);
// The scene of the game's maps; null before the start-up made it.
scnSCENE* gmGetScene();
scnINSTANCE* gmGetControlInst(int32_t player);
scnINSTANCE* gmGetPlayerInst(int32_t player);
scnINSTANCE* gmGetCameraTargetInst(int32_t camera);
float gmGetPlayerInstDist(int32_t player, const scnINSTANCE* object);  // 2000000 when either is missing
// The scene object bound to the address of a class and number (a car, a
// world object), or null when there is none.
scnINSTANCE* gmFindInstance(uint32_t classId, int32_t number);

gmCAMERA* gmCameraCreate(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t index);
int32_t gmCameraDestroy(gmCAMERA* camera);  // only the last camera can go
int32_t gmCameraGetCount();
gmCAMERA* gmCameraGet(int32_t index);
int32_t gmCameraSetTarget(gmCAMERA* camera, gmpADDRESS* address, intptr_t data);
gmpADDRESS* gmCameraGetTarget(gmCAMERA* camera, intptr_t* data);
gmCAMERA* gmCameraFindByInst(const scnINSTANCE* object);

// ---- classes, the system addresses and the message processors --------------
// Every class is registered once at start-up with its default priority;
// message scripts know the framework's and the game's life-cycle messages by
// name.

// A module above the game manager gives a class of the game's tables, or a
// system address, its handler; the classes and the system addresses take it
// when they are registered and created (until then a stand-in answers). A
// null proc puts the stand-in back.
using gmCLASSPROC = int32_t (*)(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData,
                                gmpADDRESS* self);
void gmSetClassProc(uint32_t classId, gmCLASSPROC proc);
// The handler set for a class, or null.
gmCLASSPROC gmGetClassProc(uint32_t classId);

// The pause of a race, broadcast with a gmPAUSE as GM_PAUSE: 'GSYS' switches the input
// to the menus while paused and to the race otherwise, and the sound and
// music pause with it. The race HUD sends it as it opens, so a race starts
// in race input.
constexpr int32_t GM_PAUSE_KEY = 1;      // the pause key or the pause state
constexpr int32_t GM_PAUSE_OVERLAY = 2;  // a screen laid over the running race
constexpr int32_t GM_PAUSE_HUD = 3;      // the race HUD opened
struct gmPAUSE {
  int32_t paused;  // 0 or 1
  int32_t kind;    // GM_PAUSE_KEY .. GM_PAUSE_HUD
};
// Broadcasts GM_PAUSE; the broadcast's result.
int32_t gmBroadcastPause(int32_t paused, int32_t kind);

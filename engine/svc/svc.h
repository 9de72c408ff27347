// Engine services: the table of calls the engine makes into the sound
// services and the game manager (prototype sound hook, sound channels,
// instance address creation, driver-data callbacks, screen aspect, viewport
// cameras, local players, typed key sequences). The engine calls through it;
// the game installs its real services at start-up. Until then every entry is
// a stand-in that does nothing and reports "none" or "off". Also the game
// manager's messages to the engine and the map record GMP_INIT_MAP carries.
// Depends on math/geometry for the camera record; game records are only
// pointed at.
// Errors: entries report as their services do; the stand-ins answer 0, null
// or the documented constant.
// Ownership: the installed table is copied; nothing is owned. The map record
// belongs to its sender and lives for the message only.
// Threads: install on the main thread before use; calls from the main thread.
#pragma once

#include <cstdint>

#include "core/messages/gmp.h"
#include "core/r3dtypes.h"
#include "math/geometry/r3dgeo.h"

struct gmpADDRESS;
struct modOBJECT;
struct scnINSTANCE;
struct scrpSCRIPT;

// ---- Types -----------------------------------------------------------------

constexpr uint32_t SVC_VERSION = 1;
constexpr int32_t SVC_MAX_CAMERAS = 10;
constexpr int32_t SVC_MAX_KEY_SEQUENCES = 150;

// A viewport camera of the game: its view, the address it follows (the last
// holder seen of its focus channel) with the data given with it, and its
// index 0..SVC_MAX_CAMERAS - 1, which also numbers the viewport.
struct gmCAMERA {
  r3dCamera camera;
  gmpADDRESS* target;
  intptr_t targetData;
  int32_t index;
};

using svcKEYSEQCB = void (*)(const char* text);

constexpr int32_t GM_MAP_NAME_MAX = 260;   // with the zero
constexpr int32_t GM_ENTRY_NAME_MAX = 64;  // with the zero

// The map being started, the parameter of GMP_INIT_MAP. The game's loader
// record begins with it.
struct gmMAPRECORD {
  char mapFile[GM_MAP_NAME_MAX];       // as loaded: a map file's path, or a database model's name
  char entryPoint[GM_ENTRY_NAME_MAX];  // the scene script started with the map
  modOBJECT* fileRoot;                 // the tree of a map file; null for a database map
  modOBJECT* staticModel;              // the map's level 'MODL' node
};

// Every entry once, in the table's order: X(result, name, parameters,
// stand-in). The list makes the table's fields, the stand-ins' table and the
// installer's takes (svc.cpp), and lets a test walk the entries.
// clang-format off
#define SVC_ENTRIES(X)                                                                                            \
  /* Sound services: the prototype hook, a channel played, and its position, velocity and cone orientation     \
     (null velocity and orientation take the defaults). */                                                      \
  X(int32_t, soundProtoHook, (void* record, int32_t code), noProtoHook)                                           \
  X(int32_t, channelPlay, (void* channel, int32_t state), noChannelPlay)                                          \
  X(void, channelSetPosition, (void* channel, const r3dV* pos, const r3dV* velocity, const r3dV* orientation),    \
    noChannelSetPosition)                                                                                         \
  /* Game manager: an object's address named (createInstance), the driver-data callbacks, the screen aspect,  \
     the viewport cameras, the local players and the typed key sequences. */                                    \
  X(int32_t, createInstance, (scnINSTANCE* object), noCreateInstance)                                             \
  X(int32_t, instCreateCB, (scnINSTANCE* object, intptr_t user), noInstCB)                                        \
  X(int32_t, instDestroyCB, (scnINSTANCE* object, intptr_t user), noInstCB)                                       \
  X(float, getScreenAspect, (), fixedAspect)                                                                      \
  X(int32_t, cameraGetCount, (), noCameras)                                                                       \
  X(gmCAMERA*, cameraGet, (int32_t index), noCamera)                                                              \
  X(scnINSTANCE*, getPlayerInst, (int32_t player), noPlayer)                                                      \
  X(int32_t, addKeySequence, (const char* text, svcKEYSEQCB callback), noKeySequence)
// clang-format on

#define SVC_FIELD(result, name, parameters, standIn) result(*name) parameters;
struct svcSERVICES {
  uint32_t version;  // SVC_VERSION
  SVC_ENTRIES(SVC_FIELD)
};
#undef SVC_FIELD

// ---- Messages of the game manager ------------------------------------------

// What the game manager broadcasts to the engine's effect classes, past the
// framework's own messages and the life-cycle numbers (core/messages/gmp.h).
constexpr gmpMSG<gmCAMERA> GMP_AFTER_CAMERA_CHANGE{103};
constexpr gmpMSG<gmCAMERA> GMP_RENDER{104};  // the camera of the view being drawn
// The map being started: the loader's record, whose head is the map record.
constexpr gmpMSG<const gmMAPRECORD> GMP_INIT_MAP{107};
constexpr gmpMSG<scnINSTANCE> GM_INSTANCE_GONE{125};  // the scene object that went
// A watched point entered or left a trigger volume (any volume, not only
// fog); parameter: the volume's compiled script, or null.
constexpr gmpMSG<scrpSCRIPT> GM_FOG_ENTER{126};
constexpr gmpMSG<scrpSCRIPT> GM_FOG_LEAVE{127};
constexpr gmpMSG<> GM_FRAME_TICK2{128};    // once a frame, after the timers
constexpr gmpMSG<> GM_RELOAD_PARAMS{133};  // tuning settings changed: read them again
constexpr gmpMSG<> GM_FRAME_TICK3{138};    // once a frame, after the cameras moved
constexpr gmpMSG<> GM_PART_KILL{141};      // to the particle class: kill every particle

// ---- Functions -------------------------------------------------------------

// The table in use; never null, every entry set.
const svcSERVICES* svcGet();
// Installs a table (copied); null entries keep the stand-ins, null or a table
// of another version restores every stand-in. 1 when installed, 0 otherwise.
int svcInstall(const svcSERVICES* services);

// The level's model-database root of a map record (GMP_INIT_MAP.read of the
// parameter): the map file's tree, else the level model; null for a null
// record or one without either.
modOBJECT* svcMapRoot(const gmMAPRECORD* map);

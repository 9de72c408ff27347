// The water of a level: the water manager 'WTRL' 0 with the sea objects,
// their levels of detail, tuning and surface animation, and the hooks of the
// other water modules (coast strips, waterfalls, streams and pools, shore
// waves, water sound, the rescue of computer cars) that the manager drives
// from the frame's broadcasts. It keeps the level-has-water flag and the
// water collision list that the water-only height query reads.
// Depends on the game manager (system addresses, cameras, settings, the
// scene), the race clock and the engine (render objects, textures, culling).
// Errors: handlers answer 1/0 as the message table says; geometry faults are
// logged and the object concerned is skipped or marked unusable.
// Ownership: the manager owns the water list and its objects; the render
// objects they animate belong to the scene.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/r3dtypes.h"

struct gmCAMERA;
struct gmMAPRECORD;
struct gmpADDRESS;
struct objINSTANCE;
struct OFL;
struct r3dCamera;
struct r3dFrustum;

// ---- names and constants ----------------------------------------------------

constexpr int32_t WLOD_PRIORITY = 79;
#define WLOD_TEX_SEA "sea"
#define WLOD_TEX_FOAM "sea_ foam_2"  // the blank belongs to the name
#define WLOD_TEX_ALPHA "sea_alpha"
#define WLOD_SEA_TAG "more"  // in a node's lower-cased name: a sea object
#define WLOD_LOD_TAG "LOD"   // followed by a digit 1..5 (1 the coarsest)
#define WLOD_BODY_SUFFIX " (body)"
#define WLOD_WATER_BOX "water_box"
#define WLOD_SECTION_PREFIX "WLOD_"        // + level + "_" + object, or + level
#define WLOD_SECTION_NO_LEVEL "WaterLOD_"  // + object, without a level name
#define WLOD_SECTION_DEFAULT "WaterLOD"    // the last resort
#define WLOD_SECTION_COMMON "WLOD_common"  // the level-of-detail distances
#define WLOD_VIDEO_SECTION "Video"         // store 0
#define WLOD_VIDEO_QUALITY "RenderQual"    // 0 coarsest and frozen, 1, 2 all levels
constexpr int32_t WLOD_LEVELS = 5;         // levels of detail of a piece
constexpr float WLOD_KEY_INTERVAL = 0.16676667f;
constexpr float WLOD_FAR = 2000000.0f;            // no distance / outside the water volume
constexpr int32_t WLOD_MAX_MERGED_INDEX = 32766;  // above: no seam or coarse-edge tables
constexpr int32_t WLOD_MAX_OUTLINE = 3000;        // shore outline edges of an object

// State flags of the render objects of the water.
constexpr uint32_t WLOD_STATE_NO_DRAW = 0x4;      // the scene does not draw it, the manager does
constexpr uint32_t WLOD_STATE_NO_CDT = 0x200000;  // ordinary collision queries skip it
constexpr uint32_t WLOD_STATE_OWNED = 0x800;      // animated by the water
constexpr uint32_t WLOD_RENDER_FLAGS = 0x800043;  // vertex colours, blended, three UV sets

// Vertex state flags.
constexpr uint32_t WLOD_V_OUTLINE = 0x1;
constexpr uint32_t WLOD_V_FOAM = 0x2;
constexpr uint32_t WLOD_V_FOAM_BLEND = 0x4;
constexpr uint32_t WLOD_V_SEAM = 0x100;
constexpr uint32_t WLOD_V_NEW = 0x200;
constexpr uint32_t WLOD_V_DONE = 0x400;

// Piece flags.
constexpr uint32_t WLOD_P_REPLACED = 0x4;  // replaced by a finer piece blending in

// ---- records ------------------------------------------------------------------

// The tuning of one sea object (store 3), every key mapped onto its value
// range; the derived values at the end.
struct WaterParams {
  float amp, angle, speed, period;
  float amp2, amp2Inverse, angle2, speed2, period2, length2;
  float posX, posZ;
  float angleFoam;
  float offset, magnetOffset, magnetRadius, alphaRadius, alphaPow, normalCoeff, alphaEnvMap;
  float distMin, distMax, scaleMin, scaleMax;
  float texScaleX, texScaleZ, texRadMin, texRadMax, texSpeedMin, texSpeedMax;
  float lod[WLOD_LEVELS];
  float distAlphaClampMin, distAlphaClampMax;
  float alphaMin, alphaMax, colorMin, colorMax, colorBlackMin, colorWhiteMax;
  float negativeDistMin, negativeDistMax, negativeCoef;
  float clampYImmediate, clampYScale, clampYScaleCoef;
  float distFoamBlendMin, distFoamBlendMax;
  // Derived.
  float cosAngle, sinAngle, cosAngle2, sinAngle2, cosFoam, sinFoam;
  float lowest, highest;  // the tracked height range of the surface
};

// One vertex of the merged list and of its four working copies.
struct WaterVertex {
  float x, y, z;
  float u, v;
  uint32_t colour;  // alpha in the top byte
};

struct WaterVertexState {
  uint32_t flags;  // WLOD_V_*
  int32_t stamp;   // update counter of the last update that touched it
  float shoreDist;
  float texRadius, texAngle, texSpeed;
  float phase, phase2, weight, alpha, radial, offset, offsetOutline;
};

// One level of detail of one piece of sea.
struct WaterPiece {
  objINSTANCE* object = nullptr;  // the mesh node
  objINSTANCE* body = nullptr;    // the node whose parent groups the chain
  uint32_t flags = 0;             // WLOD_P_*
  BBOX box{};
  int32_t index = -1, coarser = -1, finer = -1;
  int32_t level = 0;  // 0 the coarsest
  int32_t vertexCount = 0;
  int32_t staticNumber = -1;      // the mesh's index in the scene's static objects
  std::vector<int32_t> toMerged;  // mesh vertex -> merged vertex
  std::vector<int32_t> outline;   // the mesh's boundary loop, mesh vertices
  // T-junctions against every other piece: column j (pieceCount columns of
  // outline.size() rows) lists until a -1 the merged ends of piece j's
  // outline edge and this piece's outline position lying on it. Empty for
  // an object whose merged indices do not fit 16 bits.
  std::vector<int16_t> seamA, seamB, seamPos;
  std::vector<int16_t> coarseEdgeA, coarseEdgeB;  // per mesh vertex, -1 none
  int32_t blendFrom = -1, blendOther = -1, blendTarget = -1;
  float blend = 0.0f, blendDir = 0.0f;
  int32_t culled = 0;  // 0 seen by some camera this frame
};

// One sea object ("more" node) with every level of detail of its pieces.
struct WaterObject {
  std::string name;
  std::string section;
  WaterParams params{};
  std::vector<WaterPiece> pieces;
  int32_t initialised = 0;
  int32_t unusable = 0;          // a failed allocation: never animated
  std::vector<int32_t> display;  // indices of the pieces shown
  int32_t updateCounter = 0, keyStamp = 0;
  int32_t vertexCount = 0;
  std::vector<WaterVertexState> states;
  std::vector<WaterVertex> vertices;  // the merged base list
  std::vector<WaterVertex> current, previous, delta, next;
  std::vector<int32_t> outline;    // the shore outline, merged vertices in order
  std::vector<uint8_t> adjacency;  // pieces x pieces: i has vertices on j's outline
  int32_t seamTables = 0;          // 1 when the seam and coarse-edge tables exist
  float keyStart = 0.0f, nextKey = 0.0f, time = 0.0f, step = 0.0f;
  int32_t visibility = 0;  // 0 seen by some camera this frame (a new object counts as seen)
  float foamScrollU = 0.0f, foamScrollV = 0.0f;
  void* sound = nullptr;  // the water sound's record, on the last object only
  int32_t slicePos = 0;
};

// The manager's user data: the sea objects of the level.
struct WaterList {
  std::vector<WaterObject> objects;
};

// ---- the other water modules ----------------------------------------------------
// The manager calls these at the level's set-up (107), update (138), drawing
// (104), tear-down (108) and game start and end (109/110); a null entry is a
// module not installed (its set-up succeeds, it does nothing).
struct wlodMODULES {
  int32_t (*streamInit)(const gmMAPRECORD* map);
  void (*streamTerm)();
  void (*streamUpdateAll)(float dt);
  void (*streamRender)(gmCAMERA* camera);
  // Counts (out null) or writes the static numbers of the streams that are
  // water; in/out count, with a list its capacity on entry; 0 when full.
  int32_t (*streamCollectCDT)(int32_t* out, int32_t* count);
  int32_t (*waveInit)(const gmMAPRECORD* map, WaterList* list);
  void (*waveTerm)();
  void (*waveUpdateAll)(float dt);
  void (*waveRender)(gmCAMERA* camera);
  int32_t (*coastInit)(WaterList* list, const gmMAPRECORD* map);
  void (*coastTerm)();
  void (*coastUpdateAll)(float dt);
  void (*coastRender)(gmCAMERA* camera);
  int32_t (*fallInit)(const gmMAPRECORD* map);
  void (*fallTerm)();
  void (*fallUpdateAll)(float dt);
  void (*fallRender)(gmCAMERA* camera);
  int32_t (*soundInit)(WaterList* list, const gmMAPRECORD* map);
  void (*soundUpdate)(WaterList* list, float dt);
  void (*soundTerm)(WaterList* list);
  void (*aiEmuInit)(gmpADDRESS* self, WaterList* list);
  void (*aiEmuTerm)(gmpADDRESS* self);
};

// Installs the modules' entries (copied; null: none).
void wlodSetModules(const wlodMODULES* modules);

// ---- the water manager --------------------------------------------------------

int32_t wlodHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
// Gives 'WTRL' its handler; before the start-up (gmInstallProgramClasses).
void wlodInstall();
// 1 from the set-up of a level whose root name holds "beach" or is
// "country_1" or "country_3" (case-sensitive) to its tear-down.
int32_t wlodLevelHasWater();
// The water list of the level loaded, null without one.
WaterList* wlodGetList();
// The water clock (the race clock at the frame's start) and its last step.
float wlodGetClock();
float wlodGetTimeStep();
// Video/RenderQual of store 0 (0 when missing).
int32_t wlodRenderQuality();
// The level's name: its root node's name ("" without one).
const char* wlodLevelName();
// Collision queries see the listed water objects (1) or skip them (0).
void wlodCDTEnable(int32_t enable);
// Keeps the result list's entries whose object is listed water; 0 without a
// list or before the collision list exists.
int32_t wlodCDTFilter(OFL* list);
// The water collision list as it stood at the last late update.
int32_t wlodCDTCount();
const int32_t* wlodCDTObjects();

// ---- sea objects ------------------------------------------------------------------

// Builds the sea objects of the level into the list; 0 without a list or
// scene.
int32_t wlodInit(const gmMAPRECORD* map, WaterList* list);
// The tuning section of an object; 1 when it exists after the call (it is
// made when missing).
int32_t wlodFindSection(const char* level, const char* object, std::string* section);
// Reads the section into the block: 0 when it is missing, else 1 when a
// wave angle or a texture motion range changed.
int32_t wlodReadParams(const char* section, WaterParams* params);
void wlodFreeObjects(WaterList* list);

// ---- sea animation ------------------------------------------------------------------

void wlodResetVisibility(WaterObject* object);
void wlodCullObject(WaterObject* object, const r3dCamera* camera, const r3dFrustum* frustum);
void wlodRenderObject(WaterObject* object, gmCAMERA* camera);
void wlodComputeVertexParams(WaterObject* object);
// One surface update; positions: cameraCount x 3 floats. first: the two
// updates that initialise the object after a load.
void wlodUpdateObject(WaterObject* object, int32_t cameraCount, const float* positions, int32_t first);

// 1 for a level name that holds water: it holds "beach" or is "country_1"
// or "country_3" (case-sensitive).
int32_t wlodIsWaterLevel(const char* name);

// ---- scene -----------------------------------------------------------------------
// The scene the water works on: the game's, or the one tests gave.
struct scnSCENE;
scnSCENE* _wlodScene();

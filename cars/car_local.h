// Internals of the cars module: calls between its files and the physics entry
// points the class and the set-up call. Nothing outside cars/ includes it.
#pragma once

#include "cars/car.h"
#include "cars/car_path.h"
#include "cars/car_sfx.h"
#include "game/gm_nettable.h"
#include "game/gm_tables.h"

struct r3dCamera;

#include <cstdint>

// ---- class ---------------------------------------------------------------------

int32_t _carClassInit();
void _carClassTerm();
int32_t _carCreate(scnINSTANCE* object, const carCREATE* create);
void _carDestroy(scnINSTANCE* object);
int32_t _carInitInstance(carCAR_DATA* car);
void _carTermInstance(carCAR_DATA* car);
bool carGhostMode();  // a time trial against stored ghosts

// One action of the player's action map: its code 0..9, state bits and amount.
struct carACTION {
  int32_t code;
  int32_t state;  // bit 0 held, bit 1 analog, bits 2 and 3 the source bits
  float amount;
};
carCONTROL carControlFromAction(int32_t state, float amount);
// The body of a car tree: "ENVIR_CAR_BODY_body", else "ENVIR_CAR_BODY"; null when none.
objINSTANCE* carFindBody(objINSTANCE* tree);

// ---- render extras (car_render.cpp) ------------------------------------------------

// Environment classes of render objects: an object takes part while its state
// flags hold CAR_ENV_OBJECT; its class is the low bits of its extra flags.
constexpr uint32_t CAR_ENV_OBJECT = 0x40000000;
constexpr uint32_t CAR_ENV_CLASS_MASK = 0x7;
constexpr int32_t CAR_ENV_BODY = 1;      // alpha "EnvMapBody" over white
constexpr int32_t CAR_ENV_GRE1 = 2;      // alpha "EnvMapGRE1" over white
constexpr int32_t CAR_ENV_GRE2 = 3;      // alpha "EnvMapGRE2" over white
constexpr int32_t CAR_ENV_UPGRADES = 4;  // "EnvMapUpgrades" in all four bytes
constexpr int32_t CAR_ENV_CLASSES = 4;
constexpr uint32_t CAR_ENV_RENDER = 0x4000;  // render flag: the driver draws the environment layer
// The colour word of each class 1..4, at index class - 1.
struct carENV_INTENSITY {
  uint32_t colour[CAR_ENV_CLASSES];
};

// The draw state cleared, the bodies found and marked, the environment
// colours applied to every tree, the shadow textures looked up; 1.
int32_t carRenderInitChar(carCAR_DATA* car);
// This frame's blob shadow of a local player's car (while "VIDEO_CarShadow").
void carRenderShadow(carCAR_DATA* car);
// The car drawn for one viewport camera (null: at the car's own level).
void carRender(gmCAMERA* camera, carCAR_DATA* car);
// The car light switched on for the draw of a tree of `level` (on 1), or off.
void carRenderLight(gmCAMERA* camera, carCAR_DATA* car, int32_t level, int32_t on);
// The environment colours of the tree to be drawn, by distance and light level.
void carRenderEnvLevel(gmCAMERA* camera, carCAR_DATA* car, scnINSTANCE* tree, int32_t level);
// Every taking-part object of the tree gets the colour word of its class.
void carApplyEnvClasses(objINSTANCE* tree, const carENV_INTENSITY* intensity);
// The dirt layer over the body of the tree drawn for the camera, after the
// car's draw (while "Video_DirtCarEff" and the car was drawn this frame).
void carRenderDirt(gmCAMERA* camera, carCAR_DATA* car);

// ---- upgrades --------------------------------------------------------------------

// The levels on the three detail levels, then on the car itself.
int32_t carSetupAllUpgrades(carCAR_DATA* car, int32_t resonator, int32_t booster, int32_t tire, int32_t skin);

// ---- physics (implemented by the physics files) ------------------------------------

// Steps every ready car by the frame time.
void carStep(float frameTime);

// Wheel spheres within this distance of geometry touch the ground.
constexpr float CAR_WHEEL_PROBE = 0.006f;
// "No limit" of the physics: a time, a rate or a distance never reached.
constexpr float CAR_NO_LIMIT = 2000000.0f;
// Limits of the contact lists.
constexpr int32_t CAR_MAX_CONTACTS = 50;
constexpr int32_t CAR_MAX_SPHERES = CAR_MAX_WHEELS + 9;
constexpr int32_t CAR_MAX_FORCES = 32;
constexpr int32_t CAR_MAX_PIECES = 16;

// The tyre frame of one wheel contact.
struct carTYRE_FRAME {
  int32_t wheel;
  float radius;         // effects query only
  objINSTANCE* object;  // effects query only
  r3dV point;
  r3dV lever;  // point − body position
  r3dV normal;
  r3dV lateral;
  r3dV longitudinal;
  cdtRESULT hit;
};

// Gathers the force pairs that the body sums.
struct carFORCES {
  int32_t count;
  r3dV points[CAR_MAX_FORCES];
  r3dV forces[CAR_MAX_FORCES];
};

void carAddForce(carFORCES* f, const r3dV& point, const r3dV& force);  // dropped when full
// Angle between two directions in degrees; 0 when either is shorter than 1e-6.
float carAngleDeg(const r3dV& a, const r3dV& b);
int32_t carHeld(const carCAR_DATA* car, int32_t action);

using carDERIVATIVE_FN = void (*)(carCAR_DATA* car, float dt, carSTATE_VEC* derivative, int32_t count,
                                  carCONTACT* contacts, const r3dV* linear, const r3dV* angular);

// Step and integrator (car_phys.cpp).
void carStepAll(float frameTime);
// The pieces of a frame: 0.02 s pieces and two halves of the rest; count out.
int32_t carSplitFrame(float frameTime, float* pieces, int32_t max);
void carStepPiece(carCAR_DATA* car, float dt);
void carSubStep(carCAR_DATA* car, float dt);
void carStateDerivative(carCAR_DATA* car, float dt, carSTATE_VEC* derivative, int32_t count, carCONTACT* contacts,
                        const r3dV* linear, const r3dV* angular);
// The derivative of a body moving freely: position by its velocity,
// orientation by its angular velocity; every other element 0.
void carCoastDerivative(const carCAR_DATA* car, carSTATE_VEC* d);
void carEulerStep(carCAR_DATA* car, const carSTATE_VEC* state, float dt, carSTATE_VEC* out, carDERIVATIVE_FN fn,
                  int32_t count, carCONTACT* contacts, const r3dV* linear, const r3dV* angular);
float carLimitStep(carCAR_DATA* car, float dt, int32_t count, carCONTACT* contacts);
// The car's matrix (scene object frame) from its body.
void carGetCarMatrix(const carCAR_DATA* car, r3dM* m);
// The matrix and speed carSetState would give the car for a state, with the
// car left as it is (a state looked at, not taken).
void carStatePlacement(const carCAR_DATA* car, const carSTATE_VEC* state, r3dM* m, float* speed);
// rbGetWorldInertia and rbUpdateWorldInvInertia of the car's body, through
// the car's pose memo.
void carGetWorldInertia(const carCAR_DATA* car, r3dM* out);
void carUpdateWorldInvInertia(carCAR_DATA* car);
void carSyncSceneObject(carCAR_DATA* car);
void carGetStatePos(const carSTATE_VEC* s, r3dV* out);
void carSetStatePos(carSTATE_VEC* s, const r3dV* v);
void carGetStateQuat(const carSTATE_VEC* s, r3dQ* out);
void carSetStateQuat(carSTATE_VEC* s, const r3dQ* q);
void carGetStateMomentum(const carSTATE_VEC* s, r3dV* out);
void carSetStateMomentum(carSTATE_VEC* s, const r3dV* v);
void carGetStateAngMomentum(const carSTATE_VEC* s, r3dV* out);
void carSetStateAngMomentum(carSTATE_VEC* s, const r3dV* v);
void carGetStateSprings(const carSTATE_VEC* s, float out[CAR_MAX_WHEELS]);
void carSetStateSprings(carSTATE_VEC* s, const float lengths[CAR_MAX_WHEELS]);
float carGetStateSteer(const carSTATE_VEC* s);
void carSetStateSteer(carSTATE_VEC* s, float degrees);

// Tyres, engine and drive (car_drive.cpp).
int32_t carDriveForces(carCAR_DATA* car, float dt, int32_t count, carCONTACT* wheelContacts, carFORCES* out);
int32_t carTyreForces(carCAR_DATA* car, float dt, carFORCES* out, int32_t count, carCONTACT* wheelContacts);
void carSelectTyres(carCAR_DATA* car, float dt, int32_t* tyreCount, carTYRE_FRAME* frames, carFORCES* out,
                    int32_t count, carCONTACT* wheelContacts, int32_t* brake);
void carBuildTyreFrame(const carCAR_DATA* car, const carCONTACT* contact, float steerDegrees,
                       carTYRE_FRAME* frame);
float carEngineForce(carCAR_DATA* car, float* restriction);
float carDragForce(const carCAR_DATA* car, r3dV* force);
float carTyreGrip(carCAR_DATA* car, int32_t rear);
int32_t carIsDrifting(const carCAR_DATA* car);
void carSurfaceDrag(carCAR_DATA* car, float dt, int32_t count, carCONTACT* wheelContacts, carFORCES* out);

// Contacts, response, suspension and wheels (car_contact.cpp).
constexpr int32_t carSPHERES_WHEELS = 0;
constexpr int32_t carSPHERES_BODY = 1;
constexpr int32_t carSPHERES_ALL = 2;
void carGetWheelHub(const carCAR_DATA* car, int32_t wheel, int32_t withClearance, r3dV* hub);
void carGetWheelDirs(const carCAR_DATA* car, int32_t wheel, r3dV* rolling, r3dV* axle);
int32_t carFindContacts(carCAR_DATA* car, RigidBody* body, float probe, int32_t* count, carCONTACT* contacts,
                        int32_t max, int32_t mode, int32_t multi, int32_t wheelLimit, carCONTACT* wheelBuffer);
int32_t carContactsAll(carCAR_DATA* car, float probe, int32_t mode, int32_t* count, carCONTACT* contacts,
                       int32_t max);
int32_t carContactsMulti(carCAR_DATA* car, float probe, int32_t mode, int32_t* count, carCONTACT* contacts,
                         int32_t max);
int32_t carContactsWheels(carCAR_DATA* car, float probe, int32_t* count, carCONTACT* contacts, int32_t max,
                          carCONTACT* wheelBuffer);
// 1 when any sphere of the mode is within `probe` of geometry.
int32_t carSpheresTouch(carCAR_DATA* car, float probe, int32_t mode);
void carAddContactEvents(carCAR_DATA* car, int32_t bodyList, int32_t count, const carCONTACT* contacts);
void carClearContactEvents(carCAR_DATA* car);
void carCollisionBisect(carCAR_DATA* car, const carSTATE_VEC* start, float t, int32_t wheelCount,
                        carCONTACT* wheelContacts, int32_t* count, carCONTACT* contacts, int32_t max, float* tOut,
                        const r3dV* linear, const r3dV* angular);
void carApplyBodyFriction(int32_t count, carCONTACT* contacts, float t);
void carContactImpulse(carCONTACT* contact, float dv, r3dV* impulse);
void carComputeForces(carCAR_DATA* car, float dt, int32_t count, carCONTACT* wheelContacts);
void carSpringTorque(carCAR_DATA* car, float dt, r3dV* torque, int32_t count, carCONTACT* wheelContacts);
void carSpringForces(carCAR_DATA* car, float dt, carFORCES* out, int32_t project, int32_t count,
                     carCONTACT* wheelContacts);
float carSpringForce(const carWHEEL* wheel, float dt);
void carSpringForceTotal(carCAR_DATA* car, float dt, r3dV* force, int32_t count, carCONTACT* wheelContacts);
int32_t carProbeWheels(carCAR_DATA* car, float dt, int32_t afterCollision, int32_t* jammed);
int32_t carWheelQuery(carCAR_DATA* car, int32_t wheel, cdtRESULT* hit);
int32_t carSeatWheel(carCAR_DATA* car, int32_t wheel, float limit, const cdtRESULT* hit);
void carDropWheel(carCAR_DATA* car, int32_t wheel, float amount);
int32_t carWheelJammed(carCAR_DATA* car, const r3dV* hub, float radius);
void carSetClearance(carCAR_DATA* car);
void carUpdateWheelSpin(carCAR_DATA* car, float dt);
int32_t carGetWheelContact(carCAR_DATA* car, RigidBody* body, int32_t wheel, float probe, carCONTACT* contact);
// Where a wheel meets the ground (1) or, off the ground, the bottom of the
// wheel below its hub (0); `carMatrix` is the car's matrix as it stands
// (carGetCarMatrix), made once by a caller that asks for several wheels.
int32_t carGetWheelGround(carCAR_DATA* car, const r3dM* carMatrix, int32_t wheel, r3dV* point);
int32_t carGetWheelTyreFrame(carCAR_DATA* car, int32_t wheel, float probe, carTYRE_FRAME* frame);
int32_t carGetWheelSlip(carCAR_DATA* car, int32_t wheel, float probe, float* lateralSpeed, carTYRE_FRAME* frame);
float carGetWheelSpinSlip(const carCAR_DATA* car, int32_t wheel, float* totalSpin, float* slip);
int32_t carCopyContactEvents(const carCAR_DATA* car, carEVENTS* buffer);

// The steering roll of a car on its side or roof (car_reset.cpp).
void carRollStep(carCAR_DATA* car, float dt);
// What the step calls in the other car parts; its network calls go through
// the network table (gmNet).
void carPathDriver(carCAR_DATA* car, float dt);
// The ghost recording of local player 0's car: catch up with the followed
// path, then record a sample.
void carRecordFrame(carCAR_DATA* car, float dt);
void carAntennaUpdate(carCAR_DATA* car);
void carAntennaStep(carCAR_DATA* car, float dt);

// The car actions of local player 0's or 1's race layout after an update
// from the input layer's device manager; count (0 without a layout).
int32_t carInputActions(int32_t player, InputDeviceManager* devices, carACTION* out, int32_t max);

// ---- resets and recovery (car_reset.cpp; carReset is public: cars/car.h) ------------

// Trigger volumes of the level by name: the reset zones and the shortcuts.
#define CAR_RESET_PREFIX "car_reset"
#define CAR_SHORTCUT_PREFIX "car_shortcut"
// The zones the map's start collected and a zone's filter time (0 out of range).
int32_t carResetZoneCount();
float carResetZoneFilter(int32_t zone);
// The reset-volume and turn-over checks of an AI car off its path.
void carAIRecoveryChecks(carCAR_DATA* car, float dt);
// The hooks the AI emulation calls every 0.8 s: always ready; a racing AI
// car that lingered near a reset zone away from the cameras long enough
// passes the test; the action resets it unless it is 30 s behind.
int32_t carAIEmuReady(gmpADDRESS* address);
int32_t carAIEmuTest(gmpADDRESS* address, scnINSTANCE* car);
void carAIEmuAction(gmpADDRESS* address, scnINSTANCE* car);
// The chance in percent that a shot through the car's box hits it: by car
// type for local player 0's car (0 for types without a chance), else one
// for every car.
float carBulletChance(const carCAR_DATA* car);

// ---- deformation lattice (car_lattice.cpp) ------------------------------------------
int32_t carCreateLattice(carCAR_DATA* car);
int32_t carInitLattice(carCAR_DATA* car);
void carUpdateLattice(carCAR_DATA* car);
void carDestroyLattice(carCAR_DATA* car);

// ---- antenna (car_antenna.cpp) -------------------------------------------------------
int32_t carAntennaInit(carCAR_DATA* car);
void carAntennaFree(carCAR_DATA* car);

// ---- car sounds (car_sound.cpp) ------------------------------------------------------
// The node table (GMP_INIT_APP of the class) and its end.
void carSoundInit();
void carSoundTerm();
// The car's channels (and a player's tunnel volumes) at its GMP_INIT; 0 for
// a type outside 0..2. Deleted at its GMP_TERM.
int32_t carSoundCreate(carCAR_DATA* car);
void carSoundDelete(carCAR_DATA* car);
// The voice budget of every car, after the physics of the class tick.
void carSoundBudget();
// The sound inputs and the channels' states (acts on GMP_TIMER only).
void carSoundFrame(carCAR_DATA* car, uint32_t message);

// ---- axis controllers, the follow rig, the coefficient lookup (car_rig.cpp) -----------

// A step of this length or more puts a rig in place at once.
constexpr float CTL_RESET_STEP = CAR_NO_LIMIT;
// The correction the controller wants to add to x this step.
void ctlAxisStep(float x, float dt, const ctlAXIS* axis, float* correction);
// Default controllers (they follow any value at once), position 0, axes X, Y, Z.
int32_t ctlRigInit(ctlRIG* rig);
// Every controller to the default record, then each given one copied.
void ctlRigSetControllers(ctlRIG* rig, const ctlAXIS* c0, const ctlAXIS* c1, const ctlAXIS* c2, const ctlAXIS* c3);
// 1, or 0 when the viewpoint coincides with the target.
int32_t ctlRigUpdate(ctlRIG* rig, const r3dM* target, float dt);
using ctlADJUSTFN = void (*)(r3dV* position, r3dV* side, r3dV* up, r3dV* forward, void* user);
// Copies of the rig's frame through the callback (may be null) onto the camera.
void ctlRigApply(const ctlRIG* rig, r3dCamera* camera, ctlADJUSTFN adjust, void* user);
// The ramp's value at the query's ramp input times the curve at its curve
// input (the ramp alone without a curve).
void ctlCoeffLookup(const ctlCOEFF_QUERY* query, const ctlCOEFF* coeff, float* result);

// ---- the chase camera (car_camera.cpp) --------------------------------------------------

// The chase camera: set up and snapped into place, moved by a frame, set on
// a viewport camera (near 0.1, far 500). Results: the rig update's.
int32_t carCameraInit(carCAR_DATA* car);
int32_t carCameraUpdate(carCAR_DATA* car, float frameTime);
void carCameraApply(gmCAMERA* camera, carCAR_DATA* car);
// The frame the rig follows: the car's position, its heading made level.
void carCameraTarget(const carCAR_DATA* car, r3dM* target);

// ---- computer opponents off their paths (car_ai.cpp) ----------------------------------

// The speed coefficient of an opponent (1 for other cars): its two
// coefficients times the rubber band of its rank curve over its distance
// ahead of the local player.
float carAICoeff(carCAR_DATA* car);
// One step of the driver of an opponent off its path (nothing while on it).
void carAIOffPathStep(carCAR_DATA* car, carPATH* path, float dt);
// Back on its path: the pose saved, the path driver's rejoin blend started
// (car_pathdrive.cpp).
void carAIRejoinPath(carCAR_DATA* car);
// The distance the nearest-sample search minimises.
using carAIDISTFN = float (*)(const r3dV* carPos, const r3dV* carVel, const r3dV* samplePos,
                              const r3dV* sampleVel);
// The sample of first..last (each 0 when outside the path) nearest by the
// distance function, the first of equal ones; its position and velocity out
// (either may be null). 0 for an empty path.
int32_t carAIFindNearest(const carCAR_DATA* car, const carPATH* path, carAIDISTFN distance, int32_t first,
                         int32_t last, r3dV* position, r3dV* velocity);
// The whole followed path searched; the result is the start index.
void carAIFindNearestAll(carCAR_DATA* car);
// The sample nearest to the car when last searched.
int32_t carAIPathStartIndex(const carCAR_DATA* car);
// From the start sample forward (after the last one on at the wrap index)
// to the first sample farther than `distance` in a straight line from it, or
// as far as a path's count of steps goes; its position out (may be null).
int32_t carPathWalkAhead(const carPATH* path, int32_t wrap, float distance, int32_t start, r3dV* position);
// A sample's position and velocity (momentum over the body's mass); a
// relative index counts from the path's current one, wrapped. Outputs may be
// null; untouched for an index outside the path.
void carPathSamplePose(const RigidBody* body, const carPATH* path, int32_t index, int32_t relative, r3dV* position,
                       r3dV* velocity);
// The path's current index (relative: from the current one, wrapped) and its
// time that sample's; nothing for an index outside the path.
void carPathSetIndex(carCAR_DATA* car, carPATH* path, int32_t index, int32_t absolute);

// ---- race set-up and control ----------------------------------------------------

// Race set-up and start placement (car_setup.cpp).
int32_t carRaceSetup(carCAR_DATA* car, const carCREATE* create);
// Paths freed; in multi-ghost races a ghost's path first goes back to its file.
void carFreeBuffers(carCAR_DATA* car);
int32_t carLoadOpponent(carCAR_DATA* car, const carCREATE* create);
// Coefficients outside 0.5..2 are taken as 1 before they get here.
void carSetAICoeff(carCAR_DATA* car, float value);
// The path's resonator, booster and tyre levels (the skin stays) on the
// car's slot of its type and on its models; levels outside the tables are
// refused with a log line.
void carApplyPathUpgrades(carCAR_DATA* car, const carPATH* path);
void carSetupWheelCount(carCAR_DATA* car);
void carSetupWheels(carCAR_DATA* car);
// (0, centre-of-mass height, 0); the height.
float carGetCoMOffset(const carCAR_DATA* car, r3dV* offset);
void carRankAIPaths();
int32_t carSetupGhostRace(carCAR_DATA* car);
void carPathStartDirection(const carCAR_DATA* car, r3dV* direction);
void carPlaceOnPath(carCAR_DATA* car);

// Player control, boost, jump, resets, pushes and holds (car_control.cpp).
void carPreStep(carCAR_DATA* car, float dt);
void carSteer(carCAR_DATA* car, float dt);
// 0..1; an analog action is shaped by the player's joystick sensitivity.
float carControlAmount(const carCAR_DATA* car, int32_t action);
// boostHeld: Boost and Forw both held.
void carBoostStep(carCAR_DATA* car, int32_t boostHeld, float dt);
float carGetKnockCount(scnINSTANCE* object);
void carJump(carCAR_DATA* car, float dt);
// 1 when local player 0's car is flown by the debug controls this frame.
int32_t carDevMove(carCAR_DATA* car, float dt);
void carResetToGate(carCAR_DATA* car);
void carRestartLap(carCAR_DATA* car);

// Recorded paths of a car (car_pathdrive.cpp; the arrays, files and samples
// are car_path.h's).
// A recording path: room for CAR_PATH_CAPACITY samples and crush sounds,
// zeroed, count 0; 1, or 0 with an error report.
int32_t carCreatePath(carCAR_DATA* car, carPATH* path);
// A path file into the path (its old arrays freed): 1 with the cursor at 0,
// the car's cycle index and (but for a player's car) its skin from the file.
// A damaged file leaves the path empty and answers 0; a file that does not
// open answers 0 for a player's car and 1 (with a report) for the others.
int32_t carPathLoad(carCAR_DATA* car, carPATH* path, const char* fileName);
// The path with the car's type and upgrade levels into the file (folders
// made as needed; written under a temporary name): 1, or 0 when the path is
// empty or the write failed (the old file then stays as it was).
int32_t carPathSave(carCAR_DATA* car, carPATH* path, int32_t cycle, const char* fileName);
// The control byte of the car's controls and flags, and back.
void carEncodeControls(const carCAR_DATA* car, uint8_t* flags);
void carDecodeControls(carCAR_DATA* car, uint8_t flags);
// One call a frame: a sample when 0.02 s passed since the last (or forced,
// or the first), while the capacity lasts.
void carRecordPath(carCAR_DATA* car, carPATH* path, int32_t force, float dt);
// The car on the path at its time; its placement out (may be null).
void carPathSetState(carCAR_DATA* car, carPATH* path, r3dM* matrix);
// The path's time moved on by time (speed < 0) or by distance at the speed;
// 1 when the end was reached.
int32_t carPathAdvance(carCAR_DATA* car, carPATH* path, float speed, float dt);
void carPathReplayControls(carCAR_DATA* car, const carPATH* path, int32_t sample);
void carPathReplayCrush(carCAR_DATA* car, const carPATH* path, int32_t sample);
// The slot to follow after the end of a path (also stored as the car's slot).
int32_t carPathNextSlot(carCAR_DATA* car);
// One step of the path driver on the path.
void carPathDrive(carCAR_DATA* car, carPATH* path, float dt);
// The per-step reset checks (car_reset.cpp).
void carResetChecks(carCAR_DATA* car, float dt);
// The car on its wheels where it stands, or at its last gate when the
// flip would pass through geometry.
void carFlipUpright(carCAR_DATA* car);

// ---- deformation lattice (car_lattice.cpp) ---------------------------------------------

// At most this many cells on each axis.
constexpr int32_t FFD_MAX_X = 15;
constexpr int32_t FFD_MAX_Y = 15;
constexpr int32_t FFD_MAX_Z = 30;
struct FfdLattice;
// A zeroed lattice attached to the scene object, null when it has one already
// or memory runs out. The lattice belongs to the object's entry here until
// ffdDestroyLattice.
FfdLattice* ffdCreateLattice(scnINSTANCE* object);
FfdLattice* ffdGetLattice(const scnINSTANCE* object);
// The regular grid over the box (scene-object frame) and every shown vertex of
// the tree bound to its cell: 1, or 0 without a lattice or with more cells
// than the grid holds.
int32_t ffdInitLattice(scnINSTANCE* object, const r3dV* boxMin, const r3dV* boxMax, int32_t nx, int32_t ny,
                       int32_t nz);
// Every bound vertex rebuilt from the control points; the geometry marked changed.
void ffdDeform(scnINSTANCE* object);
void ffdDestroyLattice(scnINSTANCE* object);

// ---- part animations per frame (car_partanim.cpp) ----------------------------------------

// The running gear of the tree of `level` (-1 the car's own, 0 and 1 its
// detail levels; 2 is never moved) posed from the steering, the wheels' spin
// and their heights: wheels turn and steer, axles roll and pitch, arms swing
// and springs follow. Called by the car draw for the tree it draws.
void carAnimateParts(carCAR_DATA* car, int32_t level);

// The inverse of a parent's world matrix, kept for the next child of the same
// parent while that world keeps its bits: the springs of an axle, the joints
// of an antenna share their parents. Identity when the world has no inverse.
struct carKEPT_INVERSE {
  const objINSTANCE* of = nullptr;
  r3dM world;
  r3dM inverse;
};
const r3dM& carKeptInverse(const objINSTANCE* parent, carKEPT_INVERSE* kept);

// ---- antenna (car_antenna.cpp; init, free, step and update are declared above) ----------

// The antenna drawn as a line strip, as when its model cannot be made: 1, or
// 0 (logged) when the sliders refuse it.
int32_t carAntennaInitLines(carCAR_DATA* car);
// The bend table of the car's antenna built by settling its chain.
int32_t carAntennaBuildTable(carCAR_DATA* car);
// The antenna model for the camera, or a white line through the links.
void carAntennaDraw(carCAR_DATA* car, r3dCamera* camera);
// The object "ANTENNA" of the tree, else "Antennaa" (both: a warning).
objINSTANCE* carAntennaFindObject(objINSTANCE* tree, const char* instanceName);
// The car's links in world space: count (0 without an antenna).
int32_t carAntennaLinkCount(const carCAR_DATA* car);
int32_t carAntennaLinkPositions(const carCAR_DATA* car, r3dV* out, int32_t max);
// The car's antenna steps of this frame go to the background worker (at the
// end of the car's step; a read of the antenna hands them over too).
void carAntennaHandOver(carCAR_DATA* car);

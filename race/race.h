// The race: the race choice and the racers of a loaded map, the tracks and
// their championship and opponent tables, the checkpoints and gates of a
// map, the referee's race table and the race clock. Depends on the game
// manager (settings, scripts, scene, cameras, focus channels) and the cars
// (their records and set-up); the game manager reaches it only through the
// race services table that raceInstall hands over.
// Errors: calls answer 1/0 (or null) and log the reason.
// Ownership: the module owns the map information, the racer set-up records
// and the race table; callers get copies or pointers valid until the map ends.
// Threads: main thread only.
#pragma once

#include <cstdint>

// Hands the race services to the game manager (before the start-up).
void raceInstall();

struct carSETUP;
struct modOBJECT;
struct scnINSTANCE;
struct txmTEXTURE;

// ---- race choice and racers ----
// The game mode, lap count, track, car and opponent level live with the game
// manager (game/gm.h); here are the split-screen players' choices, the car
// markers of a loaded map and the racers built from them: one set-up record
// per racer, kept until the map ends, which each car points at.

constexpr int32_t RACE_MAX_RACERS = 6;

// The ten car and upgrade keys of the settings section "TwoPlayers" copied
// in or out of the split-screen choice; 1.
int32_t gmTwoPlayersRead();
int32_t gmTwoPlayersWrite();
// Split-screen player 0 or 1: car type 0..2; upgrade kind 0 boost,
// 1 resonator, 2 tires, 3 skin, level 0..3. Setters answer 0 for bad
// arguments, getters 0.
int32_t gmSetTwoPlayersCar(int32_t player, int32_t type);
int32_t gmGetTwoPlayersCar(int32_t player);
int32_t gmSetTwoPlayersUpgrade(int32_t player, int32_t kind, int32_t level);
int32_t gmGetTwoPlayersUpgrade(int32_t player, int32_t kind);
// The split-screen end: lagType (0 without an out value), with fixedNLaps
// (type 2) or lagMetre (any other type) in *value. The setter writes the
// value and then lagType (2, or 1 for any other type); 1.
int32_t gmGetTwoPlayersLag(int32_t* value);
int32_t gmSetTwoPlayersLag(int32_t type, int32_t value);

// The map walker of the car markers ('INST' nodes of class '$CAR', folders
// walked): each is detached into the racer node list; the one named "Player"
// gives the start pose. A seventh fails the walk (0).
int32_t gmCollectRacerNode(modOBJECT* node, uint32_t message, intptr_t parameter);
// Destroys the collected markers still held and empties the list.
void gmFreeRacerNodes();
// The set-up of the loaded map for its race (message 608): cameras, racers,
// their records, the cars and the players' focus. 1, or 0 with the reason
// logged.
int32_t _gmSetupMap();
// Fills one racer's record from the profile, the opponent tables, the lobby
// or the split-screen choice; kind, number and racer index are set before.
int32_t gmFillRacerSetup(carSETUP* setup);
// Whether local player n's car exists and has finished (race state 2).
int32_t gmIsPlayerFinished(int32_t player);
// On a lap done: once the local players have finished, runs the map's
// "LevelFinish" (or "ChampionshipWin") scene script. 1 when it ran.
int32_t gmRunFinishScript(scnINSTANCE* car);
// Split screen: the tuning's field of view and aspect for every viewport camera.
void gmSetupSplitCamera();
// The racers of the map: count and record i (null outside).
int32_t raceGetRacerCount();
carSETUP* raceGetRacer(int32_t index);
// The start pose of a player's car without a marker.
void raceGetStartPose(float position[3], float direction[3]);

// ---- tracks, championship and opponents ----
// The ten tracks' opponent tables of "AIlayouts.ini", the recorded paths and
// ghosts of the racers, the mini-map tables and the money format. Track
// index 0..9; other indices answer 0 (or null). Path and face names from the
// scripts must stay inside their data folders.

#define RACE_PATH_CAR_PROFILES "CarProfilesPath"  // recorded paths "<name>.dat"
#define RACE_PATH_GHOSTS "GhostPath"              // ghosts "<sub>/Track<t>_Car<c>.scg"
constexpr int32_t RACE_AI_PLAYERS = 7;            // AIPlayer1..7
constexpr int32_t RACE_TRACK_MAP_POINTS = 3;      // calibration points of a mini-map
constexpr int32_t RACE_TRACK_MAP_MARKS = 8;       // checkpoint marks of a mini-map

// Whether AI number n (1..5) takes part in a race of the mode on the track.
int32_t gmIsAIInRace(int32_t track, int32_t number, int32_t mode);
// An AI racer's record for its number: 1, or 0 for a missing key or AI player.
int32_t gmReadAIOpponent(int32_t track, carSETUP* setup);
// A demo racer's record for its number: 1 or 0.
int32_t gmReadDemoOpponent(int32_t track, carSETUP* setup);
// Name, skin, car type and face of AI player 1..7: 1 or 0.
int32_t gmReadAIPlayer(int32_t player, carSETUP* setup);
// The recorded path of local player 0 or 1, of a network racer, the ghost
// file: 1 or 0 for a missing key (a path file not found is empty, still 1).
int32_t gmGetPlayerPathFile(int32_t track, carSETUP* setup, int32_t player);
int32_t gmGetNetPathFile(int32_t track, carSETUP* setup);
int32_t gmGetGhostFile(int32_t track, carSETUP* setup);
// The track's mini-map texture "trackmap_<track + 1>" (null when it does not
// load) and its three calibration points: world (x, z) and map (u, v), six
// floats each; outputs may be null.
txmTEXTURE* gmLoadTrackMap(int32_t track, float* worldPoints, float* mapPoints);
// The mark (u, v) of checkpoint 0..7 on the mini-map; (0, 0) beyond the last.
int32_t gmGetTrackMapCheckpoint(int32_t track, int32_t checkpoint, float* uv);
// Money with the user's currency (setting "Currency"), groups of three.
int32_t gmFormatMoney(float amount, char* buffer, int32_t size);
// Currency kind 0 dollar, 1 euro (byte 0x88); group width and decimals
// 0..15. 1, or 0 for bad arguments. NaN counts as 0; the integer part is
// clamped to the 64-bit range.
int32_t gmFormatNumber(float value, int32_t currency, int32_t groupWidth, int32_t decimals, char* buffer,
                       int32_t size);

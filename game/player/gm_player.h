// The game manager's players: the player profiles, their files and their
// faces, and the face textures the interface draws.
// Depends on the pictures and the texture manager (records through
// pointers) and the shared track and car counts (game/gm_types.h).
// Errors: profile and face files come from outside: a damaged profile is
// set aside, calls answer null or 0 and log the reason.
// Ownership: the profile list owns the profiles and their face pictures.
// Threads: main thread only.
#pragma once

#include "game/gm_texts.h"
#include "game/gm_types.h"

#include <cstddef>
#include <cstdint>

struct txmTEXTURE;

// ---- player profiles and faces ----------------------------------------------
// At most GM_PLAYER_MAX profiles, loaded at start-up from the "PlayerPath"
// folders (".scp" files), one of them current. The profile list owns the
// profiles and their face pictures; callers never free them.

struct pxaPICTURE;

constexpr int32_t GM_PLAYER_MAX = 20;
constexpr int32_t GM_PLAYER_NAME_MAX = 16;  // with the terminator
constexpr int32_t GM_PLAYER_RACE_LIST = 20;
constexpr float GM_PLAYER_NO_RECORD = 2000000.0f;
constexpr int32_t GM_PLAYER_LEVELS = 4;  // upgrade levels and skins 0..3; others read as 0

struct gmPLAYER_CAR {
  int32_t available;  // 0 or 1
  int32_t boost;      // upgrade levels 0..3
  int32_t resonator;
  int32_t tires;
  int32_t skin;  // skin code
};

struct gmPLAYER_RECORD {
  float time;  // seconds; GM_PLAYER_NO_RECORD = none
  int32_t car;
  gmPLAYER_CAR carState;  // the car at the time of the record
  uint16_t date[4];       // day, month, year, 0
  uint16_t clock[4];      // hour, minute, second, millisecond
};

struct gmPLAYER_TRACK {
  gmPLAYER_RECORD bestLap;
  gmPLAYER_RECORD secondRecord;
  gmPLAYER_RECORD raceList[GM_PLAYER_RACE_LIST];  // by the race's lap count
  float time;                                     // race time summed over the races on the track
  int32_t raceCount;
  int32_t bestPlace;  // 0 = first; 0x7FFFFFFF = none
  float trackDistance;
};

struct gmPLAYER {
  char name[GM_PLAYER_NAME_MAX];  // compared without case
  char file[260];                 // the profile's ".scp" file
  pxaPICTURE* face;               // never null after load or create
  float playTime;
  int32_t cash;
  int32_t score;
  float distance;
  gmPLAYER_CAR cars[GM_CAR_COUNT];
  gmPLAYER_TRACK tracks[GM_TRACK_COUNT];
  int32_t lastTrack;
  int32_t lastCar;
  int32_t lastLaps;
  int32_t lastAILevel;
  int32_t netColor;  // 0..9
  char netName[GM_PLAYER_NAME_MAX];
  int32_t championshipWon;  // set by the race finish, read by the menus; not stored
};

gmPLAYER* gmPlayerGetCurrent();
// Makes it current (or none) and restores its last track, car, lap count
// and opponent level into the race choice.
void gmPlayerSelect(gmPLAYER* player);
gmPLAYER* gmPlayerGet(int32_t index);      // null outside the list
gmPLAYER* gmPlayerFind(const char* name);  // without case; the first of equal names

// Path types of the data path table: the profile folders (the first one
// takes new profiles and must be writable) and the face picture folders.
#define GM_PATH_PLAYER "PlayerPath"
#define GM_PATH_FACES "FacesPath"
#define GM_PLAYER_EXT "scp"
#define GM_PLAYER_BACKUP_EXT "bak"
#define GM_PLAYER_DAMAGED_EXT "bad"  // a damaged profile file, kept aside
// The setting that names the profile the menus select at their first show.
#define GM_SETTING_PLAYER_SECTION "Player"
#define GM_SETTING_PLAYER_NAME "Name"
constexpr int32_t GM_PLAYER_NO_PLACE = 0x7FFFFFFF;  // bestPlace of a track never finished

// One profile file: the profile, or null for a file that cannot be read. A
// damaged ".scp" is deleted and its ".bak" copy read in its place; the
// profile is not added to the list (the caller frees it with gmPlayerFree).
gmPLAYER* gmPlayerLoad(const char* path);
// Frees a profile that is not in the list (one gmPlayerLoad gave) and its face.
void gmPlayerFree(gmPLAYER* player);
// Frees every profile of the list (none current afterwards).
void gmPlayerFreeAll();
// A new profile in the list with the starting values and the face (copied;
// null: the default face); its file is named after the name in the first
// "PlayerPath" folder and not yet written. Null at GM_PLAYER_MAX profiles,
// without a "PlayerPath" folder, starting values or a face.
gmPLAYER* gmPlayerCreate(const char* name, const pxaPICTURE* face);
// Writes the profile to the file (null: its own file), keeping the previous
// file as ".bak"; the last track, car and opponent level are taken from the
// race choice first. 1, or 0 when it could not be written whole.
int32_t gmPlayerSave(const char* file, gmPLAYER* player);
// Deletes the profile's file and the profile. Refused (0) for none, the only
// or the current profile, a name not in the list, or a file that stays.
int32_t gmPlayerRemove(gmPLAYER* player);
// Money and cars from "championship.ini" (Common/DefaultCash, CarN/IsEnabled),
// score 0, last track 0. 0 without DefaultCash.
int32_t gmPlayerSetStartValues(gmPLAYER* player);
// Whether the profile (null: the current one) may race the track 0..9, and
// whether a car type 0..2 is the profile's.
int32_t gmPlayerIsTrackOpen(const gmPLAYER* player, int32_t track);
int32_t gmPlayerIsCarEnabled(const gmPLAYER* player, int32_t car);
int32_t gmPlayerGetCar(const gmPLAYER* player);           // the car of the last race
int32_t gmPlayerChampionshipWon(const gmPLAYER* player);  // the championship was just completed
// *allFirst = 1 when every track but the last was won. 1, or 0 for a null argument.
int32_t gmPlayerCheckTracks(const gmPLAYER* player, int32_t* allFirst);
// The profile's rank title from the language table (one of the
// GM_RANK_TITLES texts from GM_TEXT_RANK_FIRST, by score); "" for none.
constexpr int32_t GM_RANK_TITLES = 10;
const char* gmPlayerGetRankTitle(const gmPLAYER* player);
// The colour word 0x00RRGGBB of a network colour index 0..9; white otherwise.
uint32_t gmPlayerGetColor(int32_t index);
// The championship screen holds this while it runs: tracks open by the
// championship data alone are then not open.
void gmPlayerSetChampionshipRunning(int32_t running);
int32_t gmPlayerGetChampionshipRunning();
// Where the queries other modules make of the profiles answer from (the
// current profile, gmPlayerIsTrackOpen, gmPlayerIsCarEnabled, gmPlayerGetCar,
// gmPlayerChampionshipWon): the profile list by default; a test of another
// module puts in a profile double, each non-null entry over the list's, and
// null puts the list back for all of them.
struct gmPLAYERQUERIES {
  gmPLAYER* (*getCurrent)();
  int32_t (*isTrackOpen)(const gmPLAYER* player, int32_t track);
  int32_t (*isCarEnabled)(const gmPLAYER* player, int32_t car);
  int32_t (*getCar)(const gmPLAYER* player);
  int32_t (*championshipWon)(const gmPLAYER* player);
};
void gmPlayerSetQueries(const gmPLAYERQUERIES* queries);

// The face pictures: at most GM_FACE_MAX TGA files of GM_FACE_WIDTH x
// GM_FACE_HEIGHT from the "FacesPath" folders, "face1.tga" first and the
// default. Pictures handed out without the copy flag stay the list's.
constexpr int32_t GM_FACE_MAX = 20;
constexpr int32_t GM_FACE_WIDTH = 128, GM_FACE_HEIGHT = 256;
constexpr int32_t GM_FACE_SLOTS = 6;  // texture slots: the current player and five opponents
#define GM_FACE_DEFAULT_FILE "face1.tga"
int32_t gmFaceGetCount();
// A copy of face index's picture (the caller frees it) and its file name
// into name (size bytes, may be null); null outside the list.
pxaPICTURE* gmFaceGet(int32_t index, char* name, size_t size);
// Gives slot 0 a copy of the profile's face and loads it; null leaves the
// slot without hardware (1). 0 for a profile without face or a failed load.
int32_t gmFaceSetPlayerTexture(const gmPLAYER* player);

// The face textures the interface draws: slot 0 the current player, 1..5
// the opponents' slots. Null for another slot.
txmTEXTURE* gmFaceGetTexture(int32_t slot);
// Gives slot 1..5 a copy of the picture (null: no picture). 1, or 0 for
// another slot or a texture that does not load.
int32_t gmFaceSetTexture(int32_t slot, const pxaPICTURE* picture);
// The face named "face1.tga", else the first face; null without faces. With
// copy set the caller owns the copy, else the picture stays the list's.
pxaPICTURE* gmFaceGetDefault(int32_t copy);
// The face of that file name (without case), as gmFaceGetDefault.
pxaPICTURE* gmFaceFind(const char* fileName, int32_t copy);

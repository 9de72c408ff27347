// Kind data of the model database's registered kinds: the record each kind's
// nodes carry behind the node header (and the transform block of MODK_TRS
// kinds), and the few processing helpers the kinds themselves call.
// Included by mod.h; depends on nothing beyond it.
// Errors, ownership, threads: as mod.h; strings and arrays a record points to
// belong to the node and go with MOD_MSG_FREE.
#pragma once

struct scrpSCRIPT;

// ---- Types ------------------------------------------------------------------

constexpr int MOD_TEXT_MAX = 64;  // fixed text fields: 63 characters and a zero

// 'DESC': the file descriptor; "App", "TexPath" and "DBPath" are keys.
struct modDESC {
  modOBJECT obj;
  uint32_t value;               // 0x10000 at creation
  char text[MOD_TEXT_MAX];      // header text
};

// 'FOLD': a folder for nodes of one kind ('0000': any kind).
struct modFOLDER {
  modOBJECT obj;
  uint32_t code;
  char* text;  // owned; null when none
};

// 'EMPT': no kind data; notes and options become keys.
struct modEMPTY {
  modOBJECT obj;
};

// 'MODL': the unit that becomes a scene prototype. ExState 0x01: the initial
// sequence and time are not saved.
constexpr uint32_t MOD_MOD_STX_NOINIT = 0x01;
struct modMODEL {
  modOBJECT obj;
  char className[MOD_TEXT_MAX];
  char name2[MOD_TEXT_MAX];
  char name3[MOD_TEXT_MAX];
  int32_t initSequence;  // -1: none
  float initTime;
  char* extFile;  // owned; the file holding the model's body, or null
};

// 'INST': a placed instance of another model.
struct modINSTANCE {
  modOBJECT obj;
  modTRS trs;
  char name1[MOD_TEXT_MAX];
  char name2[MOD_TEXT_MAX];
  modOBJECT* charVol;  // the character volume using it; set by processing, never saved
};

// 'MARK': a marker; the transform is all it has.
struct modMARKER {
  modOBJECT obj;
  modTRS trs;
};

// 'DYNM': a dynamic object.
struct modDYNAMIC {
  modOBJECT obj;
  modTRS trs;
  char text[MOD_TEXT_MAX];
  r3dV p;
  r3dV q;
  modOBJECT* charVol;  // value R: the character volume using it; copied, never saved
};

constexpr int MOD_LIGHT_PARAMS = 15;
struct modLIGHT {
  modOBJECT obj;
  modTRS trs;
  float colourA[3];
  float colourB[3];
  float params[MOD_LIGHT_PARAMS];
};

constexpr int MOD_CAMERA_PARAMS = 6;
struct modCAMERA {
  modOBJECT obj;
  r3dV pos;  // 0, 0, -1 at creation
  r3dV dir;  // view direction
  float params[MOD_CAMERA_PARAMS];
};

// 'ASEQ': an animation sequence, numbered by its ID. ExState 0x02 plays it in
// mode 1, 0x04 in mode 2.
struct modSEQUENCE {
  modOBJECT obj;
  int32_t frameRate;   // frames per second
  int32_t frameCount;
  float speed;         // 1 at creation
  int32_t loopStart;   // counted from 1
  int32_t loopEnd;
};

struct modANIMENTRY {
  uint32_t value1;
  char name[MOD_TEXT_MAX];
  uint32_t value2;
};

// 'ANIM': the pose of the animated part in the sequence whose ID is its ID.
struct modANIM {
  modOBJECT obj;
  r3dV pos;
  r3dV rot;    // degrees about X, Y, Z
  r3dV scale;  // 1, 1, 1 at creation
  int32_t entryCount;
  modANIMENTRY* entries;  // owned
};

// 'SPLN': the channel it drives and its runtime spline (owned).
struct modSPLINE {
  modOBJECT obj;
  uint32_t channel;  // 'TRNX', 'ROTY', ...
  r3dSpline* spline;
};

// Volume types of constraint items.
constexpr uint32_t MOD_CNST_BOX = 0;
constexpr uint32_t MOD_CNST_PRISM = 1;
constexpr uint32_t MOD_CNST_CYLINDER = 2;
constexpr uint32_t MOD_CNST_SPHERE = 3;
constexpr uint32_t MOD_CNST_FACES = 4;

struct modCNSTITEM {
  uint32_t type;  // MOD_CNST_*
  float radius;
  char name[MOD_TEXT_MAX];  // the carrier node
};

// 'CNST': a model's bounding-volume list.
struct modCONSTRAINT {
  modOBJECT obj;
  int32_t itemCount;
  modCNSTITEM* items;  // owned
  float volumeScale;   // 1 at creation
  float radius;        // -1 at creation: computed from the box
  r3dV p;
};

// 'SCRI': script text. ExState 0x08: scrambled in files; 0x04: not compiled.
constexpr uint32_t MOD_SCRI_STX_NOCOMPILE = 0x04;
constexpr uint32_t MOD_SCRI_STX_SCRAMBLED = 0x08;
struct modSCRIPT {
  modOBJECT obj;
  uint32_t length;
  char* text;  // owned, length bytes (a zero follows them in memory)
};

// 'SOND': one sound; its name is the node's name.
struct modSOUND {
  modOBJECT obj;
  int32_t nameCount;
  char** names;  // owned strings
  char* text;    // owned; null when none
  uint32_t valueA;
  uint32_t valueB;
  char linked[MOD_TEXT_MAX];  // name of a sibling 'SOND'
  uint32_t valueC;
  uint32_t valueD;
};

// 'SNCH': a named group of sounds.
struct modSNDCHANNEL {
  modOBJECT obj;
  float valueA;
  float valueB;
  char name[MOD_TEXT_MAX];
};

// ---- Public functions -----------------------------------------------------------

// Names the sequence and every 'ANIM' of its animated model that has its ID;
// the number of 'ANIM' nodes named, -1 when the sequence is not inside a
// 'MODL' with MOD_MOD_STX_ANIMATION (the sequence is then left alone).
int32_t modpSeqSetName(modOBJECT* sequence, const char* name);
// The spline kind that a 'SPLN' node's channel calls for; 0 for null or an
// unknown channel.
int32_t modpSplGetType(const modOBJECT* spline);

// Compiles the current stream (the caller opens it over the node's text) as
// the message script of a 'SCRI' node (null: a nameless script); the script
// takes the node's name. Null on a compile error or for another kind.
scrpSCRIPT* scrpConvert(modOBJECT* node);

// Kinds of surfaces and space.
#include "modeldb/mod_kinds2.h"

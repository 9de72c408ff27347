// Message scripts: texts of "Section Keys" value sections and "OnMessage"
// handlers, compiled into key values and lines of postfix words that the
// game's script runner executes. Expressions are those of the data I/O text
// layer (tiotext.h), compiled through its compile callback; named integer
// constants (message numbers and the like) are visible to every script.
// Errors: a compile reports each error through tioError with the stream's file
// and line, sets the stream's error state and yields null; the key getters
// return -1 for a missing key or type.
// Ownership: scrpDestroy frees a script and everything in it; the getters copy
// into the caller's buffers; the constant list belongs to the module (scrpTerm).
// Threads: main thread only (the constants and the compile state are process-wide).
#pragma once

#include <cstdint>

#include "core/dataio/text/tiotext.h"
#include "core/framework/vek.h"

// ---- Types -----------------------------------------------------------------

constexpr uint32_t SCRP_MAGIC = 'SCRP';
constexpr int SCRP_NAME = 32;

// Key value types; arrays add SCRP_ARRAY to the element type.
constexpr uint32_t SCRP_INT = 1;  // also Bool
constexpr uint32_t SCRP_FLOAT = 2;
constexpr uint32_t SCRP_R2DV = 3;
constexpr uint32_t SCRP_R3DV = 4;
constexpr uint32_t SCRP_STRING = 5;
constexpr uint32_t SCRP_ARRAY = 0x80000000u;

// Script variable types: 13 plain, 14 labels, 15 entity values.
constexpr uint32_t SCRP_T_VALUE = 13;
constexpr uint32_t SCRP_T_LABEL = 14;
constexpr uint32_t SCRP_T_ENTITY = 15;

// Compiled words: an opcode, then (except SCRP_W_ARG) one operand word.
constexpr vekPtrInt SCRP_W_CONST = 1;   // push constant c of the constant list
constexpr vekPtrInt SCRP_W_VAR = 2;     // push variable v of the handler's list
constexpr vekPtrInt SCRP_W_ARG = 3;     // a function argument after the first
constexpr vekPtrInt SCRP_W_SFUNC = 4;   // apply a script function (tioFUNC*)
constexpr vekPtrInt SCRP_W_OP = 5;      // apply an operator or function (tioFUNC*)
constexpr vekPtrInt SCRP_W_IFGOTO = 6;  // jump to label L when the line's value is nonzero
constexpr vekPtrInt SCRP_W_GOTO = 7;    // jump to label L

struct scrpKEY {
  char name[SCRP_NAME];
  uint32_t type;
  int32_t count;  // 1 single, 0 an int without value, the element count of an array
  union {
    int32_t i;
    float f;
    char* s;
    void* p;  // array elements: 4, 4, 8 or 12 bytes each
  } value;
  float y;
  float z;
};

struct scrpSECTION {
  char name[SCRP_NAME];
  int32_t count;
  scrpKEY* keys;
};

struct scrpLINE {
  int32_t count;
  vekPtrInt* words;
};

struct scrpHANDLER {
  int32_t message;
  int32_t pre;     // 1 PRE, 0 POST
  tioVAR* sender;  // an int or a string, or null
  int32_t lineCount;
  scrpLINE* lines;
  tioVLIST* variables;  // operands, literals and labels the words refer to by index
};

struct scrpSCRIPT {
  uint32_t magic;  // SCRP_MAGIC, 0 after destruction
  char name[SCRP_NAME];
  void* dataCopy;
  int32_t sectionCount;
  scrpSECTION* sections;
  int32_t handlerCount;
  scrpHANDLER* handlers;
};

// ---- Public functions -------------------------------------------------------

int scrpInit();
void scrpTerm();
int scrpAddConst(const char* name, int32_t value);
int32_t scrpGetConst(const char* name);
// The constant list (int variables), for the script runner.
tioVLIST* scrpGetConstList();
void scrpSetupHandle();
scrpSCRIPT* scrpCreate();
void scrpDestroy(scrpSCRIPT* script);
// Compiles from the current stream (prepared with scrpSetupHandle) under a name;
// the model database's script nodes are compiled through it.
scrpSCRIPT* _scrpConvertStream(const char* name);
scrpSCRIPT* scrpConvertText(const char* name, const char* text, int32_t length);
int scrpGetInt(const scrpSCRIPT* script, const char* section, const char* key, int32_t* out);
int scrpGetFloat(const scrpSCRIPT* script, const char* section, const char* key, float* out);
int scrpGetString(const scrpSCRIPT* script, const char* section, const char* key, int32_t size, char* buffer);
int32_t scrpGetFloatArray(const scrpSCRIPT* script, const char* section, const char* key, int32_t max, float* out);

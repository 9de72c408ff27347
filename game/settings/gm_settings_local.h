// Internals of the game manager's settings shared between the files of
// game/settings/: the stored binding records and the input section's set-up.
// Not for other folders: they use game/gm_local.h or the faces.
#pragma once

#include "game/gm_local.h"

// ---- settings tree and control layouts ----
// The stored binding value of one action: a marker (1; 0 = nothing stored),
// then the action's first two bindings as {kind (0 = none), code count,
// three codes}, 44 bytes little-endian.

constexpr int32_t GM_BINDING_RECORD_SIZE = 44;
constexpr int32_t GM_BINDING_RECORD_BINDINGS = 2;

struct gmcBINDING_RECORD {
  int32_t marker;
  struct {
    int32_t kind;
    int32_t count;
    int32_t codes[3];
  } bindings[GM_BINDING_RECORD_BINDINGS];
};
void _gmcEncodeBinding(const gmcBINDING_RECORD& record, uint8_t out[GM_BINDING_RECORD_SIZE]);
void _gmcDecodeBinding(const uint8_t in[GM_BINDING_RECORD_SIZE], gmcBINDING_RECORD* record);

// One stored binding value of section/name into or out of a layout's action.
// A value of another size or type, or with a kind, count or code out of
// range, leaves the action as it is (with a warning naming the key).
void _gmcReadBinding(const char* section, const char* name, INPActionMap* layout, int32_t action);

// What the options pages share: the settings reads and writes, the column of
// rows the video, sound and cockpit pages place from a first rectangle, the
// fields' set-up and the page's focus rule.
// Depends on the controls and the user settings store.
#pragma once

#include "core/messages/gmp.h"

#include <cstdint>

struct fontFONT;

// A setting of store 0; a missing one reads as the fallback.
int32_t _optSetting(const char* section, const char* key, int32_t fallback = 0);
// Stores a setting, made first when it is missing.
void _optStore(const char* section, const char* key, int32_t value);

// The kinds of a row.
enum class _optKind : uint8_t { kEnum, kSlider, kStatic };
// One row of a column: its id (also its caption's string id), kind and,
// for a slider, its range.
struct _optROW {
  int32_t id;
  _optKind kind;
  int32_t low, high, step;
};
// The column from the first rectangle down: row n at first + n x (height +
// gap). Enumerations get the caption split and value width, sliders the
// slider split; every row focusable but the statics. 0 at the first item not made.
struct _optCOLUMN {
  gmpRECT first;
  float enumSplit, valueWidth, sliderSplit;
};
int32_t _optMakeColumn(gmpDIALOG* d, const _optCOLUMN& column, const _optROW* rows, int32_t count);
void _optDestroyColumn(const _optROW* rows, int32_t count);
gmpADDRESS* _optRowItem(gmpDIALOG* d, const _optROW& row);
gmpADDRESS* _optEnum(gmpDIALOG* d, int32_t id);
gmpADDRESS* _optSlider(gmpDIALOG* d, int32_t id);
gmpADDRESS* _optStatic(gmpDIALOG* d, int32_t id);
// Focusable or not; a control losing it while focused hands the focus on.
void _optSetFocusable(gmpDIALOG* d, gmpADDRESS* item, bool on);
bool _optFocusable(const gmpADDRESS* item);
// The chosen item's value (0 without an item).
int32_t _optValue(gmpADDRESS* field);
// The page's notification parameter: the new index or value, null for none.
const int32_t* _optNotified(vekPtrInt param);

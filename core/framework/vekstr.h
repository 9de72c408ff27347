// Language string tables: every text the user sees is a numeric id (with an
// optional sub-id) resolved through the current table, loaded from a chunked
// table file of the chosen language whose texts are stored scrambled. The
// reader checks every count and length against its chunk; dialog texts are
// set through the dialog model of platform/win, files through its path layer.
// Errors: a table file that cannot be opened, read or trusted gives null (the
// reader logs what it refused at level 5); a missing text is 0 or "???".
// Ownership: a loaded table is the caller's, freed with vekFreeTable (which
// also clears vekCurTable when it was current); returned texts point into the
// table and live as long as it does.
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct winDIALOG;

// ---- Types -----------------------------------------------------------------

constexpr uint32_t VEKSTR_TAG_HEADER = 'VEKH';
constexpr uint32_t VEKSTR_TAG_LANGUAGE = 'VEKL';
constexpr uint32_t VEKSTR_TAG_KEY = 'VEKC';
constexpr uint32_t VEKSTR_TAG_DATA = 'VEKD';
constexpr int VEKSTR_LANGUAGE_MAX = 64;

struct vekSTRENTRY {
  uint32_t id;
  uint32_t subId;    // 0 when the file carries none
  const char* text;  // inside the table's text block
};

struct vekSTRTABLE {
  uint32_t version;  // 0 = no header seen
  char language[VEKSTR_LANGUAGE_MAX];
  uint32_t keySeed;
  uint32_t keyStep;
  uint32_t count;
  vekSTRENTRY* entries;  // sorted by (id, sub-id)
  char* textBlock;
  size_t textBlockSize;
};

// ---- State -----------------------------------------------------------------

// The current table; null = none. The host sets and clears it.
extern vekSTRTABLE* vekCurTable;

// ---- Functions -------------------------------------------------------------

vekSTRTABLE* vekLoadTable(const char* fileName);
// The same reader over a file image in memory.
vekSTRTABLE* _vekLoadTableMemory(const void* data, size_t size);
void vekFreeTable(vekSTRTABLE* table);

// Copies the text into the buffer (cut to size-1 and terminated); returns the
// full length + 1, or 0 when there is no table, no buffer or no such text.
int32_t vekGetString(vekSTRTABLE* table, int32_t id, char* buffer, int32_t size);
int32_t vekGetExString(vekSTRTABLE* table, int32_t id, int32_t subId, char* buffer, int32_t size);
// The text itself, or "???".
const char* _vekGetString(vekSTRTABLE* table, int32_t id);
const char* _vekGetExString(vekSTRTABLE* table, int32_t id, int32_t subId);
// Whether the table (the current one when null) has the text. A question,
// not a lookup: it is never counted as a miss.
bool vekHasString(vekSTRTABLE* table, int32_t id, int32_t subId);

// Every lookup above (and vekConvertPtr's) of an id the table lacks, or made
// without a table, is a miss: counted, and the first VEKSTR_MISSES_KEPT
// distinct ids kept in the order first missed, so that a run can tell
// which texts its screens asked for in vain. Copies up to `max` kept ids
// into `ids` (may be null) and answers the misses counted since the last
// clear.
constexpr int32_t VEKSTR_MISSES_KEPT = 64;
int32_t vekStringMisses(int32_t* ids, int32_t max);
void vekClearStringMisses();

// A reference below 0x10000 is an id; "#id" and "#id@sub" are looked up; any
// other text is returned as it is.
const char* vekConvertPtr(const char* reference);

// Sets the dialog's caption from string 1 and every control whose id is in
// the table (sub-id 0) to its text; nothing without a table.
void vekSetDialogStrings(winDIALOG* dialog, vekSTRTABLE* table);

// The sound kinds: one sound with its names, text and values, and the named
// channel groups that hold sounds as children. Their meaning belongs to the
// sound manager; the database stores, copies and saves them.
#include <cstring>
#include <iterator>

#include "modeldb/kinds/kind_local.h"

// ---- Internal functions -----------------------------------------------------------

namespace {

// Describes sounds and their channel groups to the shared _kProc, which both public handlers call
// with a _kKIND record. Plain members go through the field tables, while a sound's list of names
// needs its own load, save, copy and release callbacks. Those callbacks share names and nameCount,
// which have to change together because the loops trust the count.
constexpr uint32_t kSondNames = 0x44E8;
constexpr uint32_t kSondText = 0x40E9;
constexpr int kSondString = 256;  // names and text: 255 characters

// The count must not exceed the array's length, and it must be 0 when the array is null, since the
// loop indexes before the array itself is freed.
void _freeNames(char** names, int32_t count) {
  for (int32_t i = 0; i < count; ++i) vekFree(names[i]);
  vekFree(names);
}

void _sondRelease(modOBJECT* node) {
  modSOUND* s = reinterpret_cast<modSOUND*>(node);
  _freeNames(s->names, s->nameCount);
  s->names = nullptr;
  s->nameCount = 0;
}

// The node arrives as a plain copy whose names still point into the source's array. That pointer
// is kept aside, then a new array and new strings take its place, so releasing one sound leaves
// the other intact.
int _sondDuplicate(modOBJECT* node) {
  modSOUND* s = reinterpret_cast<modSOUND*>(node);
  char** names = s->names;
  if (!names) return 1;
  // One slot is requested even for a count of 0, so a null result can be taken as lack of memory.
  s->names =
      static_cast<char**>(vekCalloc(static_cast<size_t>(s->nameCount > 0 ? s->nameCount : 1), sizeof(char*)));
  if (!s->names) {
    s->nameCount = 0;
    return 0;
  }
  int ok = 1;
  for (int32_t i = 0; i < s->nameCount; ++i) {
    s->names[i] = names[i];
    // A failure is remembered but the loop goes on, so later names still get their own copies.
    if (!_kDupString(&s->names[i])) ok = 0;
  }
  return ok;
}

const _kFIELD kSondFields[] = {
    _KF(modSOUND, valueA, 0x30EA, _KF_DWORD, _KS_ALWAYS),
    _KF(modSOUND, valueB, 0x30EC, _KF_DWORD, _KS_ALWAYS),
    _KF(modSOUND, linked, 0x40ED, _KF_TEXT, _KS_ALWAYS),
    _KF(modSOUND, valueC, 0x30E7, _KF_DWORD, _KS_ALWAYS),
    _KF(modSOUND, valueD, 0x30E6, _KF_DWORD, _KS_ALWAYS),
    _KF_S(modSOUND, text, kSondText, _KS_PRESENT, kSondString),
    _KF_READ(0x30EB, _KF_SKIP),
    _KF_READ(0x50EE, _KF_SKIP),
};
int _sondLoadNames(modSOUND* s, const tiohbCHUNK* c) {
  modOBJECT* node = &s->obj;
  const uint32_t n = c->extra;
  // A name takes at least its closing zero, so a count of 3 needs 3 bytes in the chunk. Checking
  // first keeps a damaged count from driving the allocation.
  if (!_modbCheckCount(node, c, n, 1)) return 0;
  char** names = static_cast<char**>(vekCalloc(n ? n : 1, sizeof(char*)));
  if (!names) return _kError("Not enough memory");
  for (uint32_t i = 0; i < n; ++i) {
    names[i] = _modbReadStringDup(node, c, kSondString);
    if (!names[i]) {
      // Slots before i are filled, so exactly those are freed. The sound keeps its former list
      // until the new one is complete.
      _freeNames(names, static_cast<int32_t>(i));
      return 0;
    }
  }
  _freeNames(s->names, s->nameCount);
  s->names = names;
  s->nameCount = static_cast<int32_t>(n);
  return 1;
}

// The names chunk, and a text read empty is no text.
int _sondLoad(modOBJECT* node, const tiohbCHUNK* c) {
  modSOUND* s = reinterpret_cast<modSOUND*>(node);
  if (c->id == kSondNames) return _sondLoadNames(s, c);
  if (c->id != kSondText) return -1;
  char* text = _modbReadStringDup(node, c, kSondString);
  if (!text) return 0;
  vekFree(s->text);
  s->text = text[0] ? text : nullptr;
  // An empty text left the member null, so the buffer just read still has to be freed here.
  if (!s->text) vekFree(text);
  return 1;
}

int _sondSaveNames(const modOBJECT* node) {
  const modSOUND* s = reinterpret_cast<const modSOUND*>(node);
  if (s->nameCount <= 0) return 1;
  return _kWriteChunk(kSondNames, static_cast<uint32_t>(s->nameCount), [&] {
    for (int32_t i = 0; i < s->nameCount; ++i) {
      // A null name is written as a single zero byte, keeping the number of strings equal to the
      // count in the chunk. A name such as "bang" takes 5 bytes.
      const char* name = s->names[i] ? s->names[i] : "";
      const int len = static_cast<int>(std::strlen(name)) + 1;
      if (tiohbWrite(nullptr, name, 1, len) != len) return 0;
    }
    return 1;
  });
}

const _kKIND kSond{.code = MOD_SOUND,
                   .fields = kSondFields,
                   .fieldCount = std::size(kSondFields),
                   .load = _sondLoad,
                   .saveBefore = _sondSaveNames,
                   .release = _sondRelease,
                   .duplicate = _sondDuplicate,
                   .plainDiagnostics = true};

const _kFIELD kSnchFields[] = {
    _KF(modSNDCHANNEL, valueA, 0x50E0, _KF_FLOAT, _KS_ALWAYS),
    _KF(modSNDCHANNEL, valueB, 0x50E1, _KF_FLOAT, _KS_ALWAYS),
    _KF(modSNDCHANNEL, name, 0x40E2, _KF_TEXT, _KS_ALWAYS),
    _KF_READ(0x50E3, _KF_SKIP),
};
const _kKIND kSnch{
    .code = MOD_SNDCHANNEL, .fields = kSnchFields, .fieldCount = std::size(kSnchFields), .plainDiagnostics = true};

}  // namespace

// ---- Public functions: handlers ---------------------------------------------------------

int32_t _modSondProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  return _kProc(kSond, node, message, parameter);
}

int32_t _modSnchProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  return _kProc(kSnch, node, message, parameter);
}

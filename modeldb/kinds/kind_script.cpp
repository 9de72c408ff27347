// The script kind: a model's message-script text, stored scrambled when the
// node asks for it, and its compilation into a message script. The compiler
// lives in the core (which knows nothing of model nodes), so the conversion
// of a node sits here and hands the compiler the node's name.
#include <cstring>

#include "core/messages/scripts/scrp.h"
#include "modeldb/kinds/kind_local.h"

// ---- State ------------------------------------------------------------------------

namespace {

// Built-in scramble parameters; a file's header entry may replace them for
// that file. Obfuscation only: the format hides the text, it keeps no secret.
constexpr uint32_t kSeed = 0x5D;
constexpr uint32_t kMultiplier = 0x65;  // with an odd addend: a key of period 256
constexpr uint32_t kAddend = 0x3D;
constexpr uint64_t kModulus = 256;

constexpr uint32_t kScriptText = 0x807E;
constexpr uint32_t kHeaderSeed = 0x3820;
constexpr uint32_t kHeaderMultiplier = 0x3821;
constexpr uint32_t kHeaderAddend = 0x3822;

uint32_t s_seed = kSeed;
uint32_t s_multiplier = kMultiplier;
uint32_t s_addend = kAddend;

// ---- Internal functions -----------------------------------------------------------

void _resetScramble() {
  s_seed = kSeed;
  s_multiplier = kMultiplier;
  s_addend = kAddend;
}

// Scrambles and unscrambles alike.
void _scramble(char* bytes, uint32_t count) {
  uint64_t key = s_seed & 0xFFu;
  for (uint32_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<char>(bytes[i] ^ static_cast<char>(key));
    key = (s_addend + key * s_multiplier) % kModulus;
  }
}

void _scriRelease(modOBJECT* node) {
  modSCRIPT* s = reinterpret_cast<modSCRIPT*>(node);
  vekFree(s->text);
  s->text = nullptr;
  s->length = 0;
}

// The text keeps a zero behind its bytes in memory.
char* _textCopy(const char* text, uint32_t length) {
  char* copy = static_cast<char*>(vekMalloc(static_cast<size_t>(length) + 1));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

int _scriDuplicate(modOBJECT* node) {
  modSCRIPT* s = reinterpret_cast<modSCRIPT*>(node);
  if (!s->text) return 1;
  s->text = _textCopy(s->text, s->length);
  if (!s->text) s->length = 0;
  return s->text != nullptr;
}

int _scriLoad(modOBJECT* node, const tiohbCHUNK* c) {
  if (c->id != kScriptText) return -1;
  modSCRIPT* s = reinterpret_cast<modSCRIPT*>(node);
  uint32_t length = 0;
  if (!_modbReadDWord(node, c, &length) || !_modbCheckCount(node, c, length, 1)) return 0;
  char* text = static_cast<char*>(vekMalloc(static_cast<size_t>(length) + 1));
  if (!text) return _kError("Not enough memory");
  if (length && tiohbRead(nullptr, text, 1, static_cast<int>(length)) != static_cast<int>(length)) {
    vekFree(text);
    return 0;
  }
  text[length] = 0;
  if (node->exState & MOD_SCRI_STX_SCRAMBLED) _scramble(text, length);
  _scriRelease(node);
  s->text = text;
  s->length = length;
  return 1;
}

int _scriSave(const modOBJECT* node) {
  const modSCRIPT* s = reinterpret_cast<const modSCRIPT*>(node);
  const uint32_t length = s->text ? s->length : 0;
  char* bytes = nullptr;
  if (length) {
    bytes = _textCopy(s->text, length);
    if (!bytes) return _kError("Not enough memory");
    if (s->obj.exState & MOD_SCRI_STX_SCRAMBLED) _scramble(bytes, length);
  }
  const int ok = _kWriteChunk(kScriptText, 0, [&] {
    return tiohbWriteDWord(nullptr, length) &&
           (!length || tiohbWrite(nullptr, bytes, 1, static_cast<int>(length)) == static_cast<int>(length));
  });
  vekFree(bytes);
  return ok;
}

const _kKIND kScri{.code = MOD_SCRIPT,
                   .load = _scriLoad,
                   .saveAfter = _scriSave,
                   .release = _scriRelease,
                   .duplicate = _scriDuplicate};

int _scriLoadHeader(vekPtrInt parameter) {
  const tiohbCHUNK c = _kHeaderChunk(parameter);
  uint32_t* target = c.id == kHeaderSeed         ? &s_seed
                     : c.id == kHeaderMultiplier ? &s_multiplier
                     : c.id == kHeaderAddend     ? &s_addend
                                                 : nullptr;
  if (target) return _modbReadDWord(nullptr, &c, target);
  _modWrongChunk(nullptr, &c, MOD_SCRIPT);
  return !tiohGetErrorState(nullptr);
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

int32_t _modScriProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  switch (message) {
    case MOD_MSG_BEFORE_LOAD: _resetScramble(); return 1;
    case MOD_MSG_SAVE_HEADER:
      _resetScramble();
      return tiohbChWriteDWord(nullptr, kHeaderSeed, s_seed) &&
             tiohbChWriteDWord(nullptr, kHeaderMultiplier, s_multiplier) &&
             tiohbChWriteDWord(nullptr, kHeaderAddend, s_addend);
    case MOD_MSG_LOAD_HEADER: return _scriLoadHeader(parameter);
    default: return _kProc(kScri, node, message, parameter);
  }
}

// The caller's memory stream reads its own copy of the text, so the node
// keeps its text unchanged whatever the compile does.
scrpSCRIPT* scrpConvert(modOBJECT* node) {
  if (node && node->kind != MOD_SCRIPT) return nullptr;
  scrpSetupHandle();
  scrpSCRIPT* script = _scrpConvertStream(node ? node->name : "");
  if (script && tiohGetErrorState(nullptr)) {
    scrpDestroy(script);
    script = nullptr;
  }
  return script;
}

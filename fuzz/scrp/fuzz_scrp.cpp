// Compiles arbitrary text as a message script. A script that compiles must be
// whole for the script runner: every key is looked up by its own name through
// the getters (without a crash), and every compiled word refers to a constant, variable or label
// that exists (a label to a line of its handler or the handler's end) or to a
// function record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/messages/scripts/scrp.h"

namespace {

// A slot of the list, or null when the index lies outside it or is empty.
const tioVAR* slot(const tioVLIST* list, vekPtrInt index) {
  return list && index >= 0 && index < list->count ? list->slots[index] : nullptr;
}

void checkKeys(const scrpSCRIPT* s) {
  int32_t i;
  float f[8];
  char text[16];
  for (int32_t n = 0; n < s->sectionCount; ++n) {
    const scrpSECTION& sec = s->sections[n];
    if (sec.count < 0 || (sec.count > 0 && !sec.keys)) std::abort();
    for (int32_t k = 0; k < sec.count; ++k) {
      const scrpKEY& key = sec.keys[k];
      if (key.count < 0) std::abort();
      scrpGetInt(s, sec.name, key.name, &i);
      scrpGetFloat(s, sec.name, key.name, f);
      scrpGetString(s, sec.name, key.name, sizeof text, text);
      int32_t got = scrpGetFloatArray(s, sec.name, key.name, 8, f);
      if (got > 8) std::abort();
    }
  }
  scrpGetInt(s, "K", "a", &i);
}

void checkWords(const scrpHANDLER& hd, const tioVLIST* constants) {
  for (int32_t l = 0; l < hd.lineCount; ++l) {
    const scrpLINE& line = hd.lines[l];
    for (int32_t w = 0; w < line.count; ++w) {
      vekPtrInt op = line.words[w];
      if (op == SCRP_W_ARG) continue;
      if (++w >= line.count) std::abort();  // every other word has its operand
      vekPtrInt arg = line.words[w];
      switch (op) {
        case SCRP_W_CONST:
          if (!slot(constants, arg)) std::abort();
          break;
        case SCRP_W_VAR:
          if (!slot(hd.variables, arg)) std::abort();
          break;
        case SCRP_W_IFGOTO:
        case SCRP_W_GOTO: {
          const tioVAR* label = slot(hd.variables, arg);
          if (!label || label->type != SCRP_T_LABEL || label->value.i < 0 || label->value.i > hd.lineCount)
            std::abort();
          break;
        }
        case SCRP_W_SFUNC:
        case SCRP_W_OP:
          if (!arg) std::abort();
          break;
        default: std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started =
      tioInit() == 1 && scrpInit() == 1 && scrpAddConst("GMP_CREATE", 1) && scrpAddConst("LIMIT", 5);
  if (!started) return 0;
  scrpSCRIPT* s = scrpConvertText("fuzz", reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  if (s) {
    checkKeys(s);
    for (int32_t n = 0; n < s->handlerCount; ++n) checkWords(s->handlers[n], scrpGetConstList());
    scrpDestroy(s);
  }
  return 0;
}

// Compiling the message script of a model or placement node.
#include <cstring>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/messages/scripts/scrp.h"
#include "engine/mod2/mod2.h"
#include "modeldb/mod_kinds.h"

// Compiles the text of a script node, either the node passed in or one found under it, by making
// that text the current text input while the converter runs. Null means no script was wanted or
// found, the input could not be opened, or the converter returned nothing.
scrpSCRIPT* mod2CompileScript(modOBJECT* node, const char* label) {
  if (!node || (mod2GetOptions() & MOD2_OPT_NO_SCRIPTS)) return nullptr;
  modOBJECT* found = node->kind == MOD_SCRIPT ? node : modFindObject(node, MOD_SCRIPT | MODF_SHALLOW);
  const auto* s = reinterpret_cast<const modSCRIPT*>(found);
  if (!s || (found->exState & MOD_SCRI_STX_NOCOMPILE) || !s->text || !s->length) return nullptr;
  // The text ends at its first zero byte or at the stored length, whichever comes first.
  const size_t length = strnlen(s->text, s->length);
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitMemory(s->text, static_cast<int32_t>(length), TIO_READ | TIO_DIAG_LINE | TIO_PREPROCESS);
  if (!h) {
    vekError("Error initialize TEXTIO to load script %s", label ? label : "");
    return nullptr;
  }
  tioSetHandle(h);
  scrpSCRIPT* script = scrpConvert(found);
  tiohTermHandle(h);
  tioSetHandle(previous);
  return script;
}

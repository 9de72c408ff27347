// libFuzzer target of the scene script compiler: the input's text up to its
// first zero byte is the script "Fuzz", the rest the script "Other"; both
// are handed to the player as a map's nodes and "Fuzz" is compiled. A script
// that compiles has a bounded command list of known keywords and forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "game/level/gm_level_testface.h"
#include "modeldb/mod.h"
#include "testing/framework.h"

namespace {

modOBJECT* child(modOBJECT* parent, uint32_t kind, const char* name) {
  modOBJECT* n = modCreate(kind);
  if (!n) std::abort();
  modSetName(n, name);
  modAttach(n, parent);
  return n;
}

void script(modOBJECT* parent, const char* name, const std::string& text) {
  modOBJECT* n = child(parent, MOD_SCRIPT, name);
  n->exState |= DROVAK_SCENE_SCRIPT_STATE | MOD_SCRI_STX_NOCOMPILE;
  auto* s = reinterpret_cast<modSCRIPT*>(n);
  // As a node read from a file holds it: length bytes (zeros among them), a zero after.
  s->text = static_cast<char*>(vekCalloc(text.size() + 1, 1));
  if (!s->text) std::abort();
  std::memcpy(s->text, text.data(), text.size());
  s->length = static_cast<uint32_t>(text.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Channels;
  using drovak::testing::Parts;
  if (!drovak::testing::startFuzzing(
          {.title = "glex fuzz",
           .parts = Parts::kFramework | Parts::kData | Parts::kModels | Parts::kMessages,
           .reports = Channels::kErrors | Channels::kVekPrints,
           .messages = {100, 50, 50, 150, 0}}))
    return 1;
  return gmpCreateAddress(GM_ADR_SCENE_SCRIPT, 0, GMPA_SYSTEM, gmScriptProc, 0, 18) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  modOBJECT* root = modCreate(MOD_EMPTY);
  if (!root) return 0;
  script(root, "Fuzz", input.substr(0, split));
  script(root, "Other", split == std::string::npos ? std::string() : input.substr(split + 1));
  child(root, MOD_MARKER, "m1");
  reinterpret_cast<modCAMERA*>(child(root, MOD_CAMERA, "c1"))->dir = {0, 0, 1};
  gmpSendTo(GM_ADR_SCENE_SCRIPT, 0, GM_MSG_SCRIPT_MAP, root, nullptr);
  if (gmScriptRun("Fuzz")) {
    int32_t count = 0;
    const gmSCRIPT_CMD* cmds = _gmScriptCommands(&count);
    if (count < 0 || count > GM_SCRIPT_MAX_COMMANDS) std::abort();
    for (int32_t i = 0; i < count; ++i) {
      const gmSCRIPT_CMD& c = cmds[i];
      if (c.argCount < 0 || c.argCount > GM_SCRIPT_ARGS) std::abort();
      for (int32_t a = 0; a < c.argCount; ++a)
        if (c.args[a].kind < GM_ARG_WORD || c.args[a].kind > GM_ARG_ALL) std::abort();
    }
    gmScriptStop();
  }
  gmpSendTo(GM_ADR_SCENE_SCRIPT, 0, GMP_TERM_MAP, 0, nullptr);
  modDestroy(root);
  return 0;
}

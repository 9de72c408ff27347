// The beach's reset zone: a trigger volume named for the cars' reset zones
// over the ground behind the wall, with the script that gives its filter
// time. A car driven or thrown there comes back on its last gate. Its near
// edge is a shortcut volume too.
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

#include <string>

namespace mkdata {

namespace {

modOBJECT* addBox(const char* name, const float* b, modOBJECT* level) {
  modOBJECT* node = named(MOD_VOLUME, name, level);
  if (!node) return nullptr;
  node->exState |= MOD_VOL_STX_ACTIVE;
  auto* v = reinterpret_cast<modVOLUME*>(node);
  v->type = MOD_VOL_BOX;
  v->box = BBOX{b[0], b[1], b[2], b[3], b[4], b[5]};
  return node;
}

}  // namespace

bool addResetZone(modOBJECT* level) {
  modOBJECT* node = addBox(DEMO_RESET_ZONE, DEMO_RESET_BOX, level);
  if (!node || !addBox(DEMO_SHORTCUT_ZONE, DEMO_SHORTCUT_BOX, level)) return false;
  const std::string script =
      "Section Keys \"Params\"\n  FilterTime = " + std::to_string(DEMO_RESET_FILTER_MS) + "\nEnd\n";
  return makeScript("ResetScript", script, node) != nullptr;
}

}  // namespace mkdata

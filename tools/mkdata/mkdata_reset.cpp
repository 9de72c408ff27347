// The beach's reset zone: a trigger volume named for the cars' reset zones
// over the ground behind the wall, with the script that gives its filter
// time. A car driven or thrown there comes back on its last gate.
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

#include <string>

namespace mkdata {

bool addResetZone(modOBJECT* level) {
  modOBJECT* node = named(MOD_VOLUME, DEMO_RESET_ZONE, level);
  if (!node) return false;
  node->exState |= MOD_VOL_STX_ACTIVE;
  auto* v = reinterpret_cast<modVOLUME*>(node);
  v->type = MOD_VOL_BOX;
  const float* b = DEMO_RESET_BOX;
  v->box = BBOX{b[0], b[1], b[2], b[3], b[4], b[5]};
  const std::string script =
      "Section Keys \"Params\"\n  FilterTime = " + std::to_string(DEMO_RESET_FILTER_MS) + "\nEnd\n";
  return makeScript("ResetScript", script, node) != nullptr;
}

}  // namespace mkdata

// Node sizes and handlers of the built kinds, for modInit's table. A kind
// missing here is registered with the stand-in that keeps its chunks raw.
#include "modeldb/mod_local.h"

const _modKINDIMPL* _modKindImpl(uint32_t /*code*/) { return nullptr; }

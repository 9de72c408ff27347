// Texture manager: slots, paths, loads, hardware and lock callbacks, roles.
#include "engine/txm/txm.h"

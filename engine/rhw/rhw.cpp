// The render hardware manager.

#include "engine/rhw/rhw.h"

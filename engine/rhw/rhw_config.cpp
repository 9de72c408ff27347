// The "RHW" settings of store 0.

#include "engine/rhw/rhw.h"

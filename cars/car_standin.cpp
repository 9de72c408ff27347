// Stand-ins of what the cars call in modules not built yet, grouped by area;
// each answers as its module does when it has nothing to do, and goes when
// its module lands. The physics ones are weak so that the physics files
// replace them at link time.
#include "cars/car_local.h"

#include <cstring>


// The game program's hook for the layers above the game manager: their class
// handlers go into the game's class table before the start-up registers the
// classes. Built into the program only (the game's tests run without it).
#include "cars/car.h"
#include "game/gm.h"

void gmInstallProgramClasses() { carInstallClasses(); }

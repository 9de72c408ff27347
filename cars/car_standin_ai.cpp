// Stand-ins of the cars' shortcut volumes: the level's shortcuts are not
// bound to the cars yet. The file goes when they land.
// Depends on the cars' records.
#include "cars/car_local.h"

// ---- public functions ------------------------------------------------------

void carBindShortcutVolumes(carCAR_DATA*) {}

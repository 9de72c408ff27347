// The game manager's shared state: the process flags that start-up, the main
// loop and the window procedure read. Depends on nothing else.
#include "game/gm_local.h"

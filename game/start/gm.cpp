// The game manager's shared state: the process flags that start-up, the main
// loop and the window procedure read. Depends on nothing else.
#include "game/gm_local.h"

// ---- state -----------------------------------------------------------------

int32_t _gmQuitFlag = 0;
int32_t _gmClosingFlag = 0;
int32_t _gmPausedFlag = 0;
int32_t _gmPumpingFlag = 0;
winWINDOW* _gmMainWindow = nullptr;
int32_t _gmIconId = 0;
int32_t gmDevSwitch = 0;
void* _gmScene = nullptr;

// ---- public functions ------------------------------------------------------

int32_t gmIsQuitting() { return _gmQuitFlag; }

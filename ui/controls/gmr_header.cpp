// The title bar '&HDR': its title setter, ahead of the control itself,
// which keeps no title yet.
// Depends on the message framework's addresses.
#include "ui/controls/ui_controls.h"

// ---- public functions ------------------------------------------------------

int32_t gmrHeaderSetTitle(gmpADDRESS*, vekPtrInt) { return 0; }

// Stand-in of the controllers and key-binding pages (ui/options/ui_opt_control.h)
// while their own files are not in the tree: empty pages, and a commit that
// has no bindings to write. ui/options/CMakeLists.txt leaves this file out
// as soon as the pages' library (controls.cmake) is there; it goes then.
// Depends on the menu frame's page protocol.
#include "ui/options/ui_opt_control.h"

#include "ui/frame/ui_frame.h"

// ---- public functions ------------------------------------------------------

int32_t gmrPageOptControls(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt userData, gmpADDRESS* self) {
  return message == GMP_INIT_DIALOG ? (gmrScreenDialog(userData, self) ? 1 : 0) : 1;
}

int32_t gmrPageOptKeys(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt userData, gmpADDRESS* self) {
  return message == GMP_INIT_DIALOG ? (gmrScreenDialog(userData, self) ? 1 : 0) : 1;
}

void gmrOptControlsCommit() {}

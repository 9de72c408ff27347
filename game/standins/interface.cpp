// Stand-ins of the interface: the interface table's entry of the network
// finish screen, and the game's part that waits for the interface (the
// start-up picture). Each answers as the interface does when it has nothing
// to show; each goes when its part of the interface lands.
// Depends on the message framework and the input layer's dialog procedure.
#include "game/gm_local.h"

#include "core/messages/gmp.h"
#include "engine/sscn/sscn.h"

// ---- internal functions ----------------------------------------------------

namespace {

// The network finish screen: an empty dialog.
int32_t scrNetFinish(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmDefDialogProc(message, sender, param, userData, self);
}

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmUIStandIns(gmUISERVICES& table) { table.scrNetFinish = scrNetFinish; }

// The start-up picture: none yet.
void gmStartupPictureDraw(int32_t) {}
void gmStartupPictureFree() {}

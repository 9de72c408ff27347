// Stand-ins of the interface: the interface table's entry of the network
// finish screen, which answers as the interface does when it has nothing
// to show and goes when the network screens land.
// Depends on the message framework and the input layer's dialog procedure.
#include "game/gm_local.h"

#include "core/messages/gmp.h"

// ---- internal functions ----------------------------------------------------

namespace {

// The network finish screen: an empty dialog.
int32_t scrNetFinish(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmDefDialogProc(message, sender, param, userData, self);
}

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmUIStandIns(gmUISERVICES& table) { table.scrNetFinish = scrNetFinish; }

// What every control handler does first: the framework's own messages, the
// creation of its record, and the messages asked of the class alone.
// Depends on the message framework.
#include "ui/controls/ui_controls.h"

// ---- public functions ------------------------------------------------------

bool gmrControlPrologue(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self, int32_t (*create)(gmpADDRESS* self), int32_t* result) {
  *result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, result)) return true;
  if (message == GMP_CREATE) {
    *result = self ? create(self) : 0;
    return true;
  }
  // Also asked of the class alone (no address) by the game's broadcasts.
  if (message == GMP_SET_USERDATA || message == GMP_TIMER_CLASS ||
      (message >= GMP_INIT_APP && message <= GMP_TERM)) {
    *result = 1;
    return true;
  }
  return false;
}

// Named files of the picture library: opened through the stream layer (packs
// first when reading, a temporary name when writing) with the current handle
// kept, and their open failures turned into the library's codes.
#include "core/dataio/tio.h"
#include "modeldb/pictures/pictures_local.h"

tioHANDLE* _picOpen(const char* fileName, uint32_t mode, tioHANDLE** previous) {
  *previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(fileName, mode);
  if (h) return h;
  vekErrorCode = vekErrorCode == VEK_ERR_MEMORY ? PXA_ERR_MEMORY
                 : vekErrorCode == VEK_ERR_OPEN ? PXA_ERR_OPEN
                                                : PXA_ERR_ARGUMENT;
  tioSetHandle(*previous);
  return nullptr;
}

bool _picClose(tioHANDLE* h, tioHANDLE* previous, bool failed) {
  const uint32_t code = vekErrorCode;
  if (failed) tiohSetErrorState(h, 1);
  const bool ok = tiohTermHandle(h) == 1 && !failed;
  tioSetHandle(previous);
  vekErrorCode = code;
  return ok;
}

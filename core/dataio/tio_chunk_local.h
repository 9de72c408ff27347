// Helpers shared by the chunk readers of core/dataio.
#pragma once

#include "core/dataio/tio_local.h"

// Reads a typed chunk's header and checks its id against id | type << 12 and
// its room for `payload` bytes; reports a mismatch in the words of `what`.
bool _tiohbTypedHeader(tioHANDLE* h, uint32_t id, uint32_t type, uint32_t payload, const char* what,
                       tiohbCHUNK* c);
// Reports a damaged chunk once and sets the error state.
void _tiohbDamaged(tioHANDLE* h, uint32_t id, int64_t offset);

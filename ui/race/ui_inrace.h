// The in-race menu (its own module lands beside the race HUD).
// Depends on the message framework. Errors, ownership, threads: as the HUD's.
#pragma once

#include "core/messages/gmp.h"

#include <cstdint>

int32_t gmrScrInRaceMenu(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);

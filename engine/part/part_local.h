// Particles: what the emitter class and the renderer share inside the module.
#pragma once

#include "engine/part/part.h"

// Logs `text` once per process for key 0..31; for behaviour kept as it is
// meant even though it looks odd.
void _partNoteOnce(int key, const char* text);

// Test face of the fonts: a hook that sees every text fontDrawTextPix is
// asked to draw (a check of what a screen shows measures it with
// fontTextExtent).
// Depends on: the fonts' records.
// Errors: none. Ownership: the text is the caller's, valid during the call.
// Threads: main thread only.
#pragma once

#include "engine/font/font.h"

// Called with each text of a font and at least one character, before it is
// laid out; null removes it.
using fontDRAWHOOK = void (*)(const fontTEXT* text, void* user);
void fontSetDrawHook(fontDRAWHOOK hook, void* user);

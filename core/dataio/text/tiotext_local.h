// Internals shared by the text layer's source files: access to the handle
// record, the preprocessor's stacks and the evaluator's registry.
#pragma once

#include "core/dataio/text/tiotext.h"
#include "core/dataio/tio_local.h"

// The stream lines are read from: the innermost included file, else the handle.
tioHANDLE* _tioTextSource(tioHANDLE* h);
// True for a text handle opened for reading.
bool _tioTextReading(const tioHANDLE* h);
// True when the character starts a comment of the handle's style.
bool _tioIsComment(const tioHANDLE* h, const char* p);
// Pops the innermost include at its end; false when none is open.
bool _tioPopInclude(tioHANDLE* h);
// Reports and empties the conditionals left open at the end of a file.
void _tioCloseConditionals(tioHANDLE* h);
// True while the top conditional is false.
bool _tioSkipping(const tioHANDLE* h);
// Registers the built-in operators and functions into the current handle.
void _tioRegisterBuiltinFuncs();
// Frees a handle's operator table.
void _tioFreeFuncs(tioHANDLE* h);
// Word read that never leaves the current line.
char* _tiohReadWordInLine(tioHANDLE* h, const char* expected);
// Frees every operator record (the last tioTerm).
void _tioFreeAllFuncRecords();

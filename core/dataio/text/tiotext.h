// Text layer of the data I/O library: the line reader with its tokenizer
// styles, token reads, the indenting text writer, the preprocessor, and the
// expression evaluator with its operator and function table. Built on the
// stream handles of core/dataio (tio.h); text handles are those opened
// without the binary mode bit.
// Errors: reads report through tioError, set the handle's error state and
// return 0, an empty string or null; a handle in error state reads nothing.
// Ownership: words and strings read point into the handle's scratch buffer,
// valid until the next read from it; tiohTranslate's result is the caller's
// (tioDestroyVar); operator records live until the last tioTerm.
// Threads: main thread only, like the rest of the library.
#pragma once

#include <cstdint>

#include "core/dataio/tio.h"

// The text layer plugs the typed variables' text forms and the operator
// registration of tioInit into the core library. Every program that includes
// this header has them installed before main, whatever the link order.
void _tioRegisterTextForms();
inline const bool _tioTextFormsInstalled = (_tioRegisterTextForms(), true);

// ---- Tokenizer styles ------------------------------------------------------

constexpr uint32_t TIO_STYLE_C = 0x1;
constexpr uint32_t TIO_STYLE_HRC = 0x2;
constexpr uint32_t TIO_STYLE_BASIC = 0x4;
constexpr uint32_t TIO_STYLE_UNIX = 0x1000;
constexpr uint32_t TIO_STYLE_CASE = 0x20000000;

// Character classes of tiohDeclare*.
constexpr unsigned char TIO_CHAR_ORDINARY = 0;
constexpr unsigned char TIO_CHAR_WORD = 1;
constexpr unsigned char TIO_CHAR_WRONG = 0xFF;

// tiohReadChar spec bits (the low byte is the expected character, 0 = any).
constexpr int TIO_RC_TESTEND = 0x100;
constexpr int TIO_RC_PEEK = 0x200;
constexpr int TIO_RC_THISLINE = 0x400;

// Variable flags the preprocessor uses.
constexpr uint32_t TIO_VAR_PROTECTED = 0x4;
constexpr uint32_t TIO_VAR_HIDDEN = 0x20;

// Line callback: nonzero skips the line (the same type as the library's own).
using tioLINECB = int32_t (*)(const char* line, vekPtrInt user);

// Longest word of tiohReadWord.
constexpr int TIO_WORD_MAX = 64;

void tiohSetCStyle(tioHANDLE* h);
void tiohSetHRCStyle(tioHANDLE* h);
void tiohSetBasicStyle(tioHANDLE* h);
void tiohSetUnixStyle(tioHANDLE* h);
void tiohSetAsciiTerm(tioHANDLE* h, char terminator);
void tiohSetCaseSensitive(tioHANDLE* h, int flag);
void tiohDeclareChar(tioHANDLE* h, int first, int last);
void tiohDeclareWords(tioHANDLE* h, int first, int last);
void tiohDeclareWrong(tioHANDLE* h, int first, int last);
void _tiohDeclareChar(tioHANDLE* h, int c);
void _tiohDeclareWords(tioHANDLE* h, int c);
void _tiohDeclareWrong(tioHANDLE* h, int c);
void tiohSetLineCB(tioHANDLE* h, tioLINECB cb);
void tiohSetLineCBEx(tioHANDLE* h, tioLINECB cb, vekPtrInt user);
int tiohAddIncludeDir(tioHANDLE* h, const char* dir);
void tiohDelIncludeDir(tioHANDLE* h, const char* dir);
int tiohAddKeyword(tioHANDLE* h, const char* word, int32_t value);
int32_t tiohCheckKeyword(tioHANDLE* h, const char* word);
// The TIO_CHAR_* class of a character (0-255) under the handle's style.
unsigned char tiohCharClass(tioHANDLE* h, int c);
// Compares two names as the current handle's case rule says (strcmp order).
int tioNameCompare(const char* a, const char* b);
// The handle a null argument stands for: the current one, the default handle
// when none is set (before tioInit an inert one); never null.
tioHANDLE* tioCurrentHandle();

// ---- Variables of the current handle ---------------------------------------

int tioAddVar(tioVAR* var);
int tioAddVar_AUTO(const char* name, uint32_t type, uint32_t flags, ...);
tioVAR* tioFindVar(const char* name, uint32_t type);
tioVAR* tioGetVar(int32_t index);

// ---- Reading ----------------------------------------------------------------

// The next line that is not blank, a comment or a directive, read whole (up
// to TIO_LINE_MAX characters; a longer one is refused, naming the file and
// line, and stops the reader); 0 at the end or in error state. The line and
// the pointers into it stay valid until the next read of a line.
int tiohReadLine(tioHANDLE* h);
int tiohSkipSpaces(tioHANDLE* h);
int tiohReadChar(tioHANDLE* h, int spec);
char* tiohReadWord(tioHANDLE* h, const char* expected);
char* tiohReadStr(tioHANDLE* h, int max, const char* quotes);
// As tiohReadStr; *ok tells a string read (maybe empty) from a failure.
char* tiohReadStrEx(tioHANDLE* h, int max, const char* quotes, bool* ok);
int32_t tiohReadInt(tioHANDLE* h);
float tiohReadFloat(tioHANDLE* h);
int tiohReadPack(tioHANDLE* h, void* buffer, int max);
char* tiohGetCurrentLine(tioHANDLE* h);
char* tiohCurPointer(tioHANDLE* h);
// Moves the read position to p, a position in the current line (as
// tiohCurPointer gave it); 0 and nothing moved for any other pointer.
int tiohSetCurPointer(tioHANDLE* h, const char* p);
int tiohResetString(tioHANDLE* h);

// ---- Writing ----------------------------------------------------------------

void tiohPuts(tioHANDLE* h, const char* format, ...) VEK_PRINTF(2, 3);
void tiohIndent(tioHANDLE* h, int delta);
void tiohPutsPack(tioHANDLE* h, const void* bytes, int count);
void tiohAddSConst(tioHANDLE* h, const char* name, uint32_t value);
void tiohResetSConst(tioHANDLE* h);
int tiohSaveSConst(tioHANDLE* h, uint32_t value, int mode);

// ---- Preprocessor -----------------------------------------------------------

void tiohHandlePreproc(tioHANDLE* h, int skipping);

// ---- Expressions --------------------------------------------------------------

constexpr int TIO_FUNC_PREFIX = 0;
constexpr int TIO_FUNC_POSTFIX = 1;
constexpr int TIO_FUNC_BINARY = 2;
constexpr int TIO_FUNC_MEMBER = 3;
constexpr int TIO_FUNC_FUNCTION = 4;

constexpr int TIO_FUNC_OPERANDS = 20;
// Deepest nesting of the evaluator: parentheses and function arguments. A
// chain of binary operators at one level does not nest, whatever its length.
constexpr int TIO_EXPR_DEPTH = 200;

struct tioFUNC;
// Computes in place on operands[0] and returns it; on failure reports,
// destroys operands[0] and returns null.
using tioFUNCPROC = tioVAR* (*)(tioFUNC* func, int32_t count, tioVAR** operands);

struct tioFUNC {
  char name[64];
  int32_t nameLength;
  int32_t kind;
  uint32_t result;
  int32_t count;
  uint8_t types[TIO_FUNC_OPERANDS];
  int32_t priority;
  tioFUNCPROC proc;
};

// Compile callback: `code` is 1 (an operand was read), 2 (a further function
// argument) or the address of the tioFUNC applied.
constexpr vekPtrInt TIO_COMPILE_OPERAND = 1;
constexpr vekPtrInt TIO_COMPILE_ARGUMENT = 2;
using tioCOMPILECB = int32_t (*)(vekPtrInt code, int32_t count, tioVAR** operands);

tioFUNC* tioRegisterFunc(const char* name, int32_t kind, uint32_t result, int32_t priority, int32_t count,
                         const uint8_t* types, tioFUNCPROC proc);
tioFUNC* tioFindFunc(const char* text, int32_t kind, const uint8_t* types);
tioVAR* tiohTranslate(tioHANDLE* h, int32_t minPriority, tioCOMPILECB compile);
// The handle the expression being translated is read from (for operator
// procs and compile callbacks that report or read on), else the current one.
tioHANDLE* tioExprHandle();
int32_t tiohReadExp_I(tioHANDLE* h);
float tiohReadExp_F(tioHANDLE* h);

// Exported for the model database's callers; does nothing.
int32_t modSortChild(void* node, void* out, int32_t count, ...);

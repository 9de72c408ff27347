// File-name functions: join, split, extension, drive, delimiters, quotes,
// copy-pattern names, multi-selection lists and masks, plus a reader that
// splits a command line into arguments. Names only, no disk access (that is
// the path layer's). Depends on nothing but the C library.
// Errors: nothing is reported; a result that would not fit is cut at
// TFS_BUFFER - 1 characters, and a null input gives an empty result.
// Ownership: results live in one process-wide TFS_BUFFER-byte buffer, valid
// until the next call (tfsRemoveQuote may return its argument); callers copy
// what they keep and free nothing; tfsCmdlReadString fills the caller's buffer.
// Threads: main thread only (the shared buffer and the command-line reader).
#pragma once

#include <cstddef>

constexpr int TFS_BUFFER = 1024;

int tfsInit(const char* path);
void tfsTerm();
void tfsSetPathDelim(char delim);
char tfsGetPathDelim();
char tfsDetectPathDelim(const char* text);

char* tfsAddSysDir(const char* name);
char* tfsAddPath(const char* directory, const char* name);
char* tfsAddExt(const char* name, const char* extension);
char* tfsMakeFullName(const char* directory, const char* name, const char* extension);

char* tfsGetPath(const char* path);
char* tfsGetName(const char* path);
char* tfsGetExt(const char* name);
// Whether the name's extension is `extension` (a leading '.' allowed), without
// case; null or no extension gives an empty one. Leaves the shared buffer alone.
bool tfsHasExt(const char* name, const char* extension);
char* tfsGetDrive(const char* path);

char* tfsReplaceDelim(const char* path, char delim);
// The text itself when it does not start with a quote, else a copy without them.
const char* tfsRemoveQuote(const char* text);
// Replaces every `find` in place; -1 (text unchanged) when the result would not
// fit `capacity` bytes or find is empty, else the number of replacements.
int tfsReplace(char* text, size_t capacity, const char* find, const char* replacement);
int tfsGetNChars(const char* text, char c);
char* tfsGetDstName(const char* source, const char* pattern);
// Walks "directory\0name\0name\0\0"; start with *cursor = list.
char* tfsGetNextFile(const char* list, const char** cursor);
// -1 when the whole name matches the mask ('*' any run, '?' one character,
// '/' equals '\', no case); else how many name characters matched; 0 for null.
int tfsCompareMask(const char* name, const char* mask);

int tfsCmdlInit(const char* line);
void tfsCmdlTerm();
int tfsCmdlReadString(char* buffer, int size, int stripQuotes);

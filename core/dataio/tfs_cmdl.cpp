// The command-line reader: splits one string into arguments, a double-quoted
// argument holding spaces, with the quotes kept or stripped.
#include <cstring>

#include "core/dataio/tfs.h"
#include "core/framework/vek.h"

// ---- State ------------------------------------------------------------------------

namespace {

// Init copies the line and each read moves one shared cursor through that copy, so arguments come
// out in order, once each, until Term frees it.
char* s_line = nullptr;
const char* s_cursor = nullptr;

// Zero is excluded so that skipping blanks stops at the line's end; the cast keeps bytes from 0x80
// up out of the blanks.
bool _blank(char c) { return c != 0 && static_cast<unsigned char>(c) < '!'; }

}  // namespace

// ---- Public functions -------------------------------------------------------------

int tfsCmdlInit(const char* line) {
  tfsCmdlTerm();
  if (!line) return 0;
  s_line = vekStrDup(line);
  if (!s_line) return 0;
  s_cursor = s_line;
  return 1;
}

void tfsCmdlTerm() {
  vekFree(s_line);
  s_line = nullptr;
  s_cursor = nullptr;
}

int tfsCmdlReadString(char* buffer, int size, int stripQuotes) {
  if (!buffer || size < 1) return 0;
  buffer[0] = 0;
  if (!s_cursor) return 0;
  while (_blank(*s_cursor)) ++s_cursor;
  if (!*s_cursor) return 0;
  int n = 0;
  auto put = [&](char c) {
    // Overflow is dropped while the cursor moves on: with size 4, abcdef stores abc and the next
    // read starts after f.
    if (n < size - 1) buffer[n++] = c;
  };
  // Quotes group only at an argument's start: a"b c" reads as a"b, then c".
  if (*s_cursor == '"') {
    if (!stripQuotes) put('"');
    ++s_cursor;
    while (*s_cursor && *s_cursor != '"') put(*s_cursor++);
    if (*s_cursor == '"') {
      ++s_cursor;
      if (!stripQuotes) put('"');
    }
  } else {
    while (static_cast<unsigned char>(*s_cursor) >= '!') put(*s_cursor++);
  }
  buffer[n] = 0;
  return n;
}

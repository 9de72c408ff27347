// The text writer: formatted text with automatic indentation after line
// feeds, byte lists in hex ("Pack BYTE"), and values written through named
// constants. Writes go through the handle's block and byte operations.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/dataio/text/tiotext_local.h"

// ---- Internal functions -----------------------------------------------------

static bool _writing(const tioHANDLE* h) { return h->kind != TIO_KIND_NONE && (h->flags & TIO_WRITE); }

static void _indent(tioHANDLE* h) {
  if (h->indentCount > 0) h->op.writeBlock(h, h->indent, 1, h->indentCount);
}

// Splits the text at line feeds and indents each line that follows one. A line feed at the very
// end sets TIO_LINESTART instead, so the indentation is written by the next call, with the count
// in force then. With an indent of 2, "a\nb\n" gives "a", then "b" after two indent characters,
// and leaves the flag set.
static void _put(tioHANDLE* h, const char* text) {
  if (h->flags & TIO_LINESTART) _indent(h);
  const char* p = text;
  for (const char* nl; (nl = std::strchr(p, '\n')) != nullptr;) {
    if (nl > p) h->op.writeBlock(h, p, 1, static_cast<int>(nl - p));
    h->op.writeByte(h, '\n');
    p = nl + 1;
    if (*p) _indent(h);
  }
  if (*p) h->op.writeBlock(h, p, 1, static_cast<int>(std::strlen(p)));
  if (*p) h->flags &= ~TIO_LINESTART;
  else h->flags |= TIO_LINESTART;
}

// ---- Public functions -------------------------------------------------------

void tiohPuts(tioHANDLE* h, const char* format, ...) {
  h = _tioH(h);
  if (!_writing(h) || !format) return;
  va_list args;
  va_start(args, format);
  // Formatting is finished before _put looks for line feeds, so those inside arguments are
  // indented too.
  const std::string text = _tioVFormat(format, args);
  va_end(args);
  _put(h, text.c_str());
}

void tiohIndent(tioHANDLE* h, int delta) {
  h = _tioH(h);
  // Only the low 16 bits of delta count, taken as signed: 0xFFFF means -1 and 0x10002 means 2. The
  // sum is kept within 0 to 255, which also bounds how many bytes _indent takes from h->indent.
  int32_t count = h->indentCount + static_cast<int16_t>(delta & 0xFFFF);
  h->indentCount = count < 0 ? 0 : count > 255 ? 255 : count;
}

void tiohPutsPack(tioHANDLE* h, const void* bytes, int count) {
  h = _tioH(h);
  if (!_writing(h) || count < 0 || (!bytes && count > 0)) return;
  tiohPuts(h, "\nPack BYTE %i\n", count);
  const unsigned char* b = static_cast<const unsigned char*>(bytes);
  // One line holds 40 bytes as 80 hex digits, plus the line feed and the terminator. 100 bytes
  // make lines of 40, 40 and 20.
  char line[2 * 40 + 2];
  for (int i = 0; i < count; i += 40) {
    int n = count - i < 40 ? count - i : 40;
    // The size of 3 covers two digits and a terminator, which the next pair or the line feed
    // overwrites.
    for (int j = 0; j < n; ++j) std::snprintf(line + 2 * j, 3, "%02X", b[i + j]);
    line[2 * n] = '\n';
    line[2 * n + 1] = 0;
    _put(h, line);
  }
}

// Takes the first slot whose name is null. The duplicated name belongs to the handle until
// tiohResetSConst frees it; with no free slot, nothing is stored.
void tiohAddSConst(tioHANDLE* h, const char* name, uint32_t value) {
  h = _tioH(h);
  if (!name) return;
  for (int i = 0; i < TIO_SAVED_CONSTANTS; ++i)
    if (!h->savedNames[i]) {
      h->savedNames[i] = vekStrDup(name);
      h->savedValues[i] = value;
      return;
    }
}

void tiohResetSConst(tioHANDLE* h) {
  h = _tioH(h);
  for (char*& name : h->savedNames) {
    vekFree(name);
    name = nullptr;
  }
}

int tiohSaveSConst(tioHANDLE* h, uint32_t value, int mode) {
  h = _tioH(h);
  // Mode 0 treats value as flags and joins the names that share a bit with it: with A=1, B=2 and
  // C=4, the value 5 gives "A+C". If no name applies, "0" is written and the result is 0.
  if (mode == 0) {
    bool any = false;
    for (int i = 0; i < TIO_SAVED_CONSTANTS; ++i)
      if (h->savedNames[i] && (h->savedValues[i] & value)) {
        tiohPuts(h, any ? "+%s" : "%s", h->savedNames[i]);
        any = true;
      }
    if (!any) tiohPuts(h, "0");
    return any ? 1 : 0;
  }
  // Mode 1 needs an exact match, and the lowest slot wins when two names have the same value.
  // Without a match the value is written as a signed number.
  if (mode == 1) {
    for (int i = 0; i < TIO_SAVED_CONSTANTS; ++i)
      if (h->savedNames[i] && h->savedValues[i] == value) {
        tiohPuts(h, "%s", h->savedNames[i]);
        return 1;
      }
    tiohPuts(h, "%i", static_cast<int32_t>(value));
    return 0;
  }
  return 0;
}

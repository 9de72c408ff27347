// The exported binary primitives: each calls one entry of the handle's
// operation table (null = the current handle), plus the ZY point forms that
// turn a Z-up file point into the Y-up memory point and back.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/dataio/tio_local.h"

// ---- Internal functions -----------------------------------------------------------

std::string _tioVFormat(const char* format, va_list args) {
  if (!format) return {};
  char first[1024];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(first, sizeof first, format, args);
  std::string text;
  if (n >= 0 && static_cast<size_t>(n) < sizeof first) {
    text.assign(first, static_cast<size_t>(n));
  } else if (n > 0) {
    text.resize(static_cast<size_t>(n));
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

// ---- Public functions -------------------------------------------------------------

int tiohbReadByte(tioHANDLE* h) {
  h = _tioH(h);
  return h->op.readByte(h);
}

uint16_t tiohbReadWord(tioHANDLE* h) {
  h = _tioH(h);
  return h->op.readWord(h);
}

uint32_t tiohbReadDWord(tioHANDLE* h) {
  h = _tioH(h);
  return h->op.readDWord(h);
}

uint16_t tiohbReadWordHF(tioHANDLE* h) {
  h = _tioH(h);
  return h->op.readWordHF(h);
}

uint32_t tiohbReadDWordHFHF(tioHANDLE* h) {
  h = _tioH(h);
  return h->op.readDWordHF(h);
}

int tiohbReadString(tioHANDLE* h, char* buffer, int max) {
  h = _tioH(h);
  return h->op.readString(h, buffer, max);
}

int32_t _tioReadWhole(tioHANDLE* h, char** buffer, int32_t* capacity) {
  // The characters, then room for a CR, the terminator and the NUL.
  constexpr int32_t kLimit = TIO_LINE_MAX + 3;
  constexpr int32_t kFirst = 256;
  if (!*buffer || *capacity < 2) {
    char* first = static_cast<char*>(vekRealloc(*buffer, kFirst));
    if (!first) return TIO_WHOLE_NO_MEMORY;
    *buffer = first;
    *capacity = kFirst;
  }
  const int term = static_cast<unsigned char>(h->terminator);
  char* b = *buffer;
  int32_t taken = 0;
  // A piece converted from CR LF ends in LF and the NUL.
  auto convertedEnd = [&] { return term == '\n' && taken >= 2 && b[taken - 2] == '\n' && b[taken - 1] == 0; };
  for (;;) {
    const int32_t room = *capacity - taken;
    const int n = h->op.readString(h, b + taken, room);
    taken += n;
    // The piece stopped before the room ran out, or at its terminator: the line is whole.
    if (n < room - 1 || static_cast<unsigned char>(b[taken - 1]) == term || convertedEnd()) break;
    if (*capacity >= kLimit) {
      h->flags |= TIO_ERROR;
      return TIO_WHOLE_TOO_LONG;
    }
    const int32_t grown = *capacity > kLimit / 2 ? kLimit : *capacity * 2;
    char* bigger = static_cast<char*>(vekRealloc(b, static_cast<size_t>(grown)));
    if (!bigger) return TIO_WHOLE_NO_MEMORY;
    *buffer = b = bigger;
    *capacity = grown;
  }
  int32_t ending = 0;  // bytes of the line end taken
  if (convertedEnd()) {
    ending = 2;
  } else if (term == '\n' && taken >= 2 && b[taken - 1] == '\n' && b[taken - 2] == '\r') {
    // CR and LF came in two pieces.
    b[taken - 2] = '\n';
    b[taken - 1] = 0;
    ending = 2;
  } else if (taken > 0 && static_cast<unsigned char>(b[taken - 1]) == term) {
    ending = 1;
  } else if (taken > 0 && term == 0) {
    _tioShortRead(h);  // a binary string the end cut off
  }
  if (taken - ending > TIO_LINE_MAX) {
    h->flags |= TIO_ERROR;
    return TIO_WHOLE_TOO_LONG;
  }
  return taken;
}

int tiohbReadPoint2D(tioHANDLE* h, float* out) {
  h = _tioH(h);
  return h->op.readPoint2D(h, out);
}

int tiohbReadPoint3D(tioHANDLE* h, float* out) {
  h = _tioH(h);
  return h->op.readPoint3D(h, out);
}

int tiohbReadPoint3DZY(tioHANDLE* h, float* out) {
  h = _tioH(h);
  float p[3];
  int r = h->op.readPoint3D(h, p);
  if (r && out) {
    out[0] = p[0];
    out[1] = p[2];
    out[2] = -p[1];
  }
  return r;
}

float tiohbReadFloat(tioHANDLE* h) {
  h = _tioH(h);
  return h->op.readFloat(h);
}

float tiohbReadFloat3210(tioHANDLE* h) {
  h = _tioH(h);
  return h->op.readFloatHF(h);
}

int tiohbRead(tioHANDLE* h, void* buffer, int size, int count) {
  h = _tioH(h);
  return h->op.readBlock(h, buffer, size, count);
}

int tiohbWriteByte(tioHANDLE* h, int value) {
  h = _tioH(h);
  return h->op.writeByte(h, value);
}

int tiohbWriteWord(tioHANDLE* h, uint16_t value) {
  h = _tioH(h);
  return h->op.writeWord(h, value);
}

int tiohbWriteDWord(tioHANDLE* h, uint32_t value) {
  h = _tioH(h);
  return h->op.writeDWord(h, value);
}

int tiohbWriteWordHF(tioHANDLE* h, uint16_t value) {
  h = _tioH(h);
  return h->op.writeWordHF(h, value);
}

int tiohbWriteDWordHFHF(tioHANDLE* h, uint32_t value) {
  h = _tioH(h);
  return h->op.writeDWordHF(h, value);
}

int tiohbWriteString(tioHANDLE* h, const char* text) {
  h = _tioH(h);
  return h->op.writeString(h, text);
}

int tiohbPrintString(tioHANDLE* h, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = _tioVFormat(format, args);
  va_end(args);
  return tiohbWriteString(h, text.c_str());
}

int tiohbWritePoint2D(tioHANDLE* h, const float* p) {
  h = _tioH(h);
  return h->op.writePoint2D(h, p);
}

int tiohbWritePoint3D(tioHANDLE* h, const float* p) {
  h = _tioH(h);
  return h->op.writePoint3D(h, p);
}

int tiohbWritePoint3DZY(tioHANDLE* h, const float* p) {
  h = _tioH(h);
  if (!p) return 0;
  const float q[3] = {p[0], -p[2], p[1]};
  return h->op.writePoint3D(h, q);
}

int tiohbWriteFloat(tioHANDLE* h, float value) {
  h = _tioH(h);
  return h->op.writeFloat(h, value);
}

int tiohbWriteFloat3210(tioHANDLE* h, float value) {
  h = _tioH(h);
  return h->op.writeFloatHF(h, value);
}

int tiohbWrite(tioHANDLE* h, const void* buffer, int size, int count) {
  h = _tioH(h);
  return h->op.writeBlock(h, buffer, size, count);
}

int32_t tiohbTell(tioHANDLE* h) {
  h = _tioH(h);
  // Memory and reading ahead: the position is the answer of the back end's
  // tell, without the call (chunk readers ask at every chunk).
  if (h->kind == TIO_KIND_MEMORY || h->readAhead) return h->position;
  return h->op.tell(h);
}

int32_t tiohbSeek(tioHANDLE* h, int32_t offset, int origin) {
  h = _tioH(h);
  return h->op.seek(h, offset, origin);
}

int tiohbEof(tioHANDLE* h) {
  h = _tioH(h);
  return h->op.eof(h);
}

// The exported binary primitives: each calls one entry of the handle's
// operation table (null = the current handle), plus the ZY point forms that
// turn a Z-up file point into the Y-up memory point and back.
#include <cstdarg>

#include "core/dataio/tio_local.h"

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
  char buffer[4096];
  va_list args;
  va_start(args, format);
  vekVFormat(buffer, sizeof(buffer), format ? format : "", args);
  va_end(args);
  return tiohbWriteString(h, buffer);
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

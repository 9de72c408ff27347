// Typed chunks of bounding volumes (type nibble 8): box, prism, sphere and
// cylinder as lists of floats in the handle's byte order. The records are the
// plain ones of core/r3dtypes.h, so the data I/O library needs nothing of math.
#include "core/dataio/tio_chunk_local.h"

// ---- Internal functions -----------------------------------------------------------

static int _writeFloats(tioHANDLE* h, uint32_t id, const float* v, int n) {
  // An id whose low 16 bits are zero writes bare floats without a header. _readFloats follows the
  // same rule, so both sides must agree on the id. A box takes 6 * 4 = 24 bytes of payload.
  if ((id & 0xFFFF) != 0 && !tiohbWriteChunk_S(h, id | (TIOHB_CUSTOM << 12), static_cast<uint32_t>(n) * 4))
    return 0;
  for (int i = 0; i < n; ++i)
    if (!tiohbWriteFloat(h, v[i])) return 0;
  return 1;
}

static bool _readFloats(tioHANDLE* h, uint32_t id, const char* what, float* v, int n) {
  h = _tioH(h);
  tiohbCHUNK c;
  if ((id & 0xFFFF) != 0 && !_tiohbTypedHeader(h, id, TIOHB_CUSTOM, static_cast<uint32_t>(n) * 4, what, &c))
    return false;
  // The reads are not checked one by one; the error state tested afterwards covers them all. The
  // array may hold partial data on failure, so callers copy from it only after true.
  for (int i = 0; i < n; ++i) v[i] = tiohbReadFloat(h);
  return !(h->flags & TIO_ERROR);
}

// ---- Public functions -------------------------------------------------------------

int tiohbChWriteBBox(tioHANDLE* h, uint32_t id, const BBOX* b) {
  if (!b) return 0;
  // This order is the file format: tiohbChReadBBox takes the values back by position.
  const float v[6] = {b->minx, b->miny, b->minz, b->maxx, b->maxy, b->maxz};
  return _writeFloats(h, id, v, 6);
}

int tiohbChWriteBPrizm(tioHANDLE* h, uint32_t id, const BPRIZM* p) {
  if (!p) return 0;
  float v[10] = {p->ymin, p->ymax};
  for (int i = 0; i < 4; ++i) {
    // The corners follow the two heights as x, y pairs; the last one, i = 3, lands in v[8] and
    // v[9].
    v[2 + 2 * i] = p->c[i].x;
    v[3 + 2 * i] = p->c[i].y;
  }
  return _writeFloats(h, id, v, 10);
}

int tiohbChWriteBSphere(tioHANDLE* h, uint32_t id, const BSPHERE* s) {
  if (!s) return 0;
  const float v[4] = {s->centre.x, s->centre.y, s->centre.z, s->radius};
  return _writeFloats(h, id, v, 4);
}

int tiohbChWriteBCyl(tioHANDLE* h, uint32_t id, const BCYL* c) {
  if (!c) return 0;
  const float v[5] = {c->centre.x, c->centre.y, c->centre.z, c->radius, c->height};
  return _writeFloats(h, id, v, 5);
}

int tiohbChReadBBox(tioHANDLE* h, uint32_t id, BBOX* b) {
  float v[6];
  // The box is assigned only after a full read, so on failure the caller's record keeps its old
  // contents.
  if (!b || !_readFloats(h, id, "CUSTOM(BBOX)", v, 6)) return 0;
  *b = {v[0], v[1], v[2], v[3], v[4], v[5]};
  return 1;
}

int tiohbChReadBPrizm(tioHANDLE* h, uint32_t id, BPRIZM* p) {
  float v[10];
  if (!p || !_readFloats(h, id, "CUSTOM(BPRIZM)", v, 10)) return 0;
  // The count is not in the file: the writer stores exactly four corners, whatever its record
  // says.
  p->count = 4;
  p->ymin = v[0];
  p->ymax = v[1];
  for (int i = 0; i < 4; ++i) {
    p->c[i].x = v[2 + 2 * i];
    p->c[i].y = v[3 + 2 * i];
  }
  return 1;
}

int tiohbChReadBSPhere(tioHANDLE* h, uint32_t id, BSPHERE* s) {
  float v[4];
  if (!s || !_readFloats(h, id, "CUSTOM(BSPHERE)", v, 4)) return 0;
  s->centre.x = v[0];
  s->centre.y = v[1];
  s->centre.z = v[2];
  s->radius = v[3];
  return 1;
}

int tiohbChReadBCyl(tioHANDLE* h, uint32_t id, BCYL* c) {
  float v[5];
  // Radius comes before height, as tiohbChWriteBCyl stores them.
  if (!c || !_readFloats(h, id, "CUSTOM(BCYL)", v, 5)) return 0;
  c->centre.x = v[0];
  c->centre.y = v[1];
  c->centre.z = v[2];
  c->radius = v[3];
  c->height = v[4];
  return 1;
}

// Chunked binary files: the chunk header (u16 id, u32 absolute end, u32 extra
// for ids with bit 0x400 or top nibble 9), typed chunks of words, dwords,
// strings, floats, points and variables, and the resync scan. The reader keeps
// the chunks it is inside and refuses a header that does not fit them.
#include <cstring>

#include "core/dataio/tio_chunk_local.h"

// ---- Internal functions -----------------------------------------------------------

static uint32_t _dword(const unsigned char* b, bool be) {
  // The four bytes 01 02 03 04 give 0x01020304 in big-endian order and 0x04030201 otherwise. The
  // byte that moves up by 24 is widened to unsigned first, because a value of 0x80 or more would
  // not fit a signed int there.
  return be ? (static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]
            : b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Drops the chunks that do not hold `at`; the end of the innermost one that
// does, else the stream size.
static int64_t _enclosingEnd(tioHANDLE* h, uint32_t at, int32_t streamSize) {
  // Spans are dropped for good, which is how a finished chunk is left without a closing call. With
  // spans 0 to 100 and 10 to 40, a header at 40 is no longer inside the inner one (40 < 40 fails),
  // so that one goes and 100 is returned. The strict test on the start also drops a chunk's own
  // old span when its header is read again.
  while (h->spanDepth > 0) {
    const _tioSPAN& s = h->spans[h->spanDepth - 1];
    if (s.start < at && at < s.end) return s.end;
    --h->spanDepth;
  }
  return streamSize;
}

static bool _push(tioHANDLE* h, uint32_t start, uint32_t end) {
  // The span array is allocated at the first chunk and then lives as long as the handle;
  // _tioFreeRecord releases it. Callers get the same false for no memory and for a full stack.
  if (!h->spans) {
    h->spans = static_cast<_tioSPAN*>(vekCalloc(TIOHB_DEPTH_MAX, sizeof(_tioSPAN)));
    if (!h->spans) return false;
  }
  if (h->spanDepth >= TIOHB_DEPTH_MAX) return false;
  h->spans[h->spanDepth++] = {start, end};
  return true;
}

void _tiohbDamaged(tioHANDLE* h, uint32_t id, int64_t offset) {
  // Only the first failure is reported. The flag stays set, so tiohbReadChunk returns at once
  // until somebody clears it.
  if (!(h->flags & TIO_ERROR)) tioError("Damaged chunk %04X at offset %lli", id, static_cast<long long>(offset));
  h->flags |= TIO_ERROR;
}

bool _tiohbTypedHeader(tioHANDLE* h, uint32_t id, uint32_t type, uint32_t payload, const char* what,
                       tiohbCHUNK* c) {
  // The start is taken before the header is consumed, since the room check below counts from it.
  // On success the stream stands at the first payload byte and the chunk's span is on the stack.
  int32_t start = tiohbTell(h);
  tiohbReadChunk(h, c);
  if (h->flags & TIO_ERROR) return false;
  // An id of 0x0012 with type 8 is expected as 0x8012. The mask keeps the comparison within the 16
  // bits that the file stores.
  uint32_t expected = (id | (type << 12)) & 0xFFFF;
  if (c->id != expected) {
    // A wrong id is reported but leaves the error state alone, and the header stays consumed. A
    // chunk that is too short, below, does set the error state.
    tioError("%s chunk %04X; expected %04X", what, c->id, id);
    return false;
  }
  // This is a minimum: a longer chunk passes. With a six-byte header at offset 100 and a payload
  // of 2, the end must be 108 or more. The sum is made in 64 bits so that it cannot wrap.
  if (static_cast<int64_t>(c->end) < static_cast<int64_t>(start) + tiohbHeaderSize(c->id) + payload) {
    _tiohbDamaged(h, c->id, start);
    return false;
  }
  return true;
}

// ---- Public functions: headers ------------------------------------------------------

uint32_t tiohbReadChunk(tioHANDLE* h, tiohbCHUNK* chunk) {
  h = _tioH(h);
  tiohbCHUNK c{};
  // The caller's record is zeroed before the first exit, so an early return never leaves old
  // values in it. Later failures leave the header as decoded.
  if (chunk) *chunk = c;
  if ((h->flags & TIO_ERROR) || h->kind == TIO_KIND_NONE) return 0;
  int32_t start;
  // Ten bytes is the longest header. When they are not at hand, as may happen with a six-byte
  // header at the very end, the handle's own operations read it field by field.
  if (const unsigned char* b = _tioPeek(h, 10)) {
    // The back end holds the header already: decoded in place, as the
    // operations would (tell is the position for such a back end).
    const bool be = (h->flags & TIO_BIGENDIAN) != 0;
    start = h->position;
    c.id = static_cast<uint16_t>(be ? (b[0] << 8) | b[1] : b[0] | (b[1] << 8));
    c.end = _dword(b + 2, be);
    if (tiohbHasExtra(c.id)) c.extra = _dword(b + 6, be);
    // Only the real header length is consumed, 6 or 10 bytes, though ten were looked at.
    _tioSkipPeeked(h, static_cast<int32_t>(tiohbHeaderSize(c.id)));
  } else {
    start = h->op.tell(h);
    c.id = h->op.readWord(h);
    c.end = h->op.readDWord(h);
    if (tiohbHasExtra(c.id)) c.extra = h->op.readDWord(h);
  }
  if (chunk) *chunk = c;
  if (h->flags & TIO_ERROR) {
    if (start >= 0) tioError("Truncated chunk header at offset %i", start);
    return 0;
  }
  int32_t size = _tioStreamSize(h);
  if (start < 0 || size < 0) {
    _tiohbDamaged(h, c.id, start);
    return 0;
  }
  // The call also discards the spans that ended before this header, so the limit is the end of the
  // chunk really around it, or the stream size at top level.
  int64_t limit = _enclosingEnd(h, static_cast<uint32_t>(start), size);
  int64_t headerEnd = static_cast<int64_t>(start) + tiohbHeaderSize(c.id);
  // For a six-byte header at 100 an end of 106 is an empty chunk and passes, while 105 is refused.
  // The end may equal the limit, as the last child of a chunk ends where its parent does.
  if (c.end < headerEnd || c.end > limit || c.end > static_cast<uint32_t>(size)) {
    _tiohbDamaged(h, c.id, start);
    return 0;
  }
  if (!_push(h, static_cast<uint32_t>(start), c.end)) {
    tioError("Chunks nested too deeply at offset %i", start);
    h->flags |= TIO_ERROR;
    return 0;
  }
  // Ids without an extra field return their type nibble in place: 0x8012 gives 0x8000. An id such
  // as 0x0012 gives 0, the same as a failure, so the result alone does not tell the two apart.
  return tiohbHasExtra(c.id) ? c.extra : (c.id & 0xF000u);
}

const unsigned char* tiohbPeekChunks(tioHANDLE* h, int32_t n, int nesting) {
  h = _tioH(h);
  // The depth is checked ahead for all the levels the caller means to enter, and big-endian
  // handles are turned away because the caller gets the raw bytes. Nothing is consumed here.
  if (n < 0 || (h->flags & (TIO_ERROR | TIO_BIGENDIAN)) || h->spanDepth + nesting > TIOHB_DEPTH_MAX)
    return nullptr;
  return _tioPeek(h, n);
}

void tiohbSkipPeeked(tioHANDLE* h, int32_t n) {
  h = _tioH(h);
  // Only bytes the back end still holds can be skipped this way.
  if (n > 0 && _tioPeek(h, n)) _tioSkipPeeked(h, n);
}

const unsigned char* tiohbHeldBytes(tioHANDLE* h, int32_t* size) {
  h = _tioH(h);
  // A flag that allows writing rules the block out. The pointer is to the start of the data, not
  // to the current position, and the block still belongs to the handle, which frees it on closing.
  if (h->kind != TIO_KIND_MEMORY || (h->flags & (TIO_WRITE | TIO_UPDATE | TIO_NEWRW | TIO_BIGENDIAN)) ||
      !(h->flags & TIO_READ) || !h->data || h->size < 0)
    return nullptr;
  if (size) *size = h->size;
  return h->data;
}

int tiohbEnterPeeked(tioHANDLE* h, tiohbCHUNK* chunk) {
  h = _tioH(h);
  // A quiet counterpart of tiohbReadChunk: a refusal reports nothing, sets no error and leaves the
  // position alone, so the same header can still be read the ordinary way. Six bytes are enough to
  // learn the id, which decides whether ten are needed.
  const unsigned char* b = (h->flags & (TIO_ERROR | TIO_BIGENDIAN)) ? nullptr : _tioPeek(h, 6);
  if (!b || !chunk) return 0;
  const uint16_t id = static_cast<uint16_t>(b[0] | (b[1] << 8));
  const uint32_t header = tiohbHeaderSize(id);
  if (!_tioPeek(h, static_cast<int32_t>(header))) return 0;
  const uint32_t end = _dword(b + 2, false);
  const int32_t start = h->position;
  const int32_t size = _tioStreamSize(h);
  // The push comes last in the chain, so a span is recorded only for a header that passed all the
  // other tests.
  if (start < 0 || size < 0 || end < static_cast<uint32_t>(start) + header || end > static_cast<uint32_t>(size) ||
      end > _enclosingEnd(h, static_cast<uint32_t>(start), size) || !_push(h, static_cast<uint32_t>(start), end))
    return 0;
  *chunk = tiohbCHUNK{id, end, header == 10 ? _dword(b + 6, false) : 0};
  _tioSkipPeeked(h, static_cast<int32_t>(header));
  return 1;
}

int tiohbWriteChunk(tioHANDLE* h, tiohbCHUNK* chunk, uint32_t id, uint32_t extra) {
  h = _tioH(h);
  if (!chunk) return 0;
  int32_t start = h->op.tell(h);
  chunk->id = static_cast<uint16_t>(id);
  chunk->extra = extra;
  // Until the chunk is finished, its end field holds its own start, in the record and in the file.
  // A chunk begun at 100 writes 100; tiohbUpdateChunk then seeks back to 100 and puts the real end
  // there.
  chunk->end = static_cast<uint32_t>(start);
  int ok = h->op.writeWord(h, chunk->id) && h->op.writeDWord(h, chunk->end);
  if (ok && tiohbHasExtra(chunk->id)) ok = h->op.writeDWord(h, extra) != 0;
  return ok && start >= 0 ? 1 : 0;
}

int tiohbUpdateChunk(tioHANDLE* h, tiohbCHUNK* chunk) {
  h = _tioH(h);
  if (!chunk) return 0;
  int32_t end = h->op.tell(h);
  // The record's end is still the start that tiohbWriteChunk left. After this call it holds the
  // real end, so a second call on the same record would write a header at the wrong place. The
  // whole payload must be written before, since the current position becomes the end.
  if (end < 0 || h->op.seek(h, static_cast<int32_t>(chunk->end), 0) != static_cast<int32_t>(chunk->end)) return 0;
  chunk->end = static_cast<uint32_t>(end);
  int ok = h->op.writeWord(h, chunk->id) && h->op.writeDWord(h, chunk->end);
  // The stream goes back to the end even if the rewrite failed, so that later output does not land
  // inside the chunk.
  if (h->op.seek(h, end, 0) != end) ok = 0;
  return ok ? 1 : 0;
}

int tiohbWriteChunk_S(tioHANDLE* h, uint32_t id, uint32_t size) {
  h = _tioH(h);
  int32_t start = h->op.tell(h);
  if (start < 0) return 0;
  // With the size known beforehand no seek back is needed. From offset 100 a six-byte header and 4
  // bytes of payload give an end of 110. The 64-bit sum lets an end beyond the 32-bit field be
  // refused before anything is written.
  uint64_t end = static_cast<uint64_t>(start) + tiohbHeaderSize(id) + size;
  if (end > UINT32_MAX) return 0;
  int ok = h->op.writeWord(h, static_cast<uint16_t>(id)) && h->op.writeDWord(h, static_cast<uint32_t>(end));
  // Here the extra field, where the id has one, carries the payload size.
  if (ok && tiohbHasExtra(id)) ok = h->op.writeDWord(h, size) != 0;
  return ok ? 1 : 0;
}

int tiohbFindRestart(tioHANDLE* h, uint32_t id, int32_t /*unused*/, tiohbCHUNK* chunk) {
  h = _tioH(h);
  if ((h->flags & TIO_ERROR) || h->kind == TIO_KIND_NONE) return 0;
  const int64_t size = _tioStreamSize(h);
  int64_t pos = h->op.tell(h);
  if (size < 0 || pos < 0 || pos >= size) return 0;
  const bool be = (h->flags & TIO_BIGENDIAN) != 0;
  const uint16_t want = static_cast<uint16_t>(id);
  const uint32_t header = tiohbHeaderSize(want);
  // The scan slides a two-byte window over the stream. At the head of the loop prev is the byte at
  // pos - 1, which is why the candidate header starts there.
  int prev = h->op.readByte(h);
  ++pos;
  while (prev >= 0 && pos < size) {
    int cur = h->op.readByte(h);
    if (cur < 0) return 0;
    const int64_t candidate = pos - 1;
    ++pos;
    uint16_t value = be ? static_cast<uint16_t>((prev << 8) | cur) : static_cast<uint16_t>(prev | (cur << 8));
    prev = cur;
    if (value != want) continue;
    // Too few bytes are left for an end field here, and a later match would have fewer still, so
    // the search stops.
    if (pos + 4 > size) return 0;
    unsigned char b[4];
    for (unsigned char& x : b) x = static_cast<unsigned char>(h->op.readByte(h));
    pos += 4;
    // The last byte of the end field becomes the window's first, which keeps prev at pos - 1 after
    // the jump of four.
    prev = b[3];
    uint32_t end = _dword(b, be);
    int64_t limit = _enclosingEnd(h, static_cast<uint32_t>(candidate), static_cast<int32_t>(size));
    // At least one byte must follow a six-byte header: a candidate at 100 needs an end of 107 or
    // more, although tiohbReadChunk accepts 106. This makes chance matches of the id less likely
    // to pass.
    if (end < candidate + 7 || end < candidate + header || end > limit) continue;
    // Without an extra field the id itself is handed back as the extra, where tiohbReadChunk
    // leaves 0.
    uint32_t extra = want;
    if (tiohbHasExtra(want)) {
      if (pos + 4 > size) return 0;
      extra = h->op.readDWord(h);
      pos += 4;
    }
    if (h->flags & TIO_ERROR) return 0;
    if (!_push(h, static_cast<uint32_t>(candidate), end)) return 0;
    if (chunk) *chunk = {want, end, extra};
    return 1;
  }
  return 0;
}

// ---- Public functions: typed chunks ----------------------------------------------------

int tiohbChWriteWord(tioHANDLE* h, uint32_t id, uint16_t value) {
  // The type goes into the top nibble, so the id must leave those bits free. The value is written
  // only after its header succeeded.
  return tiohbWriteChunk_S(h, id | (TIOHB_WORD << 12), 2) && tiohbWriteWord(h, value) ? 1 : 0;
}

int tiohbChWriteDWord(tioHANDLE* h, uint32_t id, uint32_t value) {
  return tiohbWriteChunk_S(h, id | (TIOHB_DWORD << 12), 4) && tiohbWriteDWord(h, value) ? 1 : 0;
}

int tiohbChWriteString(tioHANDLE* h, uint32_t id, const char* text) {
  if (!text) text = "";
  size_t len = std::strlen(text);
  // The length plus its zero must still fit the int count passed to tiohbWrite.
  if (len >= INT32_MAX) return 0;
  if (!tiohbWriteChunk_S(h, id | (TIOHB_STRING << 12), static_cast<uint32_t>(len + 1))) return 0;
  // The payload is the bytes and a zero, whatever the handle's terminator.
  return tiohbWrite(h, text, 1, static_cast<int>(len + 1)) == static_cast<int>(len + 1) ? 1 : 0;
}

int tiohbChWriteFloat(tioHANDLE* h, uint32_t id, float value) {
  return tiohbWriteChunk_S(h, id | (TIOHB_FLOAT << 12), 4) && tiohbWriteFloat(h, value) ? 1 : 0;
}

int tiohbChWritePoint(tioHANDLE* h, uint32_t id, const float* p) {
  if (!p) return 0;
  return tiohbWriteChunk_S(h, id | (TIOHB_POINT3D << 12), 12) && tiohbWritePoint3D(h, p) ? 1 : 0;
}

int tiohbChWriteIPoint(tioHANDLE* h, uint32_t id, const int32_t* p) {
  if (!p) return 0;
  return tiohbWriteChunk_S(h, id | (TIOHB_IPOINT3D << 12), 12) && tiohbWrite(h, p, 4, 3) == 3 ? 1 : 0;
}

int tiohbChWriteVar(tioHANDLE* h, uint32_t id, const tioVAR* var) {
  if (!var) return 0;
  h = _tioH(h);
  tiohbCHUNK c;
  // The payload length is not known until tiohWriteBinVar has run, hence the open header and the
  // later update instead of tiohbWriteChunk_S.
  if (!tiohbWriteChunk(h, &c, id | (TIOHB_VAR << 12), 0xFFFFFFFFu)) return 0;
  char name[TIO_VAR_NAME];
  // The bounded copy keeps the name and its zero within TIO_VAR_NAME bytes, the most that
  // tiohbChReadVar accepts.
  vekStrCopy(name, sizeof(name), var->name);
  size_t len = std::strlen(name) + 1;
  int ok = tiohbWriteDWord(h, var->type) && tiohbWriteDWord(h, var->flags) &&
           tiohbWrite(h, name, 1, static_cast<int>(len)) == static_cast<int>(len);
  if (ok) ok = tiohWriteBinVar(h, var) != 0;
  // The end is filled in even when the payload failed, so the header does not keep its provisional
  // value.
  if (!tiohbUpdateChunk(h, &c)) ok = 0;
  return ok ? 1 : 0;
}

uint16_t tiohbChReadWord(tioHANDLE* h, uint32_t id) {
  h = _tioH(h);
  tiohbCHUNK c;
  // Zero stands for a failed read as well as for a stored zero.
  if (!_tiohbTypedHeader(h, id, TIOHB_WORD, 2, "WORD", &c)) return 0;
  uint16_t v = tiohbReadWord(h);
  return (h->flags & TIO_ERROR) ? 0 : v;
}

uint32_t tiohbChReadDWord(tioHANDLE* h, uint32_t id) {
  h = _tioH(h);
  tiohbCHUNK c;
  if (!_tiohbTypedHeader(h, id, TIOHB_DWORD, 4, "DWORD", &c)) return 0;
  uint32_t v = tiohbReadDWord(h);
  return (h->flags & TIO_ERROR) ? 0 : v;
}

int tiohbChReadString(tioHANDLE* h, uint32_t id, char* buffer, int max) {
  h = _tioH(h);
  tiohbCHUNK c;
  if (!buffer || max < 1) return 0;
  if (!_tiohbTypedHeader(h, id, TIOHB_STRING, 1, "STRING", &c)) return 0;
  // Up to the zero, max bytes or the chunk's end, whichever comes first.
  int64_t room = static_cast<int64_t>(c.end) - tiohbTell(h);
  int n = 0;
  while (n < max && n < room) {
    int ch = tiohbReadByte(h);
    if (ch <= 0) break;
    buffer[n++] = static_cast<char>(ch);
  }
  // When max bytes were stored, the last one gives way to the zero: max 4 and the text abcdef
  // leave abc. The stream then stands after the d, not at the chunk's end.
  if (n == max) --n;
  buffer[n] = 0;
  return (h->flags & TIO_ERROR) ? 0 : 1;
}

float tiohbChReadFloat(tioHANDLE* h, uint32_t id) {
  h = _tioH(h);
  tiohbCHUNK c;
  if (!_tiohbTypedHeader(h, id, TIOHB_FLOAT, 4, "FLOAT", &c)) return 0.0f;
  float v = tiohbReadFloat(h);
  return (h->flags & TIO_ERROR) ? 0.0f : v;
}

int tiohbChReadPoint(tioHANDLE* h, uint32_t id, float* out) {
  h = _tioH(h);
  tiohbCHUNK c;
  if (!out || !_tiohbTypedHeader(h, id, TIOHB_POINT3D, 12, "POINT3D", &c)) return 0;
  // The values go through a local array, so a failed read leaves the caller's point untouched.
  float p[3];
  if (!tiohbReadPoint3D(h, p)) return 0;
  std::memcpy(out, p, sizeof(p));
  return 1;
}

int tiohbChReadIPoint(tioHANDLE* h, uint32_t id, int32_t* out) {
  h = _tioH(h);
  tiohbCHUNK c;
  if (!out || !_tiohbTypedHeader(h, id, TIOHB_IPOINT3D, 12, "IPOINT3D", &c)) return 0;
  int32_t p[3];
  if (tiohbRead(h, p, 4, 3) != 3) return 0;
  std::memcpy(out, p, sizeof(p));
  return 1;
}

tioVAR* tiohbChReadVar(tioHANDLE* h, uint32_t id) {
  h = _tioH(h);
  tiohbCHUNK c{};
  // An id of zero means a bare record without a header; c then stays zeroed and the checks against
  // the chunk's end are skipped.
  const bool header = (id & 0xFFFF) != 0;
  // Nine bytes are the least a variable takes: type, flags and the zero of an empty name.
  if (header && !_tiohbTypedHeader(h, id, TIOHB_VAR, 9, "VAR", &c)) return nullptr;
  // Without an error state the stream is moved to the chunk's end, so that the reader can go on
  // with the next chunk after a variable it could not build.
  auto fail = [&](tioVAR* var) -> tioVAR* {
    tioDestroyVar(var);
    if (header && !(h->flags & TIO_ERROR)) tiohbSeek(h, static_cast<int32_t>(c.end), 0);
    return nullptr;
  };
  uint32_t type = tiohbReadDWord(h);
  if (h->flags & TIO_ERROR) return nullptr;
  tioVAR* var = tioCreateVar(type);
  if (!var) return fail(nullptr);
  var->flags = tiohbReadDWord(h);
  // The name and its zero: at most 64 bytes.
  int n = 0;
  for (;;) {
    int ch = tiohbReadByte(h);
    if (ch < 0 || (ch != 0 && n == TIO_VAR_NAME - 1)) {
      _tiohbDamaged(h, c.id, tiohbTell(h));
      return fail(var);
    }
    var->name[n] = static_cast<char>(ch);
    if (ch == 0) break;
    ++n;
  }
  if (!tiohReadBinVar(h, var) || (h->flags & TIO_ERROR)) return fail(var);
  // tiohReadBinVar is not told where the chunk ends, so an overrun is found afterwards. Stopping
  // short of the end is accepted.
  if (header && tiohbTell(h) > static_cast<int32_t>(c.end)) {
    _tiohbDamaged(h, c.id, tiohbTell(h));
    return fail(var);
  }
  return var;
}

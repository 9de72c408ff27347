// .pxa files and pictures embedded in other streams. Headers are laid out
// byte by byte in little-endian order and checked before anything is
// allocated: every count is bounded by the bytes the stream still holds.
#include <cstring>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "modeldb/pictures/pictures_local.h"
#include "modeldb/pictures/pxa.h"

// ---- Internal functions ----------------------------------------------------

namespace {

uint32_t _u32(const uint8_t* p) { return _imLoadPacked(p, 4); }

}  // namespace

void pxaHeaderDecode(const uint8_t* b, pxaHEADER* h) {
  uint32_t* words[9] = {&h->magic,  &h->reserved,      &h->headerSize, &h->dataOffset,  &h->width,
                        &h->height, &h->bytesPerPixel, &h->mipCount,   &h->channelCount};
  for (int i = 0; i < 9; ++i) *words[i] = _u32(b + 4 * i);
  std::memcpy(h->letters, b + 36, PXA_CHANNELS_MAX);
  for (int i = 0; i < PXA_CHANNELS_MAX; ++i)
    h->ranges[i] = static_cast<uint16_t>(_imLoadPacked(b + 44 + 2 * i, 2));
  std::memcpy(h->reserved2, b + 60, sizeof h->reserved2);
}

void pxaHeaderEncode(const pxaHEADER* h, uint8_t* b) {
  const uint32_t words[9] = {h->magic,  h->reserved,      h->headerSize, h->dataOffset,  h->width,
                             h->height, h->bytesPerPixel, h->mipCount,   h->channelCount};
  for (int i = 0; i < 9; ++i) _imStorePacked(b + 4 * i, 4, words[i]);
  std::memcpy(b + 36, h->letters, PXA_CHANNELS_MAX);
  for (int i = 0; i < PXA_CHANNELS_MAX; ++i) _imStorePacked(b + 44 + 2 * i, 2, h->ranges[i]);
  std::memcpy(b + 60, h->reserved2, sizeof h->reserved2);
}

namespace {

bool _read(tioHANDLE* h, void* to, uint64_t size) {
  if (!size) return true;
  const int n = static_cast<int>(size);  // levels are bounded below 2^31 bytes
  return tiohbRead(h, to, 1, n) == n && !tiohGetErrorState(h);
}

bool _write(tioHANDLE* h, const void* from, uint64_t size) {
  if (!size) return true;
  const int n = static_cast<int>(size);
  return tiohbWrite(h, from, 1, n) == n && !tiohGetErrorState(h);
}

// Bytes the handle holds from its offset on; -1 when the stream cannot say.
int64_t _left(tioHANDLE* h) {
  const int32_t size = tiohGetFileSize(h), at = tiohbTell(h);
  return size < 0 || at < 0 || at > size ? -1 : static_cast<int64_t>(size) - at;
}

// Reads and checks a header from h. `file`: a .pxa file, whose data offset
// places the first level; otherwise the pixels follow the header. `left`:
// the bytes available from the header on. Sets the code on failure: a bad
// or cut header is a format error, a sound header whose extra block or
// levels the bytes cannot hold is a read error, found before allocating.
bool _readHeader(tioHANDLE* h, int64_t left, bool file, pxaHEADER* out) {
  uint8_t bytes[PXA_HEADER_SIZE];
  // A stream that cannot say how much it holds cannot bound the counts.
  if (left < 0) {
    vekErrorCode = PXA_ERR_IO;
    return false;
  }
  if (left < PXA_HEADER_SIZE) {
    vekErrorCode = PXA_ERR_FORMAT;
    return false;
  }
  if (!_read(h, bytes, PXA_HEADER_SIZE)) {
    vekErrorCode = PXA_ERR_IO;
    return false;
  }
  pxaHeaderDecode(bytes, out);
  if (!pxaHeaderIsSound(out) || (file && out->dataOffset < PXA_HEADER_SIZE)) {
    vekErrorCode = PXA_ERR_FORMAT;
    return false;
  }
  const uint64_t need = _pxaPixelBytes(out) + (file ? static_cast<uint64_t>(out->dataOffset) : PXA_HEADER_SIZE);
  if (need > static_cast<uint64_t>(left)) {
    vekErrorCode = PXA_ERR_IO;
    return false;
  }
  return true;
}

// Reads a picture from h after its header: the extra block of `extra`
// bytes, then every level.
pxaPICTURE* _readBody(tioHANDLE* h, const pxaHEADER* header, uint32_t extra) {
  pxaPICTURE* p = _pxaCreateLevels(header, false);
  if (!p || (extra && !(p->extra = static_cast<uint8_t*>(vekMalloc(extra))))) {
    pxaDestroyImage(p);
    vekErrorCode = PXA_ERR_MEMORY;
    return nullptr;
  }
  p->extraSize = extra;
  bool ok = _read(h, p->extra, extra);
  for (uint32_t i = 0; ok && i < header->mipCount; ++i)
    ok = _read(h, p->levels[i], _pxaLevelPixels(header, static_cast<int>(i)) * header->bytesPerPixel);
  if (!ok) {
    pxaDestroyImage(p);
    vekErrorCode = PXA_ERR_IO;
    return nullptr;
  }
  vekErrorCode = PXA_ERR_NONE;
  return p;
}

// Writes a header and its body to h.
bool _writeAll(tioHANDLE* h, const pxaHEADER* header, const uint8_t* extra, uint32_t extraSize,
               uint8_t* const* levels) {
  uint8_t bytes[PXA_HEADER_SIZE];
  pxaHeaderEncode(header, bytes);
  bool ok = _write(h, bytes, PXA_HEADER_SIZE) && _write(h, extra, extra ? extraSize : 0);
  for (uint32_t i = 0; ok && i < header->mipCount; ++i)
    ok = _write(h, levels[i], _pxaLevelPixels(header, static_cast<int>(i)) * header->bytesPerPixel);
  return ok;
}

// Writes to the named file (whole or not at all) or, without a name, to the
// current handle. Sets the code.
int _writeTo(const char* fileName, const pxaHEADER* header, const uint8_t* extra, uint32_t extraSize,
             uint8_t* const* levels) {
  tioHANDLE* previous = nullptr;
  tioHANDLE* h = nullptr;
  if (fileName && !(h = _picOpen(fileName, TIO_WRITE | TIO_BINARY, &previous))) return 0;
  bool ok = _writeAll(h, header, extra, extraSize, levels);
  // A failed write leaves the target as it was: the handle drops its temporary file.
  if (fileName) ok = _picClose(h, previous, !ok);
  vekErrorCode = ok ? PXA_ERR_NONE : PXA_ERR_IO;
  return ok ? 1 : 0;
}

}  // namespace

// ---- Public functions: files -----------------------------------------------

pxaPICTURE* pxaLoadPicture(const char* fileName) {
  tioHANDLE* previous = nullptr;
  tioHANDLE* h = nullptr;
  if (fileName && !(h = _picOpen(fileName, TIO_READ | TIO_BINARY, &previous))) return nullptr;
  pxaHEADER header;
  pxaPICTURE* p = nullptr;
  if (_readHeader(h, _left(h), true, &header)) p = _readBody(h, &header, header.dataOffset - PXA_HEADER_SIZE);
  if (fileName) _picClose(h, previous, false);
  return p;
}

int pxaLoadHeader(const char* fileName, pxaHEADER* header) {
  if (!fileName) {
    vekErrorCode = PXA_ERR_OPEN;
    return 0;
  }
  if (!header) {
    vekErrorCode = PXA_ERR_ARGUMENT;
    return 0;
  }
  tioHANDLE* previous;
  tioHANDLE* h = _picOpen(fileName, TIO_READ | TIO_BINARY, &previous);
  if (!h) return 0;
  pxaHEADER read;
  const bool ok = _readHeader(h, _left(h), true, &read);
  if (ok) vekErrorCode = PXA_ERR_NONE;
  _picClose(h, previous, false);
  if (ok) *header = read;
  return ok ? 1 : 0;
}

int pxaWriteFile(const char* fileName, pxaPICTURE* p) {
  if (!p) {
    vekErrorCode = PXA_ERR_ARGUMENT;
    return 0;
  }
  if (!pxaHeaderIsSound(&p->header) || (p->extraSize && !p->extra) ||
      p->extraSize > UINT32_MAX - PXA_HEADER_SIZE) {
    vekErrorCode = PXA_ERR_FORMAT;
    return 0;
  }
  p->header.dataOffset = PXA_HEADER_SIZE + p->extraSize;
  return _writeTo(fileName, &p->header, p->extra, p->extraSize, p->levels);
}

int pxaWriteBufferToFile(const char* fileName, const pxaHEADER* header, const void* pixels) {
  if (!header || !pixels) {
    vekErrorCode = PXA_ERR_ARGUMENT;
    return 0;
  }
  // One level only, so the header says so: a reader would look for the others.
  pxaHEADER h = *header;
  h.dataOffset = PXA_HEADER_SIZE;
  h.mipCount = 1;
  if (!pxaHeaderIsSound(&h) || _pxaPixelBytes(&h) > 0x7FFFFFFFu) {
    vekErrorCode = PXA_ERR_FORMAT;
    return 0;
  }
  uint8_t* levels[PXA_LEVELS_MAX] = {const_cast<uint8_t*>(static_cast<const uint8_t*>(pixels))};
  return _writeTo(fileName, &h, nullptr, 0, levels);
}

// ---- Public functions: embedded pictures ----------------------------------------

pxaPICTURE* pxahReadEmbedded(tioHANDLE* h, uint32_t size) {
  pxaHEADER header;
  if (!_readHeader(h, size, false, &header)) return nullptr;
  return _readBody(h, &header, 0);
}

int pxahWriteEmbedded(tioHANDLE* h, const pxaPICTURE* p) {
  if (!p || !pxaHeaderIsSound(&p->header) || p->extraSize > UINT32_MAX - PXA_HEADER_SIZE) {
    vekErrorCode = PXA_ERR_FORMAT;
    return 0;
  }
  pxaHEADER header = p->header;
  header.dataOffset = PXA_HEADER_SIZE + p->extraSize;
  const bool ok = _writeAll(h, &header, nullptr, 0, p->levels);
  vekErrorCode = ok ? PXA_ERR_NONE : PXA_ERR_IO;
  return ok ? 1 : 0;
}

uint32_t pxaEmbeddedSize(const pxaPICTURE* p) {
  if (!p || !pxaHeaderIsSound(&p->header)) return 0;
  const uint64_t size = PXA_HEADER_SIZE + _pxaPixelBytes(&p->header);
  return size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
}

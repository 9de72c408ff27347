// TGA files: the whole file (or the rest of a stream) is read into memory and
// decoded from there, every count checked against the bytes that are left;
// written files are built in memory and go to disk or the stream in one piece.
#include <cstring>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "modeldb/pictures/pictures_local.h"
#include "modeldb/pictures/tga.h"

// ---- Types -----------------------------------------------------------------

namespace {

// Pixel kinds and their image formats.
constexpr imFORMAT KIND16{IM_ORIGIN_TGA, 16, {5, 5, 5, 1}};
constexpr imFORMAT KIND24{IM_ORIGIN_TGA, 24, {8, 8, 8, 0}};
constexpr imFORMAT KIND32{IM_ORIGIN_TGA, 32, {8, 8, 8, 8}};
// Known to the writer's list, but not writable.
constexpr imFORMAT KIND15{IM_ORIGIN_TGA, 15, {5, 5, 5, 0}};

// A bounded reader over the file's bytes.
struct _Bytes {
  const uint8_t* p;
  size_t left;

  bool take(size_t n, const uint8_t** at) {
    if (n > left) return false;
    *at = p;
    p += n;
    left -= n;
    return true;
  }
};

// ---- Internal functions ----------------------------------------------------

uint16_t _u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool _sameFormat(const imFORMAT& a, const imFORMAT& b) {
  return a.bitsPerPixel == b.bitsPerPixel && !std::memcmp(a.bits, b.bits, IM_CH_COUNT);
}

bool _colorMapped(uint8_t type) { return type == 1 || type == 9; }

// Decodes and checks the 18 header bytes. Grey and other types this reader
// does not take keep an empty format, so that the loader can tell them apart
// (code 5) from damaged headers (code 4).
bool _parseHeader(const uint8_t* b, tgaHEADER* h) {
  *h = tgaHEADER{};
  h->idLength = b[0];
  h->colorMapType = b[1];
  h->imageType = b[2];
  h->colorMapFirst = _u16(b + 3);
  h->colorMapLength = _u16(b + 5);
  h->colorMapEntrySize = b[7];
  h->xOrigin = _u16(b + 8);
  h->yOrigin = _u16(b + 10);
  h->width = _u16(b + 12);
  h->height = _u16(b + 14);
  h->pixelDepth = b[16];
  h->descriptor = b[17];
  if (h->colorMapType > 1) return false;
  const uint8_t t = h->imageType;
  if ((t >= 4 && t <= 8) || t >= 12) return false;
  if (_colorMapped(t) != (h->colorMapType == 1)) return false;
  if (t != 1 && t != 2 && t != 9 && t != 10) return true;
  const int bits = _colorMapped(t) ? h->colorMapEntrySize : h->pixelDepth;
  if (bits == 16 || (bits == 15 && _colorMapped(t))) h->format = KIND16;
  else if (bits == 24) h->format = KIND24;
  else if (bits == 32) h->format = KIND32;
  else return false;
  return true;
}

// A 16-bit (or 15-bit) value: R, G, B five bits each, A the top bit.
imPIXEL _from16(uint32_t v, bool alpha) {
  imPIXEL p{};
  p.r = static_cast<float>((v >> 10) & 31) / 31.0f;
  p.g = static_cast<float>((v >> 5) & 31) / 31.0f;
  p.b = static_cast<float>(v & 31) / 31.0f;
  if (alpha) p.a = static_cast<float>((v >> 15) & 1);
  return p;
}

// One colour of `bits` bits (15, 16, 24, 32) from its bytes.
imPIXEL _colour(const uint8_t* at, int bits) {
  if (bits <= 16) return _from16(_u16(at), bits == 16);
  imPIXEL p{};
  p.b = static_cast<float>(at[0]) / 255.0f;
  p.g = static_cast<float>(at[1]) / 255.0f;
  p.r = static_cast<float>(at[2]) / 255.0f;
  if (bits == 32) p.a = static_cast<float>(at[3]) / 255.0f;
  return p;
}

struct _Decoder {
  const tgaHEADER& h;
  std::vector<imPIXEL> map;
  int valueBytes = 0;

  // One pixel value from the stream.
  bool value(_Bytes& in, imPIXEL* out) const {
    const uint8_t* at;
    if (!in.take(static_cast<size_t>(valueBytes), &at)) return false;
    if (map.empty()) {
      *out = _colour(at, h.pixelDepth);
      return true;
    }
    const int64_t index = static_cast<int64_t>(_imLoadPacked(at, valueBytes)) - h.colorMapFirst;
    *out = index >= 0 && index < static_cast<int64_t>(map.size()) ? map[static_cast<size_t>(index)] : map[0];
    return true;
  }

  // One row of `width` pixels into `row`, raw or run-length encoded. A
  // packet that runs past the end of the row fails it.
  bool row(_Bytes& in, imPIXEL* row, uint32_t width) const {
    const bool rle = h.imageType >= 9;
    uint32_t x = 0;
    while (x < width) {
      if (!rle) {
        if (!value(in, &row[x++])) return false;
        continue;
      }
      const uint8_t* b;
      if (!in.take(1, &b)) return false;
      // Bit 7: a run of (byte - 127) copies of one value, so 0x80 is a run
      // of one; otherwise (byte + 1) values follow.
      const uint32_t count = (*b & 0x80) ? *b - 127u : *b + 1u;
      if (count > width - x) return false;
      if (*b & 0x80) {
        imPIXEL v;
        if (!value(in, &v)) return false;
        for (uint32_t i = 0; i < count; ++i) row[x++] = v;
      } else {
        for (uint32_t i = 0; i < count; ++i)
          if (!value(in, &row[x++])) return false;
      }
    }
    return true;
  }
};

// Decodes a whole file. Sets the code and returns null on failure.
imIMAGE* _decode(const uint8_t* data, size_t size, tgaHEADER* headerOut) {
  _Bytes in{data, size};
  const uint8_t* at;
  tgaHEADER h;
  if (!in.take(TGA_HEADER_SIZE, &at) || !_parseHeader(at, &h)) {
    vekErrorCode = TGA_ERR_FORMAT;
    return nullptr;
  }
  if (headerOut) *headerOut = h;
  const bool mapped = _colorMapped(h.imageType);
  const int bits = mapped ? h.colorMapEntrySize : h.pixelDepth;
  if ((h.imageType != 1 && h.imageType != 2 && h.imageType != 9 && h.imageType != 10) || h.xOrigin || h.yOrigin ||
      (bits != 16 && bits != 24 && bits != 32) || (h.descriptor & TGA_INTERLEAVE)) {
    vekErrorCode = TGA_ERR_UNSUPPORTED;
    return nullptr;
  }
  // An empty colour map has no entry 0 to fall back on.
  if ((mapped && h.colorMapLength == 0) || !h.width || !h.height) {
    vekErrorCode = TGA_ERR_FORMAT;
    return nullptr;
  }
  _Decoder d{h, {}, 0};
  if (mapped) {
    if (h.pixelDepth != 8 && h.pixelDepth != 16 && h.pixelDepth != 24 && h.pixelDepth != 32) {
      vekErrorCode = TGA_ERR_IO;
      return nullptr;
    }
    d.valueBytes = h.pixelDepth / 8;
  } else {
    d.valueBytes = bits / 8;
  }
  bool ok = in.take(h.idLength, &at);
  if (ok && mapped) {
    const size_t entry = (static_cast<size_t>(bits) + 1) / 8;
    d.map.resize(h.colorMapLength);
    for (size_t i = 0; ok && i < d.map.size(); ++i)
      if ((ok = in.take(entry, &at))) d.map[i] = _colour(at, bits);
  }
  // The bytes left must be able to hold the pixels (a run packet of two or
  // more bytes gives at most 128) before an image of that size is made.
  const uint64_t pixels = static_cast<uint64_t>(h.width) * h.height;
  const uint64_t most = h.imageType >= 9 ? in.left * 64 : in.left / static_cast<uint64_t>(d.valueBytes);
  if (!ok || pixels > most) {
    vekErrorCode = TGA_ERR_IO;
    return nullptr;
  }
  imIMAGE* image = imCreateImage(h.width, h.height);
  if (!image) {
    vekErrorCode = TGA_ERR_MEMORY;
    return nullptr;
  }
  image->format = h.format;
  std::vector<imPIXEL> row(h.width);
  for (uint32_t r = 0; ok && r < h.height; ++r) {
    ok = d.row(in, row.data(), h.width);
    const int32_t y =
        (h.descriptor & TGA_TOP_TO_BOTTOM) ? h.height - 1 - static_cast<int32_t>(r) : static_cast<int32_t>(r);
    for (uint32_t i = 0; ok && i < h.width; ++i) {
      const int32_t x =
          (h.descriptor & TGA_RIGHT_TO_LEFT) ? h.width - 1 - static_cast<int32_t>(i) : static_cast<int32_t>(i);
      *imPixelAt(image, x, y) = row[i];
    }
  }
  if (!ok) {
    imDestroyImage(image);
    vekErrorCode = TGA_ERR_IO;
    return nullptr;
  }
  vekErrorCode = TGA_ERR_NONE;
  return image;
}

// Reads the rest of a handle into a buffer; false on a read error.
bool _readAll(tioHANDLE* h, std::vector<uint8_t>* out) {
  const int32_t size = tiohGetFileSize(h), at = tiohbTell(h);
  if (size < 0 || at < 0 || at > size) return false;
  out->resize(static_cast<size_t>(size - at));
  const int n = static_cast<int>(out->size());
  return n == 0 || (tiohbRead(h, out->data(), 1, n) == n && !tiohGetErrorState(h));
}

// The formats the writer knows; 15 bits among them, though it cannot write it.
bool _writable(const imFORMAT& f) {
  return _sameFormat(f, KIND16) || _sameFormat(f, KIND32) || _sameFormat(f, KIND24) || _sameFormat(f, KIND15);
}

// A whole uncompressed file of the image, or false with the code set; checked
// in full before anything is written, so a refused image writes nothing.
bool _encode(const imIMAGE* image, std::vector<uint8_t>* file) {
  if (!image) {
    vekErrorCode = TGA_ERR_ARGUMENT;
    return false;
  }
  const imFORMAT& f = image->format;
  if (!_writable(f)) {
    vekErrorCode = TGA_ERR_FORMAT;
    return false;
  }
  if (image->width < 1 || image->width > TGA_SIDE_MAX || image->height < 1 || image->height > TGA_SIDE_MAX) {
    vekErrorCode = TGA_ERR_ARGUMENT;
    return false;
  }
  if (_sameFormat(f, KIND15)) {
    vekErrorCode = TGA_ERR_FORMAT;
    return false;
  }
  const int bytesPerPixel = static_cast<int>(f.bitsPerPixel / 8);
  std::vector<uint8_t>& out = *file;
  out.assign(TGA_HEADER_SIZE, 0);
  out[2] = 2;
  _imStorePacked(&out[12], 2, static_cast<uint32_t>(image->width));
  _imStorePacked(&out[14], 2, static_cast<uint32_t>(image->height));
  out[16] = static_cast<uint8_t>(f.bitsPerPixel);
  out[17] = TGA_TOP_TO_BOTTOM;
  out.reserve(out.size() + static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * bytesPerPixel);
  for (int32_t y = image->height - 1; y >= 0; --y)
    for (int32_t x = 0; x < image->width; ++x) {
      const imPIXEL* p = imPixelAt(image, x, y);
      int32_t r, g, b, a;
      if (bytesPerPixel == 2) {
        imRoundPixel(p, 32, 32, 32, 2, &r, &g, &b, &a);
        const uint32_t v = static_cast<uint32_t>(a << 15 | r << 10 | g << 5 | b);
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
        continue;
      }
      imRoundPixel(p, 256, 256, 256, 256, &r, &g, &b, &a);
      out.push_back(static_cast<uint8_t>(b));
      out.push_back(static_cast<uint8_t>(g));
      out.push_back(static_cast<uint8_t>(r));
      if (bytesPerPixel == 4) out.push_back(static_cast<uint8_t>(a));
    }
  return true;
}

}  // namespace

// ---- Public functions --------------------------------------------------------------

int tgaLoadHeader(const char* fileName, tgaHEADER* header) {
  if (!fileName) {
    vekErrorCode = TGA_ERR_OPEN;
    return 0;
  }
  if (!header) {
    vekErrorCode = TGA_ERR_ARGUMENT;
    return 0;
  }
  tioHANDLE* previous;
  tioHANDLE* h = _picOpen(fileName, TIO_READ | TIO_BINARY, &previous);
  if (!h) return 0;
  uint8_t bytes[TGA_HEADER_SIZE];
  tgaHEADER read;
  if (tiohbRead(h, bytes, 1, TGA_HEADER_SIZE) != TGA_HEADER_SIZE || tiohGetErrorState(h))
    vekErrorCode = TGA_ERR_IO;
  else vekErrorCode = _parseHeader(bytes, &read) ? TGA_ERR_NONE : TGA_ERR_FORMAT;
  _picClose(h, previous, false);
  if (vekErrorCode != TGA_ERR_NONE) return 0;
  *header = read;
  return 1;
}

imIMAGE* tgaLoadImage(const char* fileName, tgaHEADER* header) {
  if (!fileName) {
    vekErrorCode = TGA_ERR_OPEN;
    return nullptr;
  }
  tioHANDLE* previous;
  tioHANDLE* h = _picOpen(fileName, TIO_READ | TIO_BINARY, &previous);
  if (!h) return nullptr;
  imIMAGE* image = tgahLoadImage(h, header);
  _picClose(h, previous, false);
  return image;
}

imIMAGE* tgahLoadImage(tioHANDLE* h, tgaHEADER* header) {
  std::vector<uint8_t> bytes;
  if (!h || !_readAll(h, &bytes)) {
    vekErrorCode = h ? TGA_ERR_IO : TGA_ERR_ARGUMENT;
    return nullptr;
  }
  return _decode(bytes.data(), bytes.size(), header);
}

int tgaWriteImage(const imIMAGE* image, const char* fileName) {
  if (!image) {
    vekErrorCode = TGA_ERR_ARGUMENT;
    return 0;
  }
  if (!_writable(image->format)) {
    vekErrorCode = TGA_ERR_FORMAT;
    return 0;
  }
  if (!fileName) {
    vekErrorCode = TGA_ERR_OPEN;
    return 0;
  }
  std::vector<uint8_t> out;
  if (!_encode(image, &out)) return 0;
  tioHANDLE* previous;
  tioHANDLE* h = _picOpen(fileName, TIO_WRITE | TIO_BINARY, &previous);
  if (!h) return 0;
  const int n = static_cast<int>(out.size());
  const bool written = tiohbWrite(h, out.data(), 1, n) == n && !tiohGetErrorState(h);
  const bool ok = _picClose(h, previous, !written);
  vekErrorCode = ok ? TGA_ERR_NONE : TGA_ERR_IO;
  return ok ? 1 : 0;
}

int tgahWriteImage(const imIMAGE* image, tioHANDLE* h) {
  std::vector<uint8_t> out;
  if (!h) {
    vekErrorCode = TGA_ERR_ARGUMENT;
    return 0;
  }
  if (!_encode(image, &out)) return 0;
  const int n = static_cast<int>(out.size());
  const bool ok = tiohbWrite(h, out.data(), 1, n) == n && !tiohGetErrorState(h);
  vekErrorCode = ok ? TGA_ERR_NONE : TGA_ERR_IO;
  return ok ? 1 : 0;
}

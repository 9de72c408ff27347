// Pictures (.pxa), the system's own texture format: a 160-byte header, an
// optional extra block and up to 10 mip levels in one of 11 packed pixel
// formats (or any layout described by masks). Loads and writes files and
// pictures embedded in other streams, converts to and from floating-point
// images, reads and writes single pixels, crops and fills, and converts a
// level into a caller's buffer of any packed RGBA layout.
// Depends on the data I/O library (streams, packs, writes under a temporary
// name) and on imimage.h.
// Errors: null or 0, with vekErrorCode set to one of the PXA_ERR_ codes;
// damaged headers are refused before anything is allocated.
// Ownership: pictures from pxaCreateImage, pxaDuplicateImage, pxaCropImage,
// pxaLoadPicture, pxahReadEmbedded and pxaImage2PXA are freed with
// pxaDestroyImage, which frees the extra block and every level.
// Threads: main thread only (the current stream handle and vekErrorCode are
// process-wide).
#pragma once

#include <cstdint>

#include "core/dataio/tio.h"
#include "modeldb/pictures/imimage.h"

// ---- Types -----------------------------------------------------------------

constexpr uint32_t PXA_MAGIC = 'PXAM';  // the bytes M, A, X, P in files
constexpr uint32_t PXA_HEADER_SIZE = 160;
constexpr int PXA_LEVELS_MAX = 10;
constexpr int PXA_CHANNELS_MAX = 8;
constexpr uint16_t PXA_RANGE_NONE = 0xFFFF;

// Channel range: (highest bit << 8) | lowest bit within the pixel value.
constexpr uint16_t pxaRange(int high, int low) { return static_cast<uint16_t>((high << 8) | low); }

// The header, field by field as in the file (little-endian there).
struct pxaHEADER {
  uint32_t magic;
  uint32_t reserved;
  uint32_t headerSize;
  uint32_t dataOffset;  // 160 + size of the extra block
  uint32_t width;
  uint32_t height;
  uint32_t bytesPerPixel;             // 1..4
  uint32_t mipCount;                  // 1..10
  uint32_t channelCount;              // 0..8
  char letters[PXA_CHANNELS_MAX];     // 'A', 'R', 'G', 'B', 'I', '1', '2', '3'
  uint16_t ranges[PXA_CHANNELS_MAX];  // pxaRange, or PXA_RANGE_NONE
  uint8_t reserved2[100];
};
static_assert(sizeof(pxaHEADER) == PXA_HEADER_SIZE);

// A picture in memory. Level i holds (width x height) >> 2i pixels, rows of
// width >> i pixels from the top.
struct pxaPICTURE {
  pxaHEADER header;
  uint32_t extraSize;
  uint8_t* extra;
  uint8_t* levels[PXA_LEVELS_MAX];
};

// Format ids, the rows of the format table.
constexpr int PXA_FMT_ARGB8888 = 0;
constexpr int PXA_FMT_ARGB4444 = 1;
constexpr int PXA_FMT_RGB888 = 2;
constexpr int PXA_FMT_A8 = 3;
constexpr int PXA_FMT_RGB332 = 4;
constexpr int PXA_FMT_RGB565 = 5;
constexpr int PXA_FMT_ARGB8332 = 6;
constexpr int PXA_FMT_ARGB1555 = 7;
constexpr int PXA_FMT_I8 = 8;
constexpr int PXA_FMT_AI44 = 9;
constexpr int PXA_FMT_AI88 = 10;
constexpr int PXA_FMT_COUNT = 11;

// Codes left in vekErrorCode.
constexpr uint32_t PXA_ERR_NONE = 0;
constexpr uint32_t PXA_ERR_IO = 1;  // read or write failure
constexpr uint32_t PXA_ERR_MEMORY = 2;
constexpr uint32_t PXA_ERR_OPEN = 3;      // cannot be opened, or no name
constexpr uint32_t PXA_ERR_FORMAT = 4;    // bad format or header
constexpr uint32_t PXA_ERR_WRITABLE = 5;  // the image format cannot be written
constexpr uint32_t PXA_ERR_ARGUMENT = 6;

// ---- Header and format functions ---------------------------------------------------

int pxaHeaderCheckFormat(const pxaHEADER* header);
void pxaHeaderApplyFormat(pxaHEADER* header, int id);
void _pxaHeaderApplyFormat(pxaHEADER* header, uint32_t maskA, uint32_t maskR, uint32_t maskG, uint32_t maskB,
                           uint32_t maskI);
int pxaMaskARGBI2Format(uint32_t maskA, uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t maskI);
int pxaHeaderCheckImgFormat(const imFORMAT* format);
int pxaApplyImgFormat(imFORMAT* format, int id);
void pxaFormat2Image(const pxaHEADER* header, imFORMAT* format);
int pxaGetARGBFormat(const pxaHEADER* header, int32_t* bitsA, int32_t* bitsR, int32_t* bitsG, int32_t* bitsB,
                     int32_t* bitsI);
uint32_t pxaGetRequestMem(const pxaHEADER* header, int32_t alignment);
int pxaCompareChanId(char a, char b);
uint32_t pxaHeaderMakePixelDWord(const pxaHEADER* header, const imPIXEL* pixel);
// The header's layout rules: magic, header size 160, sides and bytes per
// pixel 1..4 non-zero, 1..10 levels, at most 8 channels, each channel's bit
// range inside the pixel. The file-size rule is the readers' own.
int pxaHeaderIsSound(const pxaHEADER* header);
// The header's PXA_HEADER_SIZE bytes as files lay them out, for formats that
// store a header apart from its pixels.
void pxaHeaderDecode(const uint8_t* bytes, pxaHEADER* header);
void pxaHeaderEncode(const pxaHEADER* header, uint8_t* bytes);

// ---- Pictures ------------------------------------------------------------------

pxaPICTURE* pxaCreateImage(const pxaHEADER* header);
pxaPICTURE* pxaDuplicateImage(const pxaPICTURE* picture);
void pxaDestroyImage(pxaPICTURE* picture);
uint8_t* pxaGetMipmap(const pxaPICTURE* picture, int32_t level);
// Replaces the extra block with a copy of `size` bytes (0: none).
int pxaSetExtraBlock(pxaPICTURE* picture, const void* data, uint32_t size);
pxaPICTURE* pxaCropImage(const pxaPICTURE* picture, int32_t x, int32_t y, int32_t width, int32_t height);
void pxaFillRect(pxaPICTURE* picture, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                 const imPIXEL* pixel);
void pxaFill(pxaPICTURE* picture, int32_t level, const imPIXEL* pixel);
int pxaCopyChannel(pxaPICTURE* dst, char letter, const pxaPICTURE* src, uint16_t range, int32_t flags);
void pxaGetImPixel(const pxaPICTURE* picture, int32_t x, int32_t y, int32_t level, imPIXEL* out);
void pxaSetImPixel(pxaPICTURE* picture, int32_t x, int32_t y, int32_t level, const imPIXEL* pixel);

// ---- Files -------------------------------------------------------------------------

// A null name reads from the current handle, from its offset to its end; that
// handle stays open and current. A bad or cut header: PXA_ERR_FORMAT; a file
// that ends before its last level: PXA_ERR_IO, found before allocating.
pxaPICTURE* pxaLoadPicture(const char* fileName);
int pxaLoadHeader(const char* fileName, pxaHEADER* header);
// A null name writes to the current handle. A named file appears only whole.
int pxaWriteFile(const char* fileName, pxaPICTURE* picture);
// Header (data offset 160, one level) and width x height pixels of level 0.
int pxaWriteBufferToFile(const char* fileName, const pxaHEADER* header, const void* pixels);

// ---- Pictures embedded in other streams (a chunk's payload) --------------------------

// Reads the 160-byte header and the pixels of every level (no extra block)
// from h (null: the current handle), at most `size` bytes; the header must
// pass pxaHeaderIsSound (else PXA_ERR_FORMAT) and its pixels fit in `size`
// (else PXA_ERR_IO, as a file that ends early). Null and a PXA_ERR_ code on
// failure; the stream is left after the bytes read.
pxaPICTURE* pxahReadEmbedded(tioHANDLE* h, uint32_t size);
// Writes the header (data offset 160 + extra block size) and every level,
// without the extra block; 1, or 0 with a code (a picture that is not sound:
// PXA_ERR_FORMAT, nothing written; a write failure: PXA_ERR_IO).
int pxahWriteEmbedded(tioHANDLE* h, const pxaPICTURE* picture);
// Bytes pxahWriteEmbedded writes; 0 for a picture that is not sound.
uint32_t pxaEmbeddedSize(const pxaPICTURE* picture);

// ---- Conversions with floating-point images -------------------------------------------

imIMAGE* pxaPXA2Image(const pxaPICTURE* picture);
int pxaPXACopyToImage(const pxaPICTURE* picture, imIMAGE* image);
pxaPICTURE* pxaImage2PXA(const imIMAGE* image, const pxaHEADER* header);
imIMAGE* pxaLoadImage(const char* fileName, pxaHEADER* header);
int pxaWriteImage(const imIMAGE* image, const char* fileName);
// Converts a level into a packed buffer (pixel sizes 1..4, `padding` bytes
// skipped after each row): each channel shifted to its destination bit count
// without bit replication; an intensity source feeds R, G and B; a channel
// the source lacks gives 0.
int pxaPicture2Buffer(const pxaPICTURE* picture, int32_t level, void* buffer, int32_t pixelSize, int32_t padding,
                      uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t maskA);

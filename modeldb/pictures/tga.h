// TGA files as floating-point images: reads uncompressed and run-length
// encoded true-colour and colour-mapped files of 16, 24 or 32 bits (types 1,
// 2, 9, 10), writes uncompressed true-colour files (type 2).
// Depends on the data I/O library (streams, packs, writes under a temporary
// name) and on imimage.h.
// Errors: null or 0, with vekErrorCode set to one of the TGA_ERR_ codes;
// a damaged file is refused whole, never half read.
// Ownership: images from tgaLoadImage are freed with imDestroyImage.
// Threads: main thread only (the current stream handle and vekErrorCode are
// process-wide).
#pragma once

#include <cstdint>

#include "modeldb/pictures/imimage.h"

struct tioHANDLE;

// ---- Types -----------------------------------------------------------------

constexpr uint32_t TGA_HEADER_SIZE = 18;
constexpr int32_t TGA_SIDE_MAX = 16383;  // the writer's largest side

// Image descriptor bits.
constexpr uint8_t TGA_RIGHT_TO_LEFT = 0x10;
constexpr uint8_t TGA_TOP_TO_BOTTOM = 0x20;
constexpr uint8_t TGA_INTERLEAVE = 0xC0;

// The 18-byte file header, and the image format of its pixel kind.
struct tgaHEADER {
  uint8_t idLength;
  uint8_t colorMapType;
  uint8_t imageType;
  uint16_t colorMapFirst;
  uint16_t colorMapLength;
  uint8_t colorMapEntrySize;
  uint16_t xOrigin;
  uint16_t yOrigin;
  uint16_t width;
  uint16_t height;
  uint8_t pixelDepth;
  uint8_t descriptor;
  imFORMAT format;
};

// Codes left in vekErrorCode.
constexpr uint32_t TGA_ERR_NONE = 0;
constexpr uint32_t TGA_ERR_IO = 1;  // read or write failure
constexpr uint32_t TGA_ERR_MEMORY = 2;
constexpr uint32_t TGA_ERR_OPEN = 3;         // no name, or the file cannot be opened
constexpr uint32_t TGA_ERR_FORMAT = 4;       // bad header, or a format that cannot be written
constexpr uint32_t TGA_ERR_UNSUPPORTED = 5;  // a kind of file this reader does not read
constexpr uint32_t TGA_ERR_ARGUMENT = 6;

// ---- Files -----------------------------------------------------------------

int tgaLoadHeader(const char* fileName, tgaHEADER* header);
imIMAGE* tgaLoadImage(const char* fileName, tgaHEADER* header);
// The image's format chooses 16 (5 5 5 1), 24 or 32 bits; sides 1..16383.
// A named file appears only whole.
int tgaWriteImage(const imIMAGE* image, const char* fileName);

// ---- Streams ---------------------------------------------------------------

// The same over an open stream (a file, a pack entry, memory): the load takes
// every byte from the stream's position to its end, the write appends the
// whole file at the position. The stream stays open and the caller's.
imIMAGE* tgahLoadImage(tioHANDLE* h, tgaHEADER* header);
int tgahWriteImage(const imIMAGE* image, tioHANDLE* h);

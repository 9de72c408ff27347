// Test helper: a player face picture of the face size, RGB888, every byte
// one value, for the profile tests and the fuzz targets that make profiles.
// Depends on the pictures (modeldb/pictures/pxa.h) and the face size
// (game/player/gm_player.h).
// Errors: null when the picture cannot be made. Ownership: the caller frees
// it with pxaDestroyImage. Threads: any.
#pragma once

#include <cstdint>
#include <cstring>

#include "game/player/gm_player.h"
#include "modeldb/pictures/pxa.h"

namespace drovak::testing {

inline pxaPICTURE* facePicture(uint8_t value) {
  pxaHEADER header{};
  pxaHeaderApplyFormat(&header, PXA_FMT_RGB888);
  header.width = GM_FACE_WIDTH;
  header.height = GM_FACE_HEIGHT;
  header.mipCount = 1;
  header.dataOffset = PXA_HEADER_SIZE;
  pxaPICTURE* picture = pxaCreateImage(&header);
  if (picture) std::memset(picture->levels[0], value, size_t(GM_FACE_WIDTH) * GM_FACE_HEIGHT * 3);
  return picture;
}

}  // namespace drovak::testing

// Internals of the game manager's prototypes shared between the files of
// game/proto/: texture load flags and tags, and the tables that turn node
// state words into flags.
// Not for other folders: they use game/gm_local.h or the faces.
#pragma once

#include "game/gm_local.h"

// ---- prototypes, textures and the game's model database --------------------
// Load flag of a light map: a kept copy; the copy of one made from a node's
// picture is shaded with Video/VIDEO_LMBrightness.
constexpr uint32_t GM_TEX_LIGHTMAP_COPY = 0x100;

// A row of the tables that turn node state words into flags: a bit of the
// node's word and the flag it gives.
struct gmFLAGROW {
  uint32_t nodeBit;
  uint32_t flag;
};

// The flags of every row whose bit the word has.
template <size_t N>
uint32_t gmFlagsOf(const gmFLAGROW (&rows)[N], uint32_t word) {
  uint32_t flags = 0;
  for (const gmFLAGROW& row : rows)
    if (word & row.nodeBit) flags |= row.flag;
  return flags;
}

// The flag of the first row whose bit the word has, else 0.
template <size_t N>
uint32_t gmFirstFlagOf(const gmFLAGROW (&rows)[N], uint32_t word) {
  for (const gmFLAGROW& row : rows)
    if (word & row.nodeBit) return row.flag;
  return 0;
}

// Test helper of the interface's tests: the menu sound channels made as the
// interface's load makes them, from a sound set of `sounds` entries named
// `set` ("Control sounds", "Dialog sounds").
// Depends on the model database and the interface's channel maker.
// Errors: false when a node cannot be made. Ownership: the channels are the
// interface's until its unload. Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "modeldb/mod.h"
#include "ui/sound/ui_sound.h"

namespace drovak::testing {

inline bool makeMenuChannels(const char* set, int32_t sounds) {
  modOBJECT* root = modCreate(MOD_EMPTY);
  modOBJECT* node = modCreate(MOD_SNDCHANNEL);
  bool ok = root && node;
  if (ok) {
    modSetName(node, set);
    modAttach(node, root);
  }
  for (int32_t i = 0; ok && i < sounds; ++i) {
    modOBJECT* sound = modCreate(MOD_SOUND);
    ok = sound != nullptr;
    if (ok) {
      modSetName(sound, ("s" + std::to_string(i)).c_str());
      modAttach(sound, node);
    }
  }
  if (ok) _gmrMakeMenuChannels(root);
  if (root) modDestroy(root);
  else if (node) modDestroy(node);
  return ok;
}

}  // namespace drovak::testing

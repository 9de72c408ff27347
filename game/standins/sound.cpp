// Stand-ins of the sound manager and the game's sound glue: no sound plays.
// A channel counts its node's sounds and remembers the state last started,
// so that its users can be tested; nothing is heard. The file goes when the
// sound manager lands.
// Depends on the model database (sound-channel nodes) and the framework's
// memory.
#include "game/gm_local.h"

#include "modeldb/mod.h"

// ---- public functions ------------------------------------------------------

// The sound channels (none play).
void snmChannelStopAll() {}

// Sound (3D switch).
void snmSet3DEnabled(int32_t) {}
void snmSetMasterVolume(float) {}

// ---- prototypes and the render start ----
// Sound channels of a prototype: without sound there are none to collect.
int32_t gmsSoundCollectChannelNodes(scnPROTO*, modOBJECT*) { return 1; }

// ---- map loading and unloading ----
// The sound glue: pausing around a load, the map's sounds.
void gmsSoundPause(int32_t) {}
int32_t gmsSoundIsOn() { return 0; }
int32_t snmLoadAllSounds() { return 0; }
int32_t snmUnloadAllSounds() { return 0; }

// Sound.
void gmsSoundInitDevice() {}
void gmsSoundTerm() {}

// ---- sound channels ----
// Goes when the sound manager lands: a channel counts its node's sounds and
// remembers the state last started; nothing is heard.
struct snmCHANNEL {
  int32_t states;
  int32_t current;
};

snmCHANNEL* snmChannelCreate(modOBJECT* node) {
  if (!node || node->kind != MOD_SNDCHANNEL) return nullptr;
  auto* channel = static_cast<snmCHANNEL*>(vekCalloc(1, sizeof(snmCHANNEL)));
  if (!channel) return nullptr;
  for (modOBJECT* s = modGetNextChildEx(node, nullptr, MOD_SOUND); s; s = modGetNextChildEx(node, s, MOD_SOUND))
    ++channel->states;
  channel->current = -1;
  return channel;
}
void snmChannelDelete(snmCHANNEL* channel, int32_t warn) {
  if (!channel && warn) vekWarning("snmChannelDelete: can't delete a null channel");
  vekFree(channel);
}
int32_t snmChannelPlay(snmCHANNEL* channel, int32_t state) {
  if (!channel) return 0;
  channel->current = state >= 0 && state < channel->states ? state : -1;
  return channel->current >= 0 ? 1 : 0;
}
int32_t snmChannelIsPlaying(const snmCHANNEL* channel) { return channel && channel->current >= 0 ? 1 : 0; }
int32_t snmChannelGetNStates(const snmCHANNEL* channel) { return channel ? channel->states : 0; }
int32_t snmChannelGetCurrent(const snmCHANNEL* channel) { return channel ? channel->current : -1; }
uint32_t snmChannelGetTimer(const snmCHANNEL*) { return 0; }
void gmsSoundMoveInstChannels(scnINSTANCE*) {}

// The sound-channel fake: channels by node name that record what they were
// asked to play.
// Depends on the model database's nodes.
#include "testing/soundfake.h"

#include "modeldb/mod.h"

namespace drovak::testing {

// ---- state -----------------------------------------------------------------

namespace {

// Counts kept apart from the channels, as these calls have no channel to record them on;
// resetFakeSound clears them together with the list.
int32_t g_loads = 0;
int32_t g_unloads = 0;
int32_t g_nullDeletes = 0;

// A handle is the address of a FakeChannel under the manager's type, so only handles made by
// fakeChannelCreate may be passed in.
FakeChannel* of(snmCHANNEL* channel) { return reinterpret_cast<FakeChannel*>(channel); }
const FakeChannel* of(const snmCHANNEL* channel) { return reinterpret_cast<const FakeChannel*>(channel); }

}  // namespace

// ---- public functions ------------------------------------------------------

std::vector<std::unique_ptr<FakeChannel>>& fakeChannels() {
  // Held by pointer so that growth of the vector does not move a channel and its handle stays
  // valid.
  static std::vector<std::unique_ptr<FakeChannel>> channels;
  return channels;
}

void resetFakeSound() {
  // Frees the channels, so handles from before the reset must not be used again.
  fakeChannels().clear();
  g_loads = g_unloads = g_nullDeletes = 0;
}

// Drops const so that a test can set the timer through any handle it holds.
FakeChannel* fakeOf(const snmCHANNEL* channel) { return const_cast<FakeChannel*>(of(channel)); }

std::vector<FakeChannel*> fakeChannelsOf(const std::string& node) {
  std::vector<FakeChannel*> found;
  // Deleted channels are found too, as they stay in the list until the reset.
  for (const auto& c : fakeChannels())
    if (c->node == node) found.push_back(c.get());
  return found;
}

int32_t fakeSoundLoads() { return g_loads; }
int32_t fakeSoundUnloads() { return g_unloads; }
int32_t fakeNullDeletes() { return g_nullDeletes; }

snmCHANNEL* fakeChannelCreate(modOBJECT* node) {
  if (!node || node->kind != MOD_SNDCHANNEL) return nullptr;
  auto channel = std::make_unique<FakeChannel>();
  // Keeps its own copy of the name, so the channel can still be looked up after the node has gone.
  channel->node = node->name;
  for (modOBJECT* s = modGetNextChildEx(node, nullptr, MOD_SOUND); s; s = modGetNextChildEx(node, s, MOD_SOUND))
    ++channel->entries;
  fakeChannels().push_back(std::move(channel));
  return reinterpret_cast<snmCHANNEL*>(fakeChannels().back().get());
}

void fakeChannelDelete(snmCHANNEL* channel, int32_t warn) {
  // A null deletion is counted only when the caller asked for a warning; without it the call
  // leaves no trace.
  if (!channel) {
    if (warn) ++g_nullDeletes;
    return;
  }
  of(channel)->deleted = true;
  of(channel)->deleteWarn = warn;
  // Deletion also stops the channel, so it no longer reads as playing, while its record stays
  // readable.
  of(channel)->current = -1;
}

int32_t fakeChannelPlay(snmCHANNEL* channel, int32_t entry) {
  if (!channel) return 0;
  FakeChannel* c = of(channel);
  // Recorded before the range check, so refused entries and stops show up as well. With 2 entries,
  // playing 1 answers 1; playing 2 or -1 answers 0 and leaves current at -1, yet all three are in
  // played.
  c->played.push_back(entry);
  c->current = entry >= 0 && entry < c->entries ? entry : -1;
  // A stop resets the timer too; after that it stands still until the test changes it.
  c->timerMs = 0;
  return c->current >= 0 ? 1 : 0;
}

int32_t fakeChannelIsPlaying(const snmCHANNEL* channel) { return channel && of(channel)->current >= 0 ? 1 : 0; }
int32_t fakeChannelGetCurrent(const snmCHANNEL* channel) { return channel ? of(channel)->current : -1; }
uint32_t fakeChannelGetTimer(const snmCHANNEL* channel) { return channel ? of(channel)->timerMs : 0; }
// Counts the call, then answers 0 regardless.
int32_t fakeLoadAllSounds() { return ++g_loads, 0; }
int32_t fakeUnloadAllSounds() { return ++g_unloads, 0; }

}  // namespace drovak::testing

// A fake of the sound manager's channels, by node name, for the tests of
// their users: a channel made from a sound-channel node ('SNCH') keeps the
// node's name, its entry count, every entry started and a play timer the
// test sets; nothing is heard. Its calls have the sound manager's
// signatures, so a user's seam of channel calls takes them as they are.
// Depends on the model database's nodes.
// Errors: a null or foreign node makes no channel; calls on null answer 0.
// Ownership: the fake keeps every channel it made (a deleted one is marked,
// not freed) until reset.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct modOBJECT;
struct snmCHANNEL;

namespace drovak::testing {

struct FakeChannel {
  std::string node;             // the name of the node it was made from
  int32_t entries = 0;          // 'SOND' children of the node
  int32_t current = -1;         // the entry playing, -1 stopped
  uint32_t timerMs = 0;         // what the timer reads (set by the test)
  std::vector<int32_t> played;  // every entry asked for, -1 for a stop
  bool deleted = false;
  int32_t deleteWarn = -1;  // the warn flag of the deletion
};

// Every channel made since the last reset, in order.
std::vector<std::unique_ptr<FakeChannel>>& fakeChannels();
// Forgets every channel and the load counts.
void resetFakeSound();
FakeChannel* fakeOf(const snmCHANNEL* channel);
// The channels made from a node name, in order.
std::vector<FakeChannel*> fakeChannelsOf(const std::string& node);
// Calls of the load and unload of every sound.
int32_t fakeSoundLoads();
int32_t fakeSoundUnloads();
// Deletions of a null channel with a warning.
int32_t fakeNullDeletes();

// The calls, as the sound manager's.
snmCHANNEL* fakeChannelCreate(modOBJECT* node);
void fakeChannelDelete(snmCHANNEL* channel, int32_t warn);
// Starts an entry (1) or stops for one out of range (0).
int32_t fakeChannelPlay(snmCHANNEL* channel, int32_t entry);
int32_t fakeChannelIsPlaying(const snmCHANNEL* channel);
int32_t fakeChannelGetCurrent(const snmCHANNEL* channel);
uint32_t fakeChannelGetTimer(const snmCHANNEL* channel);
int32_t fakeLoadAllSounds();
int32_t fakeUnloadAllSounds();

}  // namespace drovak::testing

// Keyframe tracks: the ".gpf" profile reader and linear playback between keys.
// The file comes through the data I/O layer (packs first, then disk); every
// count and value index from the file is checked against the file's size
// before anything is allocated or read.
#include "math/dynamics/dyn_local.h"
#include "math/dynamics/r3ddyn.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/win/winpath.h"

// ---- Internal functions ----------------------------------------------------

namespace {

constexpr uint16_t PRF_VERSION = 0x101;
// Fixed little-endian header: version (2 bytes), name (18), a zero word, then key count, channel
// count, value count and end time at 24, 28, 32 and 36.
constexpr size_t PRF_HEADER = 40;
constexpr size_t PRF_NAME = 18;

// Put together byte by byte, so the result does not depend on the host's byte order or on
// alignment.
uint32_t _u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

float _f32(const uint8_t* p) {
  uint32_t u = _u32(p);
  float f;
  std::memcpy(&f, &u, sizeof(f));
  return f;
}

// The name field holds at most 17 characters and a NUL; compare within it.
bool _nameMatches(const uint8_t* field, const char* name) {
  // The NUL is tested as well as the characters, so asking for "run" does not match a field
  // holding "runner". Bytes after the NUL are ignored.
  size_t n = std::strlen(name);
  if (n >= PRF_NAME) return false;
  return std::memcmp(field, name, n) == 0 && field[n] == 0;
}

void _putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void _putF32(std::vector<uint8_t>& out, float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof(u));
  _putU32(out, u);
}

// No bounds check here: it relies on _prfTrackRead having refused keys whose values run past the
// array.
void _copyKey(const ProfileTrack* track, int32_t k, float* out) {
  for (int32_t i = 0; i < track->channels; ++i) out[i] = track->values[track->keys[k].index + i];
}

}  // namespace

// Reads strictly forward: header, then all values, then the keys. The source's remaining must
// count the bytes after the header, as both loaders set it.
ProfileTrack* _prfTrackRead(_prfSOURCE* src, const char* trackName) {
  if (!src || !trackName) return nullptr;
  uint8_t h[PRF_HEADER];
  if (src->read(src->user, h, PRF_HEADER) != PRF_HEADER) return nullptr;
  uint16_t version = static_cast<uint16_t>(h[0] | h[1] << 8);
  if (version != PRF_VERSION) return nullptr;
  if (!_nameMatches(h + 2, trackName)) return nullptr;
  if (_u32(h + 20) != 0) return nullptr;
  uint32_t keyCount = _u32(h + 24);
  uint32_t channels = _u32(h + 28);
  uint32_t valueCount = _u32(h + 32);
  float endTime = _f32(h + 36);
  // A track without keys has nothing to play; refuse it here rather than in playback.
  if (keyCount == 0) return nullptr;
  // The track stores the counts as int32_t, so larger ones are refused before the casts.
  if (channels > INT32_MAX || keyCount > INT32_MAX || valueCount > INT32_MAX) return nullptr;
  // Summed in 64 bits, where counts limited as above cannot overflow. Three keys of two channels
  // need 24 bytes of values and 24 of keys; bytes beyond that are accepted and left unread.
  uint64_t need = 4ull * valueCount + 8ull * keyCount;
  if (src->remaining != UINT64_MAX && need > src->remaining) return nullptr;

  // Zeroed memory makes the track start at time 0 and key 0, not stopped, and leaves the array
  // pointers null until they are allocated.
  auto* t = static_cast<ProfileTrack*>(vekCalloc(1, sizeof(ProfileTrack)));
  if (!t) return nullptr;
  t->channels = static_cast<int32_t>(channels);
  t->keyCount = static_cast<int32_t>(keyCount);
  t->valueCount = static_cast<int32_t>(valueCount);
  t->endTime = endTime;
  bool ok = true;
  if (valueCount > 0) {
    t->values = static_cast<float*>(vekMalloc(4ull * valueCount));
    // The file bytes land in the value array itself and are decoded in place; each float is read
    // from its own four bytes before it overwrites them.
    auto* raw = reinterpret_cast<uint8_t*>(t->values);
    ok = t->values && src->read(src->user, raw, 4ull * valueCount) == 4ull * valueCount;
    for (uint32_t i = 0; ok && i < valueCount; ++i) t->values[i] = _f32(raw + 4ull * i);
  }
  if (ok) {
    t->keys = static_cast<prfKEY*>(vekMalloc(sizeof(prfKEY) * keyCount));
    ok = t->keys != nullptr;
    for (uint32_t i = 0; ok && i < keyCount; ++i) {
      uint8_t k[8];
      if (src->read(src->user, k, 8) != 8) {
        ok = false;
        break;
      }
      t->keys[i].time = _f32(k);
      // The index comes straight from the file, and the check below adds in 64 bits so that a huge
      // one cannot wrap round and pass.
      t->keys[i].index = _u32(k + 4);
      // Every key's channel values must lie within the value array.
      if (static_cast<uint64_t>(t->keys[i].index) + channels > valueCount) ok = false;
    }
  }
  // The one way out after a failed allocation, a short read or a bad index: the partly built track
  // is released whole.
  if (!ok) {
    prfTrackFree(t);
    return nullptr;
  }
  return t;
}

// ---- Public functions ------------------------------------------------------

ProfileTrack* prfTrackLoad(const char* fileName, const char* trackName) {
  if (!fileName || !trackName) return nullptr;
  return _prfTrackLoadFile(fileName, trackName);
}

void prfTrackFree(ProfileTrack* track) {
  if (!track) return;
  // The arrays go first, since their pointers live in the track.
  vekFree(track->values);
  vekFree(track->keys);
  vekFree(track);
}

int prfTrackPlay(ProfileTrack* track, int32_t channels, float* out, float dt) {
  // The channel count must equal the track's, because that many floats are written to out. On
  // every 0 return out is left as it was.
  if (!track || !out || channels != track->channels || track->stopped) return 0;
  if (track->keyCount <= 0 || !track->keys) return 0;
  if (track->currentTime >= track->endTime) return 0;
  // Time moves before sampling. A step that crosses the end still gives values and returns 1; the
  // next call returns 0.
  float t = track->currentTime + dt;
  track->currentTime = t;
  int32_t k = track->currentKey;
  // currentKey is a cursor kept between calls, so the search need not restart at the first key;
  // one out of range goes back to 0.
  if (k < 0 || k >= track->keyCount) k = track->currentKey = 0;
  const prfKEY* keys = track->keys;
  // Before the cursor's key there is nothing to blend, so its values are held.
  if (keys[k].time > t) {
    _copyKey(track, k, out);
    return 1;
  }
  // The search assumes ascending key times and stops at the last key but one. With keys at 0, 1, 2
  // and 3, time 1.5 blends keys 1 and 2, while 2.5 holds key 2. A single key is just copied.
  int32_t last = track->keyCount - 1;
  while (k + 1 < last && !(keys[k + 1].time > t)) ++k;
  track->currentKey = k;
  if (k + 1 >= last) {
    // The last key is never blended towards.
    _copyKey(track, k, out);
    return 1;
  }
  float a = keys[k].time;
  float b = keys[k + 1].time;
  // Weight of the earlier key. With keys at 1 and 3 holding 10 and 20, time 1.5 gives w = 0.75 and
  // the value 12.5. Keys closer than 1e-6 would divide by almost nothing, so the later one is
  // taken.
  float w;
  if (t < a) w = 1.0f;
  else if (t > b) w = 0.0f;
  else if (std::fabs(b - a) >= 1e-6f) w = 1.0f - (t - a) / (b - a);
  else w = 0.0f;
  const float* v0 = track->values + keys[k].index;
  const float* v1 = track->values + keys[k + 1].index;
  for (int32_t i = 0; i < channels; ++i) out[i] = (1.0f - w) * v1[i] + w * v0[i];
  return 1;
}

int prfTrackSeek(ProfileTrack* track, float time) {
  if (!track || track->stopped) return 0;
  // A time past the end is parked one unit beyond it, where prfTrackPlay returns 0 and
  // prfTrackCheckEnd reports the end.
  track->currentTime = time > track->endTime ? track->endTime + 1.0f : time;
  return 1;
}

// Returns 1 while there is time left and 0 at the end or for a null track. Rewinding happens only
// once the end is reached, so this can be called after each step to loop a track.
int prfTrackCheckEnd(ProfileTrack* track, int rewind) {
  if (!track) return 0;
  // The end is where playback stops: a time landing exactly on it counts.
  if (track->currentTime < track->endTime) return 1;
  if (rewind) {
    track->currentKey = 0;
    track->currentTime = 0.0f;
  }
  return 0;
}

int prfTrackSave(const char* fileName, const char* trackName, int32_t channels, int32_t keyCount,
                 const float* times, const float* values, float endTime) {
  if (!fileName || !trackName || std::strlen(trackName) >= PRF_NAME || channels < 0 || keyCount <= 0 || !times ||
      (channels > 0 && !values))
    return 0;
  // The whole file is built in memory first, so that it goes out in a single write.
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(PRF_VERSION & 0xFF));
  out.push_back(static_cast<uint8_t>(PRF_VERSION >> 8));
  // Zero filled, so the name always ends in the NUL that _nameMatches looks for.
  uint8_t name[PRF_NAME] = {};
  std::memcpy(name, trackName, std::strlen(trackName));
  out.insert(out.end(), name, name + PRF_NAME);
  // The reader refuses a track in which this word is not zero.
  _putU32(out, 0);
  _putU32(out, static_cast<uint32_t>(keyCount));
  _putU32(out, static_cast<uint32_t>(channels));
  const uint64_t valueCount = static_cast<uint64_t>(keyCount) * static_cast<uint64_t>(channels);
  _putU32(out, static_cast<uint32_t>(valueCount));
  _putF32(out, endTime);
  for (uint64_t i = 0; i < valueCount; ++i) _putF32(out, values[i]);
  for (int32_t k = 0; k < keyCount; ++k) {
    _putF32(out, times[k]);
    // Keys index values, not bytes: with three channels, key 2 starts at value 6.
    _putU32(out, static_cast<uint32_t>(k * channels));
  }
  return winWriteFileAtomic(fileName, out.data(), out.size()) ? 1 : 0;
}

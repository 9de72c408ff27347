// The sound manager's sounds: the table of named sound records, their
// loading from WAV files into one snd8 buffer (by quality), the lending of
// the base buffer and five duplicates, lost-buffer restore and the sound
// folders.
// Depends on the snd8 layer and its WAV reader, the framework's data I/O
// (files and packs) and the platform's folder listing.
#include "services/sound/snm_local.h"

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "platform/win/winpath.h"
#include "services/sound/wav/wav.h"

#include <strings.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

struct SoundPath {
  uint32_t flags;  // 1 in use, 2 one level of subfolders too
  char path[SNM_PATH_MAX];
};
constexpr uint32_t PATH_USED = 1, PATH_SUBFOLDERS = 2;
constexpr int32_t LOG_LEVEL = 5;
// As the current extension, this mark tells findsoundpath to use names as given instead of putting
// an extension on them.
constexpr char NO_EXT[] = "?";

// One block made by snmInit and kept until snmTerm. Callers hold pointers into it, so it must not
// move or grow while sounds are in use.
SoundRecord* g_sounds = nullptr;
int32_t g_count = 0;
// Where the search for a free record starts. It only moves up until snmTerm or the next snmInit;
// freeing a record does not lower it.
int32_t g_hint = 0;
int32_t g_available = 1;
int32_t g_quality = 2;
char g_ext[16] = "?";
SoundPath g_paths[SNM_SOUND_PATHS] = {};
// Backs the pointer findsoundpath returns, so the next successful search overwrites that text;
// copy it to keep it.
std::string g_found;

// ---- internal functions ----------------------------------------------------

bool registered(const SoundRecord* s) { return s && (s->flags & SNM_SOUND_USED); }

// Whether the quality lets a sound load; -1 for a quality of no meaning.
int32_t wanted(const SoundRecord* s) {
  switch (g_quality) {
    case 2: return 1;
    case 1: return (s->flags & SNM_SOUND_NOQ1) ? 0 : 1;
    case 0: return (s->flags & SNM_SOUND_Q0) ? 1 : 0;
    default: return -1;
  }
}

// Cuts at the last dot only if it follows the last slash: "voices/door.wav" gives "voices/door",
// while "v1.2/door" stays whole.
void stripExt(const char* file, char* out, size_t capacity) {
  vekStrCopy(out, capacity, file);
  char* slash = std::max(std::strrchr(out, '/'), std::strrchr(out, '\\'));
  char* dot = std::strrchr(out, '.');
  if (dot && (!slash || dot > slash)) *dot = 0;
}

// Stops and frees every lent buffer (and always the base), the own data.
void freeBuffers(SoundRecord* s) {
  if (s->flags & SNM_SOUND_LOADED) {
    // Runs downwards so the duplicates are released before the base buffer they were made from.
    for (int32_t i = SNM_BUFFERS - 1; i >= 0; --i) {
      if (!s->busy[i] && i != 0) continue;
      if (snd8IsPlaying(&s->buffers[i])) snd8Stop(&s->buffers[i]);
      s->busy[i] = 0;
      s->tags[i] = 0;
      snd8Release(&s->buffers[i]);
      std::memset(&s->buffers[i], 0, sizeof s->buffers[i]);
    }
  }
  vekFree(s->ownData);
  s->ownData = nullptr;
  // SNM_SOUND_FOUND and the path stay, so a later reload skips the folder search.
  s->flags &= ~SNM_SOUND_LOADED;
}

// Ends the lending of one slot. A duplicate is released, but slot 0 is only stopped and marked
// free, because it holds the sample data that later duplicates are made from.
void freeSlot(SoundRecord* s, int32_t i) {
  if (snd8IsPlaying(&s->buffers[i])) snd8Stop(&s->buffers[i]);
  if (i != 0) {
    snd8Release(&s->buffers[i]);
    std::memset(&s->buffers[i], 0, sizeof s->buffers[i]);
  }
  s->busy[i] = 0;
  s->tags[i] = 0;
}

// A lost base buffer is freed and loaded again.
void restoreLost(SoundRecord* s) {
  // A zero from snd8RestoreBuffer means there is nothing to reload. Otherwise all slots are freed,
  // so buffers lent from this sound before the reload are no longer lent.
  if (!(s->flags & SNM_SOUND_LOADED) || !snd8RestoreBuffer(&s->buffers[0])) return;
  vekError("Buffers lost: %s", s->name);
  freeBuffers(s);
  snmLoadSoundData(s);
}

bool tryPath(const std::string& folder, const char* file) {
  std::string p = folder;
  // An empty folder gets no slash, which leaves the file name relative to the current directory.
  if (!p.empty() && p.back() != '/' && p.back() != '\\') p += '/';
  p += file;
  if (!winExists(p.c_str()) || winIsDirectory(p.c_str())) return false;
  g_found = p;
  return true;
}

}  // namespace

// ---- module functions ------------------------------------------------------

int32_t _snmSoundsReady() { return g_sounds ? 1 : 0; }

// ---- public functions ------------------------------------------------------

int32_t snmInit(int32_t maxSounds) {
  // A second call without snmTerm in between returns 0 and leaves the existing table alone.
  if (g_sounds || maxSounds <= 0) return 0;
  g_sounds = static_cast<SoundRecord*>(vekCalloc(static_cast<size_t>(maxSounds), sizeof(SoundRecord)));
  if (!g_sounds) return 0;
  g_count = maxSounds;
  g_hint = 0;
  snmSetSoundExt("wav");
  return 1;
}

// Frees records whatever their use count, so every SoundRecord pointer handed out earlier is
// invalid afterwards. The folders are cleared even if no table was made.
void snmTerm() {
  snmClearSoundPaths();
  if (!g_sounds) return;
  for (int32_t i = 0; i < g_count; ++i)
    if (registered(&g_sounds[i])) freeBuffers(&g_sounds[i]);
  vekFree(g_sounds);
  g_sounds = nullptr;
  g_count = 0;
  g_hint = 0;
}

// Affects later loads only: switching off frees nothing, and switching on loads nothing until
// snmLoadSoundData or snmLoadAllSounds runs.
void snmSetAvailable(int32_t on) { g_available = on; }

// The order matters. Loaded sounds must be freed first because snmLoadAllSounds skips them, and
// the new value must be set before loading because wanted() reads it.
void snmSetQuality(int32_t quality) {
  if (quality == g_quality) return;
  snmUnloadAllSounds();
  g_quality = quality;
  snmLoadAllSounds();
}

int32_t snmGetQuality() { return g_quality; }

// Returns the record shared under this name or takes a new one. The extension is dropped and case
// ignored, so "Step.wav" and "step" share a record. With SNM_SOUND_OWN the caller gets a separate
// record, which later searches by name here also pass over.
SoundRecord* snmLoadSound(const char* file, uint32_t flags) {
  if (!g_sounds || !file) return nullptr;
  char name[SNM_NAME_MAX];
  stripExt(file, name, sizeof name);
  SoundRecord* s = (flags & SNM_SOUND_OWN) ? nullptr : snmFindSound(name, SNM_SOUND_OWN);
  if (!s) {
    int32_t found = -1;
    // Searches from the hint to the end, then wraps to the start. With 4 records and 0 to 2 taken,
    // the hint is 3; if record 0 is then freed, the next sound still takes 3, and the one after
    // wraps round to 0.
    for (int32_t i = g_hint; i < g_count && found < 0; ++i)
      if (!registered(&g_sounds[i])) found = i;
    for (int32_t i = 0; i < g_hint && found < 0; ++i)
      if (!registered(&g_sounds[i])) found = i;
    if (found < 0) {
      vekError("All places for sounds in sound manager is busy !!!");
      return nullptr;
    }
    if (found >= g_hint) g_hint = found + 1;
    s = &g_sounds[found];
    std::memset(s, 0, sizeof *s);
    vekStrCopy(s->name, sizeof s->name, name);
    s->flags = SNM_SOUND_USED;
  }
  // Counted before loading, since snmLoadSoundData looks at the count and the failure path below
  // takes this use back through snmUnloadSound. A new record is then freed, while a shared one
  // stays for its other users.
  ++s->useCount;
  s->flags |= flags;
  bool ok = true;
  if (flags & SNM_SOUND_LOAD) ok = snmLoadSoundData(s) == 1;
  else if (flags & SNM_SOUND_CHECK) ok = findsoundpath(s->name) != nullptr;
  if (!ok) {
    snmUnloadSound(s);
    return nullptr;
  }
  return s;
}

// Gives back one use. It returns 1 only when the last use ends and the record is wiped; after two
// loads of one name the first call returns 0 and the sound stays.
int32_t snmUnloadSound(SoundRecord* s) {
  if (!g_sounds || !registered(s)) return 0;
  if (--s->useCount > 0) return 0;
  freeBuffers(s);
  std::memset(s, 0, sizeof *s);
  return 1;
}

// Returns 1 if the data is in the buffer or sound is switched off, 2 if the quality holds the
// sound back, and 0 on failure. Callers tell these apart, so keep the values.
int32_t snmLoadSoundData(SoundRecord* s) {
  if (!g_sounds) return 0;
  // Counts as success without setting SNM_SOUND_LOADED, so callers still get their record and
  // snmGetBuffer later returns null without an error message.
  if (!g_available) {
    vekLogPrintf(LOG_LEVEL, "SOUNDMANAGER: _snmIsAvailable = FALSE -> do not load sound");
    return 1;
  }
  if (!registered(s)) {
    vekLogPrintf(LOG_LEVEL, "SOUNDMANAGER: _snmIsAvailable = FALSE -> pSound=NULL or not used");
    return 0;
  }
  // The path is searched for once and copied into the record, because findsoundpath returns shared
  // storage.
  if (!(s->flags & SNM_SOUND_FOUND)) {
    const char* path = findsoundpath(s->name);
    if (!path) {
      vekLogPrintf(LOG_LEVEL, "SOUNDMANAGER: findsoundpath() failed");
      return 0;
    }
    vekStrCopy(s->path, sizeof s->path, path);
    s->flags |= SNM_SOUND_FOUND;
  }
  if (s->flags & SNM_SOUND_LOADED) return 1;
  const int32_t want = wanted(s);
  if (want < 0) {
    vekLogPrintf(LOG_LEVEL, "SOUNDMANAGER: can't determine quality for: %s", s->name);
    return 0;
  }
  if (!want) return 2;
  tioHANDLE* h = tioInitFile(s->path, TIO_READ | TIO_BINARY | TIO_WHOLE);
  if (!h) {
    vekError("Can't load %s. tioInitFile() failed", s->path);
    return 0;
  }
  // From here on, each outcome only sets result and runs down to tiohTermHandle; an early return
  // would leave the file handle open.
  int32_t result = 0;
  const auto* bytes = static_cast<const uint8_t*>(tiohGetMemoryPtr(h));
  const int32_t size = tiohGetFileSize(h);
  wavSOUND wave;
  if (s->flags & SNM_SOUND_STREAM) {
    result = 0;
  } else if (!bytes || size <= 0 || wavRead(bytes, static_cast<size_t>(size), &wave) != WAV_OK ||
             wave.format.avgBytesPerSec == 0 || wave.data.size() > UINT32_MAX) {
    vekLogPrintf(LOG_LEVEL, "SOUNDMANAGER: can't parse wave structure");
  } else {
    const auto bytesOfData = static_cast<uint32_t>(wave.data.size());
    s->bytesPerSecond = wave.format.avgBytesPerSec;
    // Length in milliseconds: 88200 bytes at 176400 bytes per second give 500. The 64-bit product
    // keeps data above about 4.29 million bytes from overflowing, and a zero rate was rejected
    // above.
    s->length = uint64_t(bytesOfData) * 1000u / s->bytesPerSecond;
    if (wave.format.bitsPerSample != 16) vekError("Warning: %s is not a 16-bit sound", s->name);
    // The hardware request counts only while the sound has a single user.
    const int32_t hw = (s->flags & SNM_SOUND_HW) && s->useCount == 1 ? 1 : 0;
    if (!snd8Create(&s->buffers[0], &wave.format, bytesOfData, hw, (s->flags & SNM_SOUND_3D) ? 1 : 0,
                    (s->flags & SNM_SOUND_FX) ? 1 : 0)) {
      vekLogPrintf(LOG_LEVEL, "SOUNDMANAGER: snd8Create() failed");
    } else if (!snd8Write(&s->buffers[0], wave.data.data(), 0, bytesOfData)) {
      vekLogPrintf(LOG_LEVEL, "SOUNDMANAGER: snd8Write() failed");
      snd8Release(&s->buffers[0]);
      std::memset(&s->buffers[0], 0, sizeof s->buffers[0]);
    } else {
      // Set only after both creation and writing succeed, as the other functions take this flag to
      // mean that slot 0 holds a usable buffer.
      s->flags |= SNM_SOUND_LOADED;
      result = 1;
    }
  }
  tiohTermHandle(h);
  return result;
}

int32_t snmLoadAllSounds() {
  if (!g_sounds) return 0;
  int32_t failures = 0;
  for (int32_t i = 0; i < g_count; ++i) {
    SoundRecord* s = &g_sounds[i];
    if (!registered(s) || (s->flags & SNM_SOUND_LOADED)) continue;
    // Only 0 is a failure; a sound held back by the quality returns 2 and is not counted.
    if (snmLoadSoundData(s) == 0) {
      vekError("Can't load '%s'", s->path[0] ? s->path : s->name);
      ++failures;
    }
  }
  return failures;
}

int32_t snmUnloadAllSounds() {
  if (!g_sounds) return 0;
  for (int32_t i = 0; i < g_count; ++i)
    if (registered(&g_sounds[i]) && (g_sounds[i].flags & SNM_SOUND_LOADED)) freeBuffers(&g_sounds[i]);
  return 0;
}

// A record carrying any of the excluded flags is passed over; 0 excludes none. The first match in
// table order wins.
SoundRecord* snmFindSound(const char* name, uint32_t excluded) {
  if (!g_sounds || !name) return nullptr;
  for (int32_t i = 0; i < g_count; ++i) {
    SoundRecord* s = &g_sounds[i];
    if (registered(s) && !(s->flags & excluded) && strcasecmp(s->name, name) == 0) return s;
  }
  return nullptr;
}

// Lends the first free slot, the base before the duplicates, which are made on demand. Returns
// null when all slots are busy. A nonzero tag lets snmUpdateBuffers take the buffer back once it
// is no longer active; with tag 0 it stays lent until snmReleaseBuffer or until the sound's
// buffers are freed.
snd8BUFFER* snmGetBuffer(SoundRecord* s, int32_t tag) {
  if (!g_sounds || !registered(s)) return nullptr;
  if (!(s->flags & SNM_SOUND_LOADED)) {
    // Reports only sounds that should have been loaded, not those missing because sound is off or
    // the quality holds them back.
    if (g_available && wanted(s) == 1)
      vekError("snmGetBuffer(): some sound was not loaded for playing: %s", s->name);
    return nullptr;
  }
  restoreLost(s);
  // Checked again because restoreLost may have freed the buffers and then failed to reload them.
  if (!(s->flags & SNM_SOUND_LOADED)) return nullptr;
  const int32_t slots = (s->flags & SNM_SOUND_STREAM) ? 1 : SNM_BUFFERS;
  for (int32_t i = 0; i < slots; ++i) {
    if (s->busy[i]) continue;
    if (i > 0 && !snd8Dupe(&s->buffers[0], &s->buffers[i])) {
      vekError("Generic error in snd8Dupe() in %s", s->name);
      // A failed duplicate leads to a check of all sounds for lost buffers. This request still
      // gets null, but a later one may succeed.
      snmRestoreLost();
      return nullptr;
    }
    snd8BUFFER* b = &s->buffers[i];
    s->busy[i] = 1;
    s->tags[i] = tag;
    // The base keeps its state from the previous lending, so position, volume and 3D settings are
    // set anew each time.
    snd8SetPosition(b, 0);
    snd8BufferSetVolume(b, 0.0f);
    if (s->flags & SNM_SOUND_3D) {
      snd8Buffer3DSetMode(b, 0, 1);
      snd8Buffer3DSetCone(b, 360.0f, 360.0f, 1.0f, 1);
      snd8Buffer3DSetConeOrientation(b, nullptr, 1);
    }
    return b;
  }
  return nullptr;
}

// Finds the slot by address. A pointer from another sound or a slot already free matches nothing,
// so releasing twice in a row does nothing the second time.
void snmReleaseBuffer(SoundRecord* s, snd8BUFFER* buffer) {
  if (!g_sounds || !registered(s) || !buffer) return;
  for (int32_t i = 0; i < SNM_BUFFERS; ++i)
    if (&s->buffers[i] == buffer && s->busy[i]) freeSlot(s, i);
}

void snmUpdateBuffers() {
  if (!g_sounds) return;
  for (int32_t i = 0; i < g_count; ++i) {
    SoundRecord* s = &g_sounds[i];
    if (!registered(s) || !(s->flags & SNM_SOUND_LOADED)) continue;
    if (s->flags & SNM_SOUND_STREAM) {
      if (s->busy[0]) snd8StreamUpdate(&s->buffers[0], 1);
      continue;
    }
    for (int32_t b = 0; b < SNM_BUFFERS; ++b)
      if (s->busy[b] && s->tags[b] && !snd8IsActive(&s->buffers[b])) freeSlot(s, b);
  }
}

void snmRestoreLost() {
  snd8RestorePrimary();
  if (!g_sounds) return;
  for (int32_t i = 0; i < g_count; ++i)
    if (registered(&g_sounds[i])) restoreLost(&g_sounds[i]);
}

void snmSetSoundExt(const char* ext) { vekStrCopy(g_ext, sizeof g_ext, ext ? ext : NO_EXT); }

// Adding a known folder again succeeds without using another place; it can turn the subfolder
// search on but not off. Returns 0 for a null path or when all places are taken.
int32_t snmAddSoundPath(const char* path, int32_t subfolders) {
  if (!path) return 0;
  for (SoundPath& p : g_paths)
    if ((p.flags & PATH_USED) && strcasecmp(p.path, path) == 0) {
      if (subfolders == 1) p.flags |= PATH_SUBFOLDERS;
      return 1;
    }
  for (SoundPath& p : g_paths)
    if (!(p.flags & PATH_USED)) {
      vekStrCopy(p.path, sizeof p.path, path);
      p.flags = PATH_USED | (subfolders == 1 ? PATH_SUBFOLDERS : 0);
      return 1;
    }
  return 0;
}

void snmClearSoundPaths() { std::memset(g_paths, 0, sizeof g_paths); }

// Tries folders in the order they were added, each before its own subfolders, and the first hit
// wins. With the extension "wav", "door.ogg" is looked up as "door.wav".
const char* findsoundpath(const char* file) {
  if (!file || !file[0]) return nullptr;
  std::string name = file;
  if (g_ext[0] && std::strcmp(g_ext, NO_EXT) != 0) {
    char stem[SNM_PATH_MAX];
    stripExt(file, stem, sizeof stem);
    name = std::string(stem) + "." + g_ext;
  }
  for (const SoundPath& p : g_paths) {
    if (!(p.flags & PATH_USED)) continue;
    if (tryPath(p.path, name.c_str())) return g_found.c_str();
    if (!(p.flags & PATH_SUBFOLDERS)) continue;
    std::vector<winDIRENTRY> entries;
    if (!winListDir(p.path, &entries)) continue;
    // Sorted, so that the same data find the same file on every system.
    std::sort(entries.begin(), entries.end(),
              [](const winDIRENTRY& a, const winDIRENTRY& b) { return a.name < b.name; });
    for (const winDIRENTRY& e : entries) {
      // The leading-dot test also drops the "." and ".." entries, which would lead back to the
      // folder itself or out of it.
      if (!e.directory || e.name.empty() || e.name[0] == '.') continue;
      if (tryPath(std::string(p.path) + "/" + e.name, name.c_str())) return g_found.c_str();
    }
  }
  return nullptr;
}

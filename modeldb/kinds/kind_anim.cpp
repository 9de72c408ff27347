// The kinds that animate a model: sequences, the per-sequence poses of
// animated parts, the splines that drive their channels (with the older key
// list of early files), and the model's bounding-volume list; with the small
// sequence and spline helpers of model processing that these kinds call.
#include <cstring>
#include <iterator>

#include "modeldb/kinds/kind_local.h"

// ---- State ------------------------------------------------------------------------

namespace {

// Spline kind state, process-wide on purpose: set by the 'SPLN' chunks of one
// node and inherited by every later node, in this file and the files read
// after it, until chunks set it again (a key list relies on the kind and key
// size chunks written before it). Reset only when the kind registers.
int32_t s_splKind = 0;
// Set by chunk 0x305D; _splLoadKeys refuses a key list whose kind has another key size.
int32_t s_splKeySize = 0;
uint32_t s_splSpare = 0;  // chunk 0x305C: kept, never used

// ---- Internal functions -----------------------------------------------------------

struct _CHANNEL {
  uint32_t code;
  int32_t kind;
};
// The spline kind that belongs to each channel. It stands in when a file names no kind, decides
// the kind of older key lists, and answers modpSplGetType.
constexpr _CHANNEL kChannels[] = {
    {'POST', R3D_SPL_BEZIER3}, {'CINX', R3D_SPL_BEZIER3}, {'CINY', R3D_SPL_BEZIER3}, {'CINZ', R3D_SPL_BEZIER3},
    {'CPOX', R3D_SPL_BEZIER3}, {'CPOY', R3D_SPL_BEZIER3}, {'CPOZ', R3D_SPL_BEZIER3}, {'ROTT', R3D_SPL_BEZIER3},
    {'SCLT', R3D_SPL_BEZIER3}, {'CROL', R3D_SPL_HERMITE}, {'LTIM', R3D_SPL_HERMITE}, {'ROTX', R3D_SPL_HERMITE},
    {'ROTY', R3D_SPL_HERMITE}, {'ROTZ', R3D_SPL_HERMITE}, {'SCLX', R3D_SPL_HERMITE}, {'SCLY', R3D_SPL_HERMITE},
    {'SCLZ', R3D_SPL_HERMITE}, {'TRNX', R3D_SPL_HERMITE}, {'TRNY', R3D_SPL_HERMITE}, {'TRNZ', R3D_SPL_HERMITE},
    {'CAMV', R3D_SPL_STEP},    {'NODV', R3D_SPL_STEP},    {'TREV', R3D_SPL_STEP},
};

// A channel missing from the table gives 0, which older key lists treat as an error.
int32_t _splTypeOf(uint32_t channel) {
  for (const _CHANNEL& c : kChannels)
    if (c.code == channel) return c.kind;
  return 0;
}

// ---- 'ASEQ' ----

const _kFIELD kAseqFields[] = {
    _KF(modSEQUENCE, frameRate, 0x3050, _KF_DWORD, _KS_ALWAYS),
    _KF(modSEQUENCE, frameCount, 0x3051, _KF_DWORD, _KS_ALWAYS),
    _KF(modSEQUENCE, speed, 0x5052, _KF_FLOAT, _KS_ALWAYS),
    _KF(modSEQUENCE, loopStart, 0x3055, _KF_DWORD, _KS_ALWAYS),
    _KF(modSEQUENCE, loopEnd, 0x3056, _KF_DWORD, _KS_ALWAYS),
};

// Older files give the loop end as a time in seconds.
int _aseqLoad(modOBJECT* node, const tiohbCHUNK* c) {
  // Returns -1 for an id it does not handle, as the other load functions here do; 0 is a failure
  // and 1 a chunk dealt with.
  if (c->id != 0x5053 && c->id != 0x5054) return -1;
  modSEQUENCE* seq = reinterpret_cast<modSEQUENCE*>(node);
  float t = 0.0f;
  if (!_kReadFloat(node, c, &t)) return 0;
  // Uses the frame rate read so far, so chunk 0x3050 has to come before this one. At 30 frames per
  // second, 2.0 seconds become frame 60.
  const int32_t frames = _kToInt(t * static_cast<float>(seq->frameRate));
  if (c->id == 0x5053) {
    // A time of about zero stands for the whole sequence, which needs the frame count loaded
    // already.
    seq->loopEnd = (t > -0.000001f && t < 0.000001f) ? seq->frameCount : frames;
  } else {
    // This variant takes the loop start off: frame 60 with a start of 10 gives 50. The 64-bit
    // difference cannot wrap, and it is clamped before it goes back to 32 bits.
    const int64_t end = static_cast<int64_t>(frames) - seq->loopStart;
    seq->loopEnd = static_cast<int32_t>(end < INT32_MIN ? INT32_MIN : end > INT32_MAX ? INT32_MAX : end);
  }
  return 1;
}

const _kKIND kAseq{
    .code = MOD_SEQUENCE, .fields = kAseqFields, .fieldCount = std::size(kAseqFields), .load = _aseqLoad};

// ---- 'ANIM' ----

constexpr uint32_t kAnimPose = 0x5410;
// The extra word of this chunk holds the number of entries, not of the chunks inside, which are
// three times as many.
constexpr uint32_t kAnimEntries = 0x8611;
// Both values of an entry carry this id, so only their place in the triple tells them apart.
constexpr uint32_t kAnimValue = 0x3012;
constexpr uint32_t kAnimName = 0x4012;

// Also called by _animLoadEntries to drop the old list just before a new one takes its place.
void _animRelease(modOBJECT* node) {
  modANIM* a = reinterpret_cast<modANIM*>(node);
  _kFreeArray(&a->entries, &a->entryCount);
}

int _animDuplicate(modOBJECT* node) {
  modANIM* a = reinterpret_cast<modANIM*>(node);
  return _kDupArray(&a->entries, &a->entryCount);
}

int _animLoadPose(modANIM* a, const tiohbCHUNK* c) {
  // A pose of another length is reported but does not fail the load; the node keeps the pose it
  // had, at first the unit scale set on MOD_MSG_INIT.
  if (c->extra != 9) {
    _modWrongChunkLen(&a->obj, c, 9);
    return 1;
  }
  // Read into a local first, so a failed read leaves the node's pose whole.
  float v[9];
  if (!_kReadFloats(&a->obj, c, v, 9)) return 0;
  a->pos = {v[0], v[1], v[2]};
  a->rot = {v[3], v[4], v[5]};
  a->scale = {v[6], v[7], v[8]};
  return 1;
}

// Entries are flat triples of typed chunks: value 1, name, value 2.
int _animLoadEntries(modANIM* a, const tiohbCHUNK* c) {
  modOBJECT* node = &a->obj;
  const uint32_t n = c->extra;
  // The least an entry can take: three chunk headers of 6 bytes, two 4-byte values and a string of
  // at least 1 byte, 27 bytes in all. Checking this first keeps a damaged count from asking for a
  // huge block.
  if (!_modbCheckCount(node, c, n, 3 * 6 + 4 + 1 + 4)) return 0;
  modANIMENTRY* entries = n ? static_cast<modANIMENTRY*>(vekCalloc(n, sizeof(modANIMENTRY))) : nullptr;
  if (n && !entries) return _kError("Not enough memory");
  // Here count is the number of finished entries and part the next piece wanted, 0 to 2.
  uint32_t count = 0;
  int part = 0;
  int ok = _kReadChunks(node, c, [&](const tiohbCHUNK* s) -> int {
    if (s->id != (part == 1 ? kAnimName : kAnimValue))
      return _modbDamaged(node, s, "animation entry out of order");
    // Must come before the entry is addressed: once n triples are finished, count is one past the
    // block.
    if (count >= n) return _modbDamaged(node, s, "more entries than announced");
    modANIMENTRY& e = entries[count];
    const int read = part == 0   ? _modbReadDWord(node, s, &e.value1)
                     : part == 1 ? _modbReadString(node, s, e.name, sizeof(e.name))
                                 : _modbReadDWord(node, s, &e.value2);
    // After the second value part goes back to 0 and the entry counts as finished. Moving on
    // before the read result is looked at does no harm, since a failure throws the whole list
    // away.
    if (++part == 3) part = 0, ++count;
    return read;
  });
  // The chunk ended inside a triple. Fewer whole entries than announced are accepted, and count
  // rather than n is what the node records.
  if (ok && part != 0) ok = _modbDamaged(node, c, "animation entry cut short");
  if (!ok) {
    vekFree(entries);
    return 0;
  }
  // The old list goes only now that the new one is complete, so a damaged chunk leaves the node as
  // it was. From here the node owns the block.
  _animRelease(node);
  a->entries = entries;
  a->entryCount = static_cast<int32_t>(count);
  return 1;
}

int _animLoad(modOBJECT* node, const tiohbCHUNK* c) {
  modANIM* a = reinterpret_cast<modANIM*>(node);
  return c->id == kAnimPose ? _animLoadPose(a, c) : c->id == kAnimEntries ? _animLoadEntries(a, c) : -1;
}

int _animSave(const modOBJECT* node) {
  const modANIM* a = reinterpret_cast<const modANIM*>(node);
  // The order must match the one in which _animLoadPose takes the nine floats apart.
  const float pose[9] = {a->pos.x, a->pos.y,   a->pos.z,   a->rot.x,  a->rot.y,
                         a->rot.z, a->scale.x, a->scale.y, a->scale.z};
  int ok = _kWriteChunk(kAnimPose, 9, [&] { return _kWriteWords(pose, 9); });
  // An empty list writes no chunk at all.
  if (ok && a->entryCount > 0)
    ok = _kWriteChunk(kAnimEntries, static_cast<uint32_t>(a->entryCount), [&] {
      for (int32_t i = 0; i < a->entryCount; ++i) {
        // Written as value, name, value, because the loader refuses any other order.
        const modANIMENTRY& e = a->entries[i];
        if (!tiohbChWriteDWord(nullptr, kAnimValue, e.value1) || !tiohbChWriteString(nullptr, kAnimName, e.name) ||
            !tiohbChWriteDWord(nullptr, kAnimValue, e.value2))
          return 0;
      }
      return 1;
    });
  return ok;
}

const _kKIND kAnim{.code = MOD_ANIMATION,
                   .load = _animLoad,
                   .saveAfter = _animSave,
                   .release = _animRelease,
                   .duplicate = _animDuplicate};

// An animation carries the name of the sequence with the same ID in its model. Without a model
// above it the name is made from the ID, so ID 7 gives ANI007.
int _animRestoreName(modOBJECT* node) {
  modOBJECT* owner = modFindRootEx(node, MOD_MODEL, MOD_DYNAMIC, 0u);
  if (!owner) {
    vekFormat(node->name, sizeof(node->name), "ANI%03i", node->id);
    return 1;
  }
  const modOBJECT* seq = modFindID(owner, node->id, MOD_SEQUENCE | MODF_SHALLOW);
  if (!seq) {
    // The node keeps its present name in this case, and the result of 0 tells the caller.
    tioWarning("Can't restore name for object ANIM (sequence #%i not found)", node->id);
    return 0;
  }
  if (seq != node) vekStrCopy(node->name, sizeof(node->name), seq->name);
  return 1;
}

// ---- 'SPLN' ----

constexpr uint32_t kSplKeys = 0x865D;
constexpr uint32_t kSplOldKeys = 0x065A;
constexpr uint32_t kSplKeyEntry = 0x805B;  // MODB_SPL_KEYENTRY
// Ten 32-bit words: three points of three words each, and the word that follows them.
constexpr int kOldKeyBytes = 40;           // points A, B, C and a word

// Older key lists take their channel from ExState; the first bit decides.
struct _OLDCHANNEL {
  uint32_t bit;
  uint32_t channel;
};
// The table is searched from the top and the first bit set wins: an ExState of 0x11 gives 'TRNX',
// not 'ROTY'.
constexpr _OLDCHANNEL kOldChannels[] = {
    {0x01, 'TRNX'},  {0x02, 'TRNY'},  {0x04, 'TRNZ'},   {0x08, 'ROTX'},     {0x10, 'ROTY'},
    {0x20, 'ROTZ'},  {0x40, 'SCLX'},  {0x80, 'SCLY'},   {0x100, 'SCLZ'},    {0x200, 'LTIM'},
    {0x400, 'POST'}, {0x800, 'ROTT'}, {0x1000, 'SCLT'}, {0x100000, 'TREV'},
};

// The null matters as well as the destroy, since _splOf and _splRemake take any non-null pointer
// for a live spline.
void _splRelease(modOBJECT* node) {
  modSPLINE* s = reinterpret_cast<modSPLINE*>(node);
  r3dSplDestroy(s->spline);
  s->spline = nullptr;
}

// On entry the node still points at the spline of its source, so that one must not be destroyed
// here. If the copy fails the pointer is null, and a later release cannot touch the source's
// spline.
int _splDuplicate(modOBJECT* node) {
  modSPLINE* s = reinterpret_cast<modSPLINE*>(node);
  if (!s->spline) return 1;
  s->spline = r3dSplDuplicate(s->spline);
  return s->spline != nullptr;
}

// Makes the node's spline again with another kind, keeping flags and value.
int _splRemake(modSPLINE* s, int32_t kind) {
  // Kind 0 is let through without a key size; it serves as a holder for flags and value until the
  // real kind is known.
  if (kind != 0 && r3dSplKeySize(kind) == 0) return _kError("Wrong spline type: %i", kind);
  // Built before the old spline is destroyed, because flags and value are taken from it and a
  // failure must leave the node's spline in place. Keys are not carried over.
  r3dSpline* fresh = r3dSplCreate(kind, s->spline ? s->spline->flags : 0, s->spline ? s->spline->value : 0);
  if (!fresh) return _kError("Not enough memory");
  r3dSplDestroy(s->spline);
  s->spline = fresh;
  return 1;
}

// Makes a spline of kind 0 where there is none, so flags and value chunks may come before the kind
// chunk; _splRemake then carries them over.
r3dSpline* _splOf(modSPLINE* s) { return s->spline || _splRemake(s, 0) ? s->spline : nullptr; }

int _splLoadKeys(modSPLINE* s, const tiohbCHUNK* c) {
  modOBJECT* node = &s->obj;
  // The fallback is stored in the shared state, so later nodes without a kind chunk inherit it
  // too.
  if (s_splKind == 0) {
    tioWarning("Unknown R3D spline type, use default");
    s_splKind = _splTypeOf(s->channel);
  }
  if (s_splKind != 0 && r3dSplKeySize(s_splKind) == 0) return _kError("Wrong spline type: %i", s_splKind);
  const int32_t size = static_cast<int32_t>(r3dSplKeySize(s_splKind));
  if (size <= 0 || size % 4) return _kError("Wrong spline keypoint size: %i", size);
  // Two sources have to agree: the size the kind implies and the size last announced by chunk
  // 0x305D, which therefore has to precede the keys.
  if (size != s_splKeySize) return _kError("Wrong spline keypoint size: %i, was %i", size, s_splKeySize);
  // Each key costs its own 6-byte header besides its data, so keys of 16 bytes need 22 bytes each.
  // The count is checked before the spline is remade, so a damaged one leaves the old spline
  // alone.
  if (!_modbCheckCount(node, c, c->extra, 6 + static_cast<uint64_t>(size)) || !_splRemake(s, s_splKind)) return 0;
  // Room for all announced keys comes first, as both readers below write straight into r3dSplKey
  // slots. The count is then set to the number really read.
  if (!r3dSplSetKeyCount(s->spline, static_cast<int32_t>(c->extra))) return _kError("Not enough memory");
  // Keys are words in the file's byte order, which an in-place run (little
  // endian only) copies as they are.
  const int32_t run = _kEntryRun(c, kSplKeyEntry, 1, [&](int32_t i, const unsigned char* payload, uint32_t bytes) {
    // An entry shorter than a key is refused here, before the copy could run past its payload.
    if (bytes < static_cast<uint32_t>(size)) return false;
    std::memcpy(r3dSplKey(s->spline, i), payload, static_cast<size_t>(size));
    return true;
  });
  const int32_t n = _kReadEntries(
      node, c, kSplKeyEntry, "Wrong MODB_SPL_KEYENTRY chunk definition",
      [&](int32_t i, const tiohbCHUNK* e) {
        return _modbCheckCount(node, e, 1, static_cast<uint64_t>(size)) &&
               _kReadWords(r3dSplKey(s->spline, i), size / 4);
      },
      run);
  if (n < 0) return 0;
  s->spline->keyCount = n;
  return 1;
}

// An older key: points A, B, C and a word, laid into the words of the kind.
void _splOldKey(int32_t kind, const uint32_t* in, uint32_t* key) {
  // Splits the ten words as A in 0 to 2, B in 3 to 5, C in 6 to 8 and the word in 9. In the newer
  // layout that last word comes first.
  const uint32_t *a = in, *b = in + 3, *c = in + 6, word = in[9];
  key[0] = word;
  if (kind == R3D_SPL_BEZIER3) {
    key[1] = 0;  // the older entry has no parameter
    // Fills key words 2 to 10, so a Bezier key uses all 11 words of the caller's buffer.
    const uint32_t rest[9] = {a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]};
    std::memcpy(key + 2, rest, sizeof(rest));
  } else {
    // The other kinds take only the first two numbers of A. A Hermite key adds the first numbers
    // of B and C, making 5 words; a step key stops at 3.
    key[1] = a[0];
    key[2] = a[1];
    if (kind == R3D_SPL_HERMITE) key[3] = b[0], key[4] = c[0];
  }
}

int _splLoadOldKeys(modSPLINE* s, const tiohbCHUNK* c) {
  modOBJECT* node = &s->obj;
  // Whatever channel the node had is dropped, since ExState alone decides it for an older list.
  s->channel = 0;
  for (const _OLDCHANNEL& ch : kOldChannels)
    if (node->exState & ch.bit) {
      s->channel = ch.channel;
      break;
    }
  // Not an error for the file: the keys are skipped by seeking to the end of the chunk, and
  // loading goes on with channel 0.
  if (!s->channel) {
    tioWarning("Unknown old spline states: remove keylist");
    tiohbSeek(nullptr, static_cast<int32_t>(c->end), 0);
    return 1;
  }
  // The bits have served their purpose once the channel is known, so the whole word is cleared.
  node->exState = 0;
  // Kept local: unlike _splLoadKeys, an older list leaves the shared kind and key size as they are
  // for later nodes.
  const int32_t kind = _splTypeOf(s->channel);
  if (kind == 0) return _kError("Wrong spline type: %i", kind);
  if (!_modbCheckCount(node, c, c->extra, 6 + kOldKeyBytes) || !_splRemake(s, kind)) return 0;
  if (!r3dSplSetKeyCount(s->spline, static_cast<int32_t>(c->extra))) return _kError("Not enough memory");
  const int32_t n = _kReadEntries(
      node, c, kSplKeyEntry, "Wrong MODB_SPL_KEYENTRY chunk definition", [&](int32_t i, const tiohbCHUNK* e) {
        // The key buffer holds the largest layout and starts zeroed, so the words a smaller kind
        // leaves unset are 0; only keySize bytes of it are copied.
        uint32_t in[10], key[11] = {};
        if (!_modbCheckCount(node, e, 1, kOldKeyBytes) || !_kReadWords(in, 10)) return 0;
        _splOldKey(kind, in, key);
        std::memcpy(r3dSplKey(s->spline, i), key, static_cast<size_t>(s->spline->keySize));
        return 1;
      });
  if (n < 0) return 0;
  s->spline->keyCount = n;
  return 1;
}

int _splLoad(modOBJECT* node, const tiohbCHUNK* c) {
  modSPLINE* s = reinterpret_cast<modSPLINE*>(node);
  uint32_t v = 0;
  switch (c->id) {
    case 0x3057: return _modbReadDWord(node, c, &s->channel);
    case 0x305E:
      if (!_modbReadDWord(node, c, &v)) return 0;
      // The shared kind changes even when this node's spline already has keys and is left alone.
      s_splKind = static_cast<int32_t>(v);
      // A spline without keys takes the kind now, so it keeps it through a save.
      if (!s->spline || (s->spline->keyCount == 0 && s->spline->kind != s_splKind))
        return _splRemake(s, s_splKind);
      return 1;
    case 0x3058:
      if (!_modbReadDWord(node, c, &v) || !_splOf(s)) return 0;
      s->spline->flags = v;
      return 1;
    case 0x3059:
      if (!_modbReadDWord(node, c, &v) || !_splOf(s)) return 0;
      s->spline->value = static_cast<int32_t>(v);
      return 1;
    // Goes to the shared state alone; it takes effect when a key list is read, in this node or a
    // later one.
    case 0x305D:
      if (!_modbReadDWord(node, c, &v)) return 0;
      s_splKeySize = static_cast<int32_t>(v);
      return 1;
    case 0x305C: return _modbReadDWord(node, c, &s_splSpare);
    case kSplKeys: return _splLoadKeys(s, c);
    case kSplOldKeys: return _splLoadOldKeys(s, c);
    default: return -1;
  }
}

// Writes the kind before the keys, and the key size just ahead of them, because loading a key list
// depends on both. A node without a spline is written as kind 0 with no flags and value 0.
int _splSave(const modOBJECT* node) {
  const modSPLINE* s = reinterpret_cast<const modSPLINE*>(node);
  const r3dSpline* spl = s->spline;
  const int32_t count = spl ? spl->keyCount : 0;
  int ok = tiohbChWriteDWord(nullptr, 0x3057, s->channel) &&
           tiohbChWriteDWord(nullptr, 0x305E, static_cast<uint32_t>(spl ? spl->kind : 0)) &&
           tiohbChWriteDWord(nullptr, 0x3058, spl ? spl->flags : 0) &&
           tiohbChWriteDWord(nullptr, 0x3059, static_cast<uint32_t>(spl ? spl->value : 0));
  // Without keys the key size is not written either, so the last one announced stays in force on
  // loading.
  if (!ok || count <= 0) return ok;
  // Keys are written as 32-bit words, so a size that is not a multiple of 4 would lose its tail.
  if (spl->keySize <= 0 || spl->keySize % 4) return _kError("Wrong spline keypoint size: %i", spl->keySize);
  return tiohbChWriteDWord(nullptr, 0x305D, static_cast<uint32_t>(spl->keySize)) &&
         _kWriteChunk(kSplKeys, static_cast<uint32_t>(count), [&] {
           for (int32_t i = 0; i < count; ++i)
             if (!_kWriteChunk(kSplKeyEntry, 0, [&] { return _kWriteWords(r3dSplKey(spl, i), spl->keySize / 4); }))
               return 0;
           return 1;
         });
}

const _kKIND kSpln{.code = MOD_SPLINE,
                   .load = _splLoad,
                   .saveAfter = _splSave,
                   .release = _splRelease,
                   .duplicate = _splDuplicate};

// The names of channels are the application's to register.
int _splRegister() {
  s_splKind = s_splKeySize = 0;
  s_splSpare = 0;
  return 1;
}

int _splRestoreName(modSPLINE* s) {
  char text[32];
  // The registry is searched by text: channel 0x1F looks for "Name 0x0000001F".
  vekFormat(text, sizeof(text), "Name 0x%08X", s->channel);
  int found = 0;
  const char* name = _modRegFindKey(MOD_SPLINE, text, &found);
  // A registered key without a value still counts as found and gives an empty name. Only a key
  // that is not registered gets the fallback text and the result 0.
  if (found) {
    vekStrCopy(s->obj.name, sizeof(s->obj.name), name ? name : "");
    return 1;
  }
  vekFormat(s->obj.name, sizeof(s->obj.name), "Unknown spline: %s", text);
  return 0;
}

// ---- 'CNST' ----

constexpr uint32_t kCnstList = 0x06A2;
constexpr uint32_t kCnstEntry = 0x02A3;  // MODB_MOD_CONSTRAINT
// Given on creation and again when names are restored, so nodes of this kind share one name.
constexpr const char* kCnstName = "Constraint";

void _cnstRelease(modOBJECT* node) {
  modCONSTRAINT* c = reinterpret_cast<modCONSTRAINT*>(node);
  _kFreeArray(&c->items, &c->itemCount);
}

int _cnstDuplicate(modOBJECT* node) {
  modCONSTRAINT* c = reinterpret_cast<modCONSTRAINT*>(node);
  return _kDupArray(&c->items, &c->itemCount);
}

const _kFIELD kCnstFields[] = {
    _KF(modCONSTRAINT, volumeScale, 0x50A1, _KF_FLOAT, _KS_ALWAYS),
    _KF(modCONSTRAINT, radius, 0x50A0, _KF_FLOAT, _KS_ALWAYS),
    _KF(modCONSTRAINT, p, 0x70A7, _KF_POINT, _KS_ALWAYS),
};
int _cnstLoad(modOBJECT* node, const tiohbCHUNK* c) {
  if (c->id != kCnstList) return -1;
  modCONSTRAINT* cn = reinterpret_cast<modCONSTRAINT*>(node);
  const uint32_t n = c->extra;
  // The least an entry can take is 33 bytes: its own header and three field headers of 6 bytes,
  // two 4-byte values and a string of at least 1 byte.
  if (!_modbCheckCount(node, c, n, 4 * 6 + 4 + 4 + 1)) return 0;
  modCNSTITEM* items = n ? static_cast<modCNSTITEM*>(vekCalloc(n, sizeof(modCNSTITEM))) : nullptr;
  if (n && !items) return _kError("Not enough memory");
  const int32_t read = _kReadEntries(node, c, kCnstEntry, "MODB_MOD_CONSTRAINT chunk expected",
                                     [&](int32_t i, const tiohbCHUNK* e) {
                                       modCNSTITEM& it = items[i];
                                       return _kReadChunks(node, e, [&](const tiohbCHUNK* f) -> int {
                                         // Fields are told apart by id, so their order is free. A
                                         // missing one keeps the zero from vekCalloc, and an
                                         // unknown one is reported without failing the load.
                                         switch (f->id) {
                                           case 0x30A4: return _modbReadDWord(node, f, &it.type);
                                           case 0x50A5: return _kReadFloat(node, f, &it.radius);
                                           case 0x40A6: return _modbReadString(node, f, it.name, sizeof(it.name));
                                           default: _modWrongChunk(node, f, MOD_CONSTRAINT); return 1;
                                         }
                                       });
                                     });
  if (read < 0) {
    vekFree(items);
    return 0;
  }
  // The old list is freed only after all entries were read, so a failed load leaves it in use.
  _cnstRelease(node);
  cn->items = items;
  cn->itemCount = read;
  return 1;
}

int _cnstSave(const modOBJECT* node) {
  const modCONSTRAINT* cn = reinterpret_cast<const modCONSTRAINT*>(node);
  // Unlike the entries of 'ANIM', this list is written even when empty; it then loads as a null
  // block with a count of 0.
  return _kWriteChunk(kCnstList, static_cast<uint32_t>(cn->itemCount), [&] {
    for (int32_t i = 0; i < cn->itemCount; ++i) {
      const modCNSTITEM& it = cn->items[i];
      if (!_kWriteChunk(kCnstEntry, 0, [&] {
            return tiohbChWriteDWord(nullptr, 0x30A4, it.type) && tiohbChWriteFloat(nullptr, 0x50A5, it.radius) &&
                   tiohbChWriteString(nullptr, 0x40A6, it.name);
          }))
        return 0;
    }
    return 1;
  });
}

const _kKIND kCnst{.code = MOD_CONSTRAINT,
                   .fields = kCnstFields,
                   .fieldCount = std::size(kCnstFields),
                   .load = _cnstLoad,
                   .saveAfter = _cnstSave,
                   .release = _cnstRelease,
                   .duplicate = _cnstDuplicate};

// Copies the name into each 'ANIM' below `node` with the ID, unless its kind
// takes the name itself; the number of them.
int32_t _nameAnims(modOBJECT* node, int32_t id, const char* name) {
  int32_t n = 0;
  for (modOBJECT* c = modGetNextChild(node, nullptr); c; c = modGetNextChild(node, c)) {
    if (c->kind == MOD_ANIMATION && c->id == id) {
      // A nonzero answer means the handler has set the name itself. The pointer test avoids
      // copying a buffer onto itself when the caller passes this node's own name.
      if (!_modCallCBFunc(nullptr, c, MOD_MSG_SET_NAME, reinterpret_cast<vekPtrInt>(name)) && c->name != name)
        vekStrCopy(c->name, sizeof(c->name), name);
      ++n;
    }
    // Goes below matching nodes too, so nested animations are renamed and counted.
    n += _nameAnims(c, id, name);
  }
  return n;
}

}  // namespace

// ---- Public functions: processing helpers ---------------------------------------------

int32_t modpSeqSetName(modOBJECT* sequence, const char* name) {
  // Sets the name of a sequence and of the animations that share its ID. The result is the number
  // of animations, which may be 0, or -1 when nothing was changed.
  if (!sequence || sequence->kind != MOD_SEQUENCE || !name) return -1;
  modOBJECT* model = modFindRoot(sequence, MOD_MODEL);
  if (!model || !(model->exState & MOD_MOD_STX_ANIMATION)) return -1;
  // The name may be the sequence's own buffer, which hands its present name on to the animations.
  // From here on that buffer is the source, so they get the text as it was stored.
  if (name != sequence->name) vekStrCopy(sequence->name, sizeof(sequence->name), name);
  return _nameAnims(model, sequence->id, sequence->name);
}

int32_t modpSplGetType(const modOBJECT* spline) {
  if (!spline || spline->kind != MOD_SPLINE) return 0;
  // Answers from the channel, not from the kind of the spline the node holds, so the two can
  // differ.
  return _splTypeOf(reinterpret_cast<const modSPLINE*>(spline)->channel);
}

// ---- Public functions: handlers ---------------------------------------------------------

int32_t _modAseqProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  modSEQUENCE* seq = reinterpret_cast<modSEQUENCE*>(node);
  switch (message) {
    case MOD_MSG_INIT: seq->speed = 1.0f; return 1;
    case MOD_MSG_SET_NAME: {
      // Outside an animated model the sequence still takes its name.
      const char* name = reinterpret_cast<const char*>(parameter);
      // Covers the -1 case, where modpSeqSetName has copied nothing; a null name leaves the old
      // one.
      if (modpSeqSetName(node, name) < 0 && name && name != node->name)
        vekStrCopy(node->name, sizeof(node->name), name);
      return 1;
    }
    default: break;
  }
  return _kProc(kAseq, node, message, parameter);
}

int32_t _modAnimProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  modANIM* a = reinterpret_cast<modANIM*>(node);
  switch (message) {
    // Zero would flatten the part, so a node that never gets a pose chunk needs a scale of 1.
    case MOD_MSG_INIT: a->scale = {1.0f, 1.0f, 1.0f}; return 1;
    case MOD_MSG_RESTORE_NAME: return _animRestoreName(node);
    default: break;
  }
  return _kProc(kAnim, node, message, parameter);
}

int32_t _modSplnProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  modSPLINE* s = reinterpret_cast<modSPLINE*>(node);
  switch (message) {
    case MOD_MSG_REGISTER: return _splRegister();
    // Gives a new node an empty spline of kind 0 right away; the result is 0 if it cannot be made.
    case MOD_MSG_INIT: s->spline = r3dSplCreate(0, 0, 0); return s->spline != nullptr;
    case MOD_MSG_RESTORE_NAME: return _splRestoreName(s);
    default: return _kProc(kSpln, node, message, parameter);
  }
}

int32_t _modCnstProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  modCONSTRAINT* cn = reinterpret_cast<modCONSTRAINT*>(node);
  switch (message) {
    // This case and the next return at once, so _kProc does not see these two messages for this
    // kind.
    case MOD_MSG_INIT:
      node->state |= MOD_ST_AUTONAME;
      vekStrCopy(node->name, sizeof(node->name), kCnstName);
      cn->volumeScale = 1.0f;
      cn->radius = -1.0f;
      return 1;
    case MOD_MSG_RESTORE_NAME: vekStrCopy(node->name, sizeof(node->name), kCnstName); return 1;
    default: break;
  }
  return _kProc(kCnst, node, message, parameter);
}

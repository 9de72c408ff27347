// The replication of world objects: the classes' codecs, each replicated
// object's state from its set-up to its end, the host's snapshots through
// the packet server, a client's ring of them played back on its own clock
// by its class's steps (the classes' codecs live beside the classes, in
// race/world), and the placement that starts the classes' payloads.
// Depends on the snapshot ring, the message framework's frame time and idle
// state, the scene objects, the quantisers and quaternions, the packet
// server and the session's host (the network table).
#include "core/le.h"
#include "race/race_local.h"

#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "math/r3d.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

static_assert(NET_ANIM_LEVELS == GM_NET_BPS_LEVELS, "a rate for each of the session's bandwidth levels");

namespace {

constexpr int32_t kPosBits = 16;
constexpr int32_t kMaxState = 1024;  // bytes of a kept state, at most
constexpr int32_t kMaxDepth = 9;

const netANIMCODEC* g_classes[NET_ANIM_CLASSES] = {};

// ---- internal functions ----------------------------------------------------

int32_t findSlot(uint32_t classId) {
  for (int32_t i = 0; i < NET_ANIM_CLASSES; ++i)
    if (g_classes[i] && g_classes[i]->classId == classId) return i;
  return -1;
}

const netANIMCODEC* codecOf(const scnINSTANCE* object) {
  if (!object || object->magic != SCN_INST_MAGIC) return nullptr;
  const int32_t i = findSlot(object->classId);
  return i >= 0 ? g_classes[i] : nullptr;
}

void ageContacts(netANIMCLOCK& record, float dt) {
  for (int32_t i = 0; i < record.contactCount && i < NET_ANIM_CONTACTS; ++i) record.contactTimers[i] += dt;
}

// The host's frame: a snapshot of the object unless it rests and its
// resting snapshot went out; a resting one goes guaranteed.
void hostFrame(scnINSTANCE* object, netANIMSTATE* state, float dt) {
  netANIMCLOCK& r = state->record;
  if ((r.flags & NET_SNAP_IDLE) && (r.sentFlags & NET_SNAP_IDLE)) return;
  ageContacts(r, dt);
  r.clock += dt;
  const netANIMCODEC* codec = state->codec;
  uint8_t bytes[NET_SNAP_MAX];
  lePutF32(bytes, r.clock);
  bytes[4] = static_cast<uint8_t>(r.flags & NET_SNAP_FLAGS);
  const int32_t n = codec->encode(object, bytes + NET_SNAP_HEADER, NET_SNAP_MAX - NET_SNAP_HEADER);
  // The clients take exactly the class's size; anything else would be dropped there.
  if (n != codec->payloadSize || !object->address) return;
  gmNet().gmServerSend(object->address, NET_SNAP_HEADER + n, bytes, (r.flags & NET_SNAP_IDLE) ? 1 : 0);
  r.sentFlags = r.flags;
}

// A client's frame: the playback clock follows the snapshots and the class
// shows the object between two of them or after the newest.
void clientFrame(scnINSTANCE* object, netANIMSTATE* state, float dt) {
  netSNAPRING& ring = state->ring;
  // The client's own contacts (the ones it reported) age too.
  ageContacts(state->record, dt);
  if (!(ring.newestFlags & NET_SNAP_IDLE)) {
    const float step = netSnapRingFollow(&ring, dt, -1.0f);
    int32_t i = -1;
    if (netSnapRingFindInterval(&ring, &i)) state->codec->between(object, state, i, step);
    else state->codec->after(object, state, step);
  }
  ring.newData = 0;
}

// A snapshot from the host: checked, decoded into a kept item and pushed.
void receive(scnINSTANCE* object, netANIMSTATE* state, const gmSERVERITEM* item) {
  const netANIMCODEC* codec = state->codec;
  netSNAPRING& ring = state->ring;
  float clock = 0.0f;
  uint32_t flags = 0;
  if (!item || !gmNet().gmnPlayerIsHost(item->player) ||
      !netSnapReadHeader(item->data, item->size, ring.receivedSize, &clock, &flags)) {
    vekLogPrintf(5, "snapshot of %s dropped (%d bytes)\n", object->name, item ? static_cast<int>(item->size) : 0);
    return;
  }
  uint8_t kept[NET_SNAP_HEADER + kMaxState];
  std::memcpy(kept, item->data, NET_SNAP_HEADER);
  const uint8_t* payload = item->data + NET_SNAP_HEADER;
  if (codec->decode) {
    if (!codec->decode(object, payload, kept + NET_SNAP_HEADER)) {
      vekLogPrintf(5, "snapshot of %s dropped: its state does not fit the object\n", object->name);
      return;
    }
  } else {
    std::memcpy(kept + NET_SNAP_HEADER, payload, static_cast<size_t>(codec->payloadSize));
  }
  if (netSnapRingPush(&ring, kept)) ring.newData = 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t netAnimSetClass(const netANIMCODEC* codec) {
  if (!codec || !codec->classId || !codec->state || !codec->encode || !codec->between || !codec->after) return 0;
  if (codec->payloadSize < 0 || codec->payloadSize > NET_SNAP_MAX - NET_SNAP_HEADER || codec->stateSize < 0 ||
      codec->stateSize > kMaxState || (!codec->decode && codec->stateSize != codec->payloadSize) ||
      codec->depth < 0 || codec->depth > kMaxDepth || !(codec->offset > -1.0f && codec->offset < 1.0f))
    return 0;
  int32_t slot = findSlot(codec->classId);
  for (int32_t i = 0; i < NET_ANIM_CLASSES && slot < 0; ++i)
    if (!g_classes[i]) slot = i;
  if (slot < 0) return 0;
  g_classes[slot] = codec;
  return 1;
}

void netAnimClearClass(uint32_t classId) {
  const int32_t i = findSlot(classId);
  if (i >= 0) g_classes[i] = nullptr;
}

const netANIMCODEC* netAnimGetClass(uint32_t classId) {
  const int32_t i = findSlot(classId);
  return i >= 0 ? g_classes[i] : nullptr;
}

int32_t netAnimGetSendRate(scnINSTANCE* object) {
  const netANIMCODEC* codec = codecOf(object);
  return codec ? codec->rates[gmNetBpsLevel()] : -1;
}

netANIMSTATE* netAnimGetState(scnINSTANCE* object) {
  const netANIMCODEC* codec = codecOf(object);
  if (!codec || codec->rates[gmNetBpsLevel()] <= 0) return nullptr;
  return codec->state(object);
}

void netAnimGetDesc(scnINSTANCE* object, netANIMDESC* out) {
  if (!out) return;
  *out = netANIMDESC{};
  const netANIMCODEC* codec = codecOf(object);
  if (!codec) return;
  out->sendRate = codec->rates[gmNetBpsLevel()];
  out->itemSize = NET_SNAP_HEADER + codec->stateSize;
  out->receivedSize = NET_SNAP_HEADER + codec->payloadSize;
  out->depth = codec->depth;
  out->offset = codec->offset;
  out->codec = codec;
}

int32_t netAnimInit(scnINSTANCE*, netANIMSTATE* state, const netANIMDESC* desc) {
  if (!state || !desc || !desc->codec) return 0;
  // The ring's items are the codec's: a description of other sizes is refused.
  if (desc->itemSize != NET_SNAP_HEADER + desc->codec->stateSize ||
      desc->receivedSize != NET_SNAP_HEADER + desc->codec->payloadSize)
    return 0;
  netSnapRingFree(&state->ring);
  *state = netANIMSTATE{};
  state->record.sendRate = desc->sendRate;
  state->record.flags = NET_SNAP_IDLE;
  if (!netSnapRingCreate(&state->ring, desc->itemSize, desc->receivedSize, desc->depth, desc->offset)) return 0;
  state->codec = desc->codec;
  state->active = 1;
  return 1;
}

int32_t netAnimIsActive(const netANIMSTATE* state) { return state && state->active ? 1 : 0; }

void netAnimFree(netANIMSTATE* state) {
  if (!state) return;
  netSnapRingFree(&state->ring);
  state->active = 0;
}

int32_t netAnimProc(uint32_t message, intptr_t param, scnINSTANCE* object, netANIMSTATE* state) {
  if (!object || !state || !state->active || !state->codec) return 1;
  switch (message) {
    case GMP_INIT:
      if (object->address) gmNet().gmServerRegister(object->address, state->record.sendRate);
      break;
    case GMP_TERM: netAnimFree(state); break;
    case GMP_TIMER:
      if (gmpIsGMPIdle()) break;
      if (gmIsNetHost()) hostFrame(object, state, gmpElapsedTime);
      else if (gmIsNetClient()) clientFrame(object, state, gmpElapsedTime);
      break;
    case GM_SERVER_PACKET:
      if (gmIsNetClient()) receive(object, state, GM_SERVER_PACKET.read(param));
      break;
    default: break;
  }
  return 1;
}

int32_t netAnimIsServer(scnINSTANCE* object) { return gmIsNetHost() && netAnimGetState(object) ? 1 : 0; }

int32_t netAnimIsClient(scnINSTANCE* object) { return gmIsNetClient() && netAnimGetState(object) ? 1 : 0; }

int32_t netAnimIsReplicated(scnINSTANCE* object) { return netAnimIsServer(object) || netAnimIsClient(object); }

void netAnimSetSendRate(scnINSTANCE* object, netANIMSTATE* state, int32_t rate) {
  // Only a registered sender's rate can change.
  if (!state || !state->active || state->record.sendRate == rate) return;
  state->record.sendRate = rate;
  if (object && object->address) gmNet().gmServerSetNSends(object->address, rate);
}

void netAnimSetIdle(netANIMSTATE* state, int32_t idle) {
  if (!state) return;
  if (idle) state->record.flags |= NET_SNAP_IDLE;
  else state->record.flags &= ~NET_SNAP_IDLE;
}

int32_t netAnimIsIdle(const netANIMSTATE* state) {
  return !state || state->ring.count == 0 || (state->ring.newestFlags & NET_SNAP_IDLE) ? 1 : 0;
}

int32_t netSnapReadHeader(const uint8_t* data, int32_t size, int32_t expected, float* clock, uint32_t* flags) {
  if (!data || expected < NET_SNAP_HEADER || size != expected) return 0;
  const float t = leGetF32(data);
  if (!std::isfinite(t) || (data[4] & ~NET_SNAP_FLAGS)) return 0;
  if (clock) *clock = t;
  if (flags) *flags = data[4];
  return 1;
}

void netSnapPutPlacement(const float position[3], const float orientation[4], uint8_t* out) {
  if (!position || !orientation || !out) return;
  for (int32_t i = 0; i < 3; ++i) {
    const uint32_t v = r3dQuantize(position[i], kPosBits, -NET_POS_RANGE, NET_POS_RANGE);
    out[2 * i] = static_cast<uint8_t>(v);
    out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  const r3dQ q{orientation[0], orientation[1], orientation[2], orientation[3]};
  r3dPACKEDQUAT packed;
  r3dPackQuat(&q, &packed);
  r3dPackedQuatWrite(&packed, out + 6);
}

void netSnapGetPlacement(const uint8_t* in, float position[3], float orientation[4]) {
  if (!in || !position || !orientation) return;
  for (int32_t i = 0; i < 3; ++i) {
    const uint32_t v = static_cast<uint32_t>(in[2 * i]) | static_cast<uint32_t>(in[2 * i + 1]) << 8;
    position[i] = r3dDequantize(v, kPosBits, -NET_POS_RANGE, NET_POS_RANGE);
  }
  r3dPACKEDQUAT packed;
  r3dPackedQuatRead(in + 6, &packed);
  r3dQ q;
  r3dUnpackQuat(&packed, &q);
  if (r3dQLength(&q) < 1e-6f) q = r3dQ{1.0f, 0.0f, 0.0f, 0.0f};
  else r3dQNormalize(&q);
  orientation[0] = q.w;
  orientation[1] = q.x;
  orientation[2] = q.y;
  orientation[3] = q.z;
}

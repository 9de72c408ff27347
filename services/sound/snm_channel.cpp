// The sound manager's channels: 700 slots of positional sound sources, each
// with a list of states (a sound with its timing rules), made from the model
// database's sound-channel nodes or by code; the listeners; and the
// per-frame update that advances every channel's time, binds and releases
// buffers by distance and sends 3D settings, attenuation, pan, fades,
// reverb and volume. A channel's time runs also while it is out of range.
// Depends on the manager's sounds, the snd8 layer, the model database's
// sound, volume and mesh nodes, the geometry's prism distance and the
// platform clock.
#include "services/sound/snm_local.h"

#include "core/framework/vek.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "platform/win/winclock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

int32_t snmChannelSize = 0;
int32_t snmStateSize = 0;

namespace {

// The right axis is kept for sendPan, which needs it to place a source to the left or right. Front
// and top are not stored, as snmUpdate hands them straight to the sound layer.
struct Listener {
  r3dV position;
  r3dV right;
};

constexpr int32_t LOG_LEVEL = 5;
constexpr float ATTENUATION_RANGE = 20.0f;  // dB from the minimum to the maximum distance
constexpr float FADE_FLOOR = -20.0f;        // dB where a fade starts or ends
constexpr float COMMIT_PERIOD = 0.05f;      // s between commits of the deferred 3D settings
constexpr float BOUND_VOLUME = -1000.0f;    // never sent, so the next volume always is
constexpr float EPSILON = 1e-6f;
constexpr int32_t COMMIT_IMMEDIATE = 1, COMMIT_DEFERRED = 0;

// The flag of a mesh whose prism bounds a volume channel.
constexpr uint32_t NODE_MESH_PRISM = 0x20;

// Results of advancing a channel's time.
enum Phase { OVER = 0, AUDIBLE = 1, SILENT = 2 };

// One block of SNM_CHANNELS slots, snmChannelSize bytes apart. Null means the channels are not set
// up, and the channel functions test it before they touch a slot.
uint8_t* g_table = nullptr;
// One bit a slot whose channel runs a state, kept with every change of a
// channel's state: the frame's update visits only these, in slot order.
constexpr int32_t RUNNING_WORDS = (SNM_CHANNELS + 63) / 64;
// For 700 slots this is (700 + 63) / 64 = 11 words, or 704 bits; the top four bits of the last
// word belong to no slot and stay clear.
uint64_t g_running[RUNNING_WORDS] = {};
int32_t g_stateExt = 0, g_channelExt = 0;
Listener g_listeners[SNM_LISTENERS] = {};
// Zero until an update has accepted its cameras, so a state with distance processing that starts
// before then runs without a buffer and is bound by a later update.
int32_t g_listenerCount = 0;
int32_t g_active = 0;
int32_t g_pause = 0;
int32_t g_3d = 1;
float g_master = 0.0f;
uint32_t g_lastTime = 0;
// While false, the next snmUpdate moves the channels on by 0 ms and just notes the time, so
// g_lastTime is not read before it holds a value of the current clock.
bool g_timeKnown = false;
float g_commit = 0.0f;
snmCLOCK g_clock = nullptr;

// ---- internal functions ----------------------------------------------------

uint32_t now() { return g_clock ? g_clock() : winTimeMs(); }

// Rounds a record size up to a multiple of 8 (41 becomes 48, 48 stays), so that pointers and
// 64-bit fields stay aligned in records laid end to end.
int32_t roundUp(int32_t n) { return (n + 7) & ~7; }

snmCHANNEL* slot(int32_t i) { return reinterpret_cast<snmCHANNEL*>(g_table + size_t(i) * size_t(snmChannelSize)); }

// Changes of a running state must go through here, or g_running no longer matches the slots. The
// slot number is worked out from the address, so c must lie in g_table: slot 70 gives word 1, bit
// 6.
void setState(snmCHANNEL* c, snmSTATE* s) {
  c->state = s;
  const auto i = size_t(reinterpret_cast<uint8_t*>(c) - g_table) / size_t(snmChannelSize);
  const uint64_t bit = uint64_t{1} << (i % 64);
  if (s) g_running[i / 64] |= bit;
  else g_running[i / 64] &= ~bit;
}

snmSTATE* stateAt(snmCHANNEL* c, int32_t i) {
  return reinterpret_cast<snmSTATE*>(c->states + size_t(i) * size_t(snmStateSize));
}

float vlen(const r3dV& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
r3dV vsub(const r3dV& a, const r3dV& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float vdot(const r3dV& a, const r3dV& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
r3dV row(const r3dM& m, int32_t r) { return {m.m[r * 4], m.m[r * 4 + 1], m.m[r * 4 + 2]}; }

// A deleted channel that is still finishing its state has the free kind but a non-null state;
// testing both keeps its slot from being handed out meanwhile.
bool isFree(const snmCHANNEL* c) { return c->kind == SNM_KIND_FREE && !c->state; }

// Takes the first free slot and returns it with its kind still free, so the caller must set the
// kind before the next allocation or the same slot is found again. Null when there is no table, no
// free slot, no memory or a negative count.
snmCHANNEL* allocate(int32_t states) {
  if (!g_table || states < 0) return nullptr;
  for (int32_t i = 0; i < SNM_CHANNELS; ++i) {
    snmCHANNEL* c = slot(i);
    if (!isFree(c)) continue;
    uint8_t* list = nullptr;
    if (states > 0) {
      // The state list is obtained before the slot is touched, so a failed allocation leaves the
      // slot as it was.
      list = static_cast<uint8_t*>(vekCalloc(size_t(states), size_t(snmStateSize)));
      if (!list) return nullptr;
    }
    std::memset(c, 0, size_t(snmChannelSize));
    c->flags = SNM_CH_ALLOCATED;
    c->stateCount = states;
    c->states = list;
    // Zero is a valid state index, so the cleared memory would name state 0 as the follow-up; -1
    // stands for none.
    for (int32_t s = 0; s < states; ++s) stateAt(c, s)->next = -1;
    c->current = -1;
    c->next = -1;
    c->position = {0, SNM_FAR, 0};
    c->orientation = {0, 0, 1};
    c->lastVolume = BOUND_VOLUME;
    return c;
  }
  return nullptr;
}

// The channel's time in its current pass (the start delay counted in).
uint64_t passTime(const snmCHANNEL* c) {
  // With a 1000 ms sound and a 200 ms delay a pass lasts 1200 ms, so 2500 ms elapsed is 100 ms
  // into the third pass, still in its delay.
  const uint64_t pass = c->state->sound->length + c->delay;
  return pass ? c->elapsed % pass : 0;
}

// Moves the time on and derives the phase and the byte cursor from it. With a 1000 ms sound, a 200
// ms delay and 1500 ms elapsed, the pass is 1200 ms, the phase 300 and the sound position 100 ms;
// at 176400 bytes per second the cursor is 17640. During the delay the cursor is 0 and the result
// SILENT.
Phase advance(snmCHANNEL* c, uint64_t dt) {
  c->elapsed += dt;
  if (c->elapsed > c->end) return OVER;
  const SoundRecord* s = c->state->sound;
  const uint64_t pass = s->length + c->delay;
  // An empty or unloaded sound without a delay has no pass at all; leaving here also keeps the
  // modulo below from dividing by zero.
  if (pass == 0) return OVER;
  const uint64_t phase = c->elapsed % pass;
  Phase result = AUDIBLE;
  uint64_t p = 0;
  if (phase < c->delay) {
    result = SILENT;
  } else {
    p = phase - c->delay;
    if (p > s->length) {
      result = SILENT;
      p = s->length;
    }
  }
  c->cursor = p * s->bytesPerSecond / 1000u;
  return result;
}

// Stores the distance; false when out of range.
bool inRange(snmCHANNEL* c) {
  const snmSTATE* st = c->state;
  if (st->flags & SNM_ST_NODIST) {
    c->distance = 0;
    return true;
  }
  float d = SNM_FAR;
  // The sound layer has one 3D listener, the active camera, so 3D states measure to that one.
  // Other cone and omni states take the nearest of the listeners, and with none the distance stays
  // SNM_FAR.
  if (st->flags & SNM_ST_3D) {
    if (g_listenerCount > 0) d = vlen(vsub(c->position, g_listeners[g_active].position));
  } else if (c->kind == SNM_KIND_CONE || c->kind == SNM_KIND_OMNI) {
    for (int32_t i = 0; i < g_listenerCount; ++i)
      d = std::min(d, vlen(vsub(c->position, g_listeners[i].position)));
  } else if (c->kind == SNM_KIND_VOLUME) {
    if (g_listenerCount <= 0) {
      c->distance = SNM_FAR;
      return false;
    }
    r3dV nearest = g_listeners[g_active].position;
    float dist = SNM_FAR;
    // On a hit the point handed back replaces the channel's position, so sendPan pans towards that
    // point of the volume. A position set by the caller is overwritten here.
    if (r3dIntersectRayBPrizm(&g_listeners[g_active].position, &c->prism, &nearest, &dist, nullptr)) {
      c->position = nearest;
      d = dist;
    }
  } else {
    c->distance = SNM_FAR;
    return false;
  }
  c->distance = d;
  return d <= c->maxDist;
}

// Borrows one of the sound's buffers unless the channel already holds one. The cached volume,
// attenuation and pan describe the previous buffer, so they are reset and the first sendVolume
// reaches the new one.
bool bind(snmCHANNEL* c) {
  if (c->buffer) return true;
  c->buffer = snmGetBuffer(c->state->sound, 0);
  if (!c->buffer) return false;
  c->lastVolume = BOUND_VOLUME;
  c->attenuation = 0;
  c->pan = 0;
  if (c->state->flags & SNM_ST_3D) {
    // Mode, distances and cone are sent at once, because deferred settings would wait for the next
    // commit and the buffer could start with those of its last use.
    snd8Buffer3DSetMode(c->buffer, 1, COMMIT_IMMEDIATE);
    snd8Buffer3DSetDistances(c->buffer, c->minDist, c->maxDist, COMMIT_IMMEDIATE);
    if (c->kind == SNM_KIND_CONE)
      snd8Buffer3DSetCone(c->buffer, c->cone.inside, c->cone.outside, c->cone.outsideVolume, COMMIT_IMMEDIATE);
  }
  return true;
}

// The buffer goes back through the state's sound, so this must run before the state is cleared.
void unbind(snmCHANNEL* c) {
  if (!c->buffer) return;
  snmReleaseBuffer(c->state ? c->state->sound : nullptr, c->buffer);
  c->buffer = nullptr;
}

void send3D(snmCHANNEL* c) {
  snd8Buffer3DSetPosition(c->buffer, &c->position, &c->velocity, COMMIT_DEFERRED);
  if (c->kind == SNM_KIND_CONE) snd8Buffer3DSetConeOrientation(c->buffer, &c->orientation, COMMIT_DEFERRED);
}

// Turns the distance into attenuation and pan for states that are neither 3D nor free of distance.
// With a minimum of 10 and a maximum of 110, a distance of 60 gives -20 * 50 / 100 = -10 dB.
void sendPan(snmCHANNEL* c) {
  const float d = c->distance, m = c->minDist, M = c->maxDist;
  if (d <= m) {
    c->attenuation = 0;
    c->pan = 0;
  } else {
    // Equal distances would divide by zero, so they give no attenuation.
    c->attenuation = std::fabs(M - m) < EPSILON ? 0.0f : -ATTENUATION_RANGE * (d - m) / (M - m);
    c->pan = 0;
    // Pan needs a single point of view, so with two or more listeners the sound stays centred.
    if (g_listenerCount < 2 && g_listenerCount > 0) {
      const Listener& l = g_listeners[g_active];
      const r3dV to = vsub(c->position, l.position);
      c->orientation = to;
      const float a = vlen(l.right), b = vlen(to);
      // The fraction is the cosine between the right axis and the source: 1 straight to the right,
      // 0 ahead. The attenuation is negative, hence the minus sign: at -10 dB a source on the
      // right gets pan 10, and at the maximum distance 20. A zero length has no direction and
      // leaves the pan at 0.
      if (a > 0 && b > 0) c->pan = -(vdot(l.right, to) / (a * b)) * c->attenuation;
    }
  }
  snd8BufferSetPan(c->buffer, c->pan);
}

// Compares the channel's wish with what the buffer has and calls the sound layer when reverb must
// go on or off, so an unchanged frame costs nothing.
void sendReverb(snmCHANNEL* c) {
  snd8BUFFER* b = c->buffer;
  if (!(b->flags & SND8_EFFECTS)) return;
  const bool want = (c->flags & SNM_CH_REVERB_ON) != 0;
  int32_t r = SND8_REVERB_NOTHING;
  if (want && b->reverb == SD8_REVERB_NONE) {
    const snd8REVERB p{1, c->reverb};
    r = snd8SetReverb(b, &p);
  } else if (!want && b->reverb != SD8_REVERB_NONE) {
    r = snd8SetReverb(b, nullptr);
  }
  if (r == SND8_REVERB_FAILED) {
    vekError("disable FX-effect on: %s", c->name);
    vekLogPrintf(LOG_LEVEL,
                 "can't set FX-effect on buffer\ndisable all effects on buffer for more safety: %s-%s\n", c->name,
                 c->state->sound->name);
    // Dropping both the request and the buffer's effect flag stops the same failing call, and its
    // messages, from coming back with the next frame.
    c->flags &= ~SNM_CH_REVERB_ON;
    b->flags &= ~SND8_EFFECTS;
  } else if (r == SND8_REVERB_CHANGED) {
    vekLogPrintf(LOG_LEVEL, "swap FX: %s-%s\n", c->name, c->state->sound->name);
  }
}

// Adds the state's, the distance's and the channel's dB, then lets the fades run between
// FADE_FLOOR and that sum. With a target of 0 dB, a 1000 ms fade-in stands at -15 dB after 250 ms,
// and a 500 ms fade-out at -16 dB with 100 ms left. The master volume is added after the fades.
void sendVolume(snmCHANNEL* c) {
  const snmSTATE* st = c->state;
  float v = st->volume + c->attenuation + c->volume;
  const double elapsed = double(c->elapsed), end = double(c->end), delay = double(c->delay);
  if (st->fadeIn > 0 && elapsed >= delay && elapsed <= delay + st->fadeIn)
    v = float((elapsed - delay) * (double(v) - FADE_FLOOR) / st->fadeIn) + FADE_FLOOR;
  if (st->fadeOut > 0 && elapsed + st->fadeOut >= end && end - elapsed <= st->fadeOut)
    v = float((end - elapsed) * (double(v) - FADE_FLOOR) / st->fadeOut) + FADE_FLOOR;
  const float sent = g_master + v;
  if (sent == c->lastVolume) return;
  c->lastVolume = sent;
  snd8BufferSetVolume(c->buffer, sent);
}

// Muting also silences a pauseless channel; the pauseless flag lifts just the manager's pause.
bool silenced(const snmCHANNEL* c) {
  return (c->flags & SNM_CH_MUTED) || (g_pause && !(c->flags & SNM_CH_PAUSELESS));
}

void startOrStop(snmCHANNEL* c, Phase phase) {
  snd8BUFFER* b = c->buffer;
  // updateChannel has already returned for a silenced channel, but snmChannelPlay reaches this
  // point directly, so a state started during a pause gets its buffer and stays quiet.
  if (silenced(c)) {
    if (snd8IsPlaying(b)) snd8Stop(b);
    return;
  }
  if (phase == AUDIBLE) {
    if (!snd8IsPlaying(b)) {
      // The cursor follows the channel's time, not the buffer, so a channel that comes back into
      // range resumes where it would have been. A buffer that is already playing is left alone and
      // not repositioned.
      snd8SetPosition(b, static_cast<uint32_t>(std::min<uint64_t>(c->cursor, UINT32_MAX)));
      // The device loops the buffer for looping states only. A state with a repeat count plays its
      // buffer once, and a later update that finds it stopped starts the next pass from the
      // cursor.
      snd8Play(b, (c->state->flags & SNM_ST_LOOP) ? SND8_PLAY_LOOP : 0);
    }
  } else if (snd8IsPlaying(b)) {
    snd8Stop(b);
  }
}

// Distance, buffer, settings and the start or stop of a running state;
// false when a needed buffer could not be had (the channel is stopped).
bool serve(snmCHANNEL* c, Phase phase) {
  // Out of range the buffer goes back for others to use while the state keeps running, which is
  // why this still counts as success.
  if (!inRange(c)) {
    unbind(c);
    return true;
  }
  if (!bind(c)) {
    snmChannelStop(c);
    return false;
  }
  const uint32_t f = c->state->flags;
  if (f & SNM_ST_3D) send3D(c);
  if (!(f & (SNM_ST_NODIST | SNM_ST_3D))) sendPan(c);
  sendReverb(c);
  // Volume and pan are sent before the start, so the first samples do not sound at the settings of
  // the buffer's last user.
  sendVolume(c);
  startOrStop(c, phase);
  return true;
}

void freeStates(snmCHANNEL* c, int32_t warn) {
  for (int32_t i = 0; i < c->stateCount; ++i) {
    snmSTATE* st = stateAt(c, i);
    // States behind a failed load in snmChannelCreate have no sound, so there is nothing to unload
    // for them.
    if (!st->sound) continue;
    if (!snmUnloadSound(st->sound) && warn) vekError("can't delete sound in channel: %s", c->name);
    st->sound = nullptr;
  }
  vekFree(c->states);
  c->states = nullptr;
  c->stateCount = 0;
}

// The order matters: stopping needs the state's sound to return the buffer and clears the running
// bit, then the sounds and states are freed, and last the slot is wiped. Wiping first would leave
// the bit set and send the update to a slot without a state.
void finishDelete(snmCHANNEL* c, int32_t warn) {
  snmChannelStop(c);
  freeStates(c, warn);
  std::memset(c, 0, size_t(snmChannelSize));
  c->current = -1;
  c->next = -1;
}

void setDefaultListener() {
  const r3dV pos{0, 0, 0}, front{0, 0, -1}, top{0, 1, 0};
  snd8SetListener(&pos, &front, &top, nullptr, COMMIT_DEFERRED);
}

// Finds the state index of a linked sound by walking the sibling nodes in the order in which
// snmChannelCreate fills its states. It compares node names, so the target state need not be
// loaded yet. The last of equal names wins; -1 means no name or no match.
int32_t followUp(modOBJECT* node, const char* name) {
  int32_t found = -1;
  if (!name || !name[0] || !node->parent) return -1;
  int32_t i = 0;
  for (modOBJECT* s = modGetNextChildEx(node->parent, nullptr, MOD_SOUND); s;
       s = modGetNextChildEx(node->parent, s, MOD_SOUND), ++i)
    if (std::strcmp(s->name, name) == 0) found = i;
  return found;
}

// One running channel's frame: its time, then its buffer's settings, or the
// end of its state and the follow-up.
void updateChannel(snmCHANNEL* c, uint32_t dt) {
  // Leaving before advance freezes the channel's time while it is paused or muted. The buffer is
  // stopped but stays bound, so playing resumes from the kept time.
  if (silenced(c)) {
    if (c->buffer && snd8IsPlaying(c->buffer)) snd8Stop(c->buffer);
    return;
  }
  const Phase phase = advance(c, dt);
  if (phase != OVER) {
    serve(c, phase);
    return;
  }
  // Must be read before the stop, which resets it to -1.
  const int32_t next = c->next;
  snmChannelStop(c);
  if (next >= 0) {
    snmChannelPlay(c, next);
    // A deleted channel whose follow-up could not start is finished now.
    if (c->kind == SNM_KIND_FREE && !c->state) finishDelete(c, 0);
  } else if (c->kind == SNM_KIND_FREE) {
    finishDelete(c, 0);
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t snmChannelInit(int32_t stateExtension, int32_t channelExtension) {
  // The extension sizes set the stride of both record types, so they cannot change while a table
  // exists: a second call answers 0 until snmChannelTerm has run.
  if (g_table || !snd8IsOpen() || stateExtension < 0 || channelExtension < 0) return 0;
  snmChannelSize = roundUp(int32_t(sizeof(snmCHANNEL)) + channelExtension);
  snmStateSize = roundUp(int32_t(sizeof(snmSTATE)) + stateExtension);
  g_table = static_cast<uint8_t*>(vekCalloc(SNM_CHANNELS, size_t(snmChannelSize)));
  std::fill(std::begin(g_running), std::end(g_running), uint64_t{0});
  if (!g_table) return 0;
  g_stateExt = stateExtension;
  g_channelExt = channelExtension;
  for (int32_t i = 0; i < SNM_CHANNELS; ++i) {
    slot(i)->current = -1;
    slot(i)->next = -1;
  }
  g_timeKnown = false;
  g_commit = 0;
  return 1;
}

void snmChannelTerm() {
  if (!g_table) return;
  snmChannelDeleteAll();
  // Finishing states are cut short: the table goes.
  for (int32_t i = 0; i < SNM_CHANNELS; ++i)
    if (slot(i)->state || slot(i)->states) finishDelete(slot(i), 0);
  vekFree(g_table);
  g_table = nullptr;
}

int32_t snmChannelIsInit() { return g_table ? 1 : 0; }

snmCHANNEL* snmChannelGet(int32_t i) { return g_table && i >= 0 && i < SNM_CHANNELS ? slot(i) : nullptr; }

// The caller's bytes begin right behind the struct. Null when snmChannelInit reserved none, so
// callers must test the result.
void* snmChannelGetExt(snmCHANNEL* c) {
  return c && g_channelExt > 0 ? reinterpret_cast<uint8_t*>(c) + sizeof(snmCHANNEL) : nullptr;
}

void* snmStateGetExt(snmSTATE* st) {
  return st && g_stateExt > 0 ? reinterpret_cast<uint8_t*>(st) + sizeof(snmSTATE) : nullptr;
}

snmSTATE* snmChannelGetState(snmCHANNEL* c, int32_t index) {
  if (!g_table || !c || !c->states || index < 0 || index >= c->stateCount) return nullptr;
  return stateAt(c, index);
}

snmCHANNEL* snmChannelNew(int32_t states, float minDist, float maxDist, float inside, float outside,
                          float outsideVolume, const r3dV* direction) {
  snmCHANNEL* c = allocate(states);
  if (!c) return nullptr;
  // Near 360 neighbouring floats lie about 0.00003 apart, so in effect only an inside angle of
  // exactly 360 makes an omni channel. Setting the kind here is also what claims the slot.
  c->kind = std::fabs(inside - 360.0f) <= EPSILON ? SNM_KIND_OMNI : SNM_KIND_CONE;
  c->minDist = minDist;
  c->maxDist = maxDist;
  c->cone.inside = inside;
  c->cone.outside = outside;
  c->cone.outsideVolume = outsideVolume;
  c->cone.direction = direction ? *direction : r3dV{0, 0, 1};
  return c;
}

snmCHANNEL* snmChannelNewOmni(int32_t states, float minDist, float maxDist) {
  return snmChannelNew(states, minDist, maxDist, 360.0f, 360.0f, 1.0f, nullptr);
}

snmCHANNEL* snmChannelNew2D(int32_t states) {
  snmCHANNEL* c = snmChannelNewOmni(states, 0.0f, 10.0f);
  // inRange does not look at this flag. snmChannelCreate turns it into SNM_ST_NODIST on the states
  // it fills; code that fills states itself has to set that flag on them.
  if (c) c->flags |= SNM_CH_2D;
  return c;
}

snmCHANNEL* snmChannelNewVolume(int32_t states, const BPRIZM* prism, float minDist, float maxDist) {
  if (!prism) return nullptr;
  snmCHANNEL* c = allocate(states);
  if (!c) return nullptr;
  c->kind = SNM_KIND_VOLUME;
  // The prism is copied, so the caller's may go away afterwards. It shares its memory with the
  // cone settings, which a volume channel therefore must not use.
  c->prism = *prism;
  c->minDist = minDist;
  c->maxDist = maxDist;
  return c;
}

// The parent node decides the shape: a sphere gives an omni channel at its centre, a prism volume
// or a mesh with a prism gives a volume channel, and other parents leave it to the node's 2D flag.
// In the node valueA is the maximum distance and valueB the minimum.
snmCHANNEL* snmChannelCreate(modOBJECT* node) {
  if (!g_table || !node || node->kind != MOD_SNDCHANNEL) return nullptr;
  auto* data = reinterpret_cast<modSNDCHANNEL*>(node);
  const int32_t states = modGetNObjects(node, MOD_SOUND);
  const uint32_t nf = node->exState;
  modOBJECT* parent = node->parent;
  snmCHANNEL* c = nullptr;
  if (parent && parent->kind == MOD_VOLUME) {
    auto* vol = reinterpret_cast<modVOLUME*>(parent);
    if (vol->type == MOD_VOL_SPHERE) {
      // The radius is written into the node because the maximum distance is taken from valueA
      // again further down.
      data->valueA = vol->sphere.radius;
      c = snmChannelNewOmni(states, data->valueB, vol->sphere.radius);
      if (c) c->position = vol->sphere.centre;
    } else if (vol->type == MOD_VOL_PRISM) {
      c = snmChannelNewVolume(states, &vol->prism, data->valueB, data->valueA);
    } else {
      return nullptr;
    }
  } else if (parent && parent->kind == MOD_MESH) {
    if (!(parent->exState & NODE_MESH_PRISM)) return nullptr;
    c = snmChannelNewVolume(states, &reinterpret_cast<modMESH*>(parent)->prism, data->valueB, data->valueA);
  } else {
    c = (nf & SNM_NODE_CH_2D) ? snmChannelNew2D(states) : snmChannelNewOmni(states, data->valueB, data->valueA);
  }
  if (!c) return nullptr;
  if (nf & SNM_NODE_CH_START) c->flags |= SNM_CH_START;
  if (nf & SNM_NODE_CH_2D) c->flags |= SNM_CH_2D;
  if (nf & SNM_NODE_CH_PAUSELESS) c->flags |= SNM_CH_PAUSELESS;
  if (nf & SNM_NODE_CH_REVERB) c->flags |= SNM_CH_REVERB;
  if (nf & SNM_NODE_CH_OWN) c->flags |= SNM_CH_OWN_SOUNDS;
  c->minDist = data->valueB;
  c->maxDist = data->valueA;
  c->volume = 0;
  c->next = -1;
  vekStrCopy(c->name, sizeof c->name, node->name);
  int32_t i = 0;
  for (modOBJECT* n = modGetNextChildEx(node, nullptr, MOD_SOUND); n && i < states;
       n = modGetNextChildEx(node, n, MOD_SOUND), ++i) {
    auto* snd = reinterpret_cast<modSOUND*>(n);
    snmSTATE* st = stateAt(c, i);
    const uint32_t f = n->exState;
    st->repeat = static_cast<int32_t>(snd->valueA);
    st->delay = snd->valueB;
    st->fadeIn = snd->valueC;
    st->fadeOut = snd->valueD;
    st->startTime = 0;
    st->volume = 0;
    st->next = -1;
    uint32_t sf = (f & SNM_NODE_SND_LOOP) ? SNM_ST_LOOP : 0;
    if (f & SNM_NODE_SND_NOT_PLAYING) sf |= SNM_ST_NOT_PLAYING;
    if (f & SNM_NODE_SND_NO_RESTART) sf |= SNM_ST_NO_RESTART;
    if (f & SNM_NODE_SND_NOT_IDLE) sf |= SNM_ST_NOT_IDLE;
    if (f & SNM_NODE_SND_AT_PASS_END) sf |= SNM_ST_AT_PASS_END;
    if (f & SNM_NODE_SND_FINISH) sf |= SNM_ST_FINISH;
    if (f & SNM_NODE_SND_AT_ONCE) sf |= SNM_ST_AT_ONCE;
    // A state gets at most one of the two flags; with neither, sendPan does the distance work. The
    // 3D switch is read here, at creation, so changing it later does not affect existing channels.
    if ((f & SNM_NODE_SND_NODIST) || (c->flags & SNM_CH_2D)) sf |= SNM_ST_NODIST;
    else if (g_3d && (c->kind == SNM_KIND_CONE || c->kind == SNM_KIND_OMNI)) sf |= SNM_ST_3D;
    st->flags = sf;
    uint32_t load = SNM_SOUND_CHECK;
    if (f & SNM_NODE_SND_STREAM) load |= SNM_SOUND_STREAM;
    if (sf & SNM_ST_3D) load |= SNM_SOUND_3D;
    if (c->flags & SNM_CH_REVERB) load |= SNM_SOUND_FX;
    if (c->flags & SNM_CH_OWN_SOUNDS) load |= SNM_SOUND_OWN;
    if (f & SNM_NODE_SND_HW) load |= SNM_SOUND_HW;
    if (f & SNM_NODE_SND_Q0) load |= SNM_SOUND_Q0;
    if (f & SNM_NODE_SND_NOQ1) load |= SNM_SOUND_NOQ1;
    st->sound = snmLoadSound(n->name, load);
    // The channel is kept with its full state count. The failed state and those after it have no
    // sound, and snmChannelPlay starts nothing for them.
    if (!st->sound) break;
    st->next = followUp(n, snd->linked);
  }
  // Comes after the loop so that the states and their follow-ups are in place before the first one
  // starts.
  if ((c->flags & SNM_CH_START) && c->stateCount > 0) snmChannelPlay(c, 0);
  return c;
}

// Refusals by the state's rules and switches put off until later also answer 1, so the result does
// not tell whether the state is running. An index outside the list, such as -1, gives no new state
// and acts as a stop that respects the current fade-out.
int32_t snmChannelPlay(snmCHANNEL* c, int32_t index) {
  if (!g_table || !c) return 0;
  snmSTATE* s = snmChannelGetState(c, index);
  snmSTATE* cur = c->state;
  if (s) {
    if ((s->flags & SNM_ST_NOT_IDLE) && !cur) return 1;
    if ((s->flags & SNM_ST_NOT_PLAYING) && cur) return 1;
    if (s == cur && (s->flags & SNM_ST_NO_RESTART)) return 1;
  }
  if (cur) {
    if (s && (s->flags & SNM_ST_AT_PASS_END)) {
      // The start delay counts in: the pass ends after the delay and the sound.
      c->next = index;
      // Folding the time into the current pass makes that pass the last. With a 1000 ms sound and
      // a 200 ms delay, 2700 ms elapsed becomes 300 and the end 1200, so the switch comes 900 ms
      // later, even for a looping state.
      c->elapsed = passTime(c);
      c->end = cur->sound->length + c->delay;
      return 1;
    }
    if (s && (s->flags & SNM_ST_AT_ONCE)) {
      snmChannelStop(c);
    } else if (cur->fadeOut > 0) {
      // With more time left than the fade needs, the end is pulled in: 300 ms into a pass with a
      // 500 ms fade gives an end of 800. With less left the fade is already under way and just the
      // follow-up changes. The min keeps the unsigned difference from wrapping.
      if (c->end - std::min(c->end, c->elapsed) > cur->fadeOut) {
        c->elapsed = passTime(c);
        c->end = c->elapsed + cur->fadeOut;
      }
      c->next = index;
      return 1;
    } else {
      snmChannelStop(c);
    }
  }
  if (!s || !s->sound) return 1;
  // A map starts its channels before its load loads every sound: a state
  // started that early loads its own first, else its length (0) would end it
  // at once or drop it for good.
  if (!(s->sound->flags & SNM_SOUND_LOADED)) snmLoadSoundData(s->sound);
  // The follow-up is copied into the channel, so a later call can redirect it without altering the
  // state.
  c->next = s->next;
  c->delay = s->delay;
  c->current = index;
  setState(c, s);
  const uint64_t pass = s->sound->length + s->delay;
  // With a 1000 ms sound and a 200 ms delay, a repeat of 3 ends at 3600 ms, while 0 and 1 both
  // give one pass, 1200 ms.
  c->end = (s->flags & SNM_ST_LOOP) ? SNM_FOREVER : s->repeat ? pass * uint64_t(uint32_t(s->repeat)) : pass;
  c->cursor = 0;
  c->elapsed = s->startTime;
  if (!inRange(c)) return 1;
  if (!bind(c)) {
    snmChannelStop(c);
    return 1;
  }
  // A step of 0 works out the phase and cursor without moving the time, so a start delay or start
  // time already counts on the first call.
  const Phase phase = advance(c, 0);
  if (phase == OVER) return 0;
  serve(c, phase);
  return 1;
}

// Ends the state but keeps the state list, so the channel can be played again. The buffer goes
// first, since unbind finds its sound through the state.
int32_t snmChannelStop(snmCHANNEL* c) {
  if (!g_table || !c) return 0;
  unbind(c);
  setState(c, nullptr);
  c->current = -1;
  c->next = -1;
  return 1;
}

void snmChannelStopAll() {
  if (!g_table) return;
  for (int32_t i = 0; i < SNM_CHANNELS; ++i) snmChannelStop(slot(i));
}

int32_t snmChannelIsPlaying(const snmCHANNEL* c) { return g_table && c && c->state ? 1 : 0; }

int32_t snmChannelIsState(const snmCHANNEL* c, int32_t index) {
  return g_table && c && c->state && c->current == index ? 1 : 0;
}

void snmChannelSetPosition(snmCHANNEL* c, const r3dV* position, const r3dV* velocity, const r3dV* orientation) {
  if (!g_table || !c) return;
  if (position) c->position = *position;
  c->velocity = velocity ? *velocity : r3dV{0, 0, 0};
  c->orientation = orientation ? *orientation : r3dV{0, 0, 1};
}

void snmChannelSetReverb(snmCHANNEL* c, int32_t preset) {
  // Without this flag snmChannelCreate loads the sounds without effect control, so a request could
  // not be served. The change reaches the buffer with the channel's next sendReverb.
  if (!g_table || !c || !(c->flags & SNM_CH_REVERB)) return;
  c->reverb = preset;
  if (preset >= 0) c->flags |= SNM_CH_REVERB_ON;
  else c->flags &= ~SNM_CH_REVERB_ON;
}

void snmChannelDelete(snmCHANNEL* c, int32_t warn) {
  if (!g_table || !c) return;
  // Marks the channel as deleted even if it plays on. A state with the finish flag runs to its end
  // and updateChannel then clears the slot; a looping one would hold the slot far too long, so it
  // is cut off at once.
  c->kind = SNM_KIND_FREE;
  if (c->state && (c->state->flags & SNM_ST_FINISH) && !(c->state->flags & SNM_ST_LOOP)) return;
  finishDelete(c, warn);
}

void snmChannelDeleteAll() {
  if (!g_table) return;
  for (int32_t i = 0; i < SNM_CHANNELS; ++i)
    if (slot(i)->kind != SNM_KIND_FREE) snmChannelDelete(slot(i), 0);
}

int32_t snmChannelGetNStates(const snmCHANNEL* c) { return g_table && c ? c->stateCount : 0; }
int32_t snmChannelGetCurrent(const snmCHANNEL* c) { return g_table && c && c->state ? c->current : -1; }
uint32_t snmChannelGetTimer(const snmCHANNEL* c) {
  return g_table && c && c->state ? static_cast<uint32_t>(std::min<uint64_t>(c->elapsed, UINT32_MAX)) : 0;
}

void snmSet3DEnabled(int32_t on) { g_3d = on; }
int32_t snmGet3DEnabled() { return g_3d; }
void snmSetPause(int32_t on) { g_pause = on; }
int32_t snmGetPause() { return g_pause; }
void snmSetMasterVolume(float dB) { g_master = dB; }
float snmGetMasterVolume() { return g_master; }
void snmSetClock(snmCLOCK clock) {
  g_clock = clock;
  // The new clock may count from another origin, so the difference to the last time would be
  // meaningless.
  g_timeKnown = false;
}

void snmUpdate(int32_t count, int32_t active, const r3dM* listeners, const r3dM* previous, float seconds) {
  // Cleared before the checks, so a refused call leaves no listeners, and states with distance
  // processing started after it find themselves out of range.
  g_listenerCount = 0;
  g_active = 0;
  if (!g_table || count > SNM_LISTENERS) return;
  const uint32_t t = now();
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const uint32_t dt = g_timeKnown ? std::min(t - g_lastTime, SNM_MAX_STEP_MS) : 0;
  g_lastTime = t;
  g_timeKnown = true;
  if (count < 1) {
    // With no camera the listener count stays 0, so just the states without distance processing
    // remain audible.
    setDefaultListener();
  } else {
    if (!listeners || !previous || active < 0 || active >= count) return;
    for (int32_t i = 0; i < count; ++i) {
      r3dV p = row(listeners[i], 3);
      // An unset camera (at the origin) is far away.
      if (std::fabs(p.x) < EPSILON && std::fabs(p.y) < EPSILON && std::fabs(p.z) < EPSILON) p.y = SNM_FAR;
      g_listeners[i] = {p, row(listeners[i], 0)};
    }
    g_listenerCount = count;
    g_active = active;
    // The camera looks along its Z axis, and the layer takes the game's own
    // left-handed space: front is Z itself, so that right stays right.
    const r3dV front = row(listeners[active], 2), top = row(listeners[active], 1);
    snd8SetListener(&g_listeners[active].position, &front, &top, nullptr, COMMIT_DEFERRED);
  }
  // Slot order, as a walk of every slot: the word is read again after each
  // channel, so a state started further on in this pass is still served and
  // one stopped further on is passed.
  for (int32_t w = 0; w < RUNNING_WORDS; ++w) {
    uint64_t done = 0;
    for (uint64_t bits; (bits = g_running[w] & ~done) != 0;) {
      const int b = std::countr_zero(bits);
      // Marks bits 0 to b as done: b = 5 gives 63. A slot that starts its own follow-up is
      // therefore not visited twice in one pass.
      done = b == 63 ? ~uint64_t{0} : (uint64_t{2} << b) - 1;
      updateChannel(slot(w * 64 + b), dt);
    }
  }
  // Runs after the channels, so this frame's deferred positions are in the commit. At 0.016 s a
  // frame the count goes 0.05, 0.034, 0.018, 0.002, -0.014, which commits on every fourth update.
  g_commit -= seconds;
  if (g_commit < 0) {
    snd8CommitDeferred();
    g_commit = COMMIT_PERIOD;
  }
}

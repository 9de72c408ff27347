// Particles: the emitter class, its pool with free and live lists, emission
// with a carried remainder, sub-steps, modifiers and initialisers.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/framework/vek.h"
#include "engine/part/part_local.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"

namespace {

// ---- Types and state ---------------------------------------------------------

constexpr float kSubStep = 0.02f;       // longest sub-step of a moving emitter
constexpr float kSubStepRest = 0.001f;  // a rest this short is not stepped
constexpr int32_t kLogInconsistent = 5;

// Stays 0 until partInitClass has registered the class; partCreateEmitter and partKillAll do
// nothing while it is 0.
uint32_t gClassId = 0;
uint32_t gNotes = 0;

// ---- Internal functions -------------------------------------------------------

partPARTICLE* slot(partEMITTER* e, int32_t i) {
  // The stride is recordSize, not sizeof(partPARTICLE), because owner bytes may follow each
  // record; plain indexing on a partPARTICLE pointer would land inside a neighbour. Callers check
  // the index with inPool first where it can be out of range.
  return reinterpret_cast<partPARTICLE*>(e->particles + static_cast<size_t>(i) * e->recordSize);
}

bool inPool(const partEMITTER* e, int32_t i) { return i >= 0 && i < e->capacity; }

// How many particles live depends on the view (the owners kill those it
// culls): their draws come from the effects' generator.
float randomUnit() { return static_cast<float>(r3dFxRand()) * R3D_RAND_SCALE; }

// With base 2 and range 0.5, a draw of 0 gives 1.5 and a draw of 1 gives 2.5.
float spread(float base, float range) { return base + range * (2.0f * randomUnit() - 1.0f); }

// trunc(rate x lifetime x 1.01 + 1) within PART_MIN_CAPACITY .. PART_MAX_CAPACITY.
int32_t poolCapacity(float rate, float lifetime) {
  // Rate 50 and lifetime 1.5 give 75 x 1.01 + 1 = 76.75, so 76 slots; rate 1 and lifetime 1 give
  // 2.01, which is raised to 3.
  const float want = rate * lifetime * 1.01f + 1.0f;
  // The negated test also sends a NaN to the minimum, so it never reaches the integer cast below.
  if (!(want >= static_cast<float>(PART_MIN_CAPACITY))) return PART_MIN_CAPACITY;
  // The bound is one above the maximum because 16384.5 still truncates to 16384 and loses nothing;
  // only 16385 and up is cut and logged.
  if (want >= static_cast<float>(PART_MAX_CAPACITY) + 1.0f) {
    vekWarning("particles: a pool of %g particles asked for, %d kept", static_cast<double>(want),
               PART_MAX_CAPACITY);
    return PART_MAX_CAPACITY;
  }
  return static_cast<int32_t>(want);
}

// The particle record less one byte plus the owner's bytes, which begin at
// the record's last word; rounded up so that every record stays aligned.
uint32_t recordSize(int32_t extra) {
  // With S the struct size and an alignment of 8, extra 1 gives S, while extra 2 gives S + 1,
  // rounded up to S + 8. Zero or negative extra means a plain record; the upper limit is checked
  // in partCreateEmitter.
  size_t n = extra <= 0 ? sizeof(partPARTICLE) : sizeof(partPARTICLE) - 1 + static_cast<size_t>(extra);
  n = (n + alignof(partPARTICLE) - 1) / alignof(partPARTICLE) * alignof(partPARTICLE);
  return static_cast<uint32_t>(n);
}

// Finds the line size = slope x depth + intercept through both points. Sizes 10 and 2 at depths
// 100 and 500 give slope -0.02 and intercept 12, and 12 - 0.02 x 500 is 2 again. Equal depths give
// slope 0 and the near size throughout.
void ramp(const float size[2], const float depth[2], float* slope, float* intercept) {
  const float span = depth[1] - depth[0];
  *slope = span != 0.0f ? (size[1] - size[0]) / span : 0.0f;
  *intercept = size[0] - *slope * depth[0];
}

// Expects the descriptor to be copied into the emitter already. Capacity and record size must be
// set before the allocation, and the pool must exist before partKillParticles links its slots into
// the free list.
int start(partEMITTER* e, float lifetime, int32_t extra) {
  e->emissionLeft = e->emissionTime;
  e->capacity = poolCapacity(e->rate, lifetime);
  e->recordSize = recordSize(extra);
  e->particles = static_cast<uint8_t*>(vekCalloc(static_cast<size_t>(e->capacity), e->recordSize));
  if (!e->particles) return 0;
  e->liveHead = -1;  // a fresh pool has no list to walk
  partKillParticles(e);
  // Starting with both positions equal gives the first step a path of zero length, so nothing is
  // strewn from a stale point.
  e->secondPosition = e->position;
  e->matrix = r3dMIdentity;
  e->remainder = 0.0f;
  if (!e->emitCB) e->emitCB = partStdEmitter;
  ramp(e->halfWidth, e->rampDepth, &e->widthSlope, &e->widthIntercept);
  ramp(e->halfHeight, e->rampDepth, &e->heightSlope, &e->heightIntercept);
  if (!e->texture) e->texture = partRendGetDefaultTexture();
  return 1;
}

void freeRecord(partMODIFIER* m) {
  // The emitter argument is null here, so a callback must handle PART_CB_FREE from its own record
  // alone.
  if (m->callback) m->callback(PART_CB_FREE, m, nullptr, nullptr, 0.0f);
  vekFree(m);
}

void freeList(partMODIFIER** list, int32_t* count) {
  for (int32_t i = 0; i < *count; ++i) {
    freeRecord(list[i]);
    list[i] = nullptr;
  }
  *count = 0;
}

// Also serves an emitter whose pool allocation failed, hence the test before the pool is walked.
// The emitter goes last because the lists, the owner block and the pool are reached through it.
void destroy(partEMITTER* e) {
  if (e->particles) partKillParticles(e);
  freeList(e->modifiers, &e->modifierCount);
  freeList(e->inits, &e->initCount);
  vekFree(e->ownerBlock);
  vekFree(e->particles);
  vekFree(e);
}

partMODIFIER* createRecord(partEMITTER* e, int32_t kind, partMODCB callback, uint32_t parameter, void* user) {
  if (!callback) return nullptr;
  auto* m = static_cast<partMODIFIER*>(vekCalloc(1, sizeof(partMODIFIER)));
  if (!m) return nullptr;
  *m = partMODIFIER{kind, callback, parameter, nullptr};
  // A callback that refuses creation gets no PART_CB_FREE, since only the record is released here;
  // it must let go of anything it took before answering 0.
  if (!callback(PART_CB_CREATE, m, e, user, 0.0f)) {
    vekFree(m);
    return nullptr;
  }
  return m;
}

// Takes over the record in every case: after a refusal it is already freed and the caller must not
// touch it. A 0 that comes from the PART_CB_ATTACHED call is different, as the record then stays
// in the list.
int addRecord(partEMITTER* e, partMODIFIER** list, int32_t* count, partMODIFIER* m) {
  if (!m) return 0;
  // A null emitter comes with null list and count, so it has to be tested before the count is
  // read.
  bool taken = !e || *count >= PART_MAX_MODIFIERS;
  for (int32_t i = 0; !taken && i < *count; ++i) taken = list[i]->kind == m->kind;
  if (taken) {
    freeRecord(m);
    return 0;
  }
  list[(*count)++] = m;
  return m->callback(PART_CB_ATTACHED, m, e, nullptr, 0.0f);
}

// The first match is the only one, because addRecord refuses a second record of the same kind. A
// null emitter ends the loop at once and gives null.
partMODIFIER* findInit(partEMITTER* e, int32_t kind) {
  for (int32_t i = 0; e && i < e->initCount; ++i)
    if (e->inits[i]->kind == kind) return e->inits[i];
  return nullptr;
}

// Initialisers of n floats: the values live in a data block of their own.
template <int N>
int32_t floatsProc(int32_t code, partMODIFIER* self, const void* values) {
  switch (code) {
    case PART_CB_CREATE:
      self->data = vekCalloc(N, sizeof(float));
      if (!self->data) return 0;
      self->parameter |= PART_MODP_OWNS_DATA;
      // Creation goes on into the set case so that the first values are copied by the same code;
      // with null values the new block stays all zero.
      [[fallthrough]];
    case PART_CB_SET:
      if (values) std::memcpy(self->data, values, N * sizeof(float));
      return 1;
    case PART_CB_FREE:
      if (self->parameter & PART_MODP_OWNS_DATA) vekFree(self->data);
      self->data = nullptr;
      return 1;
    default: return 1;
  }
}

int32_t initLifeProc(int32_t code, partMODIFIER* self, partEMITTER*, void* arg, float) {
  if (code != PART_CB_NEW_PARTICLE) return floatsProc<2>(code, self, arg);
  const float* v = static_cast<const float*>(self->data);
  // Only lifetime is set; partEmit copies it into life once every initialiser has run.
  PART_CB_NEW_PARTICLE.read(arg)->lifetime = spread(v[0], v[1]);
  return 1;
}

int32_t initVelocityProc(int32_t code, partMODIFIER* self, partEMITTER*, void* arg, float) {
  if (code != PART_CB_NEW_PARTICLE) return floatsProc<4>(code, self, arg);
  const float* v = static_cast<const float*>(self->data);
  const r3dV dir{v[0], v[1], v[2]};
  r3dV add;
  r3dVRandomPerp(&dir, v[3], &add, r3dFxRand);
  partPARTICLE* p = PART_CB_NEW_PARTICLE.read(arg);
  // Adds to the velocity that came with the template instead of replacing it.
  r3dVAdd(&p->velocity, &add, &p->velocity);
  return 1;
}

int32_t initSizeProc(int32_t code, partMODIFIER* self, partEMITTER*, void* arg, float) {
  if (code != PART_CB_NEW_PARTICLE) return floatsProc<4>(code, self, arg);
  const float* v = static_cast<const float*>(self->data);
  partPARTICLE* p = PART_CB_NEW_PARTICLE.read(arg);
  // Replaces the scales of 1 that partEmit sets before it runs the initialisers.
  p->widthScale = spread(v[0], v[1]);
  p->heightScale = spread(v[2], v[3]);
  return 1;
}

int createInit(partEMITTER* e, int32_t kind, partMODCB proc, const float* values) {
  if (!e) return 0;
  // The values may sit on the caller's stack, since floatsProc copies them during PART_CB_CREATE.
  // A null record from a refused creation passes through partAddInit as a 0.
  return partAddInit(e, partCreateInit(e, kind, proc, 0, const_cast<float*>(values)));
}

// New values reach only particles emitted afterwards; living ones keep what they drew at birth.
int setInit(partEMITTER* e, int32_t kind, const float* values) {
  partMODIFIER* m = findInit(e, kind);
  if (!m) return 0;
  m->callback(PART_CB_SET, m, e, const_cast<float*>(values), 0.0f);
  return 1;
}

// Appending at the tail keeps the live list in order of birth, oldest first. ageParticles relies
// on this to stop at the last particle that was there before the step's emission.
void appendLive(partEMITTER* e, int32_t i) {
  partPARTICLE* p = slot(e, i);
  p->prev = e->liveTail;
  p->next = -1;
  if (e->liveTail >= 0) slot(e, e->liveTail)->next = i;
  else e->liveHead = i;
  e->liveTail = i;
}

// Must run before pushFree, which overwrites the prev and next read here.
void unlinkLive(partEMITTER* e, partPARTICLE* p) {
  if (inPool(e, p->prev)) slot(e, p->prev)->next = p->next;
  else e->liveHead = p->next;
  if (inPool(e, p->next)) slot(e, p->next)->prev = p->prev;
  else e->liveTail = p->prev;
}

// The free list works as a stack, so the slot freed last is the next one partEmit hands out.
void pushFree(partEMITTER* e, int32_t i) {
  partPARTICLE* p = slot(e, i);
  p->life = PART_LIFE_FREE;
  p->prev = -1;
  p->next = e->freeHead;
  if (e->freeHead >= 0) slot(e, e->freeHead)->prev = i;
  e->freeHead = i;
}

// Ages the live list from its head up to and including the step tail (all
// of it when the step tail is none); dead particles go back to the free list.
void ageParticles(partEMITTER* e, float g) {
  // With live slots 4 and 7 and slot 9 emitted in this step, the step tail is 7: 4 and 7 age, and
  // 9 waits for the next step. If the list was empty before emission the tail is -1, which no
  // index matches, so the newborn particles age and are counted too.
  const int32_t last = e->stepTail;
  int32_t i = e->liveHead;
  // The count of visited slots ends the walk even if damaged links form a loop.
  for (int32_t seen = 0; inPool(e, i) && seen < e->capacity; ++seen) {
    partPARTICLE* p = slot(e, i);
    // Read before the particle can be freed, because pushFree turns next into a free-list link.
    const int32_t next = p->next;
    p->life -= g;
    if (p->life >= 0.0f) {
      // The callback gets a copy of the step time, so a change it makes does not carry over to
      // later particles.
      float own = g;
      if (e->updateCB && !e->updateCB(e, p, &own)) p->life = PART_LIFE_KILLED;
    }
    if (p->life < 0.0f) {
      unlinkLive(e, p);
      pushFree(e, i);
    } else {
      ++e->liveCount;
    }
    if (i == last) break;
    i = next;
  }
}

// The order matters. Modifiers run first so that a followed object has moved the emitter before
// anything is emitted; the step tail is noted before emission to tell old particles from new; the
// second position is overwritten only after partStdEmitter has used it as the start of the path.
int subStep(partEMITTER* e, float g) {
  e->liveCount = 0;
  e->emissionLeft -= g;
  for (int32_t i = 0; i < e->modifierCount; ++i) {
    partMODIFIER* m = e->modifiers[i];
    m->callback(PART_CB_STEP, m, e, nullptr, g);
  }
  e->stepTail = e->liveTail;
  if (e->emitCB) e->emitCB(e, g);
  e->secondPosition = e->position;
  ageParticles(e, g);
  return e->emissionLeft >= 0.0f || e->liveCount > 0;
}

int32_t objectGone(partEMITTER* e, scnINSTANCE* object) {
  int32_t all = 1;
  for (int32_t i = 0; i < e->modifierCount; ++i) {
    partMODIFIER* m = e->modifiers[i];
    // The loop goes on after a 0 so that every modifier hears of the object and can drop its
    // pointer to it.
    if (!m->callback(PART_CB_OBJECT_GONE, m, e, object, 0.0f)) all = 0;
  }
  return all;
}

}  // namespace

// These messages must have no case in partProc: a broadcast may skip the handler for them, so a
// case added there might not be reached. Take a message out of this table before handling it.
const uint32_t PART_QUIET[PART_QUIET_COUNT] = {GMP_TIMER, GM_FRAME_TICK2, GMP_AFTER_CAMERA_CHANGE};

// ---- Internal functions shared in the module ------------------------------------

void _partNoteOnce(int key, const char* text) {
  // Each key from 0 to 31 owns one bit of gNotes, so key 3 uses the value 8; a key outside that
  // range is ignored, which also keeps the shift valid.
  if (key < 0 || key >= 32 || (gNotes & (1u << key))) return;
  gNotes |= 1u << key;
  vekLogPrintf(1, "%s\n", text);
}

// ---- Public functions: class and emitters ------------------------------------------

int partInitClass(uint32_t classId, int32_t priority) {
  if (!gmpRegisterClass(classId, PART_CLASS_NAME, partProc, priority)) return 0;
  gClassId = classId;
  // Frame broadcasts an emitter answers with 0 and nothing done: a broadcast
  // need not call each of them.
  gmpSetQuietMessages(partProc, PART_QUIET, PART_QUIET_COUNT);
  return 1;
}

int32_t partProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  auto* e = reinterpret_cast<partEMITTER*>(userData);
  switch (message) {
    case GMP_CREATE:
      if (!self) return 0;
      // The zeroed emitter made here is what partCreateEmitter later finds in the address's
      // userData and fills in.
      self->userData = reinterpret_cast<vekPtrInt>(vekCalloc(1, sizeof(partEMITTER)));
      return self->userData != 0;
    case GMP_DESTROY:
      if (e) destroy(e);
      if (self) self->userData = 0;
      return 1;
    case GMP_RENDER: {
      gmCAMERA* camera = GMP_RENDER.read(param);
      if (e && camera && (e->cameraFilter == -1 || e->cameraFilter == camera->index))
        partRendEmitter(&camera->camera, e);
      return 1;
    }
    case GMP_INIT_APP: return partRendInit();
    case GMP_TERM_APP: partRendTerm(); return 1;
    case GMP_TIMER_CLASS:
    case GMP_INIT_MAP:
    case GMP_TERM_MAP:
    case GMP_INIT: return 1;
    case GMP_TERM:
      if (self) _gmpDestroyAddress(self);
      return 1;
    case GM_INSTANCE_GONE:
      // A single 0 from the modifiers ends the emitter, whatever PART_KEEP says.
      if (e && self && !objectGone(e, GM_INSTANCE_GONE.read(param))) gmpSend(self, GMP_TERM, 0, self);
      return 1;
    case GM_FRAME_TICK3:
      if (!e || !self || gmpIsGMPIdle()) return 1;
      // An emitter with neither emission time nor counted particles left ends itself here unless
      // it has PART_KEEP. The message can free the emitter, so nothing may use it afterwards.
      if (!partStep(e, gmpElapsedTime) && !(e->flags & PART_KEEP)) gmpSend(self, GMP_TERM, 0, self);
      return 1;
    case GM_PART_KILL:
      if (e && e->particles) partKillParticles(e);
      return 1;
    default: return 0;
  }
}

partEMITTER* partCreateEmitter(const partEMITTER* descriptor, float lifetime, int32_t extra) {
  if (!gClassId || !descriptor || extra > PART_MAX_EXTRA) return nullptr;
  const int32_t number = gmpGetFreeNmb(gClassId);
  gmpADDRESS* a = gmpCreateAddress(gClassId, number, 0, nullptr, 0, -1);
  if (!a) return nullptr;
  auto* e = reinterpret_cast<partEMITTER*>(a->userData);
  // Only the owner's fields are taken; lists and pool start empty.
  *e = *descriptor;
  // The descriptor's lists and pool pointer must not survive the copy, or destroy would free
  // records and memory that belong to someone else.
  e->modifierCount = e->initCount = 0;
  std::memset(e->modifiers, 0, sizeof e->modifiers);
  std::memset(e->inits, 0, sizeof e->inits);
  e->particles = nullptr;
  e->classId = gClassId;
  e->number = static_cast<uint32_t>(number);
  if (!start(e, lifetime, extra)) {
    e->ownerBlock = nullptr;  // still the caller's
    _gmpDestroyAddress(a);
    return nullptr;
  }
  return e;
}

// Empties the pools but leaves the emitters alive, so those with emission time left go on
// emitting.
void partKillAll() {
  if (gClassId) gmpBroadcastClass(gClassId, GM_PART_KILL, 0, 0);
}

void partEndEmitter(partEMITTER* emitter) {
  if (emitter) gmpSendTo(emitter->classId, static_cast<int32_t>(emitter->number), GMP_TERM, 0, nullptr);
}

// Answers for free slots as well; a caller walking the pool has to skip particles whose life is
// below 0.
partPARTICLE* partGetParticle(partEMITTER* emitter, int32_t i) {
  return emitter && emitter->particles && inPool(emitter, i) ? slot(emitter, i) : nullptr;
}

void partKillParticles(partEMITTER* e) {
  int32_t i = e->liveHead;
  int32_t seen = 0;
  // This walk mainly tests the live list: a sound one ends at -1 within capacity steps, while a
  // stray index or a loop leaves another value and is logged.
  for (; inPool(e, i) && seen < e->capacity; ++seen) {
    partPARTICLE* p = slot(e, i);
    p->life = PART_LIFE_FREE;
    i = p->next;
  }
  if (i != -1) vekLogPrintf(kLogInconsistent, "Inconsistent emitter found\n");
  // Rebuilds from slot numbers alone, so damaged links do no harm. For capacity 3 the prev and
  // next pairs are -1 and 1, 0 and 2, 1 and -1.
  for (int32_t k = 0; k < e->capacity; ++k) {
    partPARTICLE* p = slot(e, k);
    p->life = PART_LIFE_FREE;
    p->prev = k - 1;
    p->next = k + 1 < e->capacity ? k + 1 : -1;
  }
  e->freeHead = e->capacity > 0 ? 0 : -1;
  e->liveHead = e->liveTail = e->stepTail = -1;
}

// ---- Public functions: modifiers and initialisers ---------------------------------------

partMODIFIER* partCreateModifier(partEMITTER* emitter, int32_t kind, partMODCB callback, uint32_t parameter,
                                 void* user) {
  return createRecord(emitter, kind, callback, parameter, user);
}

partMODIFIER* partCreateInit(partEMITTER* emitter, int32_t kind, partMODCB callback, uint32_t parameter,
                             void* user) {
  return createRecord(emitter, kind, callback, parameter, user);
}

int partAddModifier(partEMITTER* emitter, partMODIFIER* modifier) {
  return emitter ? addRecord(emitter, emitter->modifiers, &emitter->modifierCount, modifier)
                 : addRecord(nullptr, nullptr, nullptr, modifier);
}

int partAddInit(partEMITTER* emitter, partMODIFIER* init) {
  return emitter ? addRecord(emitter, emitter->inits, &emitter->initCount, init)
                 : addRecord(nullptr, nullptr, nullptr, init);
}

int32_t partModFollowProc(int32_t code, partMODIFIER* self, partEMITTER* emitter, void* arg, float) {
  auto* object = static_cast<scnINSTANCE*>(self->data);
  switch (code) {
    // The object is borrowed: the record keeps the bare pointer without PART_MODP_OWNS_DATA, and
    // the default case leaves it alone on PART_CB_FREE. A null object refuses the creation.
    case PART_CB_CREATE: self->data = arg; return arg != nullptr;
    case PART_CB_STEP:
      if (object) {
        r3dMGetPos(&object->placement, &emitter->position);
        emitter->matrix = object->placement;
      }
      return 1;
    case PART_CB_OBJECT_GONE:
      if (!object || PART_CB_OBJECT_GONE.read(arg) != object) return 1;
      // Clearing the pointer stops later steps from reading the object that is gone. The emitter
      // keeps its last position, while its orientation returns to identity.
      self->data = nullptr;
      emitter->matrix = r3dMIdentity;
      if (!(self->parameter & PART_MODP_END_WITH_OBJECT)) return 1;
      emitter->emissionLeft = -1.0f;
      return 0;
    default: return 1;
  }
}

int partCreateInitLife(partEMITTER* emitter, float base, float spread) {
  const float v[2] = {base, spread};
  return createInit(emitter, PART_INIT_LIFE, initLifeProc, v);
}

int partCreateInitVelocity(partEMITTER* emitter, const r3dV* direction, float spread) {
  if (!direction) return 0;
  const float v[4] = {direction->x, direction->y, direction->z, spread};
  return createInit(emitter, PART_INIT_VELOCITY, initVelocityProc, v);
}

int partCreateInitSize(partEMITTER* emitter, float widthBase, float widthSpread, float heightBase,
                       float heightSpread) {
  const float v[4] = {widthBase, widthSpread, heightBase, heightSpread};
  return createInit(emitter, PART_INIT_SIZE, initSizeProc, v);
}

int partSetInitLife(partEMITTER* emitter, float base, float spread) {
  const float v[2] = {base, spread};
  return setInit(emitter, PART_INIT_LIFE, v);
}

int partSetInitSize(partEMITTER* emitter, float widthBase, float widthSpread, float heightBase,
                    float heightSpread) {
  const float v[4] = {widthBase, widthSpread, heightBase, heightSpread};
  return setInit(emitter, PART_INIT_SIZE, v);
}

// ---- Public functions: emission and steps -------------------------------------------------

int partEmit(partEMITTER* e, const partPARTICLE* particle) {
  if (!e || !particle || !inPool(e, e->freeHead)) return 0;
  const int32_t i = e->freeHead;
  partPARTICLE* p = slot(e, i);
  e->freeHead = p->next;
  if (inPool(e, e->freeHead)) slot(e, e->freeHead)->prev = -1;
  else e->freeHead = -1;
  // Clears the owner's bytes as well, which the struct copy below does not reach, so nothing is
  // left from the slot's last particle.
  std::memset(p, 0, e->recordSize);
  *p = *particle;
  p->emitter = e;
  // Has to follow the copy, which would otherwise overwrite the new list links with the
  // template's.
  appendLive(e, i);
  p->red = e->red;
  p->green = e->green;
  p->blue = e->blue;
  const bool complete = (particle->flags & PARTP_COMPLETE) != 0;
  if (!complete) p->widthScale = p->heightScale = 1.0f;
  if (e->drawFlags & PART_DRAW_FRONT_END) p->flags |= PARTP_FRONT_END;
  p->texture = -1;
  if (complete) return 1;
  for (int32_t k = 0; k < e->initCount; ++k) {
    partMODIFIER* m = e->inits[k];
    m->callback(PART_CB_NEW_PARTICLE, m, e, p, 0.0f);
  }
  // Tested again on the particle because an initialiser may have set the flag and a life of its
  // own. With no life initialiser, a particle from partStdEmitter has lifetime 0 and dies the
  // first time it ages by a positive step.
  if (!(p->flags & PARTP_COMPLETE)) p->life = p->lifetime;
  return 1;
}

int partStdEmitter(partEMITTER* e, float t) {
  const float want = e->rate * t;
  int32_t n = 0;
  // Checked before the cast, so a huge product of rate and time is not converted to an integer.
  if (want >= static_cast<float>(e->capacity)) {
    n = e->capacity;  // more than the pool holds: nothing to carry
  } else if (want > 0.0f) {
    n = static_cast<int32_t>(want);
    e->remainder += want - static_cast<float>(n);
    // Rate 10 with steps of 0.25 wants 2.5 each time: the first step emits 2 and carries 0.5, the
    // second emits 2 and carries 1.0, which is not above 1, and the third reaches 1.5, emits 3 and
    // carries 0.5.
    if (e->remainder > 1.0f) {
      const float whole = std::trunc(e->remainder);
      n += static_cast<int32_t>(whole);
      e->remainder -= whole;
    }
  }
  // subStep has already taken off this step's time, so the step that crosses the end emits
  // nothing: an emission time of 0.1 with a first step of 0.15 gives no particles.
  if (e->emissionLeft < 0.0f) n = 0;
  e->emitted = n;
  const r3dV from = e->secondPosition;
  r3dV path;
  r3dVSub(&e->position, &from, &path);
  for (int32_t i = 0; i < n; ++i) {
    partPARTICLE tpl{};
    // Spreads the births along the path since the last step. Four particles sit at 0, 0.25, 0.5
    // and 0.75 of it; the end point is left out because the next path starts there.
    const float f = static_cast<float>(i) / static_cast<float>(n);
    tpl.position = r3dV{from.x + path.x * f, from.y + path.y * f, from.z + path.z * f};
    if (!partEmit(e, &tpl)) return 0;
  }
  return 1;
}

int partStep(partEMITTER* e, float t) {
  if (!e || !e->particles) return 0;
  e->flags &= ~PART_HIDDEN;
  if (!(e->flags & PART_SUBSTEP)) return subStep(e, t);
  r3dV v{0, 0, 0};
  if (t > 0.0f) {
    // Worked out once before the loop, because every subStep overwrites the second position with
    // the current one.
    r3dVSub(&e->secondPosition, &e->position, &v);
    r3dVScaleSelf(&v, 1.0f / t);
  }
  int answer = 1;
  // A step of 0.05 runs as 0.02, 0.02 and about 0.01. One of 0.001 or less runs no sub-step and
  // answers 1, so a tiny frame time does not end the emitter.
  for (float rest = t; rest > kSubStepRest;) {
    const float g = rest < kSubStep ? rest : kSubStep;
    e->position = r3dV{e->position.x + v.x * g, e->position.y + v.y * g, e->position.z + v.z * g};
    // A 0 is remembered but the remaining sub-steps still run, so the position covers the whole
    // step.
    if (!subStep(e, g)) answer = 0;
    const float next = rest - g;
    if (!(next < rest)) break;  // a step so long that the sub-steps no longer count it down
    rest = next;
  }
  return answer;
}

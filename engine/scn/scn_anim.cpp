// Scene object animation: starting sequences on their windows, advancing the
// time in three play modes, posing the tree from the tracks, skinning and
// cross-fades between sequences.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/scn/scn_local.h"

namespace {

// Moves a scene object's animation time and turns it into node matrices and skinned vertices.
// Starting or advancing a sequence changes the object's time, window and dirty bits; the tree is
// posed later, when scnUpdate calls scnApplyAnim and scnUpdateSkin. Cross-fades are the exception:
// scnStartAnim and scnAnimate pose the tree at once to capture the two end poses in the sequence's
// tracks, and the next update blends between them.
constexpr float kTiny = 1e-6f;
constexpr float kDefaultFade = 0.1f;
constexpr float kLeastFade = 0.01f;
constexpr float kFadePerUnit = 0.05f;  // seconds of cross-fade per unit of travel

enum : int32_t { kModeOnce = 0, kModeClamp = 1, kModeWrap = 2 };
enum : int32_t { kActionWrap = 0, kActionStop = 1 };

// The animation writes the local matrix of a node with a track; the
// placement root is left alone.
bool posable(const objINSTANCE* node, const scnSEQUENCE* seq) {
  return seq && seq->tracks && node->id >= 0 && node->id < seq->trackCount && !(node->flags & OBJ_PLACEMENT_ROOT);
}

scnSEQUENCE* current(const scnINSTANCE* o) {
  if (!o->seqs || o->seq < 0 || o->seq >= o->seqCount) return nullptr;
  return &o->seqs[o->seq];
}

// The common start of a sequence on the window [a, b].
void start(scnINSTANCE* o, int32_t n, bool windowed, float a, float b, float offset) {
  // Out-of-range numbers and an object without sequences count as -1, which means no animation.
  if (n < -1 || n >= o->seqCount || !o->seqs) n = -1;
  if (n >= 0 && (o->seqs[n].mode < kModeOnce || o->seqs[n].mode > kModeWrap)) return;
  o->fading = 0;
  if (n < 0) {
    // Must run while o->seq still names the old sequence: afterwards current() gives null and
    // scnApplyAnim could not evaluate a pending pose.
    scnUpdate(o, SCND_MATRICES | SCND_POSE);  // keep the last pose
    o->seq = -1;
    return;
  }
  // The skin bit also forces one posing of a zero-length sequence, which scnApplyAnim otherwise
  // skips.
  scnMarkDirty(o, SCND_POSE | SCND_SKIN);
  const scnSEQUENCE& s = o->seqs[n];
  float ws, we;
  if (s.mode == kModeOnce) {
    ws = windowed ? a : 0.0f;
    we = windowed ? b : s.length;
  } else {
    // The stored window is narrowed by what the caller cuts off each end. With length 2, stored
    // window 0.5 to 1.5 and a request of 0.25 to 1.75, it becomes 0.75 to 1.25.
    ws = windowed ? s.winStart + a : s.winStart;
    we = windowed ? s.winEnd + (b - s.length) : s.winEnd;
  }
  o->seq = int16_t(n);
  o->mode = s.mode;
  o->winStart = ws;
  o->winEnd = we;
  o->time = ws + offset;
  if (s.mode == kModeWrap) {
    // The offset counts from the window start, so it can pass the end: start 1.5 plus 1.0 on
    // length 2 gives 0.5.
    if (o->time > s.length) o->time -= s.length;
  } else if (o->time > we) {
    o->time = we;
  }
  if (o->seqVols) {
    o->curVol = o->seqVols[n];
    scnMarkDirty(o, SCND_CURVOL);
  }
}

// Advances the time of the current sequence; 1 at the window's edge.
int advance(scnINSTANCE* o, const scnSEQUENCE& s, float dt, int32_t action, float* overshoot) {
  const float c = dt * s.speed;
  if (std::fabs(c) < kTiny) return 0;
  float& t = o->time;
  const float a = o->winStart, b = o->winEnd;
  if (o->mode == kModeOnce || o->mode == kModeClamp) {
    if (b - a < kTiny) return 1;
    t += c;
    scnMarkDirty(o, SCND_POSE);
    if (t >= a && t <= b) return 0;
    if (action == kActionWrap) {
      // The excess re-enters at the other edge, limited to the window when the step is longer than
      // it. On 1 to 2, a time of 2.3 becomes 1.3, and 3.5 becomes 2.
      t = t > b ? std::min(a + (t - b), b) : std::max(t - a + b, a);
    } else if (action == kActionStop) {
      const float edge = t > b ? b : a;
      if (overshoot) *overshoot = t - edge;
      t = edge;
    }
    return 1;
  }
  if (o->mode != kModeWrap) return 0;
  t += c;
  // Here the time runs round the whole sequence; the window's edge is only a mark that a step may
  // cross.
  if (t > s.length) t -= s.length;
  if (t < 0.0f) t += s.length;
  scnMarkDirty(o, SCND_POSE);
  const bool forward = c > 0.0f;
  const bool crossed = forward ? (t - c < b && b < t) : (t < a && a < t - c);
  if (!crossed) return 0;
  if (action == kActionWrap) {
    t = forward ? a + (t - b) : b - (a - t);
  } else if (action == kActionStop) {
    const float edge = forward ? b : a;
    if (overshoot) *overshoot = t - edge;
    t = edge;
  }
  return 1;
}

struct PoseWalk {
  scnINSTANCE* o;
  scnSEQUENCE* s;
  bool blend;
  float t;  // blend factor
};

// Poses a node, then its children by passing itself to objForAllChild. While blending, the curves
// and the hidden bit are left alone and only the two captured matrices count.
int poseNode(objINSTANCE* node, void* user) {
  auto& w = *static_cast<PoseWalk*>(user);
  if (posable(node, w.s)) {
    scnSEQTRACK& tr = w.s->tracks[node->id];
    if (w.blend) {
      r3dMInterpolateTRS(&tr.fadeFrom, &tr.fadeTo, w.t, &node->local);
    } else if (!(tr.flags & SCNT_SKIP)) {
      node->local = tr.base;
      if (!(tr.flags & SCNT_BASEONLY)) {
        float v[9];
        for (int i = 0; i < 9; i++)
          v[i] = tr.curves[i] ? r3dSplEval(tr.curves[i], w.o->time, nullptr) : tr.defaults[i];
        r3dMComposeTRS(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], &node->local);
      }
      // A posed node is shown unless its visibility is zero now.
      if (tr.visibility && std::fabs(r3dSplEval(tr.visibility, w.o->time, nullptr)) < kTiny) {
        node->flags |= OBJ_HIDDEN;
        return 1;  // a hidden part keeps its children's pose
      }
      node->flags &= ~OBJ_HIDDEN;
    }
  }
  objForAllChild(node, poseNode, user);
  return 1;
}

// Calls `fn(node, track)` for every posable node of the tree.
template <typename F>
void forPosable(objINSTANCE* node, scnSEQUENCE* s, F& fn) {
  if (posable(node, s)) fn(node, s->tracks[node->id]);
  objINSTANCE* c = node->child;
  if (!c) return;
  do {
    objINSTANCE* next = c->next;
    forPosable(c, s, fn);
    c = next;
  } while (c && c != node->child);
}

// Needs current world matrices for the bones as well as the node. A hidden node ends the walk for
// its whole subtree.
void skinNode(objINSTANCE* node) {
  if (node->flags & OBJ_HIDDEN) return;
  r3dM inv;
  if (node->skinVertices && node->skinWeights && node->vertices && r3dMInverse(&node->world, &inv)) {
    const objSKINWEIGHT* end = node->skinWeights + node->skinWeightCount;
    for (int32_t i = 0; i < node->vertexCount; i++) {
      const objSKINVERTEX& sv = node->skinVertices[i];
      // A vertex without weights, or whose range leaves the node's weight array, keeps its last
      // position.
      if (sv.count <= 0 || !sv.first || sv.first < node->skinWeights || sv.first + sv.count > end) continue;
      r3dV p{0, 0, 0};
      for (int32_t k = 0; k < sv.count; k++) {
        const objSKINWEIGHT& w = sv.first[k];
        if (!w.bone) continue;
        r3dV q;
        r3dMTransformPoint(&w.position, &q, &w.bone->world);
        // Weights are used as stored, without normalising: 0.75 at x 4 and 0.25 at x 8 give 5.
        p.x += w.weight * q.x, p.y += w.weight * q.y, p.z += w.weight * q.z;
      }
      r3dMTransformPoint(&p, &node->vertices[i], &inv);
    }
    // The driver refreshes the node's vertex buffer.
    node->changeMask |= 0x11;
    node->flags |= OBJ_CHANGED;
  }
  objINSTANCE* c = node->child;
  if (!c) return;
  do {
    skinNode(c);
    c = c->next;
  } while (c != node->child);
}

}  // namespace

int32_t scnFindSeqName(const scnINSTANCE* o, const char* name) {
  if (!o || !name || !o->seqs) return -1;
  for (int32_t i = 0; i < o->seqCount; i++)
    if (std::strcmp(o->seqs[i].name, name) == 0) return i;
  return -1;
}

void scnSetAnim(scnINSTANCE* o, int32_t seq, float offset) {
  if (o) start(o, seq, false, 0, 0, offset);
}

void scnSetAnimWindow(scnINSTANCE* o, int32_t seq, float a, float b, float offset) {
  if (o) start(o, seq, true, a, b, offset);
}

// Returns 1 at the window's edge, at the end of a fade, and when there is nothing to animate.
// During a fade the action is ignored, the time wraps and the overshoot stays 0.
int scnAnimate(scnINSTANCE* o, float dt, int32_t action, float* overshoot) {
  if (overshoot) *overshoot = 0.0f;
  if (!o) return 1;
  scnSEQUENCE* s = current(o);
  if (o->fading && s) {
    o->fadeElapsed += dt;
    scnMarkDirty(o, SCND_POSE);
    if (o->fadeElapsed > o->fadeDuration) {
      o->fading = 0;
      return 1;
    }
    advance(o, *s, dt, kActionWrap, nullptr);
    // The target pose moves on with the new sequence's time.
    o->fading = 0;
    // This leaves the unblended target in the tree; the pose bit set above makes the next update
    // write the blend over it.
    PoseWalk w{o, s, false, 0};
    poseNode(o->tree, &w);
    auto keep = [](objINSTANCE* node, scnSEQTRACK& tr) { tr.fadeTo = node->local; };
    forPosable(o->tree, s, keep);
    o->fading = 1;
    return 0;
  }
  if (!s) return 1;
  return advance(o, *s, dt, action, overshoot);
}

void scnApplyAnim(scnINSTANCE* o) {
  if (!o || !o->tree) return;
  scnSEQUENCE* s = current(o);
  if (!s) return;
  if (!(o->dirty & SCND_SKIN) && s->length < kTiny) return;
  PoseWalk w{o, s, o->fading != 0, 1.0f};
  if (w.blend && o->fadeDuration > kTiny) w.t = std::clamp(o->fadeElapsed / o->fadeDuration, 0.0f, 1.0f);
  poseNode(o->tree, &w);
  o->dirty |= SCND_NORMALS | SCND_BOXES | SCND_MATRICES | SCND_ALLVOLS;
}

void scnUpdateSkin(scnINSTANCE* o) {
  if (!o || !o->tree) return;
  if (o->dirty & SCND_MATRICES) {
    objUpdateWorldMatrix(o->tree);
    o->dirty &= ~SCND_MATRICES;
  }
  skinNode(o->tree);
}

void scnStartAnim(scnINSTANCE* o, int32_t n, float offset, float fade) {
  if (!o) return;
  // The pose faded from is the one the object shows now.
  if (o->tree && current(o)) scnUpdate(o, SCND_POSE);
  o->prevSeq = o->seq;
  o->prevTime = o->time;
  o->reqSeq = n;
  o->reqOffset = offset;
  o->fading = 0;
  scnSetAnim(o, n, offset);
  scnSEQUENCE* s = current(o);
  if (n < 0 || !s || o->seq != n || !o->tree) {
    o->startOffset = offset;
    return;
  }
  // Taken before scnApplyAnim overwrites the local matrices with the new pose.
  auto keepFrom = [](objINSTANCE* node, scnSEQTRACK& tr) { tr.fadeFrom = node->local; };
  forPosable(o->tree, s, keepFrom);
  scnApplyAnim(o);
  float needed = 0.0f;
  auto keepTo = [&needed](objINSTANCE* node, scnSEQTRACK& tr) {
    tr.fadeTo = node->local;
    r3dV a, b, xa, xb;
    r3dMGetPos(&tr.fadeFrom, &a);
    r3dMGetPos(&tr.fadeTo, &b);
    r3dMGetXAxis(&tr.fadeFrom, &xa);
    r3dMGetXAxis(&tr.fadeTo, &xb);
    r3dV d{b.x - a.x, b.y - a.y, b.z - a.z};
    // The node that changes most sets the time: 1 unit of travel or an angle of 9 both ask for
    // 0.05.
    needed = std::max({needed, kFadePerUnit * r3dVLength(&d), r3dVAngle(&xa, &xb) / 180.0f});
  };
  forPosable(o->tree, s, keepTo);
  if (fade < 0.0f) fade = kDefaultFade;
  // The caller's fade is an upper limit: needed 0.3 with the default gives 0.1. At or below
  // kLeastFade the tree simply stays in the new pose.
  const float duration = std::min(needed, fade);
  if (duration > kLeastFade) {
    o->fading = 1;
    o->fadeElapsed = 0.0f;
    o->fadeDuration = duration;
    scnMarkDirty(o, SCND_POSE);
  }
  o->startOffset = offset;
}

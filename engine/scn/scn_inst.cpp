// Scene objects: the dirty-bit protocol, the placement descriptor, bounding
// volumes with their enclosing spheres, per-sequence volumes, volume tests,
// transform setters and script values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/framework/vek.h"
#include "core/messages/scripts/scrp.h"
#include "engine/scn/scn_local.h"
#include "math/geometry/r3dgeo.h"

namespace {

// Keeps what is derived from a scene object's placement and pose in step with them. Setters change
// the placement and mark dirty bits through scnMarkDirty, which spreads them to whatever depends
// on them; scnUpdate later redoes the requested parts in a fixed order, from the root matrix
// through pose, world matrices and boxes to volumes. Boxes, prisms and spheres are stored as
// offsets from a carrier point, from which updateVolume rebuilds them after a move. The near and
// ray tests call scnUpdate themselves before reading a shape. Script values come from the object
// first, then its prototype.
constexpr float kGrowFactor = 0.5f;
constexpr float kEnclosingSlack = 0.0015f;

r3dV placementPos(const scnINSTANCE* o) {
  r3dV p;
  r3dMGetPos(&o->placement, &p);
  return p;
}

r3dV add(r3dV a, r3dV b) { return r3dV{a.x + b.x, a.y + b.y, a.z + b.z}; }
r3dV sub(r3dV a, r3dV b) { return r3dV{a.x - b.x, a.y - b.y, a.z - b.z}; }
r3dV scale(r3dV a, float s) { return r3dV{a.x * s, a.y * s, a.z * s}; }
float length(r3dV a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

r3dV boxCentre(const BBOX& b) {
  return r3dV{(b.minx + b.maxx) * 0.5f, (b.miny + b.maxy) * 0.5f, (b.minz + b.maxz) * 0.5f};
}
float boxHalfDiagonal(const BBOX& b) {
  return length(r3dV{b.maxx - b.minx, b.maxy - b.miny, b.maxz - b.minz}) * 0.5f;
}

// Where a volume's local shape is anchored in the world.
r3dV carrier(const scnINSTANCE* o, const scnBVOL& v) {
  if (!v.node) return placementPos(o);
  r3dV node, model;
  objGetWorldPos(v.node, &node);
  r3dM m;
  scnGetModelMatrix(o, &m);
  r3dMGetPos(&m, &model);
  // The node's world position plus the model matrix's offset from the placement: node x 15,
  // placement x 10 and model x 12 give 17. initVolume stores offsets from this point and
  // updateVolume adds them back, so both must use the same formula.
  return add(node, sub(model, placementPos(o)));
}

// Reads the layout r3dBPrizmDelta leaves in local.f: four x and z pairs for the base, then the
// lowest and highest y, all relative to the carrier.
void prismBaseFromDelta(BPRIZM& prism, const float* d, r3dV c) {
  prism.count = 4;
  for (int i = 0; i < 4; i++) prism.c[i] = r2dV{c.x + d[2 * i], c.z + d[2 * i + 1]};
  prism.ymin = c.y + d[8];
  prism.ymax = c.y + d[9];
}

// Derives the centre and radius from the shape as it stands in the world, so the shape must be up
// to date first. Types without a case, and a face volume without a node, keep the sphere they had.
void enclosingSphere(scnINSTANCE* o, scnBVOL& v) {
  switch (v.type) {
    case SCNV_BOX:
      v.centre = boxCentre(v.shape.box);
      v.radius = boxHalfDiagonal(v.shape.box);
      break;
    case SCNV_PRISM: {
      r3dV c[8];
      r3dBPrizmCorners(&v.shape.prism, c);
      v.centre = scale(add(c[0], c[6]), 0.5f);
      v.radius = length(sub(c[6], c[0])) * 0.5f;
      break;
    }
    case SCNV_SPHERE:
      v.centre = v.shape.sphere.centre;
      v.radius = v.shape.sphere.radius;
      break;
    case SCNV_FACES:
      if (v.node) {
        v.centre = boxCentre(v.node->box);
        v.radius = boxHalfDiagonal(v.node->box);
      }
      break;
    case SCNV_OBOX: {
      // The three edges add up to the diagonal from the origin corner: edges of 2, 2 and 1 put the
      // centre at 1, 1, 0.5 from it, with radius 1.5.
      const r3dV sum = add(add(v.shape.obox.e1, v.shape.obox.e2), v.shape.obox.e3);
      v.centre = add(v.shape.obox.origin, scale(sum, 0.5f));
      v.radius = length(sum) * 0.5f;
      break;
    }
    default: break;  // a cylinder keeps what its constraint gave it
  }
  if ((v.flags & SCNV_F_GROW) && o->tree) {
    BSPHERE s{v.centre, v.radius};
    objExtendSphere(o->tree, &s);
    v.centre = s.centre;
    v.radius = s.radius;
  }
}

bool sphereHolds(const scnBVOL& v, const r3dV* points, int32_t n) {
  const float r = v.radius + kEnclosingSlack;
  for (int32_t i = 0; i < n; i++)
    if (length(sub(points[i], v.centre)) > r) return false;
  return true;
}

// Checks whether a radius taken from the prototype covers the shape, so that scnMakeVolumes can
// replace it when it is too small. Boxes and prisms are tested by their corners; face volumes and
// growing ones by vertices, the latter over the whole tree.
bool enclosingHoldsShape(scnINSTANCE* o, const scnBVOL& v) {
  r3dV c[8];
  switch (v.type) {
    case SCNV_BOX: r3dBBoxCorners(&v.shape.box, c); break;
    case SCNV_PRISM: r3dBPrizmCorners(&v.shape.prism, c); break;
    case SCNV_OBOX: r3dOBoxCorners(&v.shape.obox, c); break;
    default: c[0] = v.centre; break;
  }
  if ((v.type == SCNV_BOX || v.type == SCNV_PRISM || v.type == SCNV_OBOX) && !sphereHolds(v, c, 8)) return false;
  if (v.type == SCNV_FACES || (v.flags & SCNV_F_GROW)) {
    objINSTANCE* node = (v.flags & SCNV_F_GROW) ? o->tree : v.node;
    if (!node) return true;
    auto* pts = static_cast<r3dV*>(vekMalloc(sizeof(r3dV) * OBJ_GATHER_MAX));
    if (!pts) return true;
    const int32_t n = objGetWorldVertices(node, OBJ_GATHER_MAX, pts);
    const bool ok = n < 0 || sphereHolds(v, pts, n);
    vekFree(pts);
    return ok;
  }
  return true;
}

// The transform scratch belongs to the scene, so it is grown to the node's vertex count first. An
// object without a scene hands over an empty buffer.
int faceNormals(scnINSTANCE* o, objINSTANCE* node) {
  if (!node) return 0;
  if (o->scene && !scnGrowWorkBuffer(o->scene, objGetMaxVertexCount(node))) return 0;
  objWORK none{0, nullptr};
  return objCalcFaceNormals(node, o->scene ? &o->scene->work : &none);
}

// Brings one volume's world shape to its carrier.
void updateVolume(scnINSTANCE* o, scnBVOL& v, bool withFaces) {
  // A volume on a hidden node keeps its last shape and place.
  if (v.node && (v.node->flags & OBJ_HIDDEN)) return;
  const r3dV c = carrier(o, v);
  const float* d = v.local.f;
  switch (v.type) {
    case SCNV_BOX:
      // The offsets are added unrotated, so the box stays aligned to the world axes when the
      // object turns; its size, and therefore its radius, does not change.
      v.shape.box = BBOX{c.x + d[0], c.y + d[1], c.z + d[2], c.x + d[3], c.y + d[4], c.z + d[5]};
      v.centre = boxCentre(v.shape.box);
      break;
    case SCNV_PRISM: {
      prismBaseFromDelta(v.shape.prism, d, c);
      r3dV k[8];
      r3dBPrizmCorners(&v.shape.prism, k);
      v.centre = scale(add(k[0], k[6]), 0.5f);
      break;
    }
    case SCNV_SPHERE:
      v.shape.sphere.centre = add(c, r3dV{d[0], d[1], d[2]});
      v.centre = v.shape.sphere.centre;
      break;
    case SCNV_OBOX: {
      r3dM m;
      // This type turns with the object, because its local corner and edges go through the model
      // matrix.
      scnGetModelMatrix(o, &m);
      const r3dOBOX local{{d[0], d[1], d[2]}, {d[3], d[4], d[5]}, {d[6], d[7], d[8]}, {d[9], d[10], d[11]}};
      r3dOBoxTransform(&m, &local, &v.shape.obox);
      const r3dV sum = add(add(v.shape.obox.e1, v.shape.obox.e2), v.shape.obox.e3);
      v.centre = add(v.shape.obox.origin, scale(sum, 0.5f));
      break;
    }
    case SCNV_FACES:
      if (!withFaces || !v.node) break;
      faceNormals(o, v.node);
      v.centre = boxCentre(v.node->box);
      v.radius = boxHalfDiagonal(v.node->box);
      break;
    default: break;
  }
}

void updateVolumes(scnINSTANCE* o, bool withFaces) {
  for (int32_t i = 0; i < o->volCount; i++) updateVolume(o, o->vols[i], withFaces);
}

// Initialises a volume from its node's world box and position.
void initVolume(scnINSTANCE* o, scnBVOL& v, float s) {
  objINSTANCE* node = v.node ? v.node : o->tree;
  const r3dV c = carrier(o, v);
  const BBOX& nb = node->box;
  const r3dV mid = boxCentre(nb);
  switch (v.type) {
    case SCNV_BOX: {
      // Scales about the middle: a side from 0 to 4 with s 0.5 becomes 1 to 3.
      const r3dV h{(nb.maxx - nb.minx) * 0.5f * s, (nb.maxy - nb.miny) * 0.5f * s, (nb.maxz - nb.minz) * 0.5f * s};
      v.shape.box = BBOX{mid.x - h.x, mid.y - h.y, mid.z - h.z, mid.x + h.x, mid.y + h.y, mid.z + h.z};
      r3dBBoxDelta(&c, &v.shape.box, v.local.f);
      break;
    }
    case SCNV_PRISM:
      objCalcBPrizm(node, &v.shape.prism);
      r3dBPrizmDelta(&c, &v.shape.prism, v.local.f);
      break;
    case SCNV_SPHERE: {
      v.shape.sphere = BSPHERE{mid, s * boxHalfDiagonal(nb)};
      const r3dV d = sub(mid, c);
      v.local.f[0] = d.x, v.local.f[1] = d.y, v.local.f[2] = d.z;
      break;
    }
    case SCNV_FACES: faceNormals(o, node); break;
    default: break;
  }
  enclosingSphere(o, v);
}

// Builds a volume of a kind from a box and a sphere of the object's tree.
void buildVolume(scnINSTANCE* o, scnBVOL& v, int32_t kind, uint32_t mode, BBOX box, BSPHERE sphere, r3dV pos) {
  std::memset(&v.local, 0, sizeof v.local);
  v.type = kind;
  const r3dV c = placementPos(o);
  if (kind == SCNV_BOX || kind == SCNV_OBOX) {
    // 0x100 swaps the measured box for a cube around pos with the sphere's radius; 0x200 does so
    // in x and z alone and keeps the measured height.
    if (kind == SCNV_BOX && (mode & 0x100)) {
      const float r = sphere.radius;
      box = BBOX{pos.x - r, pos.y - r, pos.z - r, pos.x + r, pos.y + r, pos.z + r};
    } else if (kind == SCNV_BOX && (mode & 0x200)) {
      const float r = sphere.radius;
      box.minx = pos.x - r, box.maxx = pos.x + r, box.minz = pos.z - r, box.maxz = pos.z + r;
    }
    const r3dV e{box.maxx - box.minx, box.maxy - box.miny, box.maxz - box.minz};
    // Each side moves out by half the extent, doubling the size: 0 to 2 becomes -1 to 3. The
    // margin leaves room for poses other than the measured one.
    box = BBOX{box.minx - kGrowFactor * e.x, box.miny - kGrowFactor * e.y, box.minz - kGrowFactor * e.z,
               box.maxx + kGrowFactor * e.x, box.maxy + kGrowFactor * e.y, box.maxz + kGrowFactor * e.z};
    if (kind == SCNV_BOX) {
      v.shape.box = box;
      r3dBBoxDelta(&c, &box, v.local.f);
    } else {
      const r3dOBOX ob{{box.minx, box.miny, box.minz},
                       {box.maxx - box.minx, 0, 0},
                       {0, box.maxy - box.miny, 0},
                       {0, 0, box.maxz - box.minz}};
      v.shape.obox = ob;
      const float f[12] = {ob.origin.x, ob.origin.y, ob.origin.z, ob.e1.x, ob.e1.y, ob.e1.z,
                           ob.e2.x,     ob.e2.y,     ob.e2.z,     ob.e3.x, ob.e3.y, ob.e3.z};
      std::memcpy(v.local.f, f, sizeof f);
    }
  } else if (kind == SCNV_SPHERE) {
    sphere.radius += kGrowFactor * sphere.radius;
    v.shape.sphere = sphere;
    const r3dV d = sub(sphere.centre, c);
    v.local.f[0] = d.x, v.local.f[1] = d.y, v.local.f[2] = d.z;
  }
  enclosingSphere(o, v);
}

// The box and sphere of the tree in its current pose.
void measurePose(scnINSTANCE* o, r3dV pos, BBOX* box, BSPHERE* sphere) {
  *box = BBOX{2000000.0f, 2000000.0f, 2000000.0f, -2000000.0f, -2000000.0f, -2000000.0f};
  *sphere = BSPHERE{pos, 0.0f};
  // Asking for boxes also brings pose, skin and matrices up to date, so the sequence just set is
  // what gets measured.
  scnUpdate(o, SCND_BOXES);
  if (!(o->tree->flags & OBJ_BOX_INVALID)) {
    const BBOX& b = o->tree->box;
    box->minx = std::min(box->minx, b.minx), box->miny = std::min(box->miny, b.miny);
    box->minz = std::min(box->minz, b.minz), box->maxx = std::max(box->maxx, b.maxx);
    box->maxy = std::max(box->maxy, b.maxy), box->maxz = std::max(box->maxz, b.maxz);
  }
  objExtendSphere(o->tree, sphere);
}

// The local matrices and hidden bits of a tree, in walk order.
struct SavedPose {
  // Entries are matched by position alone, so the tree must not gain, lose or reorder nodes
  // between saving and restoring.
  std::vector<std::pair<r3dM, uint32_t>> nodes;
};

void walkPose(objINSTANCE* node, SavedPose& pose, bool restore, size_t& i) {
  if (restore) {
    if (i >= pose.nodes.size()) return;
    node->local = pose.nodes[i].first;
    node->flags = (node->flags & ~OBJ_HIDDEN) | pose.nodes[i].second;
    i++;
  } else {
    pose.nodes.emplace_back(node->local, node->flags & OBJ_HIDDEN);
  }
  objINSTANCE* c = node->child;
  if (!c) return;
  do {
    walkPose(c, pose, restore, i);
    c = c->next;
  } while (c != node->child);
}

// These are fields that scnSetAnim overwrites; a running cross-fade is not kept, since scnSetAnim
// also ends it.
struct AnimState {
  int16_t seq;
  float time, winStart, winEnd;
  int32_t mode;
};

AnimState saveAnim(const scnINSTANCE* o) { return AnimState{o->seq, o->time, o->winStart, o->winEnd, o->mode}; }

void restoreAnim(scnINSTANCE* o, const AnimState& s) {
  o->seq = s.seq, o->time = s.time, o->winStart = s.winStart, o->winEnd = s.winEnd, o->mode = s.mode;
  scnMarkDirty(o, SCND_POSE | SCND_SKIN);
  // scnSetAnim also replaced curVol, so it has to be copied again from the sequence now in force.
  if (o->seq >= 0 && o->seqVols && o->seq < o->seqCount) {
    o->curVol = o->seqVols[o->seq];
    scnMarkDirty(o, SCND_CURVOL);
  }
}

// Volume count of the prototype's per-sequence array (at least one).
int32_t protoSeqVolCount(const scnPROTO* p) { return p->seqCount > 0 ? p->seqCount : 1; }

}  // namespace

// ---- Dirty bits ------------------------------------------------------------

void scnMarkDirty(scnINSTANCE* o, uint32_t r) {
  if (!o) return;
  const bool faces = o->flags & SCNF_FACEVOL;
  const bool placeVol = o->flags & SCNF_PLACEVOL;
  // Spreads each request to everything computed from it, so callers name only what they changed.
  // Matrices reach normals and boxes, and a pose reaches matrices too. Volumes follow unless
  // SCNF_PLACEVOL says that the placement alone moves them.
  uint32_t d = 0;
  if (r & 0x01) d |= 0x01 | (faces ? 0x20 : 0);
  if (r & 0x02) d |= 0x02 | (faces ? 0xA0 : 0);
  if (r & 0x04) d |= 0x07 | (placeVol ? 0 : 0xA0);
  if (r & 0x08) d |= 0x0F | (placeVol ? 0 : 0xA0);
  if (r & 0x10) d |= 0x10 | (placeVol ? 0 : 0xA0);
  if (r & 0x20) d |= 0xA0;
  if (r & 0x40) d |= 0x40;
  if (r & 0x80) d |= 0x80;
  // A move touches everything except pose and skin: 0x3E7 lacks just 0x08 and 0x10, so the curves
  // are not evaluated again.
  if (r & 0x100) d |= 0x3E7;
  if (r & 0x200) d |= 0x200;
  o->dirty |= d;
}

// The reverse of scnMarkDirty: each request is widened to what it depends on, then only the
// widened bits that are also dirty are redone. A request for boxes (0x02) becomes 0x1E, which adds
// matrices, pose and skin; normals (0x01) become 0x1D, without boxes.
void scnUpdate(scnINSTANCE* o, uint32_t r) {
  if (!o) return;
  const bool faces = o->flags & SCNF_FACEVOL;
  const bool placeVol = o->flags & SCNF_PLACEVOL;
  // Face volumes read node boxes, so they need 0x02 as well; volumes carried by nodes need
  // matrices and pose; one carried by the placement needs none of these.
  const uint32_t volExtra = (faces ? 0x1Eu : 0u) | (placeVol ? 0u : 0x1Cu);
  uint32_t w = 0;
  if (r & 0x01) w |= 0x1D;
  if (r & 0x02) w |= 0x1E;
  if (r & 0x04) w |= 0x1C;
  if (r & 0x08) w |= 0x18;
  if (r & 0x10) w |= 0x10;
  if (r & 0x20) w |= 0x20 | volExtra;
  if (r & 0x80) w |= 0x80 | volExtra;
  w |= r & (0x40 | 0x200);

  // A pending placement reaches the root whatever was asked.
  if (o->dirty & SCND_PLACEMENT) {
    // World matrices are built from the root's local matrix, so this has to precede the matrix
    // step.
    if (o->tree) o->tree->local = o->placement;
    o->dirty &= ~SCND_PLACEMENT;
  }
  // Each step reads o->dirty afresh, because earlier ones change it: scnApplyAnim sets the matrix,
  // box, normal and volume bits, and scnUpdateSkin may clear the matrix bit again.
  if (w & o->dirty & (SCND_POSE | SCND_SKIN)) {
    if (o->updateCB) {
      o->updateCB(o, o->updateUser);
    } else {
      scnApplyAnim(o);
      scnUpdateSkin(o);
    }
    // Cleared only now, since scnApplyAnim tests the skin bit to decide about a zero-length
    // sequence. A pose or skin bit that the callback sets is dropped here as well.
    o->dirty &= ~(SCND_POSE | SCND_SKIN);
  }
  if (w & o->dirty & SCND_MATRICES) {
    if (o->tree) objUpdateWorldMatrix(o->tree);
    o->dirty &= ~SCND_MATRICES;
  }
  if (w & o->dirty & SCND_BOXES) {
    if (o->tree) objCalcBoxTree(o->tree);
    o->dirty &= ~SCND_BOXES;
  }
  if (w & o->dirty & SCND_NORMALS) {
    if (o->tree) faceNormals(o, o->tree);
    o->dirty &= ~SCND_NORMALS;
  }
  if (w & o->dirty & SCND_ALLVOLS) {
    updateVolumes(o, true);
    o->dirty &= ~(SCND_ALLVOLS | SCND_VOLS);
  }
  if (w & o->dirty & SCND_VOLS) {
    updateVolumes(o, false);
    o->dirty &= ~SCND_VOLS;
  }
  if (w & o->dirty & SCND_INVERSE) {
    r3dMInverse(&o->placement, &o->invPlacement);
    o->dirty &= ~SCND_INVERSE;
  }
  if (w & o->dirty & SCND_CURVOL) {
    updateVolume(o, o->curVol, false);
    o->dirty &= ~SCND_CURVOL;
  }
}

void scnSetUpdateCB(scnINSTANCE* o, scnUPDATECB callback, uint32_t user) {
  if (!o) return;
  o->updateCB = callback;
  o->updateUser = user;
}

// ---- Placement -------------------------------------------------------------

void scnInitPlacement(const objINSTANCE* node, const char* parentName, scnPLACEMENT* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  out->seq = -1;
  out->forward = r3dV{0, 0, 1};
  out->up = r3dV{0, 1, 0};
  out->scale = 1.0f;
  out->childMatrix = r3dMIdentity;
  out->matrix = r3dMIdentity;
  const char* nodeName = node ? node->name : "";
  char name[2 * OBJ_NAME_SIZE + 2];
  if (parentName) std::snprintf(name, sizeof name, "%.63s.%.63s", parentName, nodeName);
  else std::snprintf(name, sizeof name, "%.63s", nodeName);
  _scnCopyName(out->name, name);
}

void scnApplyPlacement(scnINSTANCE* o, const scnPLACEMENT* placement) {
  if (!o) return;
  scnPLACEMENT def;
  if (!placement) {
    scnInitPlacement(nullptr, nullptr, &def);
    placement = &def;
  }
  const scnPLACEMENT& p = *placement;
  if (p.flags & SCNP_MATRIX) scnSetMatrix(o, &p.matrix, R3D_SET);
  else scnSetPosAxes(o, &p.pos, &p.forward, &p.up);
  if (p.flags & SCNP_WINDOW) scnSetAnimWindow(o, p.seq, p.winStart, p.winEnd, p.startTime);
  else scnSetAnim(o, p.seq, p.startTime);
  o->scale = p.scale;
  // Set even when the descriptor has none, so a null descriptor clears the object's script.
  o->script = p.script;
  objINSTANCE* child = o->tree ? o->tree->child : nullptr;
  if (child) {
    // Scale lives in the child's matrix, not in the placement, and reaches the model matrix
    // through scnGetModelMatrix. A child matrix from the descriptor replaces the whole local
    // matrix, and p.scale is then not applied to it.
    if (p.flags & SCNP_CHILDMATRIX) child->local = p.childMatrix;
    else if (child->flags & OBJ_PLACEMENT_ROOT) r3dMScale(&child->local, p.scale, p.scale, p.scale, R3D_GLOBAL);
  }
  scnMarkDirty(o, SCND_PLACEMENT);
  if (p.name[0]) _scnCopyName(o->name, p.name);
}

// ---- Volumes ---------------------------------------------------------------

int scnProtoSetData(scnPROTO* proto, scnBVOL* seqVols) {
  if (!proto) return 0;
  // A prototype without volumes gets one box on its tree. The radius -1 makes scnMakeVolumes keep
  // the sphere it computes, since that takes over positive radii only.
  if (proto->volCount <= 0 || !proto->vols) {
    vekFree(proto->vols);
    proto->vols = static_cast<scnBVOL*>(vekCalloc(1, sizeof(scnBVOL)));
    if (!proto->vols) return 0;
    proto->volCount = 1;
    proto->vols[0].type = SCNV_BOX;
    proto->vols[0].node = proto->tree;
    proto->vols[0].radius = -1.0f;
    proto->volScale = 1.0f;
  }
  // Ownership passes here, so a failed call above leaves seqVols with the caller. Handing in the
  // array already held must not free it.
  if (seqVols && seqVols != proto->seqVols) {
    _scnFreeVolumes(proto->seqVols, protoSeqVolCount(proto));
    proto->seqVols = seqVols;
  }
  return 1;
}

// Measures the volumes in the prototype's initial sequence and time, whatever the object is
// playing, and puts the animation state back at the end. When it returns 0, the arrays made so far
// stay with the object.
int scnMakeVolumes(scnINSTANCE* o, scnPROTO* proto) {
  if (!o || !proto) return 0;
  if (!o->tree) {
    if (!(o->flags & SCNF_NOCONSTRAINTS)) {
      o->vols = static_cast<scnBVOL*>(vekCalloc(1, sizeof(scnBVOL)));
      if (!o->vols) return 0;
      o->volCount = 1;
      o->vols[0].type = SCNV_SPHERE;
      o->vols[0].shape.sphere.radius = 0.1f;
      o->vols[0].radius = 0.1f;
      o->volScale = 1.0f;
    }
    return scnMakeSeqVolumes(o, SCNV_SPHERE, 0.0f);
  }
  const AnimState saved = saveAnim(o);
  if (o->seqCount > 0) scnSetAnim(o, proto->initSeq, proto->initTime);
  scnUpdate(o, SCND_MATRICES | SCND_BOXES);

  o->volScale = proto->volScale;
  if (proto->volCount > 0 && proto->vols) {
    o->vols = static_cast<scnBVOL*>(vekCalloc(size_t(proto->volCount), sizeof(scnBVOL)));
    if (!o->vols) return 0;
    o->volCount = proto->volCount;
  }
  for (int32_t i = 0; i < o->volCount; i++) {
    const scnBVOL& pv = proto->vols[i];
    scnBVOL& v = o->vols[i];
    v.type = pv.type;
    v.flags = pv.flags;
    if (pv.type == SCNV_CYLINDER) v.shape.cyl = pv.shape.cyl;
    // pv.node belongs to the prototype's tree, so its counterpart in the object's own tree is
    // found by name; without a match the root carries the volume.
    v.node = pv.node ? objFindNameAll(o->tree, pv.node->name) : nullptr;
    if (!v.node) v.node = o->tree;
    // objGetBoundSphere finds the volume by this index. When two volumes share a node, the later
    // one wins.
    v.node->boundVolume = i;
    initVolume(o, v, o->volScale);
    if (v.type == SCNV_FACES) o->flags |= SCNF_FACEVOL;
    // A radius from the prototype grows with the object, 2 at scale 1.5 giving 3, but is dropped
    // again if the shape does not fit into it.
    if (pv.radius > 0.0f) v.radius = o->scale * pv.radius;
    if (!enclosingHoldsShape(o, v)) enclosingSphere(o, v);
  }
  // A single volume on the root needs no node: with the placement as carrier, changes of pose no
  // longer make it dirty.
  if (o->volCount == 1 && o->vols[0].node == o->tree && o->vols[0].type != SCNV_FACES) {
    o->vols[0].node = nullptr;
    o->flags |= SCNF_PLACEVOL;
  }
  // Negative means take it from the tree's box. The volume scale applies either way: half diagonal
  // 1.5 at scale 2 gives 3.
  if (o->radius < 0.0f) {
    scnUpdate(o, SCND_BOXES);
    o->radius = boxHalfDiagonal(o->tree->box);
  }
  o->radius *= o->volScale;

  int ok = 1;
  if (o->flags & SCNF_INSTBOX) {
    ok = scnMakeSeqVolumes(o, SCNV_BOX, 0.0f);
  } else {
    const int32_t n = protoSeqVolCount(proto);
    if (proto->seqVols) {
      if (o->seqCount > 0) {
        o->seqVols = static_cast<scnBVOL*>(vekCalloc(size_t(o->seqCount), sizeof(scnBVOL)));
        if (!o->seqVols) return 0;
        // The object may have a different number of sequences from the prototype, so the smaller
        // count limits the copy; slots left cleared have type SCNV_NONE and are measured below.
        std::memcpy(o->seqVols, proto->seqVols, sizeof(scnBVOL) * size_t(std::min<int32_t>(n, o->seqCount)));
        for (int32_t i = 0; i < o->seqCount; i++) o->seqVols[i].flags |= SCNV_F_GROW;
      } else {
        o->curVol = proto->seqVols[0];
      }
    }
    ok = scnMakeSeqVolumes(o, SCNV_SPHERE | 0x400, 0.0f);
    // The first object measured shares its result: later objects with sequences copy it and can
    // take the short path in scnMakeSeqVolumes instead of posing every sequence.
    if (ok && !proto->seqVolsMade) {
      if (!proto->seqVols) proto->seqVols = static_cast<scnBVOL*>(vekCalloc(size_t(n), sizeof(scnBVOL)));
      if (!proto->seqVols) return 0;
      if (o->seqCount > 0 && o->seqVols)
        std::memcpy(proto->seqVols, o->seqVols, sizeof(scnBVOL) * size_t(std::min<int32_t>(n, o->seqCount)));
      else proto->seqVols[0] = o->curVol;
      proto->seqVolsMade = 1;
    }
  }
  if (o->seqCount > 0) restoreAnim(o, saved);
  return ok;
}

// The low byte of mode is the volume type, 0x400 keeps volumes already made, and 0x100 and 0x200
// go on to buildVolume. A sequence is measured in one pose, the one at its window start.
int scnMakeSeqVolumes(scnINSTANCE* o, uint32_t mode, float /*step*/) {
  if (!o) return 0;
  const int32_t kind = int32_t(mode & 0xFF);
  if (!o->tree) {
    o->curVol.type = SCNV_SPHERE;
    return 1;
  }
  // curVol owns its face grid, which must go before the clearing below loses the pointer.
  if (o->curVol.type == SCNV_FACES) scnFreeGrid(o->curVol.local.grid);
  std::memset(&o->curVol, 0, sizeof o->curVol);
  o->curVol.flags = SCNV_F_GROW;

  if ((mode & 0x400) && o->seqVols && o->seqCount > 0) {
    bool allMade = true;
    for (int32_t i = 0; i < o->seqCount; i++) allMade = allMade && o->seqVols[i].type != SCNV_NONE;
    if (allMade) {
      scnUpdate(o, SCND_MATRICES | SCND_BOXES | SCND_INVERSE);
      BSPHERE s{placementPos(o), 0.0f};
      objExtendSphere(o->tree, &s);
      buildVolume(o, o->curVol, o->seqVols[o->seqCount - 1].type, mode, o->tree->box, s, placementPos(o));
      return 1;
    }
  }
  if (!(mode & 0x400)) {
    vekFree(o->seqVols);
    o->seqVols = nullptr;
  }
  if (o->seqCount > 0 && !o->seqVols) {
    o->seqVols = static_cast<scnBVOL*>(vekCalloc(size_t(o->seqCount), sizeof(scnBVOL)));
    if (!o->seqVols) return 0;
  }
  scnUpdate(o, SCND_BOXES);
  const r3dV pos = (o->flags & SCNF_INSTBOX) ? boxCentre(o->tree->box) : placementPos(o);
  const r3dM savedPlacement = o->placement;
  // Measuring an oriented box under the identity keeps the object's own position and turn out of
  // it; updateVolume applies the model matrix later. The real placement returns at the end.
  if (kind == SCNV_OBOX) {
    o->placement = r3dMIdentity;
    scnMarkDirty(o, SCND_PLACEMENT);
  }
  scnUpdate(o, SCND_INVERSE);

  const AnimState saved = saveAnim(o);
  // Measuring every sequence must not leave the tree in the last one's pose.
  SavedPose pose;
  size_t walked = 0;
  walkPose(o->tree, pose, false, walked);
  BBOX box;
  BSPHERE sphere;
  for (int32_t s = 0; s < o->seqCount; s++) {
    if (o->seqVols[s].type == kind) continue;
    // This also copies the unfinished volume into curVol, which is why curVol is set again after
    // the loop.
    scnSetAnim(o, s, 0.0f);
    measurePose(o, pos, &box, &sphere);
    buildVolume(o, o->seqVols[s], kind, mode, box, sphere, pos);
  }
  for (int32_t s = 0; s < o->seqCount; s++) o->seqVols[s].flags |= SCNV_F_GROW;
  if (o->seqCount > 0) {
    walked = 0;
    // Needed besides the later posing: a node moved by a measured sequence but without a track in
    // the saved one would keep the foreign matrix.
    walkPose(o->tree, pose, true, walked);
  }
  o->seq = saved.seq, o->time = saved.time, o->winStart = saved.winStart, o->winEnd = saved.winEnd;
  o->mode = saved.mode;
  scnMarkDirty(o, SCND_POSE | SCND_SKIN);
  if (o->seqCount > 0 && saved.seq >= 0 && saved.seq < o->seqCount) {
    o->curVol = o->seqVols[saved.seq];
  } else if (o->curVol.type != kind) {
    measurePose(o, pos, &box, &sphere);
    o->curVol.flags = SCNV_F_GROW;
    buildVolume(o, o->curVol, kind, mode, box, sphere, pos);
  }
  if (kind == SCNV_OBOX) {
    o->placement = savedPlacement;
    scnMarkDirty(o, SCND_PLACEMENT);
  }
  scnMarkDirty(o, SCND_CURVOL);
  return 1;
}

// ---- Volume tests ----------------------------------------------------------

namespace {

// Refreshes the volumes, then rules out distant ones by their enclosing sphere before any exact
// test. With radius 2 and reach 2.5, a point 5 from the centre gives null, as does a bad index.
scnBVOL* reachable(scnINSTANCE* o, int32_t vol, const r3dV& ref, float reach) {
  if (!o || vol < 0 || vol >= o->volCount) return nullptr;
  scnUpdate(o, SCND_ALLVOLS | ((o->flags & SCNF_FACEVOL) ? SCND_BOXES : 0));
  scnBVOL* v = &o->vols[vol];
  if (length(sub(ref, v->centre)) > v->radius + reach) return nullptr;
  return v;
}

int limitDistance(int result, const float* dist, float radius) {
  return (result == 1 && dist && *dist > radius) ? 0 : result;
}

}  // namespace

int scnVolNearPoint(const r3dV* point, scnINSTANCE* o, int32_t vol, float radius, r3dV* outPoint, float* outDist,
                    int32_t* outFace) {
  if (!point) return 0;
  scnBVOL* v = reachable(o, vol, *point, radius);
  if (!v) return 0;
  float dist = 0;
  int32_t face = -1;
  int r = 0;
  switch (v->type) {
    case SCNV_BOX: r = r3dIntersectRayBBox(point, &v->shape.box, outPoint, &dist, &face); break;
    case SCNV_PRISM: r = r3dIntersectRayBPrizm(point, &v->shape.prism, outPoint, &dist, &face); break;
    case SCNV_CYLINDER: r = r3dBCylTestPoint(point, &v->shape.cyl, outPoint, &dist); break;
    case SCNV_SPHERE: r = r3dBSphereTestPoint(point, &v->shape.sphere, outPoint, &dist); break;
    case SCNV_FACES:
      if (!v->node || !o->scene) return 0;
      r = objFacesNearPoint(&o->scene->work, point, radius, v->node, outPoint, &dist, &face);
      break;
    default: return 0;
  }
  // Written even when the limit then turns the result to 0, so callers must look at the return
  // value first.
  if (outDist) *outDist = dist;
  if (outFace) *outFace = face;
  return limitDistance(r, &dist, radius);
}

int scnVolNearVSeg(const r3dV* point, float height, scnINSTANCE* o, int32_t vol, float radius, r3dV* outPoint,
                   float* outDist, int32_t* outFace) {
  if (!point) return 0;
  const r3dV mid{point->x, point->y + height * 0.5f, point->z};
  // Reach is the distance from the segment's middle to the rim of the radius around its end:
  // height 6 and radius 4 give 5.
  scnBVOL* v = reachable(o, vol, mid, std::sqrt(height * height * 0.25f + radius * radius));
  if (!v) return 0;
  float dist = 0;
  int32_t face = -1;
  int r = 0;
  switch (v->type) {
    case SCNV_BOX: r = r3dVSegBBoxNear(point, height, &v->shape.box, outPoint, &dist, &face); break;
    case SCNV_PRISM: r = r3dVSegBPrizmNear(point, height, &v->shape.prism, outPoint, &dist, &face); break;
    case SCNV_FACES:
      if (!v->node || !o->scene) return 0;
      r = objFacesNearVSeg(&o->scene->work, point, height, v->node, outPoint, &dist, &face);
      break;
    default: return 0;
  }
  if (outDist) *outDist = dist;
  if (outFace) *outFace = face;
  return limitDistance(r, &dist, radius);
}

int scnVolHitRay(const r3dV* start, const r3dV* dir, scnINSTANCE* o, int32_t vol, float length, r3dV* outPoint,
                 float* outDist, int32_t* outFace) {
  if (!start || !dir) return 0;
  scnBVOL* v = reachable(o, vol, *start, length);
  if (!v) return 0;
  int32_t face = -1;
  int r = 0;
  switch (v->type) {
    case SCNV_BOX: r = r3dIntersectSegBBox(start, dir, &v->shape.box, length, outPoint, outDist, &face); break;
    case SCNV_PRISM: r = r3dIntersectSegBPrizm(start, dir, &v->shape.prism, outPoint, outDist, &face); break;
    case SCNV_SPHERE:
      r = r3dIntersectSegSphere(start, dir, &v->shape.sphere.centre, v->shape.sphere.radius, outPoint, outDist);
      break;
    case SCNV_FACES:
      if (!v->node || !o->scene) return 0;
      r = objFacesHitRay(&o->scene->work, start, dir, length, v->node, outPoint, outDist, &face);
      break;
    default: break;
  }
  if (outFace) *outFace = face;
  return r;
}

void scnVolGetFace(scnINSTANCE* o, int32_t vol, int32_t face, r3dPOLY* outPoly, r3dV* outNormal) {
  // Indexed by the face number that r3dBBoxGetFace takes, so the two orders must agree.
  static const r3dV kBoxNormals[6] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  if (!o || vol < 0 || vol >= o->volCount) return;
  // No update happens here: the shape is read as the last test or update left it.
  const scnBVOL& v = o->vols[vol];
  r3dPOLY poly{};
  switch (v.type) {
    case SCNV_BOX:
      if (face < 0 || face >= 6) return;
      r3dBBoxGetFace(&v.shape.box, face, &poly);
      if (outNormal) *outNormal = kBoxNormals[face];
      break;
    case SCNV_PRISM:
      if (face < 0 || face >= 6) return;
      r3dBPrizmGetFace(&v.shape.prism, face, &poly);
      if (outNormal) r3dPolyNormal(&poly, outNormal);
      break;
    case SCNV_FACES: {
      const objINSTANCE* n = v.node;
      if (!n || face < 0 || face >= n->faceCount || !n->faces) return;
      const objFACE& f = n->faces[face];
      poly.count = std::min<int32_t>(f.vertexCount, R3D_POLY_MAX);
      for (int32_t i = 0; i < poly.count; i++) {
        const uint16_t k = f.vertices[i];
        // A bad index ends the call with neither output written.
        if (k >= n->vertexCount) return;
        poly.v[i] = n->vertices[k];
        if (!(n->flags & OBJ_WORLD_VERTICES)) r3dMTransformPoint(&poly.v[i], &poly.v[i], &n->world);
      }
      if (outNormal && n->faceNormals) *outNormal = n->faceNormals[face];
      break;
    }
    default: return;
  }
  if (outPoly) *outPoly = poly;
}

BSPHERE* objGetBoundSphere(objINSTANCE* node) {
  static BSPHERE sphere;  // main thread only
  if (!node) return nullptr;
  scnINSTANCE* o = node->owner;
  if (o && node->boundVolume >= 0 && node->boundVolume < o->volCount) {
    scnUpdate(o, SCND_VOLS);
    // The result is a copy in static storage, as the volume keeps centre and radius apart; other
    // nodes get a pointer to their own sphere.
    sphere = BSPHERE{o->vols[node->boundVolume].centre, o->vols[node->boundVolume].radius};
    return &sphere;
  }
  return &node->sphere;
}

// ---- Transform setters -----------------------------------------------------

namespace {
constexpr uint32_t kMoved = SCND_PLACEMENT | SCND_INVERSE | SCND_MATRICES;
}

void scnRotateX(scnINSTANCE* o, float degrees, int mode) {
  if (!o) return;
  r3dMRotateX(&o->placement, degrees, mode);
  scnMarkDirty(o, kMoved);
}

void scnRotateY(scnINSTANCE* o, float degrees, int mode) {
  if (!o) return;
  r3dMRotateY(&o->placement, degrees, mode);
  scnMarkDirty(o, kMoved);
}

void scnSetPos(scnINSTANCE* o, float x, float y, float z, int mode) {
  if (!o) return;
  r3dMTranslate(&o->placement, x, y, z, mode);
  scnMarkDirty(o, kMoved);
}

void scnSetMatrix(scnINSTANCE* o, const r3dM* m, int mode) {
  if (!o || !m) return;
  r3dMApply(&o->placement, m, mode);
  // Unlike the other setters this writes the root at once; world matrices still wait for
  // scnUpdate.
  if (o->tree) o->tree->local = o->placement;
  scnMarkDirty(o, kMoved);
}

void scnSetPosHeading(scnINSTANCE* o, const r3dV* pos, const r3dV* dir) {
  if (!o || !pos || !dir) return;
  r3dMFromPosDirXZ(pos, dir, &o->placement);
  scnMarkDirty(o, kMoved);
}

void scnSetPosAxes(scnINSTANCE* o, const r3dV* pos, const r3dV* forward, const r3dV* up) {
  if (!o || !pos || !forward || !up) return;
  r3dV x;
  // Up cross forward gives the x axis: (0,1,0) and (0,0,1) give (1,0,0).
  r3dVCross(up, forward, &x);
  r3dMMakeFrame(pos, &x, up, forward, &o->placement);
  scnMarkDirty(o, kMoved);
}

void scnGetModelMatrix(const scnINSTANCE* o, r3dM* out) {
  if (!o || !out) return;
  // Built from o->placement, so it is right even while the placement is still pending for the
  // tree. Only the first child counts.
  if (o->tree && o->tree->child) r3dMMultiply(&o->tree->child->local, &o->placement, out);
  else *out = o->placement;
}

int scnIsFartherXZ(const scnINSTANCE* o, const r3dM* m, float limit) {
  if (!o || !m) return 0;
  r3dV a, b;
  r3dMGetPos(&o->placement, &a);
  r3dMGetPos(m, &b);
  const float dx = a.x - b.x, dz = a.z - b.z;
  // Height is ignored, and a distance equal to the limit is not farther: dx 3 and dz 4 give 5, so
  // limit 5 returns 0.
  return std::sqrt(dx * dx + dz * dz) > limit ? 1 : 0;
}

// ---- Script values ---------------------------------------------------------

int scnGetScriptInt(const scnINSTANCE* o, const char* section, const char* key, int32_t* out) {
  if (!o) return -1;
  // The object's own script overrides the prototype's. Success is 1 and failure -1, never 0, so a
  // plain truth test on the result would accept a failure.
  if (o->script && scrpGetInt(o->script, section, key, out) != -1) return 1;
  if (o->proto && o->proto->script && scrpGetInt(o->proto->script, section, key, out) != -1) return 1;
  return -1;
}

int scnGetScriptFloat(const scnINSTANCE* o, const char* section, const char* key, float* out) {
  if (!o) return -1;
  if (o->script && scrpGetFloat(o->script, section, key, out) != -1) return 1;
  if (o->proto && o->proto->script && scrpGetFloat(o->proto->script, section, key, out) != -1) return 1;
  return -1;
}

int scnGetScriptString(const scnINSTANCE* o, const char* section, const char* key, char* out, int32_t size) {
  if (!o) return -1;
  // Same search order as for numbers; scrpGetString takes the size before the buffer, the other
  // way round from this function.
  if (o->script && scrpGetString(o->script, section, key, size, out) != -1) return 1;
  if (o->proto && o->proto->script && scrpGetString(o->proto->script, section, key, size, out) != -1) return 1;
  return -1;
}

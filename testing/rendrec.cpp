// A recording driver for the renderer front end (see rendrec.h).
#include "testing/rendrec.h"

#include "engine/scn/scn.h"
#include "engine/txm/txm.h"

namespace drovak::testing {

namespace {

// Turns the front end's driver callbacks into a list of RendCall values. The constructor installs
// the callbacks, each one copies its arguments into a call, and record or add appends that to the
// recorder g_active points at. The queries then filter the list without changing it. There is one
// such pointer, so two recorders must not live at once.
RendRecorder* g_active = nullptr;

void record(RendCall::Kind kind, const rendMATERIAL* material, int32_t count, const rendVERTEX* vertices) {
  if (!g_active) return;
  // The material is copied by value, so later changes to the current one leave this call alone;
  // texture pointers inside it still point at the live textures.
  RendCall call{kind, material ? *material : *rendGetMaterial(), {}};
  call.vertices.assign(vertices, vertices + count);
  g_active->calls.push_back(std::move(call));
}

int onMaterial(const rendMATERIAL* material) {
  record(RendCall::kMaterial, material, 0, nullptr);
  return 1;
}

int onScreenPoly(int32_t count, rendVERTEX* vertices, const rendMATERIAL* material) {
  record(RendCall::kScreenPoly, material, count, vertices);
  return 1;
}

int onScreenLine(const rendVERTEX* a, const rendVERTEX* b, const rendMATERIAL* material) {
  const rendVERTEX both[2] = {*a, *b};
  record(RendCall::kScreenLine, material, 2, both);
  return 1;
}

void add(RendCall call) {
  if (g_active) g_active->calls.push_back(std::move(call));
}

void onLight(int32_t index, const rendLIGHT* light) {
  RendCall call{RendCall::kLight, *rendGetMaterial(), {}};
  call.index = index;
  if (light) call.light = *light;
  add(std::move(call));
}

void onLightOn(int32_t index, int32_t on) {
  RendCall call{RendCall::kLightOn, *rendGetMaterial(), {}};
  call.index = index;
  call.on = on;
  add(std::move(call));
}

void onAmbient(uint32_t colour) {
  RendCall call{RendCall::kAmbient, *rendGetMaterial(), {}};
  call.colour = colour;
  add(std::move(call));
}

int onInstance(scnINSTANCE* object) {
  RendCall call{RendCall::kInstance, *rendGetMaterial(), {}};
  call.object = object;
  call.placement = object->placement;
  add(std::move(call));
  return 1;
}

}  // namespace

RendRecorder::RendRecorder() {
  rendInit(64);
  rendSetMaterialCB(onMaterial);
  rendSetScreenPolyCB(onScreenPoly);
  rendSetScreenLineCB(onScreenLine);
  rendSetLightCB(onLight);
  rendSetLightOnCB(onLightOn);
  rendSetAmbientCB(onAmbient);
  // The table is read back and only the filter replaced, so the other slots return as they were
  // read.
  rendDRIVER table{};
  rendGetDriver(&table);
  table.instFilter = onInstance;
  rendSetDriver(&table);
  // Set last, so callbacks during the set-up record nothing.
  g_active = this;
}

RendRecorder::~RendRecorder() {
  g_active = nullptr;
  rendTerm();
}

std::vector<RendCall> RendRecorder::only(RendCall::Kind kind) const {
  std::vector<RendCall> out;
  for (const RendCall& c : calls)
    if (c.kind == kind) out.push_back(c);
  return out;
}

std::vector<RendQuad> RendRecorder::texturedQuads() const {
  std::vector<RendQuad> out;
  for (const RendCall& c : calls) {
    if (c.kind != RendCall::kScreenPoly || c.material.textureCount < 1 || !c.material.textures[0] ||
        c.vertices.size() != 4)
      continue;
    // Vertices 0 and 2 are taken as opposite corners: (10,20), (110,20), (110,60), (10,60) gives
    // 10, 20, 110, 60.
    out.push_back({c.material.textures[0]->name, (c.material.flags & RENDM_ADD) != 0, c.vertices[0].x,
                   c.vertices[0].y, c.vertices[2].x, c.vertices[2].y});
  }
  return out;
}

}  // namespace drovak::testing

// The object renderer's test rig: driver, front end, textures, camera, quads.

#include "engine/d3d8/tests/d3d8r_rig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/rend/rend.h"
#include "testing/camera.h"
#include "testing/gfx8device.h"

namespace d3d8rtest {

namespace {

// Brings the whole renderer up on a fake or an OpenGL device, builds small objects in code, draws
// them and hands back pixels. The calls run open(), then quad() or mesh(), then begin(), the
// caller's draws, end() and pixel(). The log callbacks, the fake's factory and the last frame read
// go through variables shared by the whole program, so only one rig can be open at a time. close()
// undoes what open() set up and puts the earlier callbacks, log level and factory back.
Rig* current = nullptr;
std::vector<uint32_t> frame;  // back buffer of the last end(), 640x480
constexpr uint32_t kWidth = 640, kHeight = 480;

// The factory takes no arguments, so it finds the setup through `current`, which open() must set
// before the driver enumerates its devices.
gfx8System* makeFake() { return gfx8CreateFakeSystem(current->setup); }

int collectLog(uint32_t, const char* text) {
  if (current && text) current->log.emplace_back(text);
  return 1;
}

int collectError(const char* text) {
  if (current && text) current->log.emplace_back(text);
  return 1;
}

// Copies the vector into a zeroed block one element longer, so an empty vector still asks for a
// block of non-zero size. The copy is bytewise, so T must be trivially copyable.
template <typename T>
T* owned(const std::vector<T>& v) {
  T* p = static_cast<T*>(vekCalloc(v.size() + 1, sizeof(T)));
  if (!v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(T));
  return p;
}

}  // namespace

// The loop stops before bit 24, so alpha is ignored: 0x800000 against 0x7F0003 differs by 1 in red
// and 3 in blue, which gives 3.
int distance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    if (d > worst) worst = d;
  }
  return worst;
}

bool Rig::open(bool gl, uint32_t options) {
  close();
  current = this;
  // The last argument 0 keeps a video driver already chosen in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (setup.adapters.empty()) setup.adapters.push_back(gfx8FakeDefaultAdapter());
  previousLog_ = vekSetLogCB(collectLog);
  previousError_ = vekSetErrorCB(collectError);
  previousLevel_ = vekGetLogLevel();
  vekSetLogLevel(10);
  previousFactory_ = d3d8SetSystemFactory(gl ? nullptr : makeFake);
  // Set before the first step that can fail, so that close() also cleans up after an open() that
  // returned false halfway.
  opened_ = true;
  if (!rendInit(1000) || !rendInitDeferred() || !txmInit(nullptr, 64)) return false;
  if (!d3d8EnumDevices()) {
    std::fprintf(stderr, "d3d8r rig: no adapter\n");
    return false;
  }
  rhwDRIVER* drivers[RHW_MAX_DRIVERS] = {};
  if (d3d8GetDrvList(drivers, 1) <= 0) return false;
  auto* adapter = reinterpret_cast<d3d8ADAPTER*>(drivers[0]);
  if (!d3d8DrvProc(RHW_CMD_ATTACH, adapter, 0)) return false;
  d3d8MODE* mode = nullptr;
  for (int32_t i = 0; i < adapter->enumModeCount; ++i) {
    // The loop does not stop at a match, so the last 640x480 mode of this format wins.
    d3d8MODE* m = &adapter->enumModes[i];
    if (m->mode.width == int32_t(kWidth) && m->mode.height == int32_t(kHeight) &&
        m->display.format == GFX8_FMT_X8R8G8B8)
      mode = m;
  }
  if (!mode) return false;
  mode->mode.curFlags = RHW_REQ_WINDOW | options;
  if (!d3d8DrvProc(RHW_CMD_SETMODE, mode, 0) || !d3d8DrvProc(RHW_CMD_OPEN, nullptr, 0)) {
    std::fprintf(stderr, "d3d8r rig: the device did not open\n");
    return false;
  }
  d3d8SetMultiTexture(1);
  txmInitHW();
  rendClearFlags(REND_F_CULL);

  drovak::testing::cameraDownZ(&camera, 64, 64, 1.0f, 100.0f);
  return true;
}

// Does nothing unless open() got as far as installing its hooks, so a second call or the
// destructor is harmless. Objects go first, while the driver that prepared them is still up; the
// hooks are put back last, so messages from the shutdown still reach `log`.
void Rig::close() {
  if (!opened_) return;
  clearObjects();
  txmTermHW();
  if (d3d8SystemPtr) {
    d3d8DrvProc(RHW_CMD_CLOSE, nullptr, 0);
    d3d8DrvProc(RHW_CMD_FREEMODES, nullptr, 0);
  }
  d3d8FreeDrvList();
  txmTerm();
  rendTermDeferred();
  rendTerm();
  vekSetLogLevel(previousLevel_);
  vekSetLogCB(previousLog_);
  vekSetErrorCB(previousError_);
  d3d8SetSystemFactory(previousFactory_);
  current = nullptr;
  opened_ = false;
}

uint32_t Rig::renderState(uint32_t state) const {
  // With no device this marker is returned, so the failure does not pass for a plausible state of
  // 0.
  uint32_t value = 0xDEADBEEF;
  if (device()) device()->GetRenderState(state, &value);
  return value;
}

uint32_t Rig::stageState(uint32_t stage, uint32_t type) const {
  uint32_t value = 0xDEADBEEF;
  if (device()) device()->GetTextureStageState(stage, type, &value);
  return value;
}

bool Rig::logged(const std::string& part) const {
  for (const std::string& l : log)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

txmTEXTURE* Rig::solid(const char* name, uint32_t argb) {
  const imPIXEL p{float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                  float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f, 0};
  // Opaque colours get a picture without alpha, as the base textures of most materials.
  const bool alpha = (argb >> 24) != 0xFF;
  txmTEXTURE* t = txmCreateColorTexture(name, 4, 4, 1, alpha ? PXA_FMT_ARGB8888 : PXA_FMT_RGB888,
                                        alpha ? TXM_SF_ALPHA : 0, TXM_CF_NEW_SLOT, &p);
  if (t) txmLoadTexture(t, nullptr);
  return t;
}

// Each object is released from the renderer before it is destroyed. Pointers the caller got from
// quad() or mesh() dangle afterwards.
void Rig::clearObjects() {
  for (objINSTANCE* o : objects) {
    rendReleaseObj(o);
    objDestroy(o);
  }
  objects.clear();
}

objINSTANCE* Rig::quad(const std::vector<Layer>& layers, float z, uint32_t colour, uint32_t renderFlags,
                       uint32_t stateFlags, uint32_t objectColour) {
  objINSTANCE* n = build({{-8, -8, z}, {8, -8, z}, {8, 8, z}, {-8, 8, z}}, std::vector<uint32_t>(4, colour),
                         {{0, 1, 2, 3}}, layers, renderFlags, stateFlags);
  // The number is the count of live objects, shared with mesh(): a quad and then a mesh are quad0
  // and mesh1, and counting restarts after clearObjects().
  std::snprintf(n->name, OBJ_NAME_SIZE, "quad%zu", objects.size());
  n->color = objectColour;
  return prepare(n);
}

objINSTANCE* Rig::mesh(const std::vector<r3dV>& vertices, const std::vector<uint32_t>& colours,
                       const std::vector<std::vector<uint16_t>>& faces, const std::vector<Layer>& layers,
                       uint32_t renderFlags, uint32_t stateFlags) {
  objINSTANCE* n = build(vertices, colours, faces, layers, renderFlags, stateFlags);
  std::snprintf(n->name, OBJ_NAME_SIZE, "mesh%zu", objects.size());
  return prepare(n);
}

objINSTANCE* Rig::build(const std::vector<r3dV>& vertices, const std::vector<uint32_t>& colours,
                        const std::vector<std::vector<uint16_t>>& faces, const std::vector<Layer>& layers,
                        uint32_t renderFlags, uint32_t stateFlags) {
  objINSTANCE* n = objCreate();
  const int32_t count = int32_t(layers.size());
  n->vertexCount = int32_t(vertices.size());
  n->vertices = owned(vertices);
  n->vertexColors = owned(colours);
  // Coordinates: vertex v's place on a 16 x 16 grid.
  std::vector<r2dV> uvs;
  // Maps -8..8 to 0..1, so x = -8 gives 0, x = 0 gives 0.5 and x = 8 gives 1.
  for (const r3dV& v : vertices) uvs.push_back(r2dV{(v.x + 8) / 16, (v.y + 8) / 16});
  n->uvCount = int32_t(uvs.size());
  n->uvs = owned(uvs);
  std::vector<uint16_t> corners, faceUvs;
  for (const std::vector<uint16_t>& f : faces)
    for (uint16_t v : f) {
      corners.push_back(v);
      // One entry per layer for each corner, side by side: a quad with two layers gives
      // 0,0,1,1,2,2,3,3. The face's `uvs` offset below depends on this layout.
      for (int32_t i = 0; i < count; ++i) faceUvs.push_back(v);
    }
  n->faceCount = int32_t(faces.size());
  n->faceVertexTotal = int32_t(corners.size());
  n->layerTotal = count * n->faceCount;
  n->faceUvTotal = int32_t(faceUvs.size());
  n->faceVertexPool = owned(corners);
  n->faceUvPool = owned(faceUvs);
  std::vector<txmTEXTURE*> textures;
  std::vector<int32_t> roles;
  for (size_t f = 0; f < faces.size(); ++f)
    for (const Layer& l : layers) {
      textures.push_back(l.texture);
      roles.push_back(l.role);
    }
  n->texturePool = owned(textures);
  n->rolePool = owned(roles);
  n->faces = static_cast<objFACE*>(vekCalloc(faces.size() + 1, sizeof(objFACE)));
  // Every face gets the normal towards the camera whatever its vertices say, so lighting suits
  // only faces parallel to the view plane.
  n->faceNormals = owned(std::vector<r3dV>(faces.size(), r3dV{0, 0, -1}));
  // Counts the corners of the faces already placed: after faces of 4 and 5 corners the third
  // starts at corner 9, and with two layers at coordinate entry 18. Faces point into the pools, so
  // the pools must be filled first and not moved.
  size_t at = 0;
  for (size_t i = 0; i < faces.size(); ++i) {
    objFACE& f = n->faces[i];
    // The count is stored in a byte, so a face can have at most 255 corners.
    f.vertexCount = uint8_t(faces[i].size());
    f.layerCount = uint8_t(count);
    f.infoCount = uint8_t(count);
    f.vertices = n->faceVertexPool + at;
    f.textures = n->texturePool + i * size_t(count);
    f.uvs = n->faceUvPool + at * size_t(count);
    f.roles = n->rolePool + i * size_t(count);
    at += faces[i].size();
  }
  n->renderFlags = renderFlags;
  n->flags |= stateFlags;
  return n;
}

// The shader list is built after the packets, and everything is marked changed before the update.
// A test that edits vertices later has to mark and update the object again.
objINSTANCE* Rig::prepare(objINSTANCE* n) {
  objBuildRenderPackets(n, 0);
  objBuildShaderList(n);
  rendObjMarkChanged(n, 0xFFFFFFFFu);
  rendUpdateObj(n);
  objects.push_back(n);
  return n;
}

void Rig::begin(uint32_t clear) {
  d3d8DrvProc(RHW_CMD_BEGINFRAME, nullptr, 0);
  if (device()) device()->Clear(0, nullptr, GFX8_CLEAR_TARGET | GFX8_CLEAR_ZBUFFER, clear, 1.0f, 0);
  rendBeginFrame();
  rendBeginView(&camera);
}

void Rig::end() {
  // Deferred objects are drawn here, so this must come before the view ends.
  rendFlushDeferred();
  rendEndView();
  rendEndFrame();
  d3d8DrvProc(RHW_CMD_ENDFRAME, nullptr, 0);
  frame.clear();
  // The recording fake has no picture to read, so its frame becomes all zero, as does one whose
  // read-back came back empty.
  if (!record()) frame = drovak::testing::readBackBuffer(device(), kWidth, kHeight);
  if (frame.empty()) frame.assign(size_t(kWidth) * kHeight, 0);
}

// Outside the frame the result is 0, the same as black. Alpha is masked off, so compare with
// 0x00RRGGBB values.
uint32_t Rig::pixel(uint32_t x, uint32_t y) {
  if (x >= kWidth || y >= kHeight || frame.empty()) return 0;
  return frame[size_t(y) * kWidth + x] & 0xFFFFFF;
}

}  // namespace d3d8rtest

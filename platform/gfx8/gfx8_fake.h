// Recording stand-in for the gfx8 system and device: keeps every state like
// the real device, counts the entry points, answers adapters, modes, formats
// and caps chosen by the test, and clears a CPU frame so that grabs and
// clear rectangles can be checked. Draws are only recorded.
// Depends on gfx8.h and the standard library; touches no graphics library, so
// driver tests run anywhere.
// Errors: as gfx8.h; each adapter's answers can be set to fail on purpose.
// Ownership: as gfx8.h; the setup is copied at creation; a record belongs to
// its device and goes with it.
// Threads: as gfx8.h, one thread.
#pragma once

#include "platform/gfx8/gfx8.h"

#include <vector>

struct gfx8FakeAdapter {
  gfx8AdapterInfo info;
  gfx8Caps caps;
  std::vector<gfx8DisplayMode> modes;
  std::vector<uint32_t> textureFormats;  // formats CheckDeviceFormat accepts
  gfx8Result capsResult = GFX8_OK;       // answer of GetDeviceCaps
  gfx8Result infoResult = GFX8_OK;       // answer of GetAdapterInfo
  gfx8Result modeResult = GFX8_OK;       // answer of EnumAdapterModes
  // Answer of CreateDevice per vertex processing (index gfx8VertexProcessing - 1).
  gfx8Result createResult[3] = {GFX8_OK, GFX8_OK, GFX8_OK};
};

struct gfx8FakeSetup {
  std::vector<gfx8FakeAdapter> adapters;
  // Off: the device keeps no output, so that a run of thousands of frames
  // neither grows nor spends its time on it: draws are checked and counted
  // but not recorded, clears and presents leave the frames black.
  bool keepOutput = true;
};

// One recorded draw.
struct gfx8FakeDraw {
  uint32_t type, first, vertices;  // first vertex or first index
  bool indexed;
  uint32_t fvf, baseVertex;
  gfx8BaseTexture* texture0;  // not referenced: compare only
};

// A caps record of a capable adapter (what the OpenGL device reports);
// tests change fields from there.
gfx8Caps gfx8FakeDefaultCaps();
// One adapter with that caps record, 640x480 and 800x600 modes in
// X8R8G8B8 and R5G6B5, and every texture format.
gfx8FakeAdapter gfx8FakeDefaultAdapter();

gfx8System* gfx8CreateFakeSystem(const gfx8FakeSetup& setup);

// The fake's records; null when the device is not a fake.
struct gfx8FakeRecord {
  std::vector<gfx8FakeDraw> draws;
  std::vector<uint32_t> frame;       // back buffer, 0xAARRGGBB, top row first
  std::vector<uint32_t> presented;   // last presented frame
  uint32_t createdVertexProcessing;  // gfx8VertexProcessing the device was made with
};
gfx8FakeRecord* gfx8FakeRecordOf(gfx8Device* device);

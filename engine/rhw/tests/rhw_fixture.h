// A recording driver source for the manager's tests: driver records built in
// code with chosen caps and modes, a procedure that records every command
// with a copy of its record, hooks that record their calls, a texture
// manager callback that records its codes, and scripted monitors.
#pragma once

#include "core/framework/vek.h"
#include "engine/rhw/rhw.h"
#include "engine/txm/txm.h"
#include "platform/win/windisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace rhwtest {

// One call to proc. The records are copied because a test reads them after the call has returned;
// just the copy that fits the command is filled and the others stay zero. The raw data pointer is
// kept so that tests can compare identity, as with &a.modes[0] for RHW_CMD_SETMODE.
struct Command {
  int32_t command;
  void* data;
  uintptr_t argument;
  rhwCLEAR clear;
  rhwFOG fog;
  rhwDEPTH depth;
  rhwGRAB grab;
  float gamma;
};

struct Hook {
  std::string name;
  int32_t value;
};

// A driver record together with the storage for its modes. drv.modes is an array of pointers into
// the deque, rebuilt by getDrvList, so a mode pushed after enumeration stays unlisted until the
// next one.
struct FakeDriver {
  rhwDRIVER drv{};
  std::deque<rhwMODE> modes;  // stable addresses
};

struct Recorder {
  std::vector<Command> commands;
  std::vector<Hook> hooks;
  std::vector<int32_t> txmCodes;
  std::vector<std::string> log;
  // Indexed by command code and returned by proc. The constructor sets all entries to 1, so a test
  // scripts a failure by zeroing one.
  int32_t answer[18];
  int enumAnswer = 1;
  int freed = 0;
  std::deque<FakeDriver> drivers;
  Recorder() { std::fill(std::begin(answer), std::end(answer), 1); }
};

// The callbacks are plain functions without a context argument, so they find the recorder here.
// SetUp must set it before the first callback runs.
inline Recorder* g_rec = nullptr;

inline int32_t proc(int32_t command, void* data, uintptr_t argument) {
  Command c{};
  c.command = command;
  c.data = data;
  c.argument = argument;
  if (data && command == RHW_CMD_CLEAR) c.clear = *static_cast<rhwCLEAR*>(data);
  if (data && command == RHW_CMD_FOG) c.fog = *static_cast<rhwFOG*>(data);
  if (data && command == RHW_CMD_DEPTHRANGE) c.depth = *static_cast<rhwDEPTH*>(data);
  if (data && command == RHW_CMD_GRAB) c.grab = *static_cast<rhwGRAB*>(data);
  if (data && command == RHW_CMD_GAMMA) c.gamma = *static_cast<float*>(data);
  g_rec->commands.push_back(c);
  // A code outside 0 to 17 is still recorded but answers 0, which keeps the index inside the
  // answer array.
  return command >= 0 && command < 18 ? g_rec->answer[command] : 0;
}

#define RHWTEST_HOOK(fn)                  \
  inline int32_t fn(int32_t value) {      \
    g_rec->hooks.push_back({#fn, value}); \
    return 1;                             \
  }
RHWTEST_HOOK(texOptions)
RHWTEST_HOOK(fog)
RHWTEST_HOOK(depthTest)
RHWTEST_HOOK(multiTex)
RHWTEST_HOOK(depthWrite)
RHWTEST_HOOK(texCompress)
RHWTEST_HOOK(stageCount)
#undef RHWTEST_HOOK

inline int enumDevices() { return g_rec->enumAnswer; }
inline int32_t getDrvList(rhwDRIVER** out, int32_t) {
  int32_t n = 0;
  for (FakeDriver& f : g_rec->drivers) {
    f.drv.modeCount = int32_t(f.modes.size());
    // The extra slot means the request is never for zero elements, even for a driver without
    // modes. The fixture does not free the array: the manager takes it over, and drv.modes is null
    // after rhwTerm.
    f.drv.modes = static_cast<rhwMODE**>(vekCalloc(f.modes.size() + 1, sizeof(rhwMODE*)));
    for (size_t k = 0; k < f.modes.size(); ++k) f.drv.modes[k] = &f.modes[k];
    out[n++] = &f.drv;
  }
  return n;
}
// Counts the calls and frees nothing, since the records live in rec.drivers.
inline void freeDrvList() { ++g_rec->freed; }

inline int txmHw(txmTEXTURE*, int32_t code) {
  g_rec->txmCodes.push_back(code);
  return 1;
}

inline int logLine(uint32_t, const char* text) {
  // A std::string cannot be built from a null pointer, so null text is stored as an empty line.
  g_rec->log.emplace_back(text ? text : "");
  return 1;
}

// Every driver can do everything unless a test says otherwise.
constexpr uint32_t kAllCaps = RHW_CAPS_HWRASTER | RHW_CAPS_USABLE | RHW_CAPS_WINDOW | RHW_CAPS_FOG |
                              RHW_CAPS_ALWAYS20 | RHW_CAPS_GAMMA | RHW_CAPS_WBUFFER | RHW_CAPS_MULTITEX |
                              RHW_CAPS_REQUEST_AGAIN | RHW_CAPS_HWLIGHTS | RHW_CAPS_CUBEMAP;

inline winDISPLAY display(int32_t left, int32_t width, int32_t height, int32_t depth, bool primary,
                          const char* name) {
  winDISPLAY d{};
  d.left = d.workLeft = left;
  d.right = d.workRight = left + width;
  d.bottom = height;
  d.workBottom = height - 40;
  d.primary = primary;
  d.depth = depth;
  std::snprintf(d.name, sizeof d.name, "%s", name);
  return d;
}

class Manager : public ::testing::Test {
 protected:
  Recorder rec;
  void SetUp() override {
    g_rec = &rec;
    vekSetLogLevel(9);
    vekSetLogCB(logLine);
    rhwDRIVERSOURCE source{enumDevices, getDrvList, freeDrvList};
    rhwRegisterDriverSource(&source);
    txmAttachHW(0, txmHw, nullptr, nullptr, nullptr);
    winSetDisplays(nullptr, -1);
  }
  void TearDown() override {
    // rhwTerm comes first because it still calls proc and freeDrvList, which both use g_rec.
    rhwTerm();
    rhwRegisterDriverSource(nullptr);
    txmAttachHW(0, nullptr, nullptr, nullptr, nullptr);
    winSetDisplays(nullptr, -1);
    vekSetLogCB(nullptr);
    g_rec = nullptr;
  }

  // A driver with the given caps and modes (width, height, bpp; all allow
  // two back buffers unless caps says otherwise), monitor handle 1.
  FakeDriver& addDriver(const char* name, uint32_t caps, std::initializer_list<rhwMODE> modes) {
    FakeDriver& f = rec.drivers.emplace_back();
    std::snprintf(f.drv.name, sizeof f.drv.name, "%s", name);
    f.drv.caps = caps;
    f.drv.monitor = winDisplayHandle(0);
    f.drv.proc = proc;
    f.drv.hookTexOptions = texOptions;
    f.drv.hookFog = fog;
    f.drv.hookDepthTest = depthTest;
    f.drv.hookMultiTex = multiTex;
    f.drv.hookDepthWrite = depthWrite;
    f.drv.hookTexCompress = texCompress;
    f.drv.hookStageCount = stageCount;
    for (const rhwMODE& m : modes) f.modes.push_back(m);
    return f;
  }
  // Tests address these modes by index: 0 is 640x480x32, 1 the same size in 16 bits, and 2 is
  // 800x600x32, the one without two back buffers.
  FakeDriver& addStandardDriver(const char* name = "fake (recording adapter)", uint32_t caps = kAllCaps) {
    return addDriver(name, caps,
                     {{640, 480, RHW_MODE_TRIPLE, 32, 60, 0},
                      {640, 480, RHW_MODE_TRIPLE, 16, 60, 0},
                      {800, 600, 0, 32, 85, 0}});
  }

  bool logged(const std::string& line) const {
    for (const std::string& l : rec.log)
      if (l == line) return true;
    return false;
  }
  std::vector<int32_t> commandCodes() const {
    std::vector<int32_t> out;
    for (const Command& c : rec.commands) out.push_back(c.command);
    return out;
  }
  std::vector<std::string> hookNames() const {
    std::vector<std::string> out;
    for (const Hook& h : rec.hooks) out.push_back(h.name);
    return out;
  }

  // Initialised, the first driver selected, 640x480x32 requested and open.
  void openStandard(uint32_t caps = kAllCaps, uint32_t flags = RHW_REQ_WINDOW) {
    addStandardDriver("fake (recording adapter)", caps);
    ASSERT_EQ(rhwInit(), 1);
    ASSERT_EQ(rhwSelectDriver(rhwFindDriver("fake (recording adapter)")), 1);
    // The fixture's own address serves as a non-null window; proc just records it.
    ASSERT_EQ(rhwRequestMode(rhwFindMode(nullptr, 640, 480, 32), this, flags), 1);
    ASSERT_EQ(rhwInitHW(), 1);
    // Drops what selecting and opening recorded. txmCodes and log are kept, so a test that
    // compares texture codes whole clears them itself.
    rec.commands.clear();
    rec.hooks.clear();
  }
};

}  // namespace rhwtest

// The render system address 'GRND' and the video hardware: the choice of the
// driver at start-up, the opening of the device through the render hardware
// manager and its re-opening when the video settings or the window mode
// change, run one step a frame because loading textures takes several frames
// while the window keeps showing black ones; the render flags from the Video
// settings; the light maps' brightness; the 2D drawing, the system font and
// the four system interface addresses.
// Depends on the render hardware manager (the one door to the device), the
// texture manager, the renderer's object data, 2D drawing and fonts, the
// message framework, and the platform window for its placement.
#include "game/render/gm_render_local.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/font/font.h"
#include "engine/obj/obj.h"
#include "engine/r2d/r2d.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/scn/scn.h"
#include "engine/sscn/sscn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/objects/gm_objects.h"
#include "game/raceui/gm_raceui.h"
#include "platform/win/winwindow.h"

#include <cmath>
#include <iterator>
#include <string>

// ---- state -----------------------------------------------------------------

namespace {

// Acquisition steps by the state they run in.
constexpr int32_t kStatePaths = 2, kStateOpen = 4, kStateScreen = 5, kStateReapply = 6, kStateLoadMask = 7,
                  kStateLoadAll = 10, kStateFinish = 11;

constexpr int32_t kSubCodeLoad = 0;

constexpr uint32_t kLoadMask = 0x40;  // the textures the start-up needs first
constexpr uint32_t kRendIndexed = 0x4;
constexpr uint32_t kDriverIndexed = RHW_CAPS_ALWAYS20;
constexpr uint32_t kTexLightMap = 0x800;     // state flag: a light map with a kept copy
constexpr uint32_t kTexLightMapKind = 0x10;  // state flag: of the light-map kind
constexpr const char* kEnvMapName = "cubemap_racer";

constexpr const char* kFontName = "English";
constexpr const char* kFontPage = "albet16";
// The line break starts the cells again: lower case uses the capitals' cells.
constexpr const char* kFontChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,-=+:;\"'()_&*#$[]{}!%^<>\\/\nabcdefghijklmnopqrstuvwxyz";
constexpr int32_t kFontDefaultChar = '.';
constexpr uint32_t kInterfaceFlags = 0x2002;

constexpr int32_t kRenderPriority = 20;

// The system interface classes (registered at start-up; their module is not
// built, so they are empty controls) and their addresses, in creation order.
struct InterfaceClass {
  uint32_t classId;
  const char* name;
  int32_t priority;
  int32_t number;
};
constexpr InterfaceClass kInterface[] = {{GM_ADR_DESKTOP, "GMR_Desktop", 14, GM_DESKTOP_NUMBER},
                                         {GM_ADR_MESSAGES, "GMR_Messages", 99, GM_MESSAGES_NUMBER},
                                         {GM_ADR_CONSOLE, "GMR_Console", 99, GM_CONSOLE_NUMBER},
                                         {SSCN_CLASS, "GMR_StatScene", 98, GM_STATSCENE_NUMBER}};

struct State {
  rhwDRIVER* driver = nullptr;
  rhwMODE* mode = nullptr;
  uint32_t request = 0;
  int32_t acquire = GM_ACQUIRE_IDLE;
  int32_t loadAll = 0;
  bool idleSet = false;
  txmTEXTURE* envMap = nullptr;
  fontFONT* font = nullptr;
  gmHWDIALOG dialog = nullptr;  // tests: instead of the library's set-up dialog
};
State g;

// ---- internal functions ----------------------------------------------------

int32_t setting(const char* section, const char* key, int32_t fallback = 0) {
  int32_t v = fallback;
  return vekCfgGetInt(VEKCFG_APP, section, key, &v) ? v : fallback;
}
bool isSet(const char* section, const char* key) { return setting(section, key) != 0; }

void fillHardware(gmHARDWARE* hw) {
  *hw = gmHARDWARE{};
  hw->driverCount = rhwGetDrivers(&hw->drivers);
  hw->monitorCount = rhwGetMonitors(&hw->monitors, &hw->currentMonitor, &hw->defaultMonitor);
}

// The stored configuration resolves to a driver and mode the manager takes.
bool configResolves(const gmHARDWARE& hw, uint32_t* flags) {
  rhwDRIVER* driver = nullptr;
  rhwMODE* mode = nullptr;
  return rhwGetConfig(hw.driverCount, hw.drivers, &driver, &mode, flags) && driver && mode &&
         rhwSelectDriver(driver);
}

int32_t showDialog(gmHARDWARE* hw) { return g.dialog ? g.dialog(hw) : gmDllInitHardware(hw); }

void clearIdle() {
  if (g.idleSet) gmpClearGMPIdle();
  g.idleSet = false;
}

// A failed step: the start-up failure of the hardware stage with its sub-code.
void fail(int32_t subCode) {
  g.acquire = GM_ACQUIRE_FAILED;
  vekError("Render device acquisition failed (%i)", static_cast<int>(subCode));
  _gmStartupFail(GM_STAGE_HARDWARE, subCode, 1);
}

bool loadTextures(uint32_t mask) {
  if (txmLoadAll(gmLightMapBrightnessCB, mask) == 0) return true;
  fail(kSubCodeLoad);
  return false;
}

// Each setting switches one render option; fog needs both of its switches.
void applyRenderFlags() {
  static const struct {
    const char* section;
    const char* key;
    uint32_t option;
  } kOptions[] = {
      {nullptr, "VIDEO_WBuf", RHW_OPT_WBUFFER},           {nullptr, "VIDEO_MultiStage", RHW_OPT_MULTISTAGE},
      {nullptr, "VIDEO_MipMaps", RHW_OPT_MIPMAPS},        {nullptr, "VIDEO_Anisotropy", RHW_OPT_ANISOTROPY},
      {nullptr, "VIDEO_MipMapFilter", RHW_OPT_MIPFILTER}, {"Video", "VIDEO_LightMaps", RHW_OPT_LIGHTMAPS},
      {"Video", "VIDEO_Light", RHW_OPT_HWLIGHTS},         {"Video", "VIDEO_EnvMap", RHW_OPT_ENVMAPS},
      {nullptr, "Tex_Compress", RHW_OPT_COMPRESS}};
  for (const auto& o : kOptions) rhwSetRenderFlags(o.option, isSet(o.section, o.key) ? 1 : 0);
  rhwSetRenderFlags(RHW_OPT_FOG, isSet(nullptr, "VIDEO_UseFog") && isSet("Video", "VIDEO_Fog") ? 1 : 0);
  rhwSetRenderFlags(RHW_OPT_LINEAR, 1);
  if (isSet(nullptr, "REND_Ind") && g.driver && (g.driver->caps & kDriverIndexed)) rendSetFlags(kRendIndexed);
  else rendClearFlags(kRendIndexed);
  if (isSet(nullptr, "Gamma_Changes") && gmcHasSetting("Video", "VIDEO_Gamma"))
    rhwSetGamma(static_cast<float>(setting("Video", "VIDEO_Gamma", 100)) * 0.01f);
}

// The mode's size at the driver's monitor; the platform adds the frame.
void placeWindow() {
  if (!g.mode) return;
  const int32_t left = g.driver ? g.driver->monitorRect.left : 0, top = g.driver ? g.driver->monitorRect.top : 0;
  // The manager drops the window request for a mode that cannot have one.
  const int32_t full = rhwGetRenderFlags(RHW_REQ_WINDOW) ? 0 : 1;
  winPlaceWindow(_gmMainWindow, left, top, g.mode->width, g.mode->height, full);
}

void applyEnvMap() {
  txmTEXTURE* t = g.envMap;
  if (!t) return;
  if (!isSet("Video", "VIDEO_EnvMap")) {
    txmDeleteHW(t);
    t->loadFlags |= TXM_LF_EXCLUDED;
    return;
  }
  t->loadFlags &= ~TXM_LF_EXCLUDED;
  if (!(t->flags & TXM_SF_IN_VIDEO)) txmLoadTexture(t, gmLightMapBrightnessCB);
}

bool openDevice() {
  if (!rhwIsInitedHW() && !rhwInitHW()) {
    const int32_t error = rhwGetOpenError();
    fail(error >= RHW_OPENERR_INVALIDCALL && error <= RHW_OPENERR_OUTOFVIDEOMEMORY ? GM_SUBCODE_OPEN + error - 1
                                                                                   : GM_SUBCODE_OPEN_OTHER);
    return false;
  }
  if (gmpDIALOG* top = gmpGetTopDialog(); top && top->self) gmpSend(top->self, GMR_ACTIVATED, 0, nullptr);
  rhwClearBackBuffer(1, 1, 0);
  rhwSwapBuffers(0, 0);
  rhwClearBackBuffer(1, 1, 0);
  applyRenderFlags();
  placeWindow();
  applyEnvMap();
  return true;
}

// Light maps take the current brightness; textures found under another
// quality's path are dropped so the next load reads them from there.
void reapplyTextures() {
  const bool lightMaps = isSet("Video", "VIDEO_LightMaps");
  const int32_t brightness = setting("Video", "VIDEO_LMBrightness");
  for (int32_t i = 0; txmTEXTURE* t = txmGetByIndex(i); ++i) {
    if (lightMaps && (t->flags & kTexLightMap) && t->copy && t->brightness != brightness) {
      t->brightness = brightness;
      txmDeleteHW(t);
    }
    if (t->flags & kTexLightMapKind) {
      if (lightMaps) t->loadFlags &= ~TXM_LF_EXCLUDED;
      else t->loadFlags |= TXM_LF_EXCLUDED;
    }
    int32_t tag = 0;
    if ((t->flags & TXM_SF_IN_VIDEO) && !t->source && txmFindFile(t->name, &tag) && tag != t->pathTag)
      txmSetTextureImage(t, nullptr, 0);
  }
}

objINSTANCE* sameIdIn(objINSTANCE* tree, const objINSTANCE* node) {
  return tree ? objFindID(tree, node->id) : nullptr;
}

struct ShareWalk {
  objINSTANCE* protoTree;
  int32_t share;
};

// A node the prototype cannot share with (no such id, no data yet) gets
// driver data of its own.
void shareNode(objINSTANCE* node, const ShareWalk& walk) {
  objINSTANCE* source = sameIdIn(walk.protoTree, node);
  if (source && rendShareObjData(source, node, walk.share)) return;
  if (walk.share) {
    rendObjMarkChanged(node, ~0u);
    rendUpdateObj(node);
  }
}

// The node, then its children's trees (a walk sees one level only).
int shareTree(objINSTANCE* node, void* user) {
  const auto* walk = static_cast<const ShareWalk*>(user);
  shareNode(node, *walk);
  objForAllChild(node, shareTree, user);
  return 1;
}

objINSTANCE* protoTreeOf(const scnINSTANCE* o) { return o->proto ? o->proto->tree : nullptr; }

// A new scene object gets its driver data: a prototype's clone shares it.
int32_t instanceCreated(scnINSTANCE* o, vekPtrInt) {
  if (!o || !o->tree) return 1;
  rendBeginObjects();
  if (objINSTANCE* proto = protoTreeOf(o)) {
    ShareWalk walk{proto, 1};
    shareTree(o->tree, &walk);
  } else {
    rendObjMarkChangedTree(o->tree, ~0u);
    rendUpdateObjTree(o->tree);
  }
  rendEndObjects();
  return 1;
}

int32_t instanceDestroyed(scnINSTANCE* o, vekPtrInt) {
  if (!o || !o->tree) return 1;
  rendBeginObjects();
  if (objINSTANCE* proto = protoTreeOf(o)) {
    ShareWalk walk{proto, 0};
    shareTree(o->tree, &walk);
  }
  rendReleaseObjTree(o->tree);
  rendEndObjects();
  return 1;
}

void finish() {
  clearIdle();
  g.acquire = GM_ACQUIRE_IDLE;
  scnCreateCB = instanceCreated;
  scnDestroyCB = instanceDestroyed;
}

void screenSize() {
  if (!g.mode) return;
  r2dSetScreenSize(g.mode->width, g.mode->height);
  gmFitFontsToScreen(g.mode->height);
  int32_t size[2] = {g.mode->width, g.mode->height};
  gmpBroadcast(GM_MSG_SCREEN_SIZE, size, 0);
  if (!g.loadAll) return;
  if (loadTextures(kLoadMask)) finish();
}

// The page's texture with its picture: the manager's slot of that name,
// given the picture from the texture paths when it has none yet, else a slot
// the font makes from the file. One slot per name: a second "albet16" would
// be loaded twice and never found by name. 1 loaded, 0 a page that does not
// load, -1 no page anywhere.
int32_t loadFontPage() {
  txmTEXTURE* t = txmFind(kFontPage);
  if (!t || !t->source) {
    int32_t tag = 0;
    const char* found = txmFindFile(kFontPage, &tag);
    if (!found) return -1;
    const std::string file = found;
    if (!t) return fontLoadPage(g.font, file.c_str(), kFontChars, 0);
    pxaPICTURE* picture = pxaLoadPicture(file.c_str());
    const bool given = picture && txmSetTextureImage(t, picture, 1);
    pxaDestroyImage(picture);
    if (!given) return 0;
    t->pathTag = tag;
    // Giving the picture took the slot out of video memory.
    if (rhwIsInitedHW() && !txmLoadTexture(t, nullptr)) return 0;
  }
  return fontLoadPage(g.font, kFontPage, kFontChars, 1);
}

// One step: the state goes up first, then the step of the state it had runs.
void step() {
  const int32_t state = g.acquire;
  if (state == GM_ACQUIRE_IDLE || state == GM_ACQUIRE_FAILED) return;
  g.acquire = state + 1;
  switch (state) {
    case kStatePaths: gmfSetTexturePaths(); break;
    case kStateOpen: openDevice(); break;
    case kStateScreen: screenSize(); break;
    case kStateReapply: reapplyTextures(); break;
    case kStateLoadMask: loadTextures(kLoadMask); break;
    case kStateLoadAll: loadTextures(0); break;
    case kStateFinish: finish(); break;
    default: break;  // a frame of waiting
  }
}

// The window-mode switch; declined while the device or the game is busy.
int32_t switchWindowMode() {
  if (!isSet(nullptr, "Alt+Enter")) return 1;
  if (g.acquire != GM_ACQUIRE_IDLE || gmpFindAddress(GM_ADR_STARTUP, 0) || gmpFindAddress(GM_ADR_LOAD, 0))
    return 0;
  if (rhwIsInitedHW() && rhwSetWindowMode(2)) gmInitHardware(1);
  return 1;
}

int32_t acceptedMessage(uint32_t message) {
  switch (message) {
    case GMP_CREATE:
    case GMP_DESTROY:
    case GMP_TIMER_CLASS:
    case GMP_INIT_MAP:
    case GMP_TERM_MAP:
    case GMP_INIT:
    case GMP_TERM:
    case GM_MSG_SCREEN_SIZE: return 1;
    default: return 0;
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmChooseHardware(int32_t ask) {
  gmHARDWARE hw;
  fillHardware(&hw);
  if (hw.driverCount <= 0) return 0;
  uint32_t flags = 0;
  if (!ask) return configResolves(hw, &flags) ? 1 : 0;
  // ShowShift lets a stored choice through unless Shift is held.
  for (bool first = true;; first = false) {
    flags = 0;
    const bool resolves = configResolves(hw, &flags);
    const bool wanted = first && (!(flags & RHW_CFG_SHOWSHIFT) || winStartupShift());
    if (resolves && !wanted) break;
    if (showDialog(&hw) <= 0) return 0;
  }
  rhwUpdateWindowModes();
  return 1;
}

int gmInitHardware(int32_t reapply) {
  rhwDRIVER* driver = nullptr;
  rhwMODE* mode = nullptr;
  uint32_t flags = 0;
  rhwDRIVER** drivers = nullptr;
  const int32_t count = rhwGetDrivers(&drivers);
  if (!rhwGetConfig(count, drivers, &driver, &mode, &flags) || !driver || !mode) return 0;
  uint32_t request = (flags & RHW_CFG_WINDOWMODE) ? RHW_REQ_WINDOW : 0;
  if (gmcIsDevMode() && isSet("Video", "VIDEO_FrontBuf")) request |= RHW_REQ_FRONT;
  // GL asks no triple buffering of the display: VIDEO_TripleBuf is kept
  // for the setup and changes nothing (and reopens nothing).
  if (isSet(nullptr, "VIDEO_VSync")) request |= RHW_REQ_VSYNC;
  const int32_t refresh = setting(nullptr, "VIDEO_ForceRefreshRate");
  if (driver != g.driver || mode != g.mode || request != g.request) gmReleaseHardware();
  if (!rhwIsInitedHW()) {
    if (driver != g.driver && !rhwSelectDriver(driver)) return 0;
    g.driver = driver;
    g.mode = mode;
    g.request = request;
    if (refresh) mode->refresh = refresh;
    if (!rhwRequestMode(mode, winDrawingSurface(_gmMainWindow), request)) return 0;
  }
  g.acquire = GM_ACQUIRE_FIRST;
  g.loadAll = reapply ? 0 : 1;
  if (!g.idleSet) {
    gmpSetGMPIdle();
    g.idleSet = true;
  }
  gmSetFrameLimit(setting("Video", "FPS_Limit"));
  return 1;
}

void gmUsePlayerDisplay() {
  int32_t width = 0, height = 0, depth = 0, window = 0, current = 0;
  vekCfgGetInt(VEKCFG_APP, "VideoRace", "XResolution", &width);
  vekCfgGetInt(VEKCFG_APP, "VideoRace", "YResolution", &height);
  vekCfgGetInt(VEKCFG_APP, "VideoRace", "BPP", &depth);
  vekCfgGetInt(VEKCFG_APP, "Video", "VIDEO_RunInWindow", &window);
  vekCfgGetInt(VEKCFG_APP, "RHW", "BPP", &current);
  char name[RHW_NAME_SIZE] = "";
  vekCfgGetString(VEKCFG_APP, "RHW", "Driver", name, sizeof name);
  if (rhwDRIVER* driver = rhwFindDriver(name)) {
    // Only a display the driver offers replaces the one in use; the depth
    // is the player's where that size has it, else the one in use.
    const rhwMODE* mode =
        window ? rhwFindWindowMode(driver, width, height) : rhwFindMode(driver, width, height, depth);
    if (!mode && !window) mode = rhwFindMode(driver, width, height, current);
    if (!mode) {
      vekPrint("The display %ix%i%s is not offered; %s stays", static_cast<int>(width), static_cast<int>(height),
               window ? " in a window" : "", name);
      return;
    }
    depth = mode->bpp;
  } else if (depth != 16 && depth != 32) {
    depth = current;
  }
  vekCfgSetInt(VEKCFG_APP, "RHW", "XResolution", width);
  vekCfgSetInt(VEKCFG_APP, "RHW", "YResolution", height);
  vekCfgSetInt(VEKCFG_APP, "RHW", "BPP", depth);
  vekCfgSetInt(VEKCFG_APP, "RHW", "WindowMode", window);
}

void gmReleaseHardware() {
  g.acquire = GM_ACQUIRE_IDLE;
  clearIdle();
  if (rhwIsInitedHW()) rhwTermHW();
}

int gmHardwareIsAcquiring() { return g.acquire != GM_ACQUIRE_IDLE ? 1 : 0; }

float gmGetScreenAspect() { return 4.0f / 3.0f; }

int gmLightMapBrightnessCB(txmTEXTURE* slot, int32_t operation) {
  if (operation != TXM_HW_UPLOAD || !slot || !(slot->flags & kTexLightMap) || !slot->source || !slot->copy)
    return 1;
  gmShadeLightMap(slot->copy, slot->source, slot->brightness);
  return 1;
}

int32_t gmShadeLightMap(const pxaPICTURE* kept, pxaPICTURE* target, int32_t brightness) {
  const pxaHEADER& h = kept->header;
  const pxaHEADER& t = target->header;
  if (h.width != t.width || h.height != t.height || h.bytesPerPixel != t.bytesPerPixel ||
      h.mipCount != t.mipCount || h.bytesPerPixel < 1 || h.bytesPerPixel > 4 || h.mipCount > PXA_LEVELS_MAX ||
      h.channelCount > PXA_CHANNELS_MAX)
    return 0;
  struct Channel {
    int low, bits;
  } channels[PXA_CHANNELS_MAX];
  int count = 0;
  for (uint32_t c = 0; c < h.channelCount; ++c) {
    const char letter = h.letters[c];
    const uint16_t range = h.ranges[c];
    if (range == PXA_RANGE_NONE || (letter != 'R' && letter != 'G' && letter != 'B' && letter != 'I')) continue;
    const int high = range >> 8, low = range & 0xFF;
    if (high < low || high >= int(h.bytesPerPixel) * 8) continue;
    channels[count++] = {low, high - low + 1};
  }
  const uint32_t bpp = h.bytesPerPixel;
  for (uint32_t level = 0; level < h.mipCount; ++level) {
    const uint8_t* from = kept->levels[level];
    uint8_t* to = target->levels[level];
    const uint64_t pixels = uint64_t(h.width >> level) * (h.height >> level);
    if (!from || !to) continue;
    for (uint64_t p = 0; p < pixels; ++p) {
      uint32_t value = 0;
      for (uint32_t b = 0; b < bpp; ++b) value |= uint32_t(from[p * bpp + b]) << (8 * b);
      if (brightness != 0) {
        for (int c = 0; c < count; ++c) {
          const Channel& ch = channels[c];
          const uint32_t mask = ch.bits >= 32 ? 0xFFFFFFFFu : (1u << ch.bits) - 1u;
          const int64_t m = (value >> ch.low) & mask;
          const int64_t full = int64_t(1) << ch.bits;
          int64_t v = m + static_cast<int64_t>(std::floor(double(full - m) * brightness * 0.005));
          // Clamped, so a channel never spills into its neighbour.
          if (v > full - 1) v = full - 1;
          if (v < 0) v = 0;
          value = (value & ~(mask << ch.low)) | (uint32_t(v) << ch.low);
        }
      }
      for (uint32_t b = 0; b < bpp; ++b) to[p * bpp + b] = uint8_t(value >> (8 * b));
    }
  }
  return 1;
}

int32_t gmInitRenderSystem() {
  if (!r2dInit(g.mode ? g.mode->width : GM_WINDOW_WIDTH, g.mode ? g.mode->height : GM_WINDOW_HEIGHT)) return 0;
  g.font = fontCreate(0, kFontName, 1, -2, 2, 6, 16, 16, 0, 0, 0, 0, 15, 15);
  if (!g.font) return 0;
  // The console and every system text draw with this font: without its
  // page the render system cannot start.
  const int32_t page = loadFontPage();
  if (page != 1) {
    if (page == 0) vekError("Can't load the system font page %s", kFontPage);
    else vekError("No system font page %s on the texture paths", kFontPage);
    fontDestroy(g.font);
    g.font = nullptr;
    return 0;
  }
  fontSetDefaultChar(g.font, kFontDefaultChar);
  int32_t all = 1;
  for (const InterfaceClass& a : kInterface) {
    gmpCLASS* cls = gmpFindClassID(a.classId);
    gmpADDRESS* address =
        cls ? gmpCreateAddress(a.classId, a.number, kInterfaceFlags, cls->proc, 0, cls->defaultPriority) : nullptr;
    if (!address) {
      char id[5];
      vekError("Can't create %s %i", gmpID2Str(a.classId, id), static_cast<int>(a.number));
      all = 0;
    }
  }
  if (gmpADDRESS* messages = gmpFindAddress(GM_ADR_MESSAGES, GM_MESSAGES_NUMBER)) gmpEnableAddress(messages, 1);
  return all;
}

void gmTermRenderSystem() {
  fontDestroy(g.font);
  g.font = nullptr;
  r2dTerm();
}

fontFONT* gmGetSystemFont() { return g.font; }

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kRenderQuiet[] = {GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t gmRenderProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      gmpSetQuietMessages(gmRenderProc, kRenderQuiet, static_cast<int32_t>(std::size(kRenderQuiet)));
      return 1;
    case GMP_TIMER: step(); return 1;
    case GMP_SYSTEM_STOP: gmReleaseHardware(); return 1;
    // A program on its way out after a close does not open the device again.
    case GMP_SYSTEM_RESUME: return _gmClosingFlag || _gmQuitFlag ? 1 : gmInitHardware(1);
    case GMP_DRAW:
      if (g.acquire > kStateLoadMask) gmpBroadcast(GM_MSG_ACQUIRE_DRAW, 0, GMPB_PRIORITY | GMPB_ENABLED);
      return 1;
    case GMP_INIT_APP: g.envMap = txmFind(kEnvMapName); return 1;
    case GMP_TERM_APP: g.envMap = nullptr; return 1;
    case GM_WINDOW_MAXIMIZE: return switchWindowMode();
    default: return acceptedMessage(message);
  }
}

int32_t _gmHardwareDriverStage() {
  const int32_t rc = gmGameEvent(GM_EVENT_HWDRIVER);
  if (rc == -1) return -1;
  if (rc == 0) return 0;
  return gmChooseHardware(rc == 1 ? 1 : 0) ? 1 : 0;
}

int32_t _gmCreateRenderAddress() {
  return gmpCreateAddress(GM_ADR_RENDER, 0, GMPA_SYSTEM, gmRenderProc, 0, kRenderPriority) ? 1 : 0;
}
// The manager's records go with it after this (its own teardown is later).
void _gmDestroyRenderAddress() {
  gmpDestroyAddress(GM_ADR_RENDER, 0);
  gmReleaseHardware();
  g.driver = nullptr;
  g.mode = nullptr;
  g.request = 0;
}

int32_t _gmRegisterInterfaceClass(uint32_t classId) {
  // The static scene renderer is the engine's; the other three are the
  // interface's handlers when it installed them, else empty controls.
  for (const InterfaceClass& c : kInterface) {
    if (c.classId != classId) continue;
    const gmCLASSPROC installed = gmGetClassProc(classId);
    const gmpPROC proc = classId == SSCN_CLASS ? sscnProc : installed ? installed : _gmStandInClassProc;
    return gmpRegisterClass(c.classId, c.name, proc, c.priority) ? 1 : 0;
  }
  return 0;
}

int32_t _gmAcquireState() { return g.acquire; }
int32_t _gmAcquireLoadAll() { return g.loadAll; }
uint32_t _gmHardwareRequest() { return g.request; }
void _gmSetHardwareDialog(gmHWDIALOG dialog) { g.dialog = dialog; }

void _gmResetRender() {
  gmReleaseHardware();
  gmTermRenderSystem();
  scnCreateCB = nullptr;
  scnDestroyCB = nullptr;
  g = State{};
}

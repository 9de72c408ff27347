// The seed of the debug module: its address '^DBG' 0 and the console command
// "Quit", which closes the main window and so ends the program; the frame on
// screen read back, written as a PNG file, and the -shot taken as the game
// is asked to end; the player's screenshots (numbered .pxa and TGA files); the
// named debug switches of developer mode, each following the root int setting
// of its name. The other commands and the typed key sequences grow here.
// Depends on the message framework, the game's command class '&CMD', the
// settings stores, the render hardware's screen grab, the picture writers and
// the platform's PNG writer.
#include "game/start/gm_start_local.h"

#include "core/dataio/tfs.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/rhw/rhw.h"
#include "engine/svc/svc.h"
#include "modeldb/pictures/pxa.h"
#include "modeldb/pictures/tga.h"
#include "platform/png/pngfile.h"
#include "platform/win/winpath.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

// ---- internal functions ----------------------------------------------------

namespace {

constexpr int32_t GM_COMMAND_PRIORITY = 10;
constexpr int32_t GRAB_FRONT = 1;  // rhwGrabScreen's source: the frame presented last
constexpr uint32_t GRAB_BYTES_PER_PIXEL = 4;

bool g_endShotTaken = false;

// The screenshots' counter, and the image a TGA shot goes through (kept for
// the next shot of the same size, freed with '^DBG' 1).
constexpr int32_t SHOT_COUNTER_MAX = 9999;
int32_t g_shotCounter = 0;
imIMAGE* g_shotImage = nullptr;

// Whether the command's first word is `word` (without case).
bool isCommand(const char* text, const char* word) {
  if (!text) return false;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  const size_t n = std::strlen(word);
  if (strncasecmp(text, word, n) != 0) return false;
  return text[n] == '\0' || std::isspace(static_cast<unsigned char>(text[n]));
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kQuitQuiet[] = {GMP_TIMER,      GMP_DRAW,       GMP_AFTER_CAMERA_CHANGE,
                               GM_FRAME_TICK2, GM_FRAME_TICK3, GMP_TIMER_CLASS};

int32_t quitCommand(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GMP_CREATE || message == GMP_DESTROY) return 1;
  // The framework's application messages (GMP_INIT_APP stops its broadcast at a 0).
  if (message != GMP_COMMAND) return message >= GMP_RENDER && message <= GMP_TERM ? 1 : 0;
  // 0 takes the command; 1 lets the next '&CMD' address try it.
  if (!isCommand(GMP_COMMAND.read(param), "Quit")) return 1;
  gmPostClose();
  return 0;
}

// The next "Shot%04i.<ext>" of the start folder not on disk yet (the counter
// restarts with every run: a shot never replaces an earlier run's); "" when
// the numbers ran out.
std::string nextShotName(const char* extension) {
  while (g_shotCounter < SHOT_COUNTER_MAX) {
    char name[32];
    std::snprintf(name, sizeof name, "Shot%04i.%s", static_cast<int>(++g_shotCounter), extension);
    // A data name, '\' between its parts: only the path layer finds it on disk.
    std::string path = tfsAddSysDir(name);
    if (!winExists(path.c_str())) return path;
  }
  return {};
}

bool writeShot(int32_t mode, const pxaPICTURE& picture, const std::string& path) {
  if (mode == GM_SHOT_PXA) {
    imIMAGE* image = pxaPXA2Image(&picture);
    const bool ok =
        image && pxaApplyImgFormat(&image->format, PXA_FMT_RGB888) && pxaWriteImage(image, path.c_str());
    imDestroyImage(image);
    return ok;
  }
  const auto width = static_cast<int32_t>(picture.header.width),
             height = static_cast<int32_t>(picture.header.height);
  if (g_shotImage && (g_shotImage->width != width || g_shotImage->height != height)) {
    imDestroyImage(g_shotImage);
    g_shotImage = nullptr;
  }
  if (!g_shotImage) g_shotImage = imCreateImage(width, height);
  return g_shotImage && pxaPXACopyToImage(&picture, g_shotImage) &&
         pxaApplyImgFormat(&g_shotImage->format, PXA_FMT_RGB888) && tgaWriteImage(g_shotImage, path.c_str());
}

void shotReport(bool saved, const std::string& path) {
  gmpADDRESS* con = gmpFindAddress(GM_ADR_CONSOLE, GM_CONSOLE_NUMBER);
  if (saved) {
    vekPrint("File %s was saved", path.c_str());
    if (con) gmUI().consolePrintf(con, "File %s was saved", path.c_str());
  } else {
    vekError("Error saving file %s", path.c_str());
    if (con) gmUI().consolePrintf(con, "Error saving file %s", path.c_str());
  }
}

// The named debug switches: they live to the end of the program. Names are
// cut as the settings cut theirs, so a switch and its setting stay one.
constexpr int32_t GMD_DEBUG_VAR_MAX = 100;
struct gmdDEBUGVAR {
  char name[VEKCFG_NAME_MAX];
  int32_t value;
};
gmdDEBUGVAR g_debugVars[GMD_DEBUG_VAR_MAX];
int32_t g_debugVarCount = 0;

gmdDEBUGVAR* findDebugVar(const char* name) {
  if (!name) return nullptr;
  for (int32_t i = 0; i < g_debugVarCount; ++i)
    if (strncasecmp(g_debugVars[i].name, name, VEKCFG_NAME_MAX - 1) == 0) return &g_debugVars[i];
  return nullptr;
}

int32_t debugVarChanged(vekCFGVALUE* setting, int32_t operation, vekPtrInt data) {
  if (operation != VEKCFG_OP_SET || setting->type != VEKCFG_INT) return 0;
  if (gmdDEBUGVAR* entry = findDebugVar(setting->name)) entry->value = static_cast<int32_t>(data);
  return 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kDebugQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t _gmdProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      gmpSetQuietMessages(_gmdProc, kDebugQuiet, static_cast<int32_t>(std::size(kDebugQuiet)));
      gmpSetQuietMessages(quitCommand, kQuitQuiet, static_cast<int32_t>(std::size(kQuitQuiet)));
      return gmpCreateAddress(GM_CLASS_COMMAND, gmpGetFreeNmb(GM_CLASS_COMMAND), GMPA_SYSTEM, quitCommand, 0,
                              GM_COMMAND_PRIORITY)
                 ? 1
                 : 0;
    case GMP_DESTROY: gmdClearKeySequences(); return 1;
    case GMP_TIMER:
    case GMP_SYSTEM_STOP:
    case GMP_SYSTEM_RESUME:
    case GMP_TIMER_CLASS: return 1;
    default: return message >= GMP_RENDER && message <= GMP_TERM ? 1 : 0;
  }
}

// '^DBG' 1, the drawing half: it keeps the screenshot buffer, which comes
// with the screenshots.
int32_t _gmdDrawProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_DESTROY:
      imDestroyImage(g_shotImage);
      g_shotImage = nullptr;
      return 1;
    case GMP_CREATE:
      gmpSetQuietMessages(_gmdDrawProc, kDebugQuiet, static_cast<int32_t>(std::size(kDebugQuiet)));
      return 1;
    case GMP_TIMER:
    case GMP_SYSTEM_STOP:
    case GMP_SYSTEM_RESUME:
    case GMP_TIMER_CLASS: return 1;
    default: return message >= GMP_RENDER && message <= GMP_TERM ? 1 : 0;
  }
}

int32_t gmdSaveScreenshot(int32_t mode) {
  if (mode != GM_SHOT_PXA && mode != GM_SHOT_TGA) return 0;
  pxaPICTURE picture{};
  const bool grabbed = rhwIsInitedHW() && rhwGrabScreen(GRAB_FRONT, &picture) && picture.levels[0] &&
                       picture.header.width > 0 && picture.header.height > 0;
  std::string path;
  bool saved = false;
  if (grabbed) {
    path = nextShotName(mode == GM_SHOT_PXA ? "pxa" : "tga");
    saved = !path.empty() && writeShot(mode, picture, path);
  }
  vekFree(picture.levels[0]);
  shotReport(saved, path);
  return saved ? 1 : 0;
}

void _gmdResetShots() { g_shotCounter = 0; }

int32_t gmdReadFrame(gmFRAME* out) {
  if (!out || !rhwIsInitedHW()) return 0;
  pxaPICTURE picture{};
  int32_t ok = rhwGrabScreen(GRAB_FRONT, &picture) && picture.levels[0] &&
               picture.header.bytesPerPixel == GRAB_BYTES_PER_PIXEL && picture.header.width > 0 &&
               picture.header.height > 0;
  if (ok) {
    out->width = static_cast<int32_t>(picture.header.width);
    out->height = static_cast<int32_t>(picture.header.height);
    const auto* words = reinterpret_cast<const uint32_t*>(picture.levels[0]);
    out->pixels.assign(words, words + size_t(out->width) * size_t(out->height));
    for (uint32_t& p : out->pixels) p &= 0xFFFFFFu;
  }
  vekFree(picture.levels[0]);
  return ok;
}

int32_t gmdSaveFramePng(const char* path) {
  gmFRAME frame;
  if (!gmdReadFrame(&frame)) {
    vekError("No frame on screen to save in %s", path ? path : "");
    return 0;
  }
  std::string error;
  if (!pngWriteRgb(path, frame.pixels.data(), frame.width, frame.height, &error)) {
    vekError("Error saving file %s: %s", path ? path : "", error.c_str());
    return 0;
  }
  vekPrint("File %s was saved", path);
  return 1;
}

void _gmdSaveEndShot() {
  const char* file = gmcShotFile();
  if (g_endShotTaken || !file[0]) return;
  g_endShotTaken = true;
  gmdSaveFramePng(file);
}

void _gmdResetEndShot() { g_endShotTaken = false; }

// The key sequences come with the debug module's typed commands.
void gmdKeyChar(uint32_t) {}
void gmdClearKeySequences() {}

int32_t gmdAddDebugVar(const char* name, const char* keySequence, int32_t) {
  if (!gmcIsDevMode() || !name || !name[0]) return 0;
  if (findDebugVar(name)) return 1;
  if (g_debugVarCount >= GMD_DEBUG_VAR_MAX) return 0;
  gmdDEBUGVAR& entry = g_debugVars[g_debugVarCount];
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  entry.value = 0;
  ++g_debugVarCount;
  if (keySequence) gmdAddKeySequence(keySequence, nullptr);
  // The root setting of the same name drives the switch ("Set <name> 1").
  vekCFGVALUE* setting = vekCfgAddInt(VEKCFG_APP, nullptr, entry.name);
  if (setting) vekCfgSetValueInfo(setting, setting->attributeA, setting->attributeB, 0, debugVarChanged);
  return 1;
}

int32_t gmdGetDebugVar(const char* name) {
  const gmdDEBUGVAR* entry = findDebugVar(name);
  return entry ? entry->value : 0;
}

void _gmdClearDebugVars() { g_debugVarCount = 0; }

// The debug module's key sequences; its console report of a refused
// life-cycle message goes to the log until the console exists.
void gmdAddKeySequence(const char*, void (*)(const char*)) {}
void gmdReportFailedMessage(uint32_t message, gmpADDRESS* address, uint32_t classId, int32_t) {
  char id[5];
  if (address)
    vekLogPrintf(5, "Message %i failed on address %s, %i\n", static_cast<int>(message),
                 gmpID2Str(address->classId, id), static_cast<int>(address->number));
  else vekLogPrintf(5, "Message %i failed on class %s\n", static_cast<int>(message), gmpID2Str(classId, id));
}

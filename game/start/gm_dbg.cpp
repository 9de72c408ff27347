// The debug module: its addresses '^DBG' 0 and 1, the console commands
// "Quit", "Set" and "Map", the typed key sequences, the named debug switches
// of developer mode (each following the root int setting of its name), the
// report of a refused life-cycle message and of a settings key asked for
// and missing; the frame on screen read back, written as a PNG file, and the
// -shot taken as the game is asked to end; the player's screenshots
// (numbered .pxa and TGA files in the configuration folder's "Screenshots").
// Depends on the message framework, the game's command class '&CMD', the
// settings stores, the map loader, the render hardware's screen grab, the
// picture writers, the platform's PNG writer, path layer and clock.
#include "game/start/gm_start_local.h"

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/rhw/rhw.h"
#include "engine/svc/svc.h"
#include "modeldb/pictures/pxa.h"
#include "modeldb/pictures/tga.h"
#include "platform/png/pngfile.h"
#include "platform/win/winclock.h"
#include "platform/win/winpath.h"

#include <strings.h>

#include <cctype>
#include <charconv>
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

// The typed key sequences. A sequence's text is the caller's and lives as
// long as the program.
constexpr int32_t GMD_KEYSEQ_MAX = 150;
struct gmdKEYSEQ {
  const char* text;
  int16_t position;  // of the next character expected
  int16_t message;   // posted with the text when there is no callback (0 in the game)
  uint32_t classId;
  int32_t number;
  uint32_t timeMs;  // of the last matching character
  void (*callback)(const char* text);
};
gmdKEYSEQ g_sequences[GMD_KEYSEQ_MAX];
int32_t g_sequenceCount = 0;

// Commands compare their first word without case; the rest follows blanks.
bool isCommand(const char* text, const char* word) {
  if (!text) return false;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  const size_t n = std::strlen(word);
  if (strncasecmp(text, word, n) != 0) return false;
  return text[n] == '\0' || std::isspace(static_cast<unsigned char>(text[n]));
}

const char* skipBlanks(const char* p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The command's arguments: the text after its first word.
const char* argumentsOf(const char* text) {
  const char* p = skipBlanks(text);
  while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
  return skipBlanks(p);
}

// One word (up to a blank) into `out`, cut to its size; the text after it.
const char* readWord(const char* p, char* out, size_t size) {
  size_t n = 0;
  for (; *p && !std::isspace(static_cast<unsigned char>(*p)); ++p)
    if (n + 1 < size) out[n++] = *p;
  out[n] = '\0';
  return p;
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kCommandQuiet[] = {GMP_TIMER,      GMP_DRAW,       GMP_AFTER_CAMERA_CHANGE,
                                  GM_FRAME_TICK2, GM_FRAME_TICK3, GMP_TIMER_CLASS};

// A console command's procedure around its action: 0 takes the command, 1
// lets the next '&CMD' address try it.
template <bool (*Action)(const char* text)>
int32_t commandProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GMP_CREATE || message == GMP_DESTROY) return 1;
  // The framework's application messages (GMP_INIT_APP stops its broadcast at a 0).
  if (message != GMP_COMMAND) return message >= GMP_RENDER && message <= GMP_TERM ? 1 : 0;
  return Action(GMP_COMMAND.read(param)) ? 0 : 1;
}

bool quitCommand(const char* text) {
  if (!isCommand(text, "Quit")) return false;
  gmPostClose();
  return true;
}

gmpADDRESS* console() { return gmpFindAddress(GM_ADR_CONSOLE, GM_CONSOLE_NUMBER); }

// "Set" alone: every root setting of store 0 in store order. The pack
// password never shows, should a file have put it there.
void listSettings() {
  vekCFGSECTION* root = vekCfgGetDefaultSection();
  for (vekCFGVALUE* v = root ? root->values : nullptr; v; v = v->next) {
    if (strcasecmp(v->name, TIO_PACK_PASSWORD_KEY) == 0) continue;
    switch (v->type) {
      case 0: vekMessage("Set %s (no data)", v->name); break;
      case VEKCFG_INT:
        if (gmpADDRESS* con = console())
          gmUI().consolePrintf(con, "Set %s (dword %i (0x%08X))", v->name, static_cast<int>(v->data.i),
                               static_cast<unsigned>(v->data.i));
        break;
      case VEKCFG_STRING: {
        char text[256] = "";
        vekCfgGetString(VEKCFG_APP, nullptr, v->name, text, sizeof text);
        vekMessage("Set %s (string %s)", v->name, text);
        break;
      }
      case VEKCFG_FLOAT: vekMessage("Set %s (float %f)", v->name, static_cast<double>(v->data.f)); break;
      default: vekMessage("Set %s (custom type %i)", v->name, static_cast<int>(v->type)); break;
    }
  }
}

// "Set <name> <value>": a root setting takes a quoted text, a whole number,
// "on" (1) or "off" (0); no value counts as 0. A value of the other kind than
// the setting's is refused rather than handed to the store, whose type check
// would count it as a missing key (which fails the next map load).
void setSetting(const char* args) {
  char name[VEKCFG_NAME_MAX * 2];
  const char* p = skipBlanks(readWord(args, name, sizeof name));
  vekCFGVALUE* setting = name[0] ? vekCfgFindValue(nullptr, name, 0) : nullptr;
  if (!setting) {
    vekError("Variable \"%s\" not found", name);
    return;
  }
  if (*p == '"') {
    const char* close = std::strchr(p + 1, '"');
    if (!close) {
      vekError("\" expected");
      return;
    }
    if (setting->type != VEKCFG_STRING) {
      vekError("Variable %s: wrong arguments", name);
      return;
    }
    vekCfgSetString(VEKCFG_APP, nullptr, setting->name, std::string(p + 1, close).c_str());
    return;
  }
  char word[64];
  readWord(p, word, sizeof word);
  int32_t value = 0;
  bool ok = true;
  if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-') {
    const char* end = word + std::strlen(word);
    const auto [stop, error] = std::from_chars(word, end, value);
    ok = error == std::errc() && stop == end;
  } else if (strcasecmp(word, "on") == 0) {
    value = 1;
  } else if (word[0] && strcasecmp(word, "off") != 0) {
    ok = false;
  }
  if (!ok || setting->type != VEKCFG_INT) {
    vekError("Variable %s: wrong arguments", name);
    return;
  }
  vekCfgSetInt(VEKCFG_APP, nullptr, setting->name, value);
}

bool setCommand(const char* text) {
  if (!isCommand(text, "Set")) return false;
  const char* args = argumentsOf(text);
  if (!*args) listSettings();
  else setSetting(args);
  return true;
}

// "Map <file> [<entry>]", in developer mode only; the loader refuses a name
// that leaves the data folders.
bool mapCommand(const char* text) {
  if (!isCommand(text, "Map")) return false;
  if (!gmcIsDevMode()) {
    vekWarning("Not available");
    return true;
  }
  char file[GM_MAP_NAME_MAX], entry[GM_ENTRY_NAME_MAX];
  const char* p = skipBlanks(readWord(argumentsOf(text), file, sizeof file));
  readWord(p, entry, sizeof entry);
  if (!file[0]) vekError("Missing map name");
  else if (!gmfLoadScene(file, entry[0] ? entry : nullptr)) vekError("gmfLoadScene(%s) failed", file);
  return true;
}

constexpr gmpPROC kCommands[] = {commandProc<quitCommand>, commandProc<setCommand>, commandProc<mapCommand>};

int32_t createCommands() {
  for (gmpPROC proc : kCommands) {
    gmpSetQuietMessages(proc, kCommandQuiet, static_cast<int32_t>(std::size(kCommandQuiet)));
    if (!gmpCreateAddress(GM_CLASS_COMMAND, gmpGetFreeNmb(GM_CLASS_COMMAND), GMPA_SYSTEM, proc, 0,
                          GM_COMMAND_PRIORITY))
      return 0;
  }
  return 1;
}

// A settings lookup of a missing key; the start-up and the map loader read
// the flag.
void missingKey(vekPtrInt, const char* section, const char* key) {
  vekError("Key %s in section %s not found", key ? key : "", section ? section : "");
  gmSetSettingsError();
}

// Sequences whose last matching character is older than this start again.
constexpr uint32_t GMD_KEYSEQ_STALE_MS = 2000;

void resetStaleSequences(uint32_t now) {
  for (int32_t i = 0; i < g_sequenceCount; ++i)
    if (g_sequences[i].position && now - g_sequences[i].timeMs > GMD_KEYSEQ_STALE_MS) g_sequences[i].position = 0;
}

// The next free "Screenshots/Shot%04i.<ext>" of the configuration folder
// (numbers whose file exists are passed over, so no run replaces an
// earlier run's shots); "" when the numbers ran out or the folder cannot be
// made.
std::string nextShotName(const char* extension) {
  const std::string folder = gmdScreenshotFolder();
  if (winMkdirs(folder.c_str()) != 0) return {};
  while (g_shotCounter < SHOT_COUNTER_MAX) {
    char name[32];
    std::snprintf(name, sizeof name, "/Shot%04i.%s", static_cast<int>(++g_shotCounter), extension);
    std::string path = folder + name;
    if (!winExists(path.c_str())) return path;
  }
  return {};
}

// Mode GM_SHOT_PXA: a picture file in picture format 2 (RGB888); mode
// GM_SHOT_TGA: the kept image in format 2 as a TGA file. The picture writers
// save through a temporary file and a rename: a shot is whole or absent.
bool writeShot(int32_t mode, const pxaPICTURE& picture, const std::string& path) {
  bool ok = false;
  if (mode == GM_SHOT_PXA) {
    imIMAGE* image = pxaPXA2Image(&picture);
    ok = image && pxaApplyImgFormat(&image->format, PXA_FMT_RGB888) && pxaWriteImage(image, path.c_str());
    imDestroyImage(image);
  } else {
    const auto width = static_cast<int32_t>(picture.header.width),
               height = static_cast<int32_t>(picture.header.height);
    if (g_shotImage && (g_shotImage->width != width || g_shotImage->height != height)) {
      imDestroyImage(g_shotImage);
      g_shotImage = nullptr;
    }
    if (!g_shotImage) g_shotImage = imCreateImage(width, height);
    ok = g_shotImage && pxaPXACopyToImage(&picture, g_shotImage) &&
         pxaApplyImgFormat(&g_shotImage->format, PXA_FMT_RGB888) && tgaWriteImage(g_shotImage, path.c_str());
  }
  return ok;
}

void shotReport(bool saved, const std::string& path) {
  gmpADDRESS* con = console();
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

// "ShowDebug" shows or hides the shared library's debug window through its
// optional export; a library without one (this game's) leaves it at that.
int32_t showDebugChanged(vekCFGVALUE* setting, int32_t operation, vekPtrInt data) {
  if (operation != VEKCFG_OP_SET || setting->type != VEKCFG_INT) return 0;
  gmLIBLOOKUP lookup = _gmLibraryLookup();
  using ShowWindow = void (*)(int32_t show);
  if (auto show = reinterpret_cast<ShowWindow>(lookup ? lookup("_gmdShowWindow", 4) : nullptr))
    show(data ? GMD_WINDOW_SHOW : GMD_WINDOW_HIDE);
  return 0;
}

const char* lifeMessageName(uint32_t message) {
  switch (message) {
    case GMP_CREATE: return "GMP_CREATE";
    case GMP_INIT_APP: return "GMP_INIT_APP";
    case GMP_TERM_APP: return "GMP_TERM_APP";
    case GMP_INIT_MAP: return "GMP_INIT_MAP";
    case GMP_TERM_MAP: return "GMP_TERM_MAP";
    case GMP_INIT: return "GMP_INIT";
    case GMP_TERM: return "GMP_TERM";
    default: return nullptr;
  }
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
      if (!createCommands()) return 0;
      vekCfgSetMissingCB(missingKey);
      return 1;
    case GMP_DESTROY:
      vekCfgSetMissingCB(nullptr);
      gmdClearKeySequences();
      return 1;
    case GMP_TIMER: resetStaleSequences(winTimeMs()); return 1;
    case GM_DBG_LOAD_MAP:
      if (const char* map = GM_DBG_LOAD_MAP.read(param)) gmfLoadScene(map, nullptr);
      return 1;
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

// The program folder may be read-only: the shots go where the settings go.
std::string gmdScreenshotFolder() { return std::string(gmcConfigFolder()) + "/" GM_SHOT_FOLDER; }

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

// A typed character moves every sequence on whose next character it is
// (without case) and sends every other back to its start; it is not tried as
// a new start. A finished sequence starts again and calls back with its text.
void gmdKeyChar(uint32_t character) {
  const uint32_t now = winTimeMs();
  resetStaleSequences(now);
  if (character == 0 || character > 0xFFu) return;
  const int typed = std::toupper(static_cast<int>(character));
  // A callback may add or clear sequences: the count is read at each step.
  for (int32_t i = 0; i < g_sequenceCount; ++i) {
    gmdKEYSEQ& e = g_sequences[i];
    if (std::toupper(static_cast<unsigned char>(e.text[e.position])) != typed) {
      e.position = 0;
      continue;
    }
    e.timeMs = now;
    if (e.text[++e.position]) continue;
    e.position = 0;
    if (e.callback) {
      e.callback(e.text);
    } else if (e.classId) {
      gmpPostMessage(gmpFindAddress(e.classId, e.number), static_cast<uint32_t>(e.message),
                     reinterpret_cast<vekPtrInt>(e.text), static_cast<int32_t>(std::strlen(e.text) + 1), nullptr);
    }
  }
}

void gmdClearKeySequences() { g_sequenceCount = 0; }

int32_t _gmdKeySequenceCount() { return g_sequenceCount; }

int gmdWatchShowDebug() {
  vekCFGVALUE* setting = vekCfgFindValue(nullptr, "ShowDebug", 0);
  return setting && vekCfgSetValueInfo(setting, setting->attributeA, setting->attributeB, 0, showDebugChanged) ? 1
                                                                                                               : 0;
}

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

void gmdAddKeySequence(const char* text, void (*callback)(const char* text)) {
  if (!text || !text[0] || g_sequenceCount >= GMD_KEYSEQ_MAX) return;
  g_sequences[g_sequenceCount++] = gmdKEYSEQ{text, 0, 0, 0, 0, 0, callback};
}

// Only the life-cycle messages a handler refused: on the console (the log
// takes it too while no console exists).
void gmdReportFailedMessage(uint32_t message, gmpADDRESS* address, uint32_t classId, int32_t result) {
  const char* name = lifeMessageName(message);
  if (!name || result != 0) return;
  char id[5];
  char line[128];
  if (address)
    std::snprintf(line, sizeof line, "Message %i (%s) failed on address %s, %i", static_cast<int>(message), name,
                  gmpID2Str(address->classId, id), static_cast<int>(address->number));
  else
    std::snprintf(line, sizeof line, "Message %i (%s) failed on class %s", static_cast<int>(message), name,
                  gmpID2Str(classId, id));
  vekLogPrintf(5, "%s\n", line);
  if (gmpADDRESS* con = console()) gmUI().consolePrintf(con, "%s", line);
}

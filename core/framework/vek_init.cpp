// Framework state, start-up and shut-down, output channels, boxes, progress
// and the assert entry. The boxes go through the platform layer, which has a
// headless form for tests and machines without a display.
#include "core/framework/vek_local.h"
#include "platform/win/winbox.h"

#include <cstdio>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

char g_title[VEK_TITLE_MAX] = "Vekstan Studio";
void* g_instance = nullptr;
void* g_mainWindow = nullptr;
uint32_t g_startupFlags = 0;
uint32_t g_logLevel = 0;

vekTEXTCB g_printCB = nullptr;
vekTEXTCB g_messageCB = nullptr;
vekTEXTCB g_warningCB = nullptr;
vekTEXTCB g_errorCB = nullptr;
vekLOGCB g_logCB = nullptr;
vekPROGRESSCB g_progressCB = nullptr;
vekBOXCB g_boxCB = nullptr;
vekASSERTCB g_userAssert = nullptr;
// The support library's assert hook. That library does not exist on this
// platform, so the hook stays null.
vekASSERTCB g_supportAssert = nullptr;

}  // namespace

// ---- bounded text ----------------------------------------------------------

void vekStrCopy(char* dst, size_t capacity, const char* src) {
  if (!dst || capacity == 0) return;
  if (!src) src = "";
  size_t n = std::strlen(src);
  if (n >= capacity) n = capacity - 1;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

int vekVFormat(char* dst, size_t capacity, const char* format, va_list args) {
  if (!dst || capacity == 0) return 0;
  int n = std::vsnprintf(dst, capacity, format ? format : "", args);
  if (n < 0) {
    dst[0] = 0;
    return 0;
  }
  if (static_cast<size_t>(n) >= capacity) n = static_cast<int>(capacity - 1);
  dst[n] = 0;
  return n;
}

int vekFormat(char* dst, size_t capacity, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vekVFormat(dst, capacity, format, ap);
  va_end(ap);
  return n;
}

// ---- state accessors -------------------------------------------------------

const char* vekGetAppTitle() { return g_title; }
void vekSetAppTitle(const char* title) {
  if (title) vekStrCopy(g_title, sizeof g_title, title);
}
void* vekGetInstance() { return g_instance; }
void vekSetInstance(void* instance) { g_instance = instance; }
void* vekGetMainWindow() { return g_mainWindow; }
void vekSetMainWindow(void* window) { g_mainWindow = window; }
uint32_t vekGetStartupFlags() { return g_startupFlags; }
void vekSetStartupFlags(uint32_t flags) { g_startupFlags = flags; }
uint32_t vekGetLogLevel() { return g_logLevel; }
void vekSetLogLevel(uint32_t level) { g_logLevel = level; }

// ---- start-up --------------------------------------------------------------

int vekInit(const char* title) {
  vekSetAppTitle(title);
  if (!_vekRootPool()) return 0;
  // The optional support library is never loaded here: it does not exist on
  // this platform, which is what start-up flag 0x08 asks for anyway.
  int ok = 1;
  if (!_vekCfgStartup()) ok = 0;
  if (!_vekBindPendingModules()) ok = 0;
  return ok;
}

void vekTerm() {
  _vekCfgTeardown();
  g_supportAssert = nullptr;
}

// ---- output channels -------------------------------------------------------

namespace {

int deliver(vekTEXTCB cb, const char* format, va_list ap) {
  if (!cb) return 0;
  if (!format) return cb(nullptr);
  char buf[VEK_CHANNEL_BUFFER];
  vekVFormat(buf, sizeof buf, format, ap);
  return cb(buf);
}

}  // namespace

void vekPrint(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  deliver(g_printCB, format, ap);
  va_end(ap);
}

int vekMessage(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = deliver(g_messageCB, format, ap);
  va_end(ap);
  return r;
}

void vekWarning(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  deliver(g_warningCB, format, ap);
  va_end(ap);
}

int vekError(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = deliver(g_errorCB, format, ap);
  va_end(ap);
  return r;
}

int vekLogPrintf(uint32_t level, const char* format, ...) {
  if (level > g_logLevel || !g_logCB) return 0;
  if (!format) return g_logCB(level, nullptr);
  char buf[VEK_LOG_BUFFER];
  va_list ap;
  va_start(ap, format);
  vekVFormat(buf, sizeof buf, format, ap);
  va_end(ap);
  return g_logCB(level, buf);
}

vekTEXTCB vekSetPrintCB(vekTEXTCB cb) {
  vekTEXTCB p = g_printCB;
  g_printCB = cb;
  return p;
}
vekTEXTCB vekSetMessageCB(vekTEXTCB cb) {
  vekTEXTCB p = g_messageCB;
  g_messageCB = cb;
  return p;
}
vekTEXTCB vekSetWarningCB(vekTEXTCB cb) {
  vekTEXTCB p = g_warningCB;
  g_warningCB = cb;
  return p;
}
vekTEXTCB vekSetErrorCB(vekTEXTCB cb) {
  vekTEXTCB p = g_errorCB;
  g_errorCB = cb;
  return p;
}
vekLOGCB vekSetLogCB(vekLOGCB cb) {
  vekLOGCB p = g_logCB;
  g_logCB = cb;
  return p;
}

// ---- boxes -----------------------------------------------------------------

vekBOXCB vekSetBoxCB(vekBOXCB cb) {
  vekBOXCB p = g_boxCB;
  g_boxCB = cb;
  return p;
}

namespace {

// Formats a box text and shows it through the box callback (when one is
// installed and the box has a callback style) or the platform box.
int showBox(uint32_t callbackStyle, uint32_t platformStyle, const char* format, va_list ap) {
  char buf[VEK_BOX_BUFFER];
  vekVFormat(buf, sizeof buf, format, ap);
  if (g_boxCB && callbackStyle) return g_boxCB(buf, g_title, callbackStyle);
  return winMessageBox(g_mainWindow, buf, g_title, platformStyle);
}

}  // namespace

void vekErrorBox(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  showBox(VEK_BOX_ERROR, WIN_MB_OK | WIN_MB_ICONERROR, format, ap);
  va_end(ap);
}

int vekWarningBox(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = showBox(VEK_BOX_WARNING, WIN_MB_OKCANCEL | WIN_MB_ICONWARNING, format, ap);
  va_end(ap);
  return r;
}

int vekQuestionBox(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = showBox(0, WIN_MB_YESNO | WIN_MB_ICONQUESTION, format, ap);
  va_end(ap);
  return r;
}

// ---- progress --------------------------------------------------------------

vekPROGRESSCB vekSetProgressCB(vekPROGRESSCB cb) {
  vekPROGRESSCB p = g_progressCB;
  g_progressCB = cb;
  return p;
}

int32_t vekProgress(const void* objectOrName, int32_t operation, int32_t value) {
  return g_progressCB ? g_progressCB(objectOrName, operation, value) : 1;
}

// ---- assert entry ----------------------------------------------------------

void vekSetAssertCB(vekASSERTCB hook) { g_userAssert = hook; }

int vekSignalQuery(const char* fileId, int32_t line, int32_t level) {
  if (g_userAssert && g_userAssert(fileId, line, level) != 0) return 0;
  int answer;
  if (g_supportAssert) {
    answer = g_supportAssert(fileId, line, level);
  } else {
    char buf[512];
    vekFormat(buf, sizeof buf,
              "An internal error occured.\nRaise signal from VEK module.\nFile ID: %s, %i\nPress\n"
              "'Abort' to close application\n'Retry' to continue",
              fileId ? fileId : "", static_cast<int>(line));
    answer = winMessageBox(g_mainWindow, buf, "Raise signal",
                           WIN_MB_RETRYCANCEL | WIN_MB_ICONERROR | WIN_MB_DEFBUTTON2);
  }
  return (answer == VEK_IDCANCEL || answer == VEK_IDABORT) ? 1 : 0;
}

int vekRaiseSignal(const char* fileId, int32_t line, int32_t level) {
  int r = vekSignalQuery(fileId, line, level);
  // A breakpoint without a debugger would kill the process: only trap when
  // one is attached, otherwise say so and go on.
  if (r == 1 && !winDebugBreak())
    vekError("Raise signal from %s, line %i: no debugger attached, continuing", fileId ? fileId : "?",
             static_cast<int>(line));
  return r;
}

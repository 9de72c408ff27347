// Diagnostics of the data I/O library: errors, warnings and messages composed
// with the current handle's file and line prefixes into one shared buffer and
// handed to the host's callbacks; the per-handle error state.
#include <cstdarg>
#include <cstdio>

#include "core/dataio/tio_local.h"

// ---- State ------------------------------------------------------------------------

namespace {

constexpr int kReportBuffer = 2048;

tioREPORTCB s_errorCB = nullptr;
tioREPORTCB s_warningCB = nullptr;
tioREPORTCB s_messageCB = nullptr;
char s_report[kReportBuffer];

// ---- Internal functions ---------------------------------------------------------

void _report(tioREPORTCB cb, const char* kind, const char* format, va_list args) {
  if (!cb) return;
  tioHANDLE* h = _tioH(nullptr);
  int n = vekFormat(s_report, sizeof(s_report), "%s", kind);
  if (h->flags & TIO_DIAG_FILE) n += vekFormat(s_report + n, sizeof(s_report) - n, "file %s; ", tiohFileName(h));
  if (h->flags & TIO_DIAG_LINE) n += vekFormat(s_report + n, sizeof(s_report) - n, "line %i; ", h->line);
  if (format) vekVFormat(s_report + n, sizeof(s_report) - n, format, args);
  else vekStrCopy(s_report + n, sizeof(s_report) - n, "Not enough memory");
  cb(s_report);
}

}  // namespace

// ---- Public functions -------------------------------------------------------------

void tioError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  _report(s_errorCB, "Error ", format, args);
  va_end(args);
}

void tioWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  _report(s_warningCB, "Warning ", format, args);
  va_end(args);
}

void tioMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  _report(s_messageCB, "", format, args);
  va_end(args);
}

tioREPORTCB tioSetErrorCB(tioREPORTCB cb) {
  tioREPORTCB old = s_errorCB;
  s_errorCB = cb;
  return old;
}

tioREPORTCB tioSetWarningCB(tioREPORTCB cb) {
  tioREPORTCB old = s_warningCB;
  s_warningCB = cb;
  return old;
}

tioREPORTCB tioSetMessageCB(tioREPORTCB cb) {
  tioREPORTCB old = s_messageCB;
  s_messageCB = cb;
  return old;
}

// The callbacks belong to the default handle: the last tioTerm drops them.
void _tioResetReports() {
  s_errorCB = nullptr;
  s_warningCB = nullptr;
  s_messageCB = nullptr;
}

int tiohGetErrorState(tioHANDLE* h) { return (_tioH(h)->flags & TIO_ERROR) ? 1 : 0; }

tioHANDLE* tiohSetErrorState(tioHANDLE* h, int state) {
  h = _tioH(h);
  if (state) h->flags |= TIO_ERROR;
  else h->flags &= ~TIO_ERROR;
  return h;
}

const char* tiohGetLastError(tioHANDLE* h) {
  h = _tioH(h);
  return h->lastError ? h->lastError : "";
}

int32_t tiohGetLastErrorPos(tioHANDLE* h) { return _tioH(h)->lastErrorPos; }

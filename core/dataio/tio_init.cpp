// Start and stop of the data I/O library, reference counted: the last-error
// text, the file-name module, the default handle and the built-in types. The
// expression evaluator adds its operators and functions to this start-up.
#include <string>

#include "core/dataio/tfs.h"
#include "core/dataio/tio_local.h"
#include "platform/win/winpath.h"

int _tioCreateDefault();
void _tioDestroyDefault();

// ---- State ------------------------------------------------------------------------

char* _tioLastError = nullptr;

namespace {

int s_users = 0;
tioTERMHOOK s_termHook = nullptr;
tioSTARTHOOK s_startHook = nullptr;

// ---- Internal functions ---------------------------------------------------------

// The expression evaluator registers its built-in operators and functions
// into the default handle's table after the types.
int _startExpressions() { return s_startHook ? s_startHook() : 1; }

void _teardown() {
  _tioDestroyDefault();
  _tioResetReports();
  _tioClearTypes();
  tfsTerm();
  vekFree(_tioLastError);
  _tioLastError = nullptr;
}

}  // namespace

// ---- Public functions -------------------------------------------------------------

int tioInit() {
  if (s_users > 0) {
    ++s_users;
    return 1;
  }
  _tioLastError = static_cast<char*>(vekCalloc(1, TIO_SCRATCH));
  if (!_tioLastError) {
    vekLogPrintf(8, "_tioLastError: failed\n");
    return 0;
  }
  // The start path is the program's folder: tfsInit keeps the directory part.
  std::string program = winProgramDir() + "/";
  vekLogPrintf(8, "tfsInit(): %s\n", program.c_str());
  if (!tfsInit(program.c_str()) || !_tioCreateDefault()) {
    _teardown();
    return 0;
  }
  _tioRegisterBuiltinTypes();
  if (!_startExpressions()) {
    _teardown();
    return 0;
  }
  s_users = 1;
  vekLogPrintf(8, "tioInit(): success\n");
  return 1;
}

void tioTerm(int32_t /*unused*/) {
  if (s_users <= 0) return;
  if (--s_users > 0) return;
  if (s_termHook) s_termHook();
  _teardown();
}

int32_t tioGetVersion(int32_t* out) {
  if (out) *out = 0;
  return 514;
}

tioSTARTHOOK tioSetStartHook(tioSTARTHOOK hook) {
  tioSTARTHOOK old = s_startHook;
  s_startHook = hook;
  return old;
}

tioTERMHOOK tioSetTermHook(tioTERMHOOK hook) {
  tioTERMHOOK old = s_termHook;
  s_termHook = hook;
  return old;
}

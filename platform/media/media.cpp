// media's shared rules: the result texts.
// Depends on media.h.
#include "platform/media/media.h"

// ---- Public functions ------------------------------------------------------

const char* mdResultText(int32_t result) {
  switch (result) {
    case MD_OK: return "ok";
    case MD_ERR_INVALIDPARAM: return "invalid parameter";
    case MD_ERR_INVALIDCALL: return "invalid call";
    case MD_ERR_NOTFOUND: return "file not found";
    case MD_ERR_BADDATA: return "bad media data";
    case MD_ERR_TOOLARGE: return "media too large";
    case MD_ERR_UNSUPPORTED: return "unsupported media";
    case MD_ERR_OUTOFMEMORY: return "out of memory";
    case MD_ERR_GENERIC: return "media error";
  }
  return "unknown media error";
}

// Text forms of the built-in variable types ("%i", "%f", quoted strings,
// "{x, y}" vectors and "n: {a,b,c}" int arrays), and the start-up of the text
// layer: it plugs the operators, the text forms and their clean-up into the
// library's start and stop.
#include <cstdio>
#include <vector>

#include "core/dataio/text/tiotext_local.h"

// ---- State -----------------------------------------------------------------

namespace {

// Holds what tioSetTermHook returned when this layer installed its own hook. textTerm calls it
// last, so an earlier hook still runs; null means there is nothing to chain to.
tioTERMHOOK s_previousTerm = nullptr;

// ---- Internal functions -----------------------------------------------------

bool readVector(tioHANDLE* h, float* out, int n) {
  if (tiohReadChar(h, '{') != '{') return false;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && tiohReadChar(h, ',') != ',') return false;
    out[i] = tiohReadFloat(h);
  }
  return tiohReadChar(h, '}') == '}' && !tiohGetErrorState(h);
}

int32_t writeText(tioVAR* var, tioHANDLE* h) {
  switch (var->type) {
    // A DWORD shares the signed form of an int, both here and in readText, so the two must change
    // together.
    case TIO_T_INT:
    case TIO_T_DWORD: tiohPuts(h, "%i", var->value.i); return 1;
    case TIO_T_FLOAT: tiohPuts(h, "%f", static_cast<double>(var->value.f)); return 1;
    case TIO_T_STRING: tiohPuts(h, "\"%s\"", var->value.s ? var->value.s : ""); return 1;
    case TIO_T_R2DV:
      tiohPuts(h, "{%f, %f}", static_cast<double>(var->value.v[0]), static_cast<double>(var->value.v[1]));
      return 1;
    case TIO_T_R3DV:
      tiohPuts(h, "{%f, %f, %f}", static_cast<double>(var->value.v[0]), static_cast<double>(var->value.v[1]),
               static_cast<double>(var->value.v[2]));
      return 1;
    case TIO_T_INTARRAY: {
      const int32_t* e = static_cast<const int32_t*>(var->value.p);
      tiohPuts(h, "%i: {", var->count);
      // An empty array is closed at once, so its text reads back.
      if (var->count <= 0 || !e) tiohPuts(h, "}");
      // The character after each element doubles as separator and end: {7,8,9} gives "3: {7,8,9}",
      // with the brace written by the last pass.
      for (int32_t i = 0; e && i < var->count; ++i) tiohPuts(h, "%i%c", e[i], i + 1 < var->count ? ',' : '}');
      return 1;
    }
    default: return 0;
  }
}

int32_t readText(tioVAR* var, tioHANDLE* h) {
  // A handle already in error is not read any further, and the variable keeps its value.
  if (tiohGetErrorState(h)) return 0;
  switch (var->type) {
    case TIO_T_INT:
    case TIO_T_DWORD:
      var->value.i = tiohReadInt(h);
      var->flags &= ~TIO_VAR_NOVALUE;
      return 1;
    case TIO_T_FLOAT:
      var->value.f = tiohReadFloat(h);
      var->flags &= ~TIO_VAR_NOVALUE;
      return 1;
    case TIO_T_STRING: {
      bool ok = false;
      const char* text = tiohReadStrEx(h, TIO_SCRATCH, "\"\"", &ok);
      return ok ? tioFillVar(var, text) : 0;
    }
    case TIO_T_R2DV:
    case TIO_T_R3DV: {
      // Parsed into a local array first, so a malformed vector leaves the old value whole.
      float v[3];
      int n = var->type == TIO_T_R2DV ? 2 : 3;
      if (!readVector(h, v, n)) return 0;
      for (int i = 0; i < n; ++i) var->value.v[i] = v[i];
      return 1;
    }
    case TIO_T_INTARRAY: {
      int32_t count = tiohReadInt(h);
      // The count comes from the text, so it is bounded before it drives the loop below.
      if (count < 0 || count > TIO_ARRAY_MAX) {
        tioError("Wrong number of elements: %i", count);
        return 0;
      }
      if (tiohReadChar(h, ':') != ':') return 0;
      // Elements are gathered here and handed to tioFillVar only after the closing brace has been
      // read without error. For "0: {}" the loop is skipped and data() may be null, with a count
      // of 0.
      std::vector<int32_t> elements;
      if (tiohReadChar(h, '{') != '{') return 0;
      for (int32_t i = 0; i < count; ++i) {
        if (i > 0 && tiohReadChar(h, ',') != ',') return 0;
        elements.push_back(tiohReadInt(h));
      }
      if (tiohReadChar(h, '}') != '}' || tiohGetErrorState(h)) return 0;
      return tioFillVar(var, count, elements.data());
    }
    default: return 0;
  }
}

int32_t textForm(tioVAR* var, uint32_t operation, tioHANDLE* h) {
  if (!var || !h) return 0;
  return operation == TIO_VOP_WRITETEXT ? writeText(var, h) : operation == TIO_VOP_READTEXT ? readText(var, h) : 0;
}

int textStart() {
  _tioRegisterBuiltinFuncs();
  return 1;
}

// Frees this layer's own function records first, then passes control down the chain.
void textTerm() {
  _tioFreeAllFuncRecords();
  if (s_previousTerm) s_previousTerm();
}

}  // namespace

// ---- Public functions -------------------------------------------------------

void _tioRegisterTextForms() {
  static bool installed = false;
  // Installing twice could store textTerm as its own predecessor, and textTerm would then call
  // itself without end.
  if (installed) return;
  installed = true;
  tioSetStartHook(textStart);
  tioSetTextForm(textForm);
  s_previousTerm = tioSetTermHook(textTerm);
}

// The data files gathered at start-up from the folders of the path table:
// message scripts ("ini" below the "Script" folders, compiled), slider files
// ("ini", then "vek", below the "Settings" folders, read by the shared
// library's reader into sections of store 3) and curves ("spl" and "bspl"
// below the "Spline" folders, at most GM_SPLINE_MAX). Every list keeps the
// first file of a name: an earlier folder beats a later one, and for sliders
// an "ini" file beats a "vek" file of the same section.
// Depends on the path table, data I/O search, the scripts, the math curves,
// the model database's curve reader and the library's slider reader.
#include "game/start/gm_start_local.h"

#include "core/dataio/files/tiofiles.h"
#include "core/dataio/tfs.h"
#include "core/dataio/tio.h"
#include "core/framework/vekcfg.h"
#include "core/messages/scripts/scrp.h"
#include "gamelib/vekgdata.h"
#include "math/r3d.h"
#include "modeldb/mod.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

struct ScriptRec {
  std::string path;  // empty for scripts of model nodes
  std::string name;  // file name with extension; empty = free record
  scrpSCRIPT* script = nullptr;
  int32_t mapScript = 0;
};

struct SliderRec {
  std::string path;
  std::string section;  // file name without extension
  int32_t count = 0;
  vekSlider** sliders = nullptr;
};

struct SplineRec {
  r3dSpline* spline = nullptr;  // first, as gmcFindSpline's callers expect
  std::string path;
  std::string name;  // without extension; emptied when the curve failed to load
};

// ---- state -----------------------------------------------------------------

std::vector<ScriptRec> g_scripts;
std::vector<SliderRec> g_sliders;
std::vector<SplineRec> g_splines;

// gmcFindSpline's recent finds by the address of the caller's name (the cars
// ask for their curves every frame by constant names). A find is used again
// only while the list is as it was and the text still names its record: no
// earlier record can match the text then, as none matched the one that found
// it. The generation moves on with every change to the list or a name.
struct SplineFind {
  const char* name;
  size_t index;
  uint32_t generation;
};
constexpr uintptr_t kSplineFinds = 16;  // a power of two
SplineFind g_splineFinds[kSplineFinds];
uint32_t g_splineGeneration = 1;

// Folders below a data path deeper than this are not walked (a guard
// against link loops).
constexpr int32_t kWalkDepth = 16;
constexpr size_t kScriptNameMax = 31;

// ---- internal functions ----------------------------------------------------

bool sameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The name without its extension.
std::string stem(const std::string& name) { return tfsAddExt(name.c_str(), nullptr); }

// Calls add(folder, file) for every file below the folder, depth first in
// listing order; folders whose name begins with "." are skipped. An add
// that answers false ends the walk with false.
template <typename Add>
bool walkFolder(const std::string& folder, const Add& add, int32_t depth = 0) {
  if (depth > kWalkDepth) return true;
  tioFINDDATA found;
  // "*": folder names carry no extension.
  const std::string mask = folder + "/*";
  tioFINDSEARCH* search = tioFindFirstFile(mask.c_str(), &found);
  if (!search) return true;
  bool ok = true;
  do {
    const std::string name = found.name;
    if (found.flags & TIO_FA_DIRECTORY) {
      if (name.empty() || name[0] == '.') continue;
      ok = walkFolder(folder + "/" + name, add, depth + 1);
    } else {
      ok = add(folder, name);
    }
  } while (ok && tioFindNextFile(search, &found));
  tioFindClose(search);
  return ok;
}

// Walks every folder of a path type in table order.
template <typename Add>
bool walkType(const char* type, const Add& add) {
  for (int32_t n = 0;; ++n) {
    const char* folder = gmPathGet(type, n, 0);
    if (!folder) return true;
    if (!walkFolder(folder, add)) return false;
  }
}

// Compiles a script file with its includes; null when it cannot be opened
// or has errors.
scrpSCRIPT* compileFile(const std::string& path, const std::string& name) {
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(path.c_str(), TIO_READ | TIO_WHOLE | TIO_DIAG_LINE | TIO_DIAG_FILE | TIO_PREPROCESS);
  if (!h) {
    tioSetHandle(previous);
    return nullptr;
  }
  tioSetHandle(h);
  scrpSetupHandle();
  scrpSCRIPT* script = _scrpConvertStream(name.c_str());
  if (script && tiohGetErrorState(h)) {
    scrpDestroy(script);
    script = nullptr;
  }
  tiohTermHandle(h);
  tioSetHandle(previous);
  return script;
}

// The library's reader while the library is loaded, else (tests of the
// lists alone) the same reader linked into the program.
VEKSETTINGSREAD sliderReader() { return gmDllIsLoaded() ? gmDllSettingsRead : vekgReadSliders; }

// One slider into its section of store 3, as a loaded value.
void storeSlider(const char* section, const vekSlider& s) {
  if (s.flags & VEK_SLIDER_SPLINE) return;
  const bool isFloat = (s.flags & VEK_SLIDER_FLOAT) != 0;
  vekCFGVALUE* v =
      isFloat ? vekCfgAddFloat(VEKCFG_SESSION, section, s.name) : vekCfgAddInt(VEKCFG_SESSION, section, s.name);
  if (!v) {
    vekLogPrintf(2, "veksCreateSection(%s) failed to create key %s\n", section, s.name);
    return;
  }
  v->data.i = s.current;
  if (isFloat)
    v->data.f = static_cast<float>(_gmSliderValue(s.first, s.last, s.current, s.firstValue, s.lastValue));
  v->flags = 0;
}

void freeSliderRec(SliderRec& r) {
  if (r.sliders) vekgFreeSliders(r.sliders, r.count);
  r.sliders = nullptr;
  r.count = 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

double _gmSliderValue(int32_t first, int32_t last, int32_t current, float firstValue, float lastValue) {
  const double range = static_cast<double>(last) - first;
  if (std::fabs(range) < 1e-6) return 0.0;
  return firstValue +
         (static_cast<double>(current) - first) * (static_cast<double>(lastValue) - firstValue) / range;
}

// -- scripts --

int32_t _gmcInitScripts() {
  walkType(GM_PATH_SCRIPT, [](const std::string& folder, const std::string& file) {
    if (!tfsHasExt(file.c_str(), "ini")) return true;
    for (const ScriptRec& r : g_scripts)
      if (sameName(r.name, file)) return true;
    ScriptRec rec;
    rec.path = folder + "/" + file;
    rec.name = file;
    for (ScriptRec& r : g_scripts)
      if (r.name.empty()) {
        r = rec;
        return true;
      }
    g_scripts.push_back(rec);
    return true;
  });
  for (ScriptRec& r : g_scripts)
    if (!r.name.empty() && !r.script && !r.path.empty())
      r.script = compileFile(r.path, r.name.substr(0, kScriptNameMax));
  return 1;
}

scrpSCRIPT* gmcFindScript(const char* name) {
  if (name)
    for (const ScriptRec& r : g_scripts)
      if (r.script && strcasecmp(r.script->name, name) == 0) return r.script;
  vekError("gmcFindScript(): Script %s not found in list", name ? name : "");
  return nullptr;
}

int32_t gmcAddScript(scrpSCRIPT* script, int32_t mapScript) {
  if (!script) return 0;
  ScriptRec rec;
  rec.name = script->name;
  rec.script = script;
  rec.mapScript = mapScript;
  for (ScriptRec& r : g_scripts)
    if (r.name.empty()) {
      r = rec;
      return 1;
    }
  g_scripts.push_back(rec);
  return 1;
}

void gmcFreeMapScripts() {
  for (ScriptRec& r : g_scripts)
    if (!r.name.empty() && r.mapScript) {
      if (r.script) scrpDestroy(r.script);
      r = ScriptRec();
    }
}

void gmcTermScripts() {
  for (ScriptRec& r : g_scripts)
    if (r.script) scrpDestroy(r.script);
  g_scripts.clear();
  g_scripts.shrink_to_fit();
}

// -- sliders --

int32_t _gmcInitSliders() {
  VEKSETTINGSREAD read = sliderReader();
  for (const char* extension : {"ini", "vek"}) {
    walkType(GM_PATH_SETTINGS, [extension](const std::string& folder, const std::string& file) {
      if (!tfsHasExt(file.c_str(), extension)) return true;
      const std::string section = stem(file);
      for (const SliderRec& r : g_sliders)
        if (sameName(r.section, section)) return true;
      SliderRec rec;
      rec.path = folder + "/" + file;
      rec.section = section;
      g_sliders.push_back(rec);
      return true;
    });
  }
  for (SliderRec& r : g_sliders) {
    vekSlider** sliders = nullptr;
    const int32_t count = read(r.path.c_str(), &sliders);
    if (count < 0) continue;
    r.count = count;
    r.sliders = sliders;
  }
  for (SliderRec& r : g_sliders) {
    if (!vekCfgAddSection(VEKCFG_SESSION, r.section.c_str()))
      vekLogPrintf(2, "veksCreateSection(%s) failed in module settings\n", r.section.c_str());
    for (int32_t i = 0; i < r.count; ++i)
      if (r.sliders[i]) storeSlider(r.section.c_str(), *r.sliders[i]);
  }
  return 1;
}

void _gmcTermSliders() {
  for (SliderRec& r : g_sliders) freeSliderRec(r);
  g_sliders.clear();
  g_sliders.shrink_to_fit();
}

int32_t _gmcSliderFileCount() { return static_cast<int32_t>(g_sliders.size()); }

// -- splines --

int32_t _gmcInitSplines() {
  walkType(GM_PATH_SPLINE, [](const std::string& folder, const std::string& file) {
    if (!tfsHasExt(file.c_str(), "spl") && !tfsHasExt(file.c_str(), "bspl")) return true;
    if (g_splines.size() >= GM_SPLINE_MAX) return true;
    for (const SplineRec& r : g_splines)
      if (sameName(r.path.substr(r.path.find_last_of('/') + 1), file)) return true;
    SplineRec rec;
    rec.path = folder + "/" + file;
    rec.name = stem(file);
    g_splines.push_back(rec);
    ++g_splineGeneration;
    return true;
  });
  for (SplineRec& r : g_splines) {
    if (tfsHasExt(r.path.c_str(), "spl")) r.spline = r3dSplImportTxt(r.path.c_str());
    else if (tfsHasExt(r.path.c_str(), "bspl")) r.spline = _modbLoadSpl(r.path.c_str());
    else break;
    if (!r.spline) r.name.clear();
  }
  ++g_splineGeneration;
  return 1;
}

r3dSpline** gmcFindSpline(const char* name) {
  if (!name || !name[0]) return nullptr;
  SplineFind& recent = g_splineFinds[(reinterpret_cast<uintptr_t>(name) >> 3) & (kSplineFinds - 1)];
  if (recent.name == name && recent.generation == g_splineGeneration && recent.index < g_splines.size()) {
    SplineRec& r = g_splines[recent.index];
    if (!r.name.empty() && strcasecmp(r.name.c_str(), name) == 0) return &r.spline;
  }
  for (size_t i = 0; i < g_splines.size(); ++i) {
    SplineRec& r = g_splines[i];
    if (r.name.empty() || strcasecmp(r.name.c_str(), name) != 0) continue;
    recent = SplineFind{name, i, g_splineGeneration};
    return &r.spline;
  }
  return nullptr;
}

int32_t gmcLoadSplines() { return _gmcInitSplines(); }

int32_t gmcLoadLayout() { return _gmcInitSliders(); }

void gmcFreeLayout() { _gmcTermSliders(); }

void gmcFreeSplines() { _gmcTermSplines(); }

int32_t _gmcSplineCount() { return static_cast<int32_t>(g_splines.size()); }

void _gmcTermSplines() {
  for (SplineRec& r : g_splines)
    if (r.spline) r3dSplDestroy(r.spline);
  g_splines.clear();
  g_splines.shrink_to_fit();
  ++g_splineGeneration;
}

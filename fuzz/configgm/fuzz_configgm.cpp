// libFuzzer target of the configuration script: each input is "config.gm"
// in a scratch configuration folder, read into the data path table. Every
// record has terminated names and an absolute folder without a trailing
// delimiter, which lies in the data folder, the configuration folder or the
// user's cache folder unless the script gives that very folder as an
// absolute value (in quotes after '=', a trailing delimiter aside); the
// pack password keeps 1 to 31 characters and never enters the settings
// store; a value of the wrong type never replaces a registered one's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "game/config/gm_config_testface.h"
#include "game/gm.h"
#include "platform/win/winbox.h"
#include "platform/win/winpath.h"
#include "testing/framework.h"
#include "testing/fuzzfield.h"
#include "testing/fuzzscratch.h"

namespace {

using drovak::testing::terminated;

std::string g_config, g_data, g_cache;

// True when path, its "." and ".." parts resolved, is folder or lies in it.
bool below(const std::string& path, const std::string& folder) {
  std::string n = std::filesystem::path(path).lexically_normal().string();
  if (n.size() > 1 && n.back() == '/') n.pop_back();
  return n == folder || n.rfind(folder + "/", 0) == 0;
}

// The absolute folders the script (delimiters as '/') gives as values: the
// text in quotes after '=', cut where the reader cuts a long one, without
// its trailing delimiters.
std::set<std::string> absoluteValues(const std::string& script) {
  constexpr size_t kLimit = GM_PATH_MAX - 1;  // the reader's longest value
  constexpr std::string_view kEnds("\"\n\0", 3);
  std::set<std::string> out;
  for (size_t at = script.find('='); at != std::string::npos; at = script.find('=', at + 1)) {
    const size_t open = script.find_first_not_of(" \t\r", at + 1);
    if (open == std::string::npos || script[open] != '"') continue;
    const size_t end = script.find_first_of(kEnds, open + 1);
    const size_t length = (end == std::string::npos ? script.size() : end) - open - 1;
    // A value is taken when its quote closes it, or cut when it runs past the limit.
    if (length <= kLimit && (end == std::string::npos || script[end] != '"')) continue;
    std::string value = script.substr(open + 1, std::min(length, kLimit));
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    if (!value.empty() && value[0] == '/') out.insert(value);
  }
  return out;
}

bool setUp() {
  using drovak::testing::Parts;
  winSetHeadless(1);
  if (!drovak::testing::startFuzzing({.title = "configgm fuzz", .parts = Parts::kFramework | Parts::kData}))
    return false;
  const std::string root = drovak::testing::fuzzScratchDir("configgm");
  g_config = root + "/config";
  g_data = root + "/data";
  g_cache = root + "/cache";
  for (const std::string* f : {&g_config, &g_data, &g_cache})
    if (root.empty() || winMkdirs(f->c_str()) != 0) return false;
  setenv("XDG_CACHE_HOME", g_cache.c_str(), 1);
  _gmcSetDataFolder(g_data.c_str());
  VEKCommandLine cl;
  cl.Parse(("-ini " + g_config).c_str());
  // Root values of each type the script may set, and the password's name.
  return gmcFindConfigFolder(&cl) == 1 && vekCfgAddInt(VEKCFG_APP, nullptr, "FuzzInt") &&
         vekCfgAddString(VEKCFG_APP, nullptr, "FuzzText", 64) &&
         vekCfgAddString(VEKCFG_APP, nullptr, TIO_PACK_PASSWORD_KEY, 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  if (!ready) return 0;
  const std::string script = g_config + "/" GM_CONFIG_GM;
  if (!winWriteFileAtomic(script.c_str(), data, size)) std::abort();
  gmPathInit();
  _gmcResetPackPassword();
  vekCfgSetString(VEKCFG_APP, nullptr, TIO_PACK_PASSWORD_KEY, "");
  gmcReadConfigScript();

  std::string input(reinterpret_cast<const char*>(data), size);
  for (char& c : input)
    if (c == '\\') c = '/';
  const std::set<std::string> named = absoluteValues(input);
  for (int32_t i = 0; const gmPATH_REC* r = gmPathAt(i); ++i) {
    if (!terminated(r->kind) || !terminated(r->type) || !terminated(r->path)) std::abort();
    const std::string path = r->path;
    if (path.empty() || path[0] != '/' || path.find('\\') != std::string::npos ||
        (path.size() > 1 && path.back() == '/'))
      std::abort();
    if (!below(path, g_data) && !below(path, g_config) && !below(path, g_cache) && !named.count(path))
      std::abort();
  }
  const size_t password = std::strlen(gmcPackPassword());
  if (password < 1 || password > 31) std::abort();
  char stored[64] = "?";
  if (!vekCfgGetString(VEKCFG_APP, nullptr, TIO_PACK_PASSWORD_KEY, stored, sizeof stored) || stored[0])
    std::abort();
  for (const char* key : {"FuzzInt", "FuzzText", TIO_PACK_PASSWORD_KEY}) {
    const vekCFGVALUE* v = vekCfgFindValue(nullptr, key, 0);
    if (!v || v->type != (key[4] == 'I' ? VEKCFG_INT : VEKCFG_STRING)) std::abort();
  }
  tioPackFreeRoot(nullptr);
  gmPathTerm();
  return 0;
}

// libFuzzer target of the configuration script: each input is "config.gm"
// in a scratch configuration folder, read into the data path table. Every
// record has terminated names and an absolute folder without a trailing
// delimiter, which lies in the data folder, the configuration folder or the
// user's cache folder unless the script names that very folder itself; the
// pack password keeps 1 to 31 characters and never enters the settings
// store; a value of the wrong type never replaces a registered one's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "game/config/gm_config_testface.h"
#include "game/gm.h"
#include "platform/win/winbox.h"
#include "platform/win/winpath.h"
#include "testing/framework.h"
#include "testing/fuzzscratch.h"

namespace {

std::string g_config, g_data, g_cache;

// The folder with "." and ".." parts taken out as a path resolves them.
std::string normal(const std::string& path) {
  std::vector<std::string> parts;
  for (size_t at = 0; at <= path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

bool below(const std::string& path, const std::string& folder) {
  const std::string n = normal(path);
  return n == folder || n.rfind(folder + "/", 0) == 0;
}

bool terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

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
  for (int32_t i = 0; const gmPATH_REC* r = gmPathAt(i); ++i) {
    if (!terminated(r->kind, sizeof r->kind) || !terminated(r->type, sizeof r->type) ||
        !terminated(r->path, sizeof r->path))
      std::abort();
    const std::string path = r->path;
    if (path.empty() || path[0] != '/' || path.find('\\') != std::string::npos ||
        (path.size() > 1 && path.back() == '/'))
      std::abort();
    if (!below(path, g_data) && !below(path, g_config) && !below(path, g_cache) &&
        input.find(path) == std::string::npos)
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

// Runs arbitrary bytes, cut at 64 KiB and at the first NUL, as a console
// line through the debug module's commands in developer mode (a load
// already running, so "Map" goes through its name check and parse but
// starts nothing). No line may make a settings lookup miss (a refused value
// never reaches the store), change a root setting's type, or start a load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "game/config/gm_config_testface.h"
#include "game/start/gm_start_testface.h"
#include "testing/framework.h"

namespace {

constexpr size_t kLineMax = 1 << 16;  // text lines reach the parsers whole

int32_t idle(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

bool setUp() {
  using drovak::testing::Parts;
  if (!drovak::testing::startFuzzing({.title = "fuzz dbgcommand",
                                      .parts = Parts::kFramework | Parts::kData | Parts::kMessages,
                                      .messages = {200, 50, 50, 150, 50}}) ||
      !gmdRegisterDefaults() || !vekCfgAddString(VEKCFG_APP, nullptr, "FuzzText", 64))
    return false;
  VEKCommandLine dev;
  dev.Parse("-dev");
  return _gmcParseCmdLine(&dev) && gmpCreateAddress(GM_ADR_DEBUG, 0, GMPA_SYSTEM, _gmdProc, 0, 3) &&
         gmpCreateAddress(GM_ADR_LOAD, 0, GMPA_SYSTEM, idle, 0, 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  if (!ready) return 0;
  std::string line(reinterpret_cast<const char*>(data), size < kLineMax ? size : kLineMax);
  line.resize(std::char_traits<char>::length(line.c_str()));
  gmpBroadcastClass(GM_CLASS_COMMAND, GMP_COMMAND, line.c_str(), GMPB_STOP);
  if (gmSettingsError()) std::abort();
  vekCFGVALUE* text = vekCfgFindValue(nullptr, "FuzzText", 0);
  vekCFGVALUE* fps = vekCfgFindValue(nullptr, "GML_Fps", 0);
  if (!text || text->type != VEKCFG_STRING || !fps || fps->type != VEKCFG_INT) std::abort();
  gmpADDRESS* load = gmpFindAddress(GM_ADR_LOAD, 0);
  if (!load || load->proc != idle) std::abort();
  return 0;
}

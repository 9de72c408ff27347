// The demo map's load in the game, headless and in-process: the time of
// each loading stage (one a frame) and of the whole load from the request
// to "Loading complete", against a plain read of the map's files (the level
// database, its per-face collision file and the pictures). Best of the
// repetitions; each runs the start-up with -map and ends with the unload.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekapp.h"
#include "core/messages/gmp.h"
#include "game/gm_local.h"
#include "platform/win/winwindow.h"
#include "tools/mkdata/demodata.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepetitions = 3;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

size_t plainRead(const std::string& data) {
  std::vector<std::filesystem::path> files{data + "/" DEMO_MODEL_DIR "/" DEMO_LEVEL_DB,
                                           data + "/" DEMO_MODEL_DIR "/" DEMO_LEVEL_CDTF};
  for (const auto& e : std::filesystem::directory_iterator(data + "/" DEMO_TEXTURE_DIR)) files.push_back(e.path());
  size_t bytes = 0;
  std::vector<char> buffer;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    buffer.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    bytes += buffer.size();
  }
  return bytes;
}

// One run: the frame time of every pass while 'GLOA' exists goes to the
// stage it ran.
struct Run {
  std::vector<double> stage = std::vector<double>(GM_LOAD_LAST_STAGE + 1, 0.0);
  double total = 0;
  bool loading = false, done = false, closed = false;
  int32_t lastStage = 0;
  Clock::time_point last;
};
Run g_run;

void hook(uint32_t pass) {
  const Clock::time_point now = Clock::now();
  const bool loading = gmpFindAddress(GM_ADR_LOAD, 0) != nullptr;
  if (loading && !g_run.loading) gmSetFrameLimit(0);  // frames as fast as they come
  if (g_run.loading) {
    const double t = seconds(g_run.last, now);
    g_run.stage[static_cast<size_t>(g_run.lastStage)] += t;
    g_run.total += t;
  }
  if (g_run.loading && !loading) g_run.done = gmfGetLoader()->stage == GM_LOAD_LAST_STAGE;
  g_run.loading = loading;
  g_run.lastStage = gmfGetLoader()->stage;
  g_run.last = now;
  const bool busy = gmpFindAddress(GM_ADR_STARTUP, 0) || loading || gmpFindAddress(GM_ADR_UNLOAD, 0);
  if (!busy && (g_run.done || pass > 3000) && !g_run.closed) {
    g_run.closed = true;
    winEVENT e;
    e.kind = WIN_EVENT_CLOSE;
    winPushEvent(e);
  }
  if (pass > 6000) _gmQuitFlag = 1;
}

bool runOnce(const std::string& config) {
  g_run = Run();
  const std::string commandLine = "-dev -ini \"" + config + "\" -map " DEMO_LEVEL_DB;
  vekApp.Init(commandLine.c_str());
  gmcInitPreset();
  vekApp.Term();
  _gmcResetOptions();
  return g_run.done;
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("DROVAK_HEADLESS", "1", 1);
  const auto base = std::filesystem::temp_directory_path() / "drovak-mapload-bench";
  const std::string data = (base / "data").string(), config = (base / "config").string();
  std::filesystem::create_directories(config);
  std::ofstream(config + "/" GM_AUTOEXEC_GM) << "";
  vekSetStartupFlags(0);
  if (vekInit("mapload bench") != 1 || tioInit() != 1) return 1;
  const bool written = mkdataWriteAll(data.c_str());
  tioTerm(0);
  vekTerm();
  if (!written) return 1;
  std::filesystem::copy_file(data + "/" GM_CONFIG_GM, config + "/" GM_CONFIG_GM,
                             std::filesystem::copy_options::overwrite_existing);

  double bestRead = 1e9;
  size_t bytes = 0;
  Run best;
  best.total = 1e9;
  _gmSetLoopHook(hook);
  for (int r = 0; r < kRepetitions; ++r) {
    auto t0 = Clock::now();
    bytes = plainRead(data);
    bestRead = std::min(bestRead, seconds(t0, Clock::now()));
    _gmcSetDataFolder(data.c_str());
    if (!runOnce(config)) {
      std::fprintf(stderr, "the demo map did not load; see %s/%s\n", config.c_str(), GM_LOG_FILE);
      return 1;
    }
    if (g_run.total < best.total) best = g_run;
  }
  _gmSetLoopHook(nullptr);
  int32_t count = 0;
  const gmLOADSTAGE* stages = _gmfLoadStages(&count);
  for (int32_t i = 0; i < count; ++i) {
    const double t = best.stage[static_cast<size_t>(stages[i].number)];
    if (t > 0) std::printf("  stage %2d %-18s %8.3f ms\n", stages[i].number, stages[i].name, t * 1e3);
  }
  std::printf("load of the demo map (%d stages, one a frame): %.2f ms; plain read of its files (%zu bytes): %.3f ms; "
              "ratio %.1f\n",
              GM_LOAD_LAST_STAGE + 1, best.total * 1e3, bytes, bestRead * 1e3, best.total / bestRead);
  return 0;
}

// libFuzzer target of the command files: each input is a command file of
// the configuration folder, run by gmcExecFile through the debug module's
// commands (developer mode, a load already running) and the profiles'
// commands over two profiles in a scratch profile folder, made again for
// each input. After a zero byte the input goes on with the championship
// data ("championship.ini": start values, prices, prizes) the commands read
// in place of a fixed one. Afterwards no settings lookup missed and no root setting
// changed its type, no load started; every profile has terminated names,
// upgrade levels and skins in range and a finite play time, and its file,
// inside the profile folder, reads back with its name, money, score and
// cars (each change is saved at once); the scratch folders hold only the
// command file, profiles and their backups.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "game/config/gm_config_testface.h"
#include "game/start/gm_start_testface.h"
#include "platform/win/winbox.h"
#include "platform/win/winpath.h"
#include "testing/facepicture.h"
#include "testing/framework.h"
#include "testing/fuzzfield.h"
#include "testing/fuzzscratch.h"
#include "tools/strtab_writer.h"

namespace fs = std::filesystem;
using drovak::testing::terminated;

namespace {

constexpr const char* kFile = "fuzz.gm";
const char* const kProfiles[] = {"Anna", "Ben"};
std::string g_config, g_players;
pxaPICTURE* g_face = nullptr;

// Starting money, two cars, upgrade prices and two tracks, as the
// championship script gives them.
const char kChampionship[] =
    "Section Keys \"Common\"\n  DefaultCash = 1500\nEnd\n"
    "Section Keys \"Car1\"\n  IsEnabled = 1\nEnd\n"
    "Section Keys \"Car2\"\n  IsEnabled = 0\n  AccessCash = 1500\nEnd\n"
    "Section Keys \"Boost-Car1\"\n  Level1 = 100\n  Level2 = 200\n  Level3 = 300\nEnd\n"
    "Section Keys \"Tires-Car1\"\n  Level1 = 50\nEnd\n"
    "Section Keys \"Track1\"\n  AccessCash = 0\n  IsOpened = 1\n  RaceTariff = 100\n  Place1 = 1000\n"
    "  Place2 = 500\n  Place3 = 250\nEnd\n"
    "Section Keys \"Track2\"\n  AccessCash = 500\nEnd\n";

int32_t idle(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

int32_t bareMoney(double amount, char* buffer, int32_t size) {
  return std::snprintf(buffer, static_cast<size_t>(size), "%.0f", amount) < size ? 1 : 0;
}

bool setUp() {
  using drovak::testing::Parts;
  winSetHeadless(1);
  if (!drovak::testing::startFuzzing(
          {.title = "cmdfile fuzz",
           .parts = Parts::kFramework | Parts::kData | Parts::kScripts | Parts::kMessages,
           .messages = {200, 50, 50, 150, 50}}))
    return false;
  const std::string root = drovak::testing::fuzzScratchDir("cmdfile");
  g_config = root + "/config";
  g_players = root + "/players";
  if (root.empty() || winMkdirs(g_config.c_str()) != 0 || winMkdirs(g_players.c_str()) != 0) return false;
  std::vector<StrTabEntry> texts = {{DROVAK_TEXT_DEFAULT_PLAYER, 0, "Player"},
                                    {DROVAK_TEXT_TRACK_MAP, 0, "Sandpit"}};
  for (uint32_t i = 0; i < GM_RANK_TITLES; ++i) texts.push_back({GM_TEXT_RANK_FIRST + i, 0, "Rank"});
  const std::vector<uint8_t> table = StrTabWriter::build(0x10000, "English", 7, 3, texts);
  vekCurTable = _vekLoadTableMemory(table.data(), table.size());
  gmRACESERVICES race{};
  race.version = GM_RACE_VERSION;
  race.formatMoney = bareMoney;
  gmInstallRace(&race);
  g_face = drovak::testing::facePicture(0x7F);
  VEKCommandLine line;
  line.Parse(("-dev -ini " + g_config).c_str());
  return vekCurTable && g_face && _gmcParseCmdLine(&line) && gmPathInit() == 1 &&
         gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_PLAYER, g_players.c_str(), 0, 0) == 1 && gmdRegisterDefaults() &&
         vekCfgAddString(VEKCFG_APP, nullptr, "FuzzText", 64) &&
         vekCfgAddSection(VEKCFG_APP, GM_SETTING_PLAYER_SECTION) &&
         vekCfgAddString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, GM_PLAYER_NAME_MAX) &&
         gmpCreateAddress(GM_ADR_DEBUG, 0, GMPA_SYSTEM, _gmdProc, 0, 3) &&
         gmpCreateAddress(GM_ADR_LOAD, 0, GMPA_SYSTEM, idle, 0, 5);
}

// The championship script and the two profiles, saved and loaded from their
// folder as at start-up (the profiles' commands come with them); the first
// one current.
bool freshProfiles() {
  gmPlayerFreeAll();
  scrpSCRIPT* championship =
      scrpConvertText(GM_SCRIPT_CHAMPIONSHIP, kChampionship, static_cast<int32_t>(sizeof kChampionship - 1));
  if (!championship || !gmcAddScript(championship, 0)) return false;
  std::error_code error;
  fs::remove_all(g_players, error);
  fs::create_directories(g_players, error);
  for (const char* name : kProfiles) {
    gmPLAYER* p = gmPlayerCreate(name, g_face);
    if (!p || gmPlayerSave(nullptr, p) != 1) return false;
  }
  gmPlayerFreeAll();
  if (gmPlayerLoadAll() != 1 || !gmPlayerFind(kProfiles[0])) return false;
  gmPlayerSelect(gmPlayerFind(kProfiles[0]));
  return true;
}

bool sameCars(const gmPLAYER* a, const gmPLAYER* b) { return std::memcmp(a->cars, b->cars, sizeof a->cars) == 0; }

void checkProfile(const gmPLAYER* p) {
  if (!terminated(p->name) || !p->name[0] || !terminated(p->netName) || !terminated(p->file) ||
      !std::isfinite(p->playTime))
    std::abort();
  for (const gmPLAYER_CAR& c : p->cars)
    if ((c.available != 0 && c.available != 1) || c.boost < 0 || c.boost >= GM_PLAYER_LEVELS || c.resonator < 0 ||
        c.resonator >= GM_PLAYER_LEVELS || c.tires < 0 || c.tires >= GM_PLAYER_LEVELS || c.skin < 0 ||
        c.skin >= GM_PLAYER_LEVELS)
      std::abort();
  const std::string file = p->file;
  if (file.rfind(g_players + "/", 0) != 0 || !winNameIsContained(file.c_str() + g_players.size() + 1))
    std::abort();
  if (!winExists(file.c_str())) return;  // a new profile that could not be written
  gmPLAYER* back = gmPlayerLoad(file.c_str());
  if (!back || std::strcmp(back->name, p->name) != 0 || back->cash != p->cash || back->score != p->score ||
      !sameCars(back, p))
    std::abort();
  gmPlayerFree(back);
}

// Only the command file, profiles, their backups and damaged files set aside.
void checkFiles(const std::string& root) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (error) break;
    const fs::path& path = it->path();
    if (it->is_directory()) continue;
    const std::string folder = path.parent_path().string(), ext = path.extension().string();
    const bool command = folder == g_config && path.filename() == kFile;
    const bool profile = folder == g_players && (ext == "." GM_PLAYER_EXT || ext == "." GM_PLAYER_BACKUP_EXT ||
                                                 ext == "." GM_PLAYER_DAMAGED_EXT);
    if (!command && !profile) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  if (!ready || size > 1 << 16) return 0;
  if (!freshProfiles()) std::abort();
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t commands = zero ? static_cast<size_t>(zero - data) : size;
  if (zero) {
    // The championship data the commands price and pay from, in place of the fixed one.
    gmcTermScripts();
    const char* text = reinterpret_cast<const char*>(zero + 1);
    if (scrpSCRIPT* s = scrpConvertText(GM_SCRIPT_CHAMPIONSHIP, text, static_cast<int32_t>(size - commands - 1)))
      gmcAddScript(s, 0);
  }
  const std::string file = g_config + "/" + kFile;
  if (!winWriteFileAtomic(file.c_str(), data, commands)) std::abort();
  gmcExecFile(kFile);

  if (gmSettingsError()) std::abort();
  const vekCFGVALUE* text = vekCfgFindValue(nullptr, "FuzzText", 0);
  const vekCFGVALUE* fps = vekCfgFindValue(nullptr, "GML_Fps", 0);
  if (!text || text->type != VEKCFG_STRING || !fps || fps->type != VEKCFG_INT) std::abort();
  const gmpADDRESS* load = gmpFindAddress(GM_ADR_LOAD, 0);
  if (!load || load->proc != idle) std::abort();
  for (int32_t i = 0; const gmPLAYER* p = gmPlayerGet(i); ++i) checkProfile(p);
  checkFiles(fs::path(g_config).parent_path().string());
  gmcTermScripts();
  return 0;
}

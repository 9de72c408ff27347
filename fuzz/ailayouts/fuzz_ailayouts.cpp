// Compiles arbitrary text as "AIlayouts.ini" and runs every reader of the
// race over every track and racer number (without faces: an AI player's read
// ends at its face). A record read must hold terminated names, and a path or
// ghost file inside its data folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cars/car.h"
#include "core/messages/scripts/scrp.h"
#include "game/gm.h"
#include "race/race.h"
#include "testing/framework.h"

namespace {

constexpr const char* kProfiles = "/nonexistent/profiles";
constexpr const char* kGhosts = "/nonexistent/ghosts";

bool setUp() {
  using drovak::testing::Parts;
  if (!drovak::testing::startFuzzing(
          {.title = "fuzz ailayouts", .parts = Parts::kFramework | Parts::kData | Parts::kScripts}) ||
      gmPathInit() != 1)
    return false;
  gmPathAdd(GM_PATH_KIND_ALL, RACE_PATH_CAR_PROFILES, kProfiles, 0, 0);
  gmPathAdd(GM_PATH_KIND_ALL, RACE_PATH_GHOSTS, kGhosts, 0, 0);
  return true;
}

void check(const carSETUP& s) {
  if (strnlen(s.name, sizeof s.name) >= sizeof s.name) std::abort();
  const size_t n = strnlen(s.fileName, sizeof s.fileName);
  if (n >= sizeof s.fileName) std::abort();
  if (n && std::strncmp(s.fileName, kGhosts, std::strlen(kGhosts)) != 0) std::abort();  // no path file exists
  // No part of the name climbs out.
  for (const char* part = s.fileName; *part;) {
    const size_t len = std::strcspn(part, "/\\");
    if (len == 2 && part[0] == '.' && part[1] == '.') std::abort();
    part += len;
    if (*part) ++part;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  if (!ready || size > 1 << 16) return 0;
  scrpSCRIPT* script =
      scrpConvertText(GM_SCRIPT_AI_LAYOUTS, reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  if (!script) return 0;
  gmcAddScript(script, 0);
  for (int32_t track = -1; track <= GM_TRACK_COUNT; ++track)
    for (int32_t n = 0; n <= 8; ++n) {
      for (int32_t mode = 0; mode <= 6; ++mode) gmIsAIInRace(track, n, mode);
      carSETUP s{};
      s.number = n;
      s.racerIndex = n;
      gmReadAIOpponent(track, &s);
      check(s);
      gmReadDemoOpponent(track, &s);
      check(s);
      gmGetNetPathFile(track, &s);
      check(s);
      gmGetPlayerPathFile(track, &s, n & 1);
      check(s);
      s.carType = n - 1;
      gmGetGhostFile(track, &s);
      check(s);
      gmReadAIPlayer(n, &s);
      check(s);
    }
  gmcTermScripts();
  return 0;
}

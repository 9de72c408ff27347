// Stand-ins of what the race calls in modules not built yet, one section per
// owner; each answers as its module does when it has nothing to show, and
// goes when its module lands.
#include "race/race_local.h"

// ---- interface of the referee ----------------------------------------------
// The cockpit, the finish results, the profile's best lap, the chat and the
// message console: no-ops until the interface lands. A test may watch them.

namespace {

raceUIWATCH g_watch = nullptr;

void watch(const char* call, int32_t number, float value) {
  if (g_watch) g_watch(call, number, value);
}

void cockpitMessage(int32_t player, int32_t message, float seconds, float, int32_t) {
  watch(message == GM_COCKPIT_BEST_LAP ? "bestLapMessage" : "cockpitMessage", player * 100 + message, seconds);
}

}  // namespace

void _raceSetUIWatch(raceUIWATCH w) {
  g_watch = w;
  _gmSetCockpitWatch(w ? cockpitMessage : nullptr);
}

void gmrCockpitSetRaceList(const raceCAR_INFO*, int32_t count) { watch("raceList", count, 0.0f); }
void gmrFinishSetResults(const raceCAR_INFO*, int32_t count) { watch("finishResults", count, 0.0f); }
void gmrCockpitSetStanding(const raceCAR_INFO*, int32_t player) { watch("standing", player, 0.0f); }
void gmrCockpitSetGauges(int32_t player, float speed, float, float, float) { watch("gauges", player, speed); }
void gmrCockpitSetOvertaking(int32_t side, float strength) { watch("overtaking", side, strength); }
void gmrCockpitShowLapTime(int32_t cockpit, float time) { watch("lapTime", cockpit, time); }
void gmrCockpitSetWrongWay(int32_t player, int32_t wrongWay) {
  watch("wrongWay", player, static_cast<float>(wrongWay));
}
void gmrProfileUpdateBestLap(scnINSTANCE*, float time) { watch("profileBestLap", 0, time); }
void gmrChatPost(int32_t, int32_t textId, const char*, int32_t argumentTextId) {
  watch("chat", textId, static_cast<float>(argumentTextId));
}
void gmrMessageLine(int32_t line, const char*) { watch("messageLine", line, 0.0f); }

// A race without the race module: the gates, laps, gaps, texts and clock the
// cars read through the game's tables.
// Depends on the game manager's race and interface tables.
#include "testing/cars/fakerace.h"

#include "game/gm.h"

namespace drovak::testing {

// ---- internal functions ----------------------------------------------------

namespace {

FakeRace g_race;

int32_t gateCount() { return int32_t(g_race.gates.size()); }

int32_t gate(int32_t i, r3dV* position, r3dV* toward) {
  if (i < 0 || i >= gateCount()) return 0;
  *position = g_race.gates[size_t(i)].position;
  *toward = g_race.gates[size_t(i)].toward;
  return 1;
}

int32_t lastGate(scnINSTANCE*) { return g_race.lastGate; }
void resetFlag(scnINSTANCE* car) { g_race.resetFlags.push_back(car); }

int32_t carInfo(scnINSTANCE*, int32_t* place, float*, float*, float*, int32_t* lap) {
  if (g_race.lap < 0) return 0;
  if (place) *place = 1;
  if (lap) *lap = g_race.lap;
  return 1;
}

int32_t carGap(scnINSTANCE*, float* gap) {
  if (g_race.lap < 0) return 0;
  *gap = g_race.gap;
  return 1;
}

int32_t msgShown(scnINSTANCE*, int32_t, int32_t) { return g_race.textsShown; }
float clock() { return g_race.clock; }
void chatPost(int32_t, int32_t textId, const char*, int32_t) { g_race.texts.push_back(textId); }

}  // namespace

// ---- public functions ------------------------------------------------------

FakeRace& fakeRace() { return g_race; }

void installFakeRace() {
  g_race = FakeRace{};
  gmRACESERVICES race{};
  race.version = GM_RACE_VERSION;
  race.gateCount = gateCount;
  race.gate = gate;
  race.lastGate = lastGate;
  race.setResetFlag = resetFlag;
  race.carInfo = carInfo;
  race.carGap = carGap;
  race.carMsgShown = msgShown;
  race.clock = clock;
  gmInstallRace(&race);
  gmUISERVICES ui{};
  ui.version = GM_UI_VERSION;
  ui.chatPost = chatPost;
  gmInstallUI(&ui);
}

}  // namespace drovak::testing

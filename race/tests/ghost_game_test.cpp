// Time trials in the whole game, headless: the program in-process on the
// flat test level's first track with a fixed step, the race mode and flags
// set as the time-trial screen sets them, the closed-loop driver taking the
// player's car round. Against the own ghost (mode 2) the ghost waits for the
// player's first lap and then drives it: it stands on the line the player's
// car drove. Against the stored ghosts (mode 3) the player's first lap
// becomes the ghost of its car type, is written at the map's end under the
// configuration's "GhostPath" (the layout's sub-folder, the ghost file name
// of the track and car), and the next run races against it: the ghost car
// stands on the stored lap's line as it drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cars/car.h"
#include "cars/car_path.h"
#include "core/dataio/tio.h"
#include "game/gm.h"
#include "race/race.h"
#include "testing/gamerig.h"
#include "testing/racedriver.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

namespace {

using drovak::testing::RaceDriver;

constexpr int32_t kStepMs = 20;
constexpr float kStep = kStepMs / 1000.0f;
constexpr int32_t kGiveUp = 8000;  // frames
constexpr int32_t kTrack = 1;      // the flat test level's first track
constexpr int32_t kCar = 0;        // the player's car type
constexpr int32_t kDrive = 400;    // frames the ghost is watched driving
// How far a ghost may stand off the line through its samples: a replay
// stands on each sample, between them on the straight between two.
constexpr float kOnLine = 0.01f;
constexpr float kDroveOff = 10.0f;  // m along its line at least

// A car's centre of mass, as its path samples hold it.
r3dV posOf(scnINSTANCE* object) {
  carSTATE_VEC state{};
  carGetState(carOf(object), &state);
  return r3dV{state.v[carSV_POS], state.v[carSV_POS + 1], state.v[carSV_POS + 2]};
}

float distance(const r3dV& a, const r3dV& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// From p to the nearest point of the polyline.
float offLine(const std::vector<r3dV>& line, const r3dV& p) {
  float best = 1e9f;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const r3dV a = line[i], b = line[i + 1];
    const r3dV ab{b.x - a.x, b.y - a.y, b.z - a.z}, ap{p.x - a.x, p.y - a.y, p.z - a.z};
    const float l2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    float t = l2 > 0 ? (ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / l2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    best = std::min(best, distance(p, r3dV{a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t}));
  }
  return best;
}

// The stored ghost of the player's car type on kTrack.
std::string ghostFile(const std::string& config) {
  char name[96];
  std::snprintf(name, sizeof name, "/" DEMO_GHOSTS_DIR "/" DEMO_AI_GHOST_PATH_PATTERN "/Track%d_Car%d.scg",
                int(kTrack + 1), int(kTrack + 1), int(kCar + 1));
  return config + name;
}

// One time trial: the mode and flags set before the start-up map's set-up,
// the driver round until `done` says so (then the window closes), the
// ghosts' positions watched every frame once the player's car is ready.
struct Trial {
  Trial(int32_t m, uint32_t f) : mode(m), flags(f) {}
  int32_t mode;
  uint32_t flags;
  RaceDriver driver{kGiveUp, kStep};
  std::vector<r3dV> player;               // the player's car, every frame after the start
  std::vector<std::vector<r3dV>> ghosts;  // each ghost, every frame after the start
  int32_t ghostCount = -1;                // ghost cars at the ready frame
  bool closed = false;
  drovak::testing::GameRun run;
  std::function<void()> atStart;  // on the first frame, the program up

  template <class Done>
  void Run(const std::string& scratch, Done done) {
    gmSetCurTrack(kTrack);
    gmSetCurCar(kCar);
    int32_t frames = 0;
    run = drovak::testing::runGame(
        {scratch, DEMO_TEST_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""},
        [&](inp8Script& keyboard) {
          if (++frames == 1) {  // the race address starts in mode 0
            if (atStart) atStart();
            gmRaceFlags = (gmRaceFlags & ~GM_RACE_FLAG_GHOSTS) | flags;
            gmSetGameMode(mode);
          }
          driver.Frame(keyboard);
          scnINSTANCE* me = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
          const carCAR_DATA* car = me ? carOf(me) : nullptr;
          if (closed || !car || !car->ready) return;
          std::vector<scnINSTANCE*> found;
          for (int32_t i = 0; i < raceGetRacerCount(); ++i)
            if (const carSETUP* s = raceGetRacer(i); s && s->kind == carKIND_GHOST && s->gameObject)
              found.push_back(s->gameObject);
          if (ghostCount < 0) {
            ghostCount = static_cast<int32_t>(found.size());
            ghosts.resize(found.size());
          }
          if (driver.events().empty()) return;  // before the start
          player.push_back(posOf(me));
          for (size_t g = 0; g < found.size() && g < ghosts.size(); ++g) ghosts[g].push_back(posOf(found[g]));
          if (done(*this)) {
            closed = true;
            drovak::testing::closeGame();
          }
        });
  }
  // Frames since the start at which the player's lap k began (the k-th
  // crossing of the start line; 1: the first).
  size_t lapStart(size_t k) const {
    const auto& e = driver.events();
    return k < e.size() ? static_cast<size_t>(e[k].frame - e[0].frame) : SIZE_MAX;
  }
  // Whether the player's car is `frames` frames into its lap k.
  bool Into(size_t k, size_t frames) const {
    return driver.events().size() > k && player.size() >= lapStart(k) + frames;
  }
  std::string Where() const {
    return driver.Describe() + "\n" + run.log.substr(run.log.size() > 4000 ? run.log.size() - 4000 : 0);
  }
};

// How far the ghost's frames [from, to) stood off the line at most, and how
// far it got from where it stood at `from`.
void watch(const std::vector<r3dV>& ghost, size_t from, size_t to, const std::vector<r3dV>& line, float* off,
           float* got, size_t* worst = nullptr) {
  *off = 0.0f;
  *got = 0.0f;
  for (size_t i = from; i < to && i < ghost.size(); ++i) {
    const float d = offLine(line, ghost[i]);
    if (d > *off && worst) *worst = i;
    *off = std::max(*off, d);
    *got = std::max(*got, distance(ghost[i], ghost[from]));
  }
}

}  // namespace

TEST(GhostGame, AgainstTheOwnGhostItDrivesThePlayersFirstLapFromTheSecond) {
  Trial t(GM_MODE_OWN_GHOST, GM_RACE_FLAG_GHOST_OWN);
  // Until kDrive frames into the second lap.
  t.Run("ghostgame_own", [](const Trial& trial) { return trial.Into(2, kDrive); });
  ASSERT_TRUE(t.closed) << t.Where();
  EXPECT_EQ(t.run.rc, 0);
  ASSERT_EQ(t.ghostCount, 1) << t.Where();
  const size_t lap1 = t.lapStart(1), lap2 = t.lapStart(2);
  ASSERT_LT(lap2, t.ghosts[0].size());
  // The first lap as the player's car drove it, then the ghost on it.
  const std::vector<r3dV> line(t.player.begin() + static_cast<std::ptrdiff_t>(lap1),
                               t.player.begin() + static_cast<std::ptrdiff_t>(lap2) + 1);
  float off = 0, got = 0;
  watch(t.ghosts[0], lap2 + 2, t.ghosts[0].size(), line, &off, &got);
  EXPECT_LT(off, kOnLine);
  EXPECT_GT(got, kDroveOff);
  // Before it, in the first lap, it did not race.
  watch(t.ghosts[0], lap1 + 2, lap2 - 2, line, &off, &got);
  EXPECT_LT(got, 0.5f);
}

TEST(GhostGame, AStoredLapIsRacedAgainstAsTheGhostInTheNextRun) {
  const std::string scratch = "ghostgame_stored";
  const std::string file = ghostFile(drovak::testing::scratchDir(scratch));
  std::remove(file.c_str());

  // The first run: no ghost stored; the first lap becomes the ghost and is
  // written when the map ends.
  Trial first(GM_MODE_GHOSTS, GM_RACE_FLAG_GHOST_MULTI);
  first.Run(scratch, [](const Trial& trial) { return trial.Into(2, 50); });
  ASSERT_TRUE(first.closed) << first.Where();
  EXPECT_EQ(first.run.rc, 0);
  // Ghosts of the other car types have no files: only the player's type's races.
  EXPECT_EQ(first.ghostCount, 1);
  const float lapTime = first.driver.events().at(2).lapTime;
  EXPECT_NEAR(lapTime, float(first.lapStart(2) - first.lapStart(1)) * kStep, 2 * kStep);

  // The next run: the stored ghost races from the start, on its line. The
  // stored file is read once the program's file layer is up.
  Trial next(GM_MODE_GHOSTS, GM_RACE_FLAG_GHOST_MULTI);
  std::vector<r3dV> line;
  float storedTime = -1;
  next.atStart = [&] {
    carPATH stored{};
    carPATH_FILE header{};
    tioHANDLE* h = tioInitFile(file.c_str(), TIO_READ | TIO_BINARY);
    if (!h) return;
    if (carPathRead(h, &stored, &header) == 1 && stored.count > 2) {
      storedTime = stored.samples[stored.count - 1].time - stored.samples[0].time;
      for (int32_t i = 0; i < stored.count; ++i) {
        r3dV p;
        carPathGetPoint(&stored, i, &p, nullptr);
        line.push_back(p);
      }
      line.push_back(line.front());  // the next lap starts where this one did
    }
    tiohTermHandle(h);
    carPathFree(&stored);
  };
  next.Run(scratch, [](const Trial& trial) { return trial.Into(1, kDrive); });
  ASSERT_TRUE(next.closed) << next.Where();
  // The lap, sample by sample: as long as the lap took, along the line the
  // player's car drove.
  ASSERT_GT(line.size(), 2u) << file;
  EXPECT_NEAR(storedTime, lapTime, 3 * kStep);
  const size_t lap1 = first.lapStart(1), lap2 = first.lapStart(2);
  float worst = 0;
  for (size_t i = lap1 + 2; i + 2 < lap2; ++i) worst = std::max(worst, offLine(line, first.player[i]));
  EXPECT_LT(worst, 0.1f) << "the stored lap is the player's";

  ASSERT_EQ(next.ghostCount, 1) << next.Where();
  float off = 0, got = 0;
  size_t worstAt = 0;
  watch(next.ghosts[0], next.lapStart(1) + 2, next.ghosts[0].size(), line, &off, &got, &worstAt);
  EXPECT_LT(off, kOnLine) << "frame " << worstAt << " of " << next.ghosts[0].size() << ", lap from "
                          << next.lapStart(1);
  EXPECT_GT(got, kDroveOff);
}

// Writes the seed corpus of the profile fuzzer into argv[1] with the game's
// profile writer: a profile with a face, owned cars and records, and one
// without a face.
#include <cstdio>
#include <string>

#include "core/framework/vek.h"
#include "game/gm.h"
#include "modeldb/pictures/pxa.h"
#include "testing/facepicture.h"
#include "testing/framework.h"
#include "testing/seedfiles.h"

namespace {

pxaPICTURE* face() {
  pxaPICTURE* picture = drovak::testing::facePicture(0);
  if (picture) picture->levels[0][0] = 0x7F;
  return picture;
}

bool write(const std::string& file, bool withFace) {
  gmPLAYER player{};
  vekStrCopy(player.name, sizeof player.name, "Seed player");
  vekStrCopy(player.netName, sizeof player.netName, "Seed");
  player.face = withFace ? face() : nullptr;
  player.cash = 1500;
  player.score = 320;
  player.cars[0] = gmPLAYER_CAR{1, 2, 1, 3, 0};
  player.cars[2] = gmPLAYER_CAR{1, 0, 0, 0, 2};
  for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) {
    player.tracks[t].bestLap.time = 30.5f + static_cast<float>(t);
    player.tracks[t].raceList[3].time = 95.25f;
    player.tracks[t].raceList[3].date[0] = 12;
    player.tracks[t].bestPlace = t % 3;
    player.tracks[t].raceCount = t;
  }
  player.lastLaps = 3;
  player.netColor = 4;
  const bool ok = gmPlayerSave(file.c_str(), &player) == 1;
  pxaDestroyImage(player.face);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  drovak::testing::Framework framework;
  using drovak::testing::Parts;
  if (argc < 2 || !framework.start({.title = "profile seeds", .parts = Parts::kFramework | Parts::kData}))
    return 1;
  const std::string folder = argv[1];
  const drovak::testing::NamedSeed seeds[] = {
      {"seed-face.scp", [](const std::string& f) { return write(f, true); }},
      {"seed-plain.scp", [](const std::string& f) { return write(f, false); }}};
  const int rc = drovak::testing::writeSeeds(folder, seeds);
  // The writer keeps the file it replaced as a backup: not a seed of its own.
  std::remove((folder + "/seed-face.bak").c_str());
  std::remove((folder + "/seed-plain.bak").c_str());
  framework.stop();
  return rc;
}

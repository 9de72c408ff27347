// Writes the seed corpus of the opponent-table fuzzer into argv[1]: a track
// with opponents, demo racers, paths and ghosts, the AI players it names,
// and a table whose names try to leave their folders.
#include <string>

#include "testing/seedfiles.h"

namespace {

std::string intKey(const std::string& key, int value) { return "  " + key + " = " + std::to_string(value) + "\n"; }
std::string stringKey(const std::string& key, const std::string& value) {
  return "  " + key + " (String) = \"" + value + "\"\n";
}

std::string track(int t, const std::string& path, const std::string& ghost) {
  std::string text = "Section Keys \"AIRace" + std::to_string(t) + "\"\n  CoeffCommonOpponents = 1.5\n";
  for (int n = 1; n <= 5; ++n) {
    const std::string k = "AI" + std::to_string(n);
    text += intKey(k + "Ref", n) + intKey(k + "Car", 0) + intKey(k + "Boost", n % 4) + intKey(k + "Reson", 1) +
            intKey(k + "Tires", 2) + stringKey(k + "Path", path + std::to_string(n)) + intKey(k + "Races", n);
    text += intKey("Demo" + std::to_string(n) + "Ref", n) + stringKey("Demo" + std::to_string(n) + "Path", path);
  }
  return text + stringKey("PlayerPath", path) + stringKey("GhostPath", ghost) + "End\n";
}

std::string players(const std::string& face) {
  std::string text;
  for (int p = 1; p <= 7; ++p)
    text += "Section Keys \"AIPlayer" + std::to_string(p) + "\"\n" + intKey("Skin", p % 4) + intKey("Car", p % 3) +
            stringKey("Face", face + std::to_string(p)) + "End\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const drovak::testing::NamedSeed seeds[] = {
      {"tracks", track(1, "Track1_AI", "Track1") + track(10, "Track10_AI", "Track10") + players("face")},
      {"escape", track(2, "../../etc/passwd", "/tmp") + players("../face")}};
  return drovak::testing::writeSeeds(argv[1], seeds);
}

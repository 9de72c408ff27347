// Writes the seed corpus of the path fuzzer into argv[1] with the game's path
// writer: a walk of 9 points, the shortest path that loads (4 points) and
// one too short (3 points).
#include <cstdio>
#include <string>
#include <vector>

#include "race/world/world.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_peoplepath <folder>\n");
    return 2;
  }
  std::vector<peopPATH_POINT> walk;
  for (int32_t k = 0; k < 9; ++k) {
    const float f = static_cast<float>(k);
    walk.push_back({0.5f * f, {f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, static_cast<float>(k % 6)});
  }
  std::vector<drovak::testing::NamedSeed> seeds;
  for (int32_t count : {9, 4, 3})
    seeds.emplace_back("walk" + std::to_string(count) + ".dat", [&walk, count](const std::string& f) {
      return peoplePathWrite(f.c_str(), walk.data(), count) == 1;
    });
  return drovak::testing::writeSeeds(argv[1], seeds);
}

// Writes the seed corpus of the path fuzzer into argv[1] with the game's path
// writer: a walk of 9 points, the shortest path that loads (4 points) and
// one too short (3 points).
#include <cstdio>
#include <string>
#include <vector>

#include "race/world/world.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_peoplepath <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<peopPATH_POINT> walk;
  for (int32_t k = 0; k < 9; ++k) {
    const float f = static_cast<float>(k);
    walk.push_back({0.5f * f, {f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, static_cast<float>(k % 6)});
  }
  int ok = 1;
  ok &= peoplePathWrite((dir + "/walk9.dat").c_str(), walk.data(), 9);
  ok &= peoplePathWrite((dir + "/walk4.dat").c_str(), walk.data(), 4);
  ok &= peoplePathWrite((dir + "/walk3.dat").c_str(), walk.data(), 3);
  return ok ? 0 : 1;
}

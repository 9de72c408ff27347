// Writes the seed corpus of the scene script fuzzer into argv[1]: a bare
// entry script and scripts like those of the demo maps and the player's
// tests, each "Fuzz", a zero byte, then "Other".
#include <string>
#include <vector>

#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string pairs[][2] = {
      {"0 Block GMP_INIT\n", ""},
      {"0 Block GMP_INIT\n0 CameraFollow $Active\n0 SetFocus $Active\n1 Show3\n2 Show2\n3 Show1\n4 StartRace\n",
       ""},
      {"0 NOP\nInclude \"Other\"\n9 Show1\n", "1 Set \"Laps\" = 3\n2 Set \"Who\" = \"Ann\"\n"},
      {"Include \"Other\"\n", "Include \"Fuzz\"\n"},
      {"0 Message IF_LEFT | IF_TOP, \"go\"\n0 Console \"hello\"\n0 Label start\n0 OnKey Any Goto start\n"
       "0 Block PressKey\n0 LoadMap \"beach.qv\", \"RaceEntry\"\n",
       ""},
      {"0 SetCamera Marker \"m1\"\n0 TranslateCamera Camera \"c1\" 2.5\n0 CameraInterest $Follow$3\n"
       "0 SetPosition \"car\" Camera \"c1\"\n0 ShowInstance All\n0 HideInstance 'OBJT' 3\n0 Dance\n",
       ""},
  };
  std::vector<std::string> seeds;
  for (const auto& p : pairs) seeds.push_back(p[0] + '\0' + p[1]);
  return drovak::testing::writeSeeds(argv[1], seeds);
}

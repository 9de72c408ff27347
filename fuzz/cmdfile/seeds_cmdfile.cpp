// Writes the seed corpus of the command file fuzzer into argv[1]: the demo
// data's command file as the builder writes it, the profiles' commands in
// each of their forms, the debug module's, and the preprocessor's lines
// (a definition used, a condition, an include of the file itself), and
// commands over the demo championship data and over data of extreme prices.
#include <string>
#include <vector>

#include "testing/seedfiles.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_media.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::vector<std::string> seeds = {
      mkdataMediaAutoexecText(),
      "Select Ben\nGetInfo\nGetStat\nSelect Nobody\nSelect\n",
      "Create Cleo\nCreate Cleo nosuch.tga\nCreate \"Dana Dee\"\nRemove Ben\nRemove Anna\nRemove\n",
      "Buy Car 2\nBuy Boost 1 1\nBuy Boost 1 4\nBuy Res 1 3\nBuy Tire 1 1\nBuy Wheels 1\nBuy Car x\n",
      "EmRace Sandpit 1\nEmRace A 6\nEmRace Nowhere 1\nEmRace\n",
      "Give cash 2147483000\nGive cash -99999999999999999999999\nGive scores 12\nGive time 1e39\n"
      "Give nlaps 3\nGive nlaps 0\nGive cash lots\n",
      "Set GML_Fps on\nSet FuzzText \"two words\"\nSet NoSuchKey 1\nMap beach.qv RaceEntry\nMap ../../x\n",
      "#define WHO Ben\nSelect WHO\n#ifdef WHO\nGive cash 5\n#endif\n",
      "#include \"fuzz.gm\"\nGetInfo\n",
      // Commands over championship data of their own, after a zero byte.
      std::string("Buy Car 2\nBuy Boost 1 1\nEmRace Sandpit 1\nGive cash 2147483000\nGetStat\n") + '\0' +
          mkdataChampionshipText(),
      std::string("Buy Car 2\nBuy Boost 1 3\nEmRace Sandpit 1\n") + '\0' +
          "Section Keys \"Car2\"\n  AccessCash = -2147483648\nEnd\nSection Keys \"Boost-Car1\"\n  Level1 = "
          "2147483647\nEnd\nSection Keys \"Track1\"\n  IsOpened = 1\n  RaceTariff = -2147483648\n  Place1 = "
          "2147483647\nEnd\n",
  };
  return drovak::testing::writeSeeds(argv[1], seeds);
}

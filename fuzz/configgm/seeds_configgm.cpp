// Writes the seed corpus of the configuration script fuzzer into argv[1]:
// the demo data's "config.gm" as the builder writes it, and that script with
// the lines of every other keyword: a password in both forms, values set of
// each type, a debug level, preferences with a quality, folders of the
// configuration and the cache folder, and folders that would leave them.
#include <string>
#include <vector>

#include "testing/seedfiles.h"
#include "tools/mkdata/demodata_setup.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string demo = mkdataConfigText();
  const std::vector<std::string> seeds = {
      demo,
      demo + "PackPassword = \"Sesame-42\"\nSet \"PackPassword\" \"other\"\nPackFile = \"main.pak\"\n",
      demo + "Set \"FuzzInt\" -12\nSet \"FuzzText\" \"two words\"\nSet \"FuzzInt\" \"text\"\nDebuglevel = 3\n",
      demo +
          "Preferences = \"High\"\nTexturepath = \"TexHi\", 2\nSplinepath = \".\\Spl\\\"\nGhostPath = \"./G\"\n",
      demo + "CacheDataPath = \"$XDG_CACHE_HOME/drovak\"\nSoundpath = \"/srv/sound/\"\n",
      demo + "Database = \"..\\up\"\nTrackPath = \".\\..\\up\"\nScriptPath = \"$XDG_CACHE_HOME/../up\"\n",
  };
  return drovak::testing::writeSeeds(argv[1], seeds);
}

// Writes the seed corpus of the intro table fuzzer into argv[1]: the demo
// data's "intro.ini" as the builder writes it, and that script with more
// parts than are played, a part past any clip, a missing part and a name
// longer than its field.
#include <string>
#include <vector>

#include "testing/seedfiles.h"
#include "tools/mkdata/demodata_media.h"

namespace {

// The demo script with `lines` put before its end.
std::string withLines(const std::string& demo, const std::string& lines) {
  const size_t end = demo.rfind("End");
  return end == std::string::npos ? demo + lines : demo.substr(0, end) + lines + demo.substr(end);
}

// The demo script with the line of `key` replaced by `line`.
std::string withLine(const std::string& demo, const std::string& key, const std::string& line) {
  const size_t at = demo.find("  " + key + " ");
  if (at == std::string::npos) return withLines(demo, line);
  const size_t end = demo.find('\n', at);
  return demo.substr(0, at) + line + (end == std::string::npos ? "" : demo.substr(end + 1));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string demo = mkdataIntroScriptText();
  const std::vector<std::string> seeds = {
      demo,
      withLines(withLine(demo, "introNum", "  introNum (Int) = 9\n"),
                "  part_3 (Float[2]) = 0.25, -1\n  part_4 (Float[2]) = 2, 3\n"),
      withLine(demo, "part_2", "  part_2 (Float[2]) = 100000, 3.0e9\n"),
      withLine(demo, "introNum", "  introNum (Int) = 3\n"),
      withLine(demo, "introName", "  introName (String) = \"a-clip-name-longer-than-its-own-field.ogv\"\n"),
  };
  return drovak::testing::writeSeeds(argv[1], seeds);
}

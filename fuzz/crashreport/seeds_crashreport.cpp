// Writes the seed corpus of the crash report fuzzer into argv[1]: the report
// option with each kind and an address as the handler formats them, and a
// few other argument lists.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/wincrash.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  std::vector<std::string> seeds;
  for (int kind = WIN_CRASH_ACCESS; kind <= WIN_CRASH_UNKNOWN; ++kind) {
    // The address as the handler's own line carries it.
    char line[WIN_CRASH_LINE];
    const int length = winCrashFormatLine(line, kind, 0x401A2Bu + static_cast<unsigned>(kind));
    const std::string address(line + length - 17, 16);
    seeds.push_back(std::string(WIN_CRASH_OPTION) + '\0' + std::to_string(kind) + '\0' + address);
  }
  seeds.push_back(std::string(WIN_CRASH_OPTION) + '\0' + "-7" + '\0' + "zz");
  seeds.push_back(std::string("-dev") + '\0' + "-map" + '\0' + "beach.qv");
  seeds.push_back(WIN_CRASH_OPTION);
  return drovak::testing::writeSeeds(argv[1], seeds);
}

// Fuzzes the per-user store's reader with arbitrary file contents in a
// scratch configuration folder (testing/fuzzscratch.h). Whatever was read,
// the file the store writes back must read again without damage and keep the
// new value.
#include "platform/win/winregistry.h"

#include "platform/win/winpath.h"
#include "testing/fuzzscratch.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string g_file;

void quiet(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& home = drovak::testing::fuzzScratchDir("drovak-fuzz-regstore");
  if (home.empty()) std::abort();
  setenv("DROVAK_CONFIG_HOME", home.c_str(), 1);
  g_file = winRegFilePath();
  winRegSetReporter(quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!winWriteFileAtomic(g_file.c_str(), data, size)) std::abort();
  winRegReload();
  std::string text;
  uint32_t number = 0;
  (void)winRegGetText("Software\\Vekstan Studio\\VEK Shared", "ConfigFile", &text);
  (void)winRegGetDword("Software\\Vekstan Studio\\VEK Shared", "vekVersion", &number);
  (void)winRegKeyExists("software");

  // Written back with one change: the result must read cleanly.
  const char value[] = "a\nb%c=[d]\\";
  if (!winRegSetText("Fuzz\\Key", "Name=1", value)) std::abort();
  winRegReload();
  if (winRegDamagedLines() != 0) std::abort();
  if (!winRegGetText("fuzz\\KEY", "name=1", &text) || text != value) std::abort();
  return 0;
}

// Fuzzes winCrashReport: the input's zero-separated parts are the program's
// arguments after its name (the report option first, as the handler writes
// it, in most seeds).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/wincrash.h"
#include "platform/win/windialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1, "drovak");
  parts.emplace_back();
  for (size_t i = 0; i < size && parts.size() < 16; ++i) {
    if (data[i] == 0) parts.emplace_back();
    else parts.back() += static_cast<char>(data[i]);
  }
  std::vector<char*> argv;
  for (std::string& p : parts) argv.push_back(p.data());
  argv.push_back(nullptr);
  winDialogSetFrontEnd(WIN_FRONT_SCRIPT);
  winDialogClearScript();
  const int result = winCrashReport(static_cast<int>(parts.size()), argv.data());
  if (result != -1 && result != EXIT_FAILURE) __builtin_trap();
  return 0;
}

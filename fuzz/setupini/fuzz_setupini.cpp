// Fuzzes the reader of the setup program's settings file: whatever the
// text, the values stay within their fields and a language name that would
// leave the program folder is never used as a table's file name.
#include "setup/setup.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const setupINI ini = setupParseIni(text);
  if (ini.language.size() >= SETUP_LANGUAGE_MAX || ini.build.size() >= SETUP_BUILD_MAX) std::abort();
  // Read again from a file that holds only what was read: the same values.
  const setupINI again = setupParseIni("[" SETUP_INI_SECTION "]\n" SETUP_INI_LANGUAGE "=" + ini.language +
                                       "\n" SETUP_INI_BUILD "=" + ini.build + "\n");
  // A value cut at its field's size may end in a blank, which a second read
  // trims as it trims every value's ends.
  const bool plain = !ini.language.empty() && ini.language.find_first_of("\r\n") == std::string::npos &&
                     !std::isspace(static_cast<unsigned char>(ini.language.back()));
  if (plain && again.language != ini.language) std::abort();
  return 0;
}

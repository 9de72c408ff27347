// Reads arbitrary bytes, cut at 1 KiB and at the first NUL, as a language
// string: its signature, then as the string of a row taking two texts in a
// table of its own, formatted with two texts. A string the check passes
// must have asked for exactly those two; every result ends inside its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "game/gamedata.h"
#include "testing/framework.h"
#include "tools/strtab_writer.h"
#include "ui/texts/ui_texts.h"

namespace {

constexpr size_t kTextMax = 1024;
constexpr int32_t kRow = DROVAK_TEXT_CAR_LAP;  // two texts

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Channels;
  if (!drovak::testing::startFuzzing(
          {.parts = drovak::testing::Parts::kFramework, .reports = Channels::kVekErrors}))
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size < kTextMax ? size : kTextMax));
  char signature[UI_FORMAT_ARGS_MAX + 1];
  const int32_t parsed = gmrFormatSignature(text.c_str(), signature, sizeof signature);
  if (parsed && std::strlen(signature) > UI_FORMAT_ARGS_MAX) std::abort();

  const std::vector<uint8_t> bytes =
      StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, {{uint32_t(kRow), 0, text}});
  vekSTRTABLE* table = _vekLoadTableMemory(bytes.data(), bytes.size());
  if (!table) std::abort();
  vekCurTable = table;
  const int32_t failed = gmrCheckFormats(table);
  if (failed != (parsed && std::strcmp(signature, "ss") == 0 ? 0 : 1)) std::abort();
  char out[64];
  std::memset(out, 'x', sizeof out);
  gmrFormatText(out, 48, kRow, "%s%s", "%n%s", "name");
  if (std::memchr(out, '\0', 48) == nullptr || out[48] != 'x') std::abort();
  gmrCheckFormats(nullptr);
  vekCurTable = nullptr;
  vekFreeTable(table);
  return 0;
}

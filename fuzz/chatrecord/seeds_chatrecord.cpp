// Writes the seed corpus of the chat record fuzzer into argv[1] with the
// record writer: a plain line, a prefixed one, a full 59-character line, and
// bodies one byte short and one byte long.
#include <cstring>
#include <string>
#include <vector>

#include "testing/chatbytes.h"
#include "testing/seedfiles.h"
#include "ui/chat/ui_chat.h"

namespace {

// The bodies the writer makes, all in white.
std::vector<uint8_t> body(const char* text, int32_t prefix, uint32_t prefixColour, int32_t kind) {
  return drovak::testing::chatRecordBytes(text, prefix, prefixColour, UI_CHAT_WHITE, kind);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<std::vector<uint8_t>> seeds = {body("Lap 2", 0, UI_CHAT_WHITE, 1),
                                             body("anna>hello", 5, 0xFF00FF00u, 0),
                                             body(std::string(59, 'w').c_str(), 70, 0xFFFF0000u, 3)};
  std::vector<uint8_t> shorter = seeds[0], longer = seeds[1];
  shorter.pop_back();
  longer.push_back(0);
  seeds.push_back(shorter);
  seeds.push_back(longer);
  return drovak::testing::writeSeeds(argv[1], seeds);
}

// Test helper: a chat record's network body, made by the interface's own
// record writer, for the chat tests and the chat reader's fuzz seeds.
// Depends on the interface's chat record (ui/chat/ui_chat.h).
// Errors: none. Ownership: the caller owns the bytes. Threads: any.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/chat/ui_chat.h"

namespace drovak::testing {

inline std::vector<uint8_t> chatRecordBytes(const char* text, int32_t prefix, uint32_t prefixColour,
                                            uint32_t colour, int32_t kind) {
  gmrCHATMSG r{};
  std::strncpy(r.text, text, UI_CHAT_TEXT_MAX);
  r.prefixLength = prefix;
  r.prefixColour = prefixColour;
  r.colour = colour;
  r.kind = kind;
  std::vector<uint8_t> b(UI_CHAT_RECORD_SIZE);
  gmrChatWriteRecord(r, b.data());
  return b;
}

}  // namespace drovak::testing

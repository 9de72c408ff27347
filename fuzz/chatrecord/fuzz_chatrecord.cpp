// libFuzzer target of the chat record reader: each input is a record's body
// as the network hands it; a body that reads has a terminated text of at
// most 59 characters and a prefix inside it, and writes back to a body that
// reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ui/chat/ui_chat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto n = static_cast<int32_t>(size > 1024 ? 1024 : size);
  gmrCHATMSG record;
  const int32_t read = gmrChatReadRecord(data, n, &record);
  if (read != (n == UI_CHAT_RECORD_SIZE ? 1 : 0)) std::abort();
  if (!read) return 0;
  const void* end = std::memchr(record.text, 0, sizeof record.text);
  if (!end) std::abort();
  const auto length = static_cast<int32_t>(std::strlen(record.text));
  if (length > UI_CHAT_TEXT_MAX || record.prefixLength < 0 || record.prefixLength > length) std::abort();
  uint8_t body[UI_CHAT_RECORD_SIZE];
  gmrChatWriteRecord(record, body);
  gmrCHATMSG again;
  if (gmrChatReadRecord(body, UI_CHAT_RECORD_SIZE, &again) != 1 || std::strcmp(again.text, record.text) != 0 ||
      again.prefixLength != record.prefixLength || again.prefixColour != record.prefixColour ||
      again.colour != record.colour || again.kind != record.kind)
    std::abort();
  return 0;
}

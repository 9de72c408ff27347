// The chat record, its reader from the network, the shared history and the
// posting of a line (to every player in a network race, else straight into
// the history).
// Depends on the game manager (game mode, network send), the framework's
// strings and log, and the language formats of ui/texts.
#include "ui/chat/ui_chat_local.h"

#include "core/framework/vekstr.h"
#include "game/gm.h"
#include "services/net/net.h"
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kOffsetPrefix = 60, kOffsetPrefixColour = 64, kOffsetColour = 68, kOffsetKind = 72;
static_assert(kOffsetKind + 4 == UI_CHAT_RECORD_SIZE);
static_assert(kOffsetPrefix == UI_CHAT_TEXT_MAX + 1);

// The ring: UI_CHAT_HISTORY lines from `start`, open between GMP_INIT_APP
// and GMP_TERM_APP of the class.
struct History {
  bool open = false;
  gmrCHATENTRY entries[UI_CHAT_HISTORY];
  int32_t start = 0;
  int32_t count = 0;
  uint32_t nextSerial = 0;
};
History g_history;

// Each sender's line budget: lines it may still send at once, refilled at
// UI_CHAT_SENDER_RATE a second of the lines' receive times.
struct Sender {
  const void* player = nullptr;
  bool used = false;
  uint32_t lastMs = 0;
  float lines = 0.0f;
  bool told = false;  // its dropped lines were logged
};
constexpr int32_t kSenders = 8;
Sender g_senders[kSenders];

// ---- internal functions ----------------------------------------------------

uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void writeU32(uint8_t* p, uint32_t v) {
  for (int32_t i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t clampPrefix(int32_t prefix, const char* text) {
  const auto length = static_cast<int32_t>(std::strlen(text));
  return prefix < 0 ? 0 : prefix > length ? length : prefix;
}

// A player's colour as lines show it: opaque, as the lobby's own rows.
uint32_t playerColour(int32_t index) { return 0xFF000000u | gmPlayerGetColor(index); }

// The sender's entry; a new sender takes a free one or the one heard from
// longest ago, with a full budget.
Sender& senderOf(const void* player, uint32_t now) {
  Sender* oldest = &g_senders[0];
  for (Sender& s : g_senders) {
    if (s.used && s.player == player) return s;
    if (!s.used || (oldest->used && now - s.lastMs > now - oldest->lastMs)) oldest = &s;
  }
  *oldest = Sender{player, true, now, static_cast<float>(UI_CHAT_SENDER_BURST), false};
  return *oldest;
}

// One more line within the sender's budget.
bool withinBudget(const void* player, uint32_t now) {
  Sender& s = senderOf(player, now);
  const float refill = static_cast<float>(now - s.lastMs) * 0.001f * UI_CHAT_SENDER_RATE;
  s.lastMs = now;
  s.lines = std::min(static_cast<float>(UI_CHAT_SENDER_BURST), s.lines + refill);
  if (s.lines >= 1.0f) {
    s.lines -= 1.0f;
    return true;
  }
  if (!s.told)
    vekLogPrintf(2, "CHAT: lines of player %p beyond %d a second dropped\n", player,
                 static_cast<int>(UI_CHAT_SENDER_RATE));
  s.told = true;
  return false;
}

// The lobby's record of a sender; false when it is not listed.
bool listedSender(const void* player, gmRaceNet_PLAYER* out) {
  const int32_t count = player ? gmNet().gmRaceNet_GetNumPlayers() : 0;
  for (int32_t i = 0; i < count; ++i)
    if (gmNet().gmRaceNet_GetPlayer(i, out) && out->player == player) {
      out->name[sizeof out->name - 1] = '\0';
      return true;
    }
  return false;
}

// A line's name prefix is its sender's lobby name and colour: what the
// bytes claimed before the '>' goes. Without a name the line has no prefix.
void nameBySender(gmrCHATMSG* record, const gmRaceNet_PLAYER& sender) {
  if (record->prefixLength <= 0) return;
  char rest[UI_CHAT_TEXT_MAX + 1];
  vekStrCopy(rest, sizeof rest, record->text + record->prefixLength);
  if (!sender.name[0]) {
    vekStrCopy(record->text, sizeof record->text, rest);
    record->prefixLength = 0;
    return;
  }
  vekFormat(record->text, sizeof record->text, "%s>%s", sender.name, rest);
  record->prefixLength = clampPrefix(static_cast<int32_t>(std::strlen(sender.name)) + 1, record->text);
  record->prefixColour = playerColour(sender.colour);
}

// The formatted line into the record; false for a null format.
bool format(gmrCHATMSG* record, const char* format, va_list args) {
  *record = gmrCHATMSG{};
  if (!format) return false;
  const char* resolved = vekConvertPtr(format);
  if (!resolved) return false;
  // A string id: language strings become formats only through gmrFormatText.
  if (resolved != format) vekStrCopy(record->text, sizeof record->text, resolved);
  else vekVFormat(record->text, sizeof record->text, resolved, args);
  return true;
}

void post(gmrCHATMSG* record, int32_t kind, int32_t prefixLength, uint32_t prefixColour) {
  record->prefixLength = clampPrefix(prefixLength, record->text);
  record->prefixColour = prefixColour;
  record->colour = UI_CHAT_WHITE;
  record->kind = kind;
  if (gmIsNetRace()) {
    uint8_t body[UI_CHAT_RECORD_SIZE];
    gmrChatWriteRecord(*record, body);
    // Guaranteed: on a lossy line an unguaranteed line is simply gone, and a
    // player's words must arrive whole and in their order.
    if (gmNet().gmnSend(-1, GM_NET_ID_CHAT, body, UI_CHAT_RECORD_SIZE, NET_SEND_GUARANTEED)) return;
    // Kept here rather than lost: the players see it at least on this machine.
    vekError("CHAT: the line could not be sent; shown here only");
  }
  if (record->prefixLength > 0)
    gmrChatHistoryAdd(record, record->prefixLength, record->prefixColour, record->colour, kind);
  else gmrChatHistoryAddLocal(record, UI_CHAT_WHITE, kind);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrChatReadRecord(const uint8_t* body, int32_t size, gmrCHATMSG* out) {
  if (!body || !out || size != UI_CHAT_RECORD_SIZE) return 0;
  *out = gmrCHATMSG{};
  std::memcpy(out->text, body, UI_CHAT_TEXT_MAX);
  out->text[UI_CHAT_TEXT_MAX] = 0;
  out->prefixLength = clampPrefix(static_cast<int32_t>(readU32(body + kOffsetPrefix)), out->text);
  out->prefixColour = readU32(body + kOffsetPrefixColour);
  out->colour = readU32(body + kOffsetColour);
  out->kind = static_cast<int32_t>(readU32(body + kOffsetKind));
  return 1;
}

void gmrChatWriteRecord(const gmrCHATMSG& record, uint8_t* body) {
  std::memset(body, 0, UI_CHAT_RECORD_SIZE);
  std::memcpy(body, record.text, UI_CHAT_TEXT_MAX);
  writeU32(body + kOffsetPrefix, static_cast<uint32_t>(record.prefixLength));
  writeU32(body + kOffsetPrefixColour, record.prefixColour);
  writeU32(body + kOffsetColour, record.colour);
  writeU32(body + kOffsetKind, static_cast<uint32_t>(record.kind));
}

int32_t gmrChatReceive(const gmnRECV_REC* received) {
  if (!received) return 0;
  gmrCHATMSG record;
  if (!gmrChatReadRecord(received->payload, received->size, &record)) {
    vekError("CHAT: a chat record of %d bytes dropped", static_cast<int>(received->size));
    return 0;
  }
  gmRaceNet_PLAYER sender{};
  if (!listedSender(received->player, &sender)) {
    vekLogPrintf(2, "CHAT: a line from player %p, whom the lobby does not list, dropped\n", received->player);
    return 0;
  }
  if (!withinBudget(received->player, received->time)) return 0;
  nameBySender(&record, sender);
  return gmrChatHistoryAdd(&record, record.prefixLength, record.prefixColour, record.colour, record.kind);
}

void gmrChatPost(int32_t kind, const char* text, ...) {
  gmrCHATMSG record;
  va_list args;
  va_start(args, text);
  const bool ok = format(&record, text, args);
  va_end(args);
  if (ok) post(&record, kind, 0, UI_CHAT_WHITE);
}

void gmrChatPostEx(int32_t kind, int32_t prefixLength, uint32_t prefixColour, const char* text, ...) {
  gmrCHATMSG record;
  va_list args;
  va_start(args, text);
  const bool ok = format(&record, text, args);
  va_end(args);
  if (ok) post(&record, kind, prefixLength, prefixColour);
}

void gmrChatPostLocal(int32_t kind, const char* text) {
  if (!text || !text[0]) return;
  gmRaceNet_PLAYER local{};
  gmNet().gmRaceNet_GetPlayer(0, &local);
  local.name[sizeof local.name - 1] = '\0';
  if (!local.name[0]) {
    gmrChatPost(kind, "%s", text);
    return;
  }
  const auto prefix = static_cast<int32_t>(std::strlen(local.name)) + 1;
  gmrChatPostEx(kind, prefix, playerColour(local.colour), "%s>%s", local.name, text);
}

int32_t gmrChatHistoryAddLocal(const gmrCHATMSG* record, uint32_t colour, int32_t kind) {
  return gmrChatHistoryAdd(record, 0, colour, colour, kind);
}

int32_t gmrChatHistoryAdd(const gmrCHATMSG* record, int32_t prefixLength, uint32_t prefixColour, uint32_t colour,
                          int32_t kind) {
  History& h = g_history;
  if (!h.open || !record) return 0;
  gmrCHATENTRY& e = h.entries[(h.start + h.count) % UI_CHAT_HISTORY];
  if (h.count == UI_CHAT_HISTORY) h.start = (h.start + 1) % UI_CHAT_HISTORY;
  else ++h.count;
  e = gmrCHATENTRY{};
  std::memcpy(e.text, record->text, UI_CHAT_TEXT_MAX);
  e.text[UI_CHAT_TEXT_MAX] = 0;
  e.prefixLength = clampPrefix(prefixLength, e.text);
  e.prefixColour = prefixColour;
  e.colour = colour;
  e.kind = kind;
  e.serial = h.nextSerial++;
  return 1;
}

void gmrChatHistoryClear() {
  g_history.start = 0;
  g_history.count = 0;
  for (Sender& s : g_senders) s = Sender{};
}

int32_t gmrChatHistoryCount() { return g_history.open ? g_history.count : 0; }

const gmrCHATENTRY* gmrChatHistoryGet(int32_t n) {
  const History& h = g_history;
  if (!h.open || n < 0 || n >= h.count) return nullptr;
  return &h.entries[(h.start + n) % UI_CHAT_HISTORY];
}

void gmrChatPostRaceText(int32_t kind, int32_t textId, const char* name, int32_t argumentTextId) {
  // No text has id 0: callers pass it, as -1, for a line without an argument.
  if (argumentTextId > 0) {
    char argument[UI_CHAT_TEXT_MAX + 1] = "";
    vekGetString(vekCurTable, argumentTextId, argument, sizeof argument);
    gmrChatPostNamedText(kind, textId, name, argument);
    return;
  }
  char line[UI_CHAT_TEXT_MAX + 1];
  gmrFormatText(line, sizeof line, textId, "%s", name ? name : "");
  gmrChatPost(kind, "%s", line);
}

void gmrChatPostNamedText(int32_t kind, int32_t textId, const char* name, const char* text) {
  char line[UI_CHAT_TEXT_MAX + 1];
  gmrFormatText(line, sizeof line, textId, "%s%s", name ? name : "", text ? text : "");
  gmrChatPost(kind, "%s", line);
}

// The history's life and the class-wide steps, for the console's handler.
void _gmrChatHistoryOpen() {
  if (g_history.open) return;
  g_history = History{};
  g_history.open = true;
  for (Sender& s : g_senders) s = Sender{};
}

void _gmrChatHistoryClose() { g_history.open = false; }

void _gmrChatHistoryAge(float seconds) {
  History& h = g_history;
  for (int32_t i = 0; i < h.count; ++i) h.entries[(h.start + i) % UI_CHAT_HISTORY].age += seconds;
}

bool _gmrChatNetworkRace() { return gmIsNetRace(); }

// Failure reports: the ring of the game's last 20 error and print lines, the
// texts of load failures, and the start-up failure report. The texts come
// from the library's language table, the report's own with an English
// fallback, so no line reads "???". The report dialogs are not built yet:
// the start-up report goes to stderr and the host's log, laid out as the
// dialog shows it, with the ring's lines as its message list.
#include <cstdio>
#include <cstring>

#include "core/framework/vekstr.h"
#include "gamelib/gamelib_local.h"

// ---- state -----------------------------------------------------------------

namespace {

char g_ring[VEKG_RING_LINES][VEKG_RING_LINE];
int32_t g_next = 0;

// ---- internal functions ----------------------------------------------------

// A text counts as missing when absent or when it begins with '?' ("???").
const char* textOf(int32_t id) {
  vekSTRTABLE* table = vekgLanguage();
  const char* text = table ? _vekGetString(table, id) : nullptr;
  return text && text[0] != '?' ? text : nullptr;
}

// One of the report's own texts: the table's, else its English one.
const char* shown(int32_t id) {
  if (const char* text = textOf(id)) return text;
  for (const vekgTEXT& t : VEKG_FAIL_TEXTS)
    if (t.id == id) return t.english;
  return "";
}

// A code's text, else the text for a code without one: the report never
// shows "???", and the code itself stands beside it.
const char* codeText(int32_t code) {
  const char* text = textOf(code);
  return text ? text : shown(VEKG_TEXT_NO_TEXT);
}

// Control texts of the failure report, by their string ids.
constexpr int32_t STR_TITLE = 1029, STR_MODULE = 1032, STR_CODE = 1034, STR_SUB = 1035, STR_MORE = 1036;

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t vekgErrorLine(const char* line) {
  if (!line) return 0;
  vekStrCopy(g_ring[g_next], VEKG_RING_LINE, line);
  const bool wrapped = g_next == VEKG_RING_LINES - 1;
  g_next = (g_next + 1) % VEKG_RING_LINES;
  return wrapped ? 1 : 0;
}

std::vector<std::string> vekgErrorLines() {
  std::vector<std::string> lines;
  for (int32_t i = VEKG_RING_LINES - 1; i >= 0; --i) {
    const char* slot = g_ring[(g_next + i) % VEKG_RING_LINES];
    if (slot[0]) lines.emplace_back(slot);
  }
  return lines;
}

const char* vekgFailLoad(int32_t code) { return textOf(code); }

std::string vekgFailReport(int32_t code, int32_t subCode) {
  char sub[2 * VEKG_RING_LINE];
  if (subCode == 0) std::snprintf(sub, sizeof sub, "%s", shown(VEKG_TEXT_NO_SUBCODE));
  else std::snprintf(sub, sizeof sub, "%i %s", static_cast<int>(subCode), codeText(subCode));
  char buf[6 * VEKG_RING_LINE];
  std::snprintf(buf, sizeof buf, "%s\n%s <Unknown>\n%s %u\n%s\n%s %s\n", shown(STR_TITLE), shown(STR_MODULE),
                shown(STR_CODE), static_cast<unsigned>(code), codeText(code), shown(STR_SUB), sub);
  std::string report = buf;
  const std::vector<std::string> lines = vekgErrorLines();
  if (!lines.empty()) report += std::string(shown(STR_MORE)) + "\n";
  for (const std::string& l : lines) report += "  " + l.substr(0, l.find_last_not_of("\r\n") + 1) + "\n";
  return report;
}

int32_t vekgFailInit(int32_t code, int32_t subCode) {
  const std::string report = vekgFailReport(code, subCode);
  std::fputs(report.c_str(), stderr);
  vekLogPrintf(1, "%s", report.c_str());
  return 1;
}

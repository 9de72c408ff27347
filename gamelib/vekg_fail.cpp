// Failure reports: the ring of the game's last 20 error and print lines, the
// texts of load failures, and the start-up failure report: on stderr and in
// the host's log (laid out as its dialog shows it, the ring's lines as its
// message list), then in its dialog, whose More shows the message list with
// a button that opens the game's log. The texts come from the library's
// language table, the report's own with an English fallback, so no line
// reads "???".
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/framework/vekstr.h"
#include "gamelib/gamelib_local.h"
#include "platform/win/wincrash.h"
#include "platform/win/winpath.h"
#include "platform/win/winshell.h"
#include "platform/win/wintext.h"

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
constexpr int ID_EXIT = 1011, ID_MORE_BUTTON = 1013, ID_MODULE = 1038, ID_CODE = 1039, ID_TEXT = 1150,
              ID_SUB = 1041, ID_LINES = 1037, ID_LOG = 1153;

const winDLGITEM FAIL_ITEMS[] = {
    {VEKG_ID_ICON, WIN_CTL_ICON, 5, 5, 20, 20, 0, nullptr, 0},
    {STR_TITLE, WIN_CTL_TEXT, 35, 5, 335, 20, STR_TITLE, nullptr, WIN_DS_CENTER | WIN_DS_SUNKEN},
    {STR_MODULE, WIN_CTL_TEXT, 35, 30, 120, 10, STR_MODULE, nullptr, 0},
    {ID_MODULE, WIN_CTL_FIELD, 160, 30, 55, 10, 0, nullptr, 0},
    {STR_CODE, WIN_CTL_TEXT, 35, 46, 45, 10, STR_CODE, nullptr, 0},
    {ID_CODE, WIN_CTL_FIELD, 85, 46, 55, 10, 0, nullptr, 0},
    {ID_TEXT, WIN_CTL_FIELD, 35, 55, 335, 10, 0, nullptr, 0},
    {STR_SUB, WIN_CTL_TEXT, 35, 70, 45, 10, STR_SUB, nullptr, 0},
    {ID_SUB, WIN_CTL_FIELD, 85, 70, 285, 10, 0, nullptr, 0},
    {0, WIN_CTL_LINE, 5, 85, 365, 1, 0, nullptr, 0},
    {STR_MORE, WIN_CTL_TEXT, 5, 90, 185, 10, STR_MORE, nullptr, 0},
    {ID_MORE_BUTTON, WIN_CTL_BUTTON, 260, 90, 50, 14, ID_MORE_BUTTON, nullptr, 0},
    {ID_EXIT, WIN_CTL_BUTTON, 320, 90, 50, 14, ID_EXIT, nullptr, WIN_DS_DEFAULT},
};

const winDLGITEM LINES_ITEMS[] = {
    {VEKG_ID_ICON, WIN_CTL_ICON, 5, 5, 20, 20, 0, nullptr, 0},
    {ID_LINES, WIN_CTL_FIELD, 35, 5, 315, 60, 0, nullptr, 0},
    {0, WIN_CTL_LINE, 5, 71, 345, 1, 0, nullptr, 0},
    {ID_LOG, WIN_CTL_BUTTON, 5, 80, 70, 14, 0, "Game_Dbg.Log", 0},
    {ID_EXIT, WIN_CTL_BUTTON, 300, 80, 50, 14, 0, "Ok", WIN_DS_DEFAULT},
};

const char* shownText(int id, void*) { return shown(id); }

int32_t languageCodePage() {
  const vekSTRTABLE* table = vekgLanguage();
  return winCodePageOfLanguage(table ? table->language : nullptr);
}

int linesProc(winDIALOG*, int id, int notify, void*) {
  if (notify != WIN_NOTIFY_PRESS) return WIN_DLG_STAY;
  if (id == ID_LOG) {
    const std::string log = vekgLogPath();
    if (!winShellOpen(log.c_str())) vekLogPrintf(2, "Cannot open %s\n", log.c_str());
    return WIN_DLG_STAY;
  }
  return id == ID_EXIT || id == WIN_DLG_CANCEL ? 1 : WIN_DLG_STAY;
}

int failProc(winDIALOG*, int id, int notify, void*) {
  if (notify != WIN_NOTIFY_PRESS) return WIN_DLG_STAY;
  if (id == ID_MORE_BUTTON) {
    vekgShowErrorLines();
    return WIN_DLG_STAY;
  }
  // Exit, Esc and closing all end the report.
  return id == ID_EXIT || id == WIN_DLG_CANCEL ? 1 : WIN_DLG_STAY;
}

}  // namespace

const winDLGTEMPLATE VEKG_FAIL_DIALOG = {107, "Vekstan Games", 377,
                                         111, FAIL_ITEMS,      static_cast<int>(std::size(FAIL_ITEMS))};
const winDLGTEMPLATE VEKG_LINES_DIALOG = {130, "Vekstan Games", 357,
                                          101, LINES_ITEMS,     static_cast<int>(std::size(LINES_ITEMS))};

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

std::string vekgErrorLinesText() {
  std::string text;
  for (const std::string& line : vekgErrorLines()) text += "\r\n" + line;
  return text;
}

std::string vekgLogPath() {
  // Where the game writes its log, as the crash handler found it open; else
  // the program's folder.
  if (const char* found = winCrashLogPath(); found && *found) return found;
  return winProgramDir() + "/" VEKG_LOG_FILE;
}

int32_t vekgShowErrorLines() {
  winDIALOG* d = winDialogFromTemplate(VEKG_LINES_DIALOG);
  if (!d) return -1;
  winDialogSetCodePage(d, languageCodePage());
  winSetItemText(d, ID_LINES, vekgErrorLinesText().c_str());
  winDialogSetProc(d, linesProc, nullptr);
  const int result = winDialogRun(d);
  winDialogDestroy(d);
  return result;
}

winDIALOG* vekgFailDialog(int32_t code, int32_t subCode) {
  winDIALOG* d = winDialogFromTemplate(VEKG_FAIL_DIALOG);
  if (!d) return nullptr;
  winDialogSetCodePage(d, languageCodePage());
  winDialogSetTexts(d, 0, shownText, nullptr);
  char number[16];
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(code));
  winSetItemText(d, ID_CODE, number);
  winSetItemText(d, ID_MODULE, "<Unknown>");
  winSetItemText(d, ID_TEXT, codeText(code));
  winSetItemText(d, ID_SUB, subCode == 0 ? shown(VEKG_TEXT_NO_SUBCODE) : codeText(subCode));
  winDialogSetProc(d, failProc, nullptr);
  return d;
}

int32_t vekgFailInit(int32_t code, int32_t subCode) {
  const std::string report = vekgFailReport(code, subCode);
  std::fputs(report.c_str(), stderr);
  vekLogPrintf(1, "%s", report.c_str());
  winDIALOG* d = vekgFailDialog(code, subCode);
  if (!d) return -1;
  const int result = winDialogRun(d);
  winDialogDestroy(d);
  return result == 1 ? 1 : -1;
}

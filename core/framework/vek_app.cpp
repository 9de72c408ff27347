// The application object, the command line and the combo-box, check-box and
// text helpers of the set-up dialogs. The dialogs are the model of
// platform/win; the program folder comes from the platform path layer and the
// computer name from the host name.
#include "core/framework/vek_local.h"
#include "core/framework/vekapp.h"
#include "platform/win/windialog.h"
#include "platform/win/winpath.h"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

// ---- state -----------------------------------------------------------------

VEKApplicationWin vekApp;

namespace {

constexpr int ITEM_TEXT_MAX = 1024;

// ---- internal functions ----------------------------------------------------

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Only A to Z are folded, whatever the locale: 'A' (65) becomes 97, and bytes above 127 compare
// exactly.
int lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool sameName(const char* a, const char* b, bool caseSensitive) {
  if (caseSensitive) return std::strcmp(a, b) == 0;
  for (;; ++a, ++b) {
    // The difference test comes before the end test, so reaching a zero in `a` means `b` ended
    // too; "ab" against "abc" already fails here on 0 against 'c'.
    if (lowerAscii(static_cast<unsigned char>(*a)) != lowerAscii(static_cast<unsigned char>(*b))) return false;
    if (!*a) return true;
  }
}

}  // namespace

// ---- command line ----------------------------------------------------------

VEKCommandLine::~VEKCommandLine() { Clear(); }

// The entries of m_args point into m_text, so only their array is freed, while each m_values entry
// is its own block. Everything is left null and zero, so a repeated call does no harm.
void VEKCommandLine::Clear() {
  if (m_values)
    for (int32_t i = 0; i < m_count; ++i) vekFree(m_values[i]);
  vekFree(m_values);
  vekFree(m_args);
  vekFree(m_text);
  m_values = m_args = nullptr;
  m_text = nullptr;
  m_count = 0;
}

// Arguments are separated by blanks outside quotes; an argument that begins
// with a double quote runs to the next one, blanks included, and on to the
// next blank.
void VEKCommandLine::Parse(const char* text) {
  if (!text) return;
  Clear();
  m_text = vekStrDup(text);
  if (!m_text) return;
  // An upper bound: every argument after the first has at least one blank before it. "a  b" gives
  // 3 slots for 2 arguments.
  size_t slots = 1;
  for (const char* s = m_text; *s; ++s)
    if (isBlank(*s)) ++slots;
  m_args = static_cast<char**>(vekCalloc(slots, sizeof(char*)));
  // The zeroed entries matter: a null value means there is no unquoted copy, and GetArg then falls
  // back to the raw argument.
  m_values = static_cast<char**>(vekCalloc(slots, sizeof(char*)));
  if (!m_args || !m_values) {
    Clear();
    return;
  }
  bool atStart = true, inQuotes = false;
  for (char* s = m_text; *s; ++s) {
    // This also clears the flag on an opening quote, but the argument start below sets it again. A
    // quote inside an argument therefore opens nothing: x"a b" splits into x"a and b".
    if (*s == '"') inQuotes = false;
    if (!inQuotes && isBlank(*s)) {
      *s = 0;
      atStart = true;
      continue;
    }
    if (atStart) {
      m_args[m_count++] = s;
      atStart = false;
      inQuotes = *s == '"';
    }
  }
  for (int32_t i = 0; i < m_count; ++i) {
    size_t n = std::strlen(m_args[i]);
    // The length test keeps a lone quote from counting as both ends. For "a b" with its quotes n
    // is 5, so 4 bytes hold the three characters and the zero, and the closing quote is cut off.
    if (n > 1 && m_args[i][0] == '"' && m_args[i][n - 1] == '"') {
      m_values[i] = static_cast<char*>(vekMalloc(n - 1));
      if (m_values[i]) vekStrCopy(m_values[i], n - 1, m_args[i] + 1);
    }
  }
}

// The text returned belongs to this object and is gone after the next Clear or Parse.
const char* VEKCommandLine::GetArg(int32_t index, bool preferValue) const {
  if (index < 0 || index >= m_count) return nullptr;
  if (preferValue && m_values[index]) return m_values[index];
  return m_args[index];
}

// Compares the raw arguments, so an option written in quotes does not match a prefix. The first
// match wins; a zero prefix compares the whole argument.
int32_t VEKCommandLine::FindOption(char prefix, const char* name) const {
  if (!name || !*name) return -1;
  for (int32_t i = 0; i < m_count; ++i) {
    const char* arg = m_args[i];
    if (prefix) {
      if (arg[0] != prefix) continue;
      ++arg;
    }
    if (sameName(arg, name, m_caseSensitive)) return i;
  }
  return -1;
}

// The value is whatever argument follows the option, even one that starts with the prefix itself.
// `missing` tells an option at the very end from one that is absent, and `index` is written only
// on success.
const char* VEKCommandLine::GetOptionValue(const char* name, int32_t* index, bool* missing) const {
  if (missing) *missing = false;
  int32_t at = FindOption(m_prefix, name);
  if (at < 0) return nullptr;
  if (at + 1 >= m_count) {
    if (missing) *missing = true;
    return nullptr;
  }
  if (index) *index = at + 1;
  return GetArg(at + 1, true);
}

// ---- application object ----------------------------------------------------

VEKApplication::~VEKApplication() {
  delete m_commandLine;
  vekFree(m_programFolder);
}

// Builds a text that Parse splits back into the same arguments, skipping argv[0]. Parse knows no
// escape for a quote, so an argument holding one is refused, with the earlier ones already
// appended. An empty argument is written as two quotes, or it would vanish.
bool vekCommandLineFromArgs(int argc, char** argv, std::string* text) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strchr(a, '"')) return false;
    const bool quote = !*a || std::strpbrk(a, " \t\r\n\v\f");
    if (i > 1) *text += ' ';
    *text += quote ? std::string("\"") + a + "\"" : a;
  }
  return true;
}

// Does nothing again until Term has run. The command line is parsed before OnInit, so it can be
// read there.
void VEKApplication::Init(const char* commandLine) {
  if (m_initialised) return;
  m_commandLine = new VEKCommandLine;
  m_commandLine->Parse(commandLine);
  OnInit();  // a failed start of platform services is not an error here
  std::string folder = winProgramDir();
  m_programFolder = folder.empty() ? nullptr : vekStrDup(folder.c_str());
  m_initialised = true;
}

// OnTerm runs while the command line and program folder still exist. The pointers are then cleared
// so that the destructor frees nothing twice and Init can run again.
void VEKApplication::Term() {
  OnTerm();
  delete m_commandLine;
  m_commandLine = nullptr;
  vekFree(m_programFolder);
  m_programFolder = nullptr;
  m_initialised = false;
}

int32_t VEKApplicationWin::OnInit() {
  m_instance = vekGetInstance();
  m_mainWindow = vekGetMainWindow();
  // System fonts, the wait cursor, common controls and COM do not exist here.
  m_iconTitleFont = m_captionFont = m_waitCursor = nullptr;
  char host[256];
  if (gethostname(host, sizeof host) == 0) {
    // A host name cut to fit the buffer may come back without its ending zero.
    host[sizeof host - 1] = 0;
    vekStrCopy(m_computerName, sizeof m_computerName, host);
  } else {
    vekStrCopy(m_computerName, sizeof m_computerName, "IBM PC");
  }
  // Covers a call that succeeded but gave an empty name.
  if (!m_computerName[0]) vekStrCopy(m_computerName, sizeof m_computerName, "IBM PC");
  return 0;
}

void VEKApplicationWin::OnTerm() { m_iconTitleFont = m_captionFont = m_waitCursor = nullptr; }

// ---- dialog helpers --------------------------------------------------------

int32_t vekComboAddString(winDIALOG* dialog, int32_t id, const char* format, vekPtrInt itemData, ...) {
  char text[ITEM_TEXT_MAX];
  va_list ap;
  va_start(ap, itemData);
  vekVFormat(text, sizeof text, format, ap);
  va_end(ap);
  int index = winItemAdd(dialog, id, text);
  // A negative index means the item was not added, so there is nothing to attach the data to; the
  // caller gets that index back.
  if (index >= 0) winItemSetData(dialog, id, index, itemData);
  return index;
}

// No selection gives 0, the same as a selected item whose data is 0.
vekPtrInt vekComboGetSelData(winDIALOG* dialog, int32_t id) {
  int sel = winItemGetSel(dialog, id);
  return sel < 0 ? 0 : winItemGetData(dialog, id, sel);
}

// With duplicate data the lowest index wins; -1 means none.
int32_t vekComboFindData(winDIALOG* dialog, int32_t id, vekPtrInt value) {
  int count = winItemCount(dialog, id);
  for (int i = 0; i < count; ++i)
    if (winItemGetData(dialog, id, i) == value) return i;
  return -1;
}

// Any non-zero state, such as -1 or 4, counts as checked.
void vekSetCheck(winDIALOG* dialog, int32_t id, int32_t state) { winSetCheck(dialog, id, state ? 1 : 0); }

int32_t vekGetCheck(winDIALOG* dialog, int32_t id) { return winGetCheck(dialog, id) ? 1 : 0; }

void vekSetItemTextF(winDIALOG* dialog, int32_t id, const char* format, ...) {
  char text[ITEM_TEXT_MAX];
  va_list ap;
  va_start(ap, format);
  vekVFormat(text, sizeof text, format, ap);
  va_end(ap);
  winSetItemText(dialog, id, text);
}

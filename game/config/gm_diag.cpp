// Start-up diagnostics in the debug log: the machine (uname, /proc/cpuinfo,
// memory, displays), the program (its folder, the command line, the command
// files) and the user's settings store, so a report from a user's machine
// reads without questions. Reads only the system's answers and our own
// records; the pack password is masked wherever it would show. Depends on the
// platform path and display layers, the settings store and the log.
#include "game/config/gm_config_local.h"

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "platform/win/windisplay.h"
#include "platform/win/winpath.h"

#include <strings.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

// The count covers a whole listing, subfolders included, because listFolder hands the same counter
// down to each level.
constexpr int32_t kListMax = 400;                                         // entries of one folder listing
// The reading buffer adds two bytes to this for the newline and the closing zero, so a line of
// exactly this length still arrives in one piece.
constexpr int kLineMax = 4096;                                            // characters of a dumped text line
constexpr int kBinaryShown = 128;                                         // bytes of a binary value
// dumpValue clears these bits before it looks up an edit state; left in, they would keep the flags
// from equalling a row of kEditStates.
constexpr uint16_t kStoreFlags = VEKCFG_NOT_LOADED | VEKCFG_HAS_DEFAULT;  // the store's own bits
#define GM_MASK "********"

// Edit states of a value's flags word (without the store's own bits).
struct EditState {
  uint16_t bits;
  const char* name;
};
// Rows are matched by equality, not by testing bits: 16 and 32 both read as a checkbox, while a
// combination such as 18 matches no row and is reported as unknown.
const EditState kEditStates[] = {
    {1, "VEKS_CTL_STATIC"},    {2, "VEKS_CTL_EDIT"},       {4, "VEKS_CTL_COMBOLIST"}, {8, "VEKS_CTL_COMBOTEXT"},
    {16, "VEKS_CTL_CHECKBOX"}, {32, "VEKS_CTL_CHECKBOX"},  {64, "VEKS_CTL_RADIOBOX"}, {128, "VEKS_CTL_TRACKBAR"},
    {256, "VEKS_CTL_SPIN"},    {512, "VEKS_CTL_READONLY"},
};

// Indexed directly by a value's type, so the order must follow the type numbers of the settings
// store; dumpValue checks the range against this array's length.
const char* const kTypeNames[] = {"VEKS_KEY_NONE",  "VEKS_KEY_DWORD",  "VEKS_KEY_STRING", "VEKS_KEY_BINARY",
                                  "VEKS_KEY_FLOAT", "VEKS_KEY_FLOAT2", "VEKS_KEY_FLOAT3"};

// ---- internal functions ----------------------------------------------------

void out(const char* format, ...) VEK_PRINTF(1, 2);
// Level 0 passes the log's filter at any setting. Each call becomes a log line of its own with a
// level prefix, so callers build a line completely before they pass it. The log callback takes the
// log's lock, so nothing here may run while that lock is held.
void out(const char* format, ...) {
  char text[VEK_LOG_BUFFER];
  va_list ap;
  va_start(ap, format);
  vekVFormat(text, sizeof text, format, ap);
  va_end(ap);
  _gmLogCB(0, text);
}

// Day/month/year hour:minute:second, as the report format has it; "" when
// the time does not convert.
std::string timeText(time_t t) {
  tm local{};
  char text[64] = "";
  // tm_mon counts from 0 and tm_year from 1900, so month 2 of year 124 on the 5th prints as
  // 5/3/2024. The fields are not padded with zeros. localtime_r fills our own struct instead of a
  // buffer shared with other threads.
  if (localtime_r(&t, &local))
    std::snprintf(text, sizeof text, "%i/%i/%i %i:%i:%i", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// The lines of /proc/cpuinfo that name the processors, and how many there are.
void dumpProcessors() {
  FILE* f = std::fopen("/proc/cpuinfo", "r");
  if (!f) {
    out("/proc/cpuinfo: cannot be read\n");
  } else {
    char line[512];
    std::string model;
    int count = 0;
    while (std::fgets(line, sizeof line, f)) {
      if (strncasecmp(line, "processor", 9) == 0) ++count;
      // The model name is repeated for each processor, so only the first is kept. The text after
      // the colon still has its leading blank and newline, which are trimmed once the file is
      // closed.
      if (model.empty() && strncasecmp(line, "model name", 10) == 0)
        if (const char* colon = std::strchr(line, ':')) model = colon + 1;
    }
    std::fclose(f);
    const size_t first = model.find_first_not_of(" \t");
    const size_t last = model.find_last_not_of(" \t\r\n");
    // For " Model A" and a newline, first is 1 and last is 7, which gives the 7 characters "Model
    // A". A text of blanks only has no first character and becomes empty, printed as "unknown".
    model = first == std::string::npos ? std::string() : model.substr(first, last - first + 1);
    out("Processors: %i; model: %s\n", count, model.empty() ? "unknown" : model.c_str());
  }
  out("Online processors: %li; page size: %li bytes\n", sysconf(_SC_NPROCESSORS_ONLN), sysconf(_SC_PAGESIZE));
  const long pages = sysconf(_SC_PHYS_PAGES), avail = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  // sysconf answers -1 for what it cannot tell, hence the tests. The page count is widened before
  // the multiplication so that a 32-bit long cannot overflow: 2097152 pages of 4096 bytes, shifted
  // by 20, give 8192 MB.
  if (pages > 0 && size > 0)
    out("Memory: %lld MB, available %lld MB\n", static_cast<long long>(pages) * size >> 20,
        static_cast<long long>(avail > 0 ? avail : 0) * size >> 20);
}

void dumpDisplays() {
  const int32_t n = winGetDisplayCount();
  out("Displays: %i\n", static_cast<int>(n));
  for (int32_t i = 0; i < n; ++i) {
    winDISPLAY d{};
    // A display that does not answer is left out, but the others keep their index, so a gap in the
    // numbers shows it.
    if (!winGetDisplay(i, &d)) continue;
    out("Display %i: \"%s\" %i,%i-%i,%i work %i,%i-%i,%i depth %i%s\n", static_cast<int>(i), d.name, d.left, d.top,
        d.right, d.bottom, d.workLeft, d.workTop, d.workRight, d.workBottom, d.depth, d.primary ? " primary" : "");
  }
}

void listFolder(const std::string& folder, int32_t depth, int32_t* budget) {
  std::vector<winDIRENTRY> entries;
  if (!winListDir(folder.c_str(), &entries)) {
    out("%s: cannot be listed\n", folder.c_str());
    return;
  }
  for (const winDIRENTRY& e : entries) {
    // The test comes before the decrement: with a budget of 400, 400 entries are printed and the
    // next one ends the listing. The counter stays at or below zero, so each parent folder with
    // entries left also prints the notice and stops.
    if ((*budget)-- <= 0) {
      out("%s: more entries not listed\n", folder.c_str());
      return;
    }
    const std::string path = folder + "/" + e.name;
    // lstat describes the link itself, where stat would describe its target and hide that it is a
    // link. If the call fails, the entry counts as no link.
    struct stat st {};
    const bool link = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    // a c d e h n o r p s S t, as the report format has them; Linux knows d, h, r and links.
    char attrs[] = "------------";
    // Each letter has a fixed column, so a hidden, read-only folder shows as --d-h--r----.
    if (e.directory) attrs[2] = 'd';
    if (e.hidden) attrs[4] = 'h';
    if (e.readOnly) attrs[7] = 'r';
    if (link) attrs[8] = 'p';
    // The entry's time is in nanoseconds; the division leaves whole seconds.
    const std::string when = timeText(static_cast<time_t>(e.mtimeNs / 1000000000));
    out("%s\t%llu bytes %s%s%s\n", path.c_str(), static_cast<unsigned long long>(e.size), attrs,
        when.empty() ? "" : " W:", when.c_str());
    // Links are not followed: a loop would never end.
    if (e.directory && !link && depth + 1 < GM_DIAG_DEPTH) listFolder(path, depth + 1, budget);
  }
}

bool isPasswordName(const char* name) { return strcasecmp(name, TIO_PACK_PASSWORD_KEY) == 0; }

// The bytes are read as unsigned, since a negative char would widen to eight digits and not fit
// the small buffer. The bytes 10 and 255 give "0AFF".
std::string hexBytes(const void* data, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", static_cast<const unsigned char*>(data)[i]);
    s += b;
  }
  return s;
}

void dumpValue(int32_t n, const vekCFGVALUE* v, const vekCFGSECTION* section) {
  // A value should point back to the section whose list holds it. A mismatch is logged, and the
  // dump goes on.
  if (v->section != section) out("    Option[%d]: Uncorrect pSect\n", static_cast<int>(n));
  out("    Option[%d]: name = \"%s\" curLen = %u dataLenMax = %u idCtrl = %u idDialog = %u cbFunc = %s\n",
      static_cast<int>(n), v->name, v->size, v->maximum, v->attributeA, v->attributeB,
      v->callback ? "set" : "none");
  const uint16_t edit = v->flags & static_cast<uint16_t>(~kStoreFlags);
  if (edit) {
    const char* state = nullptr;
    for (const EditState& s : kEditStates)
      if (edit == s.bits) state = s.name;
    if (state) out("    Option[%d]: editState = %s\n", static_cast<int>(n), state);
    else out("    Option[%d]: Unknown editState = %d\n", static_cast<int>(n), edit);
  }
  // This must stand before the name lookup, which would otherwise read past the table. The data of
  // an unknown type cannot be interpreted, so the value ends here.
  if (v->type >= sizeof kTypeNames / sizeof kTypeNames[0]) {
    out("    Option[%d]: Unknown optType = 0x%04X\n", static_cast<int>(n), v->type);
    return;
  }
  const char* type = kTypeNames[v->type];
  // Decided before the switch, so none of its cases can print the password. A value of type 0
  // needs no mask because the default case prints only the type name.
  if (isPasswordName(v->name) && v->type != 0) {
    out("    Option[%d]: %s = " GM_MASK "\n", static_cast<int>(n), type);
    return;
  }
  // Only the vector cases read through this pointer, after checking that it is not null and that
  // the size covers two or three floats; a shorter block prints no data line.
  const float* f = static_cast<const float*>(v->data.block);
  switch (v->type) {
    case VEKCFG_INT:
      out("    Option[%d]: %s = %d (0x%08X)\n", static_cast<int>(n), type, v->data.i, v->data.i);
      break;
    case VEKCFG_STRING:
      out("    Option[%d]: %s = \"%s\"\n", static_cast<int>(n), type,
          v->data.block ? static_cast<const char*>(v->data.block) : "");
      break;
    case VEKCFG_BINARY:
      // At most 128 bytes are shown, which is 256 digits; the curLen printed above still tells the
      // full size. The temporary string lives until the call to out has returned.
      out("    Option[%d]: %s = %s\n", static_cast<int>(n), type,
          v->data.block ? hexBytes(v->data.block, v->size < kBinaryShown ? v->size : kBinaryShown).c_str() : "");
      break;
    case VEKCFG_FLOAT:
      out("    Option[%d]: fvData = %f\n", static_cast<int>(n), static_cast<double>(v->data.f));
      break;
    case VEKCFG_VEC2:
      if (f && v->size >= 2 * sizeof(float))
        out("    Option[%d]: %s = %f %f\n", static_cast<int>(n), type, static_cast<double>(f[0]),
            static_cast<double>(f[1]));
      break;
    case VEKCFG_VEC3:
      if (f && v->size >= 3 * sizeof(float))
        out("    Option[%d]: %s = %f %f %f\n", static_cast<int>(n), type, static_cast<double>(f[0]),
            static_cast<double>(f[1]), static_cast<double>(f[2]));
      break;
    default: out("    Option[%d]: %s\n", static_cast<int>(n), type);
  }
}

void dumpSection(int32_t n, const vekCFGSECTION* section) {
  out("Section[%d]: name = \"%s\"\n", static_cast<int>(n), section->name);
  int32_t i = 1;
  for (const vekCFGVALUE* v = section->values; v; v = v->next) dumpValue(i++, v, section);
}

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmdListFolder(const char* folder) {
  int32_t budget = kListMax;
  listFolder(folder ? folder : ".", 0, &budget);
}

// A null name or a file that cannot be opened leaves one line in the log, and the caller goes on
// with the next file.
void _gmdDumpTextFile(const char* fileName) {
  FILE* f = fileName ? winFopen(fileName, "r") : nullptr;
  if (!f) {
    out("fopen(\"%s\"): failed\n", fileName ? fileName : "");
    return;
  }
  std::vector<char> line(kLineMax + 2);
  // A line longer than the buffer comes in pieces: once its first piece is a
  // password line, the rest of it is masked too.
  bool atStart = true, masking = false;
  while (std::fgets(line.data(), static_cast<int>(line.size()), f)) {
    const size_t n = std::strlen(line.data());
    const bool end = n > 0 && line[n - 1] == '\n';
    // Only the first piece of a line is tested, and the answer holds for the pieces that follow. A
    // password line of 5000 characters comes as 4097 and then the rest: the first piece prints the
    // mask, the second prints nothing.
    if (atStart) masking = _gmcIsPasswordLine(line.data());
    if (masking) {
      if (atStart) out(TIO_PACK_PASSWORD_KEY " " GM_MASK "\n");
    } else {
      out("%s%s", line.data(), end ? "" : "\n");
    }
    atStart = end;
  }
  std::fclose(f);
}

// The log must already be open, or out drops the text; _gmOpenLog therefore calls this after it
// has stored the file and released the lock.
void gmdDumpSystemInfo() {
  out("--- Building system information\n");
  out("Local time: %s\n", timeText(std::time(nullptr)).c_str());
  utsname u{};
  if (uname(&u) == 0) out("System: %s %s %s %s\n", u.sysname, u.release, u.version, u.machine);
  else out("uname(): failed\n");
  dumpProcessors();
  dumpDisplays();
  if (const VEKCommandLine* cl = vekApp.GetCommandLine()) {
    std::string line;
    // Arguments are joined with single blanks and not quoted, so one that contains a blank looks
    // like two.
    for (int32_t i = 0; i < cl->GetArgCount(); ++i) line += std::string(i ? " " : "") + cl->GetArg(i, false);
    out("Command line: %s\n", line.c_str());
  }
  out("--- Building programm information\n");
  const std::string program = winProgramDir();
  out("exe location is: %s\n", program.c_str());
  out("Current run directory files information:\n");
  _gmdListFolder(program.c_str());
  // Only the configuration folder is looked in. When the game takes config.gm from the data folder
  // instead, this dump reports that the file could not be opened.
  for (const char* name : {GM_AUTOEXEC_GM, GM_CONFIG_GM, GM_DEBUG_GM}) {
    const std::string path = std::string(gmcConfigFolder()) + "/" + name;
    out("%s: \n", name);
    _gmdDumpTextFile(path.c_str());
  }
  out("--- System/programm information complete\n\n");
}

void gmdDumpConfig() {
  out("--- Building CFG (_veksAPPHeader) information\n");
  const vekCFGSTORE* store = vekCfgGetStore(VEKCFG_APP);
  // The mark is checked before the titles and lists are used, so a store without it is reported
  // and its pointers are not followed.
  if (!store || store->magic != VEKCFG_MAGIC) {
    out("_veksAPPHeader: sign != VEKS_SIGN\n");
  } else {
    out("_veksAPPHeader: appName = \"%s\"\n", store->title);
    out("_veksAPPHeader: comments = \"%s\"\n", store->description);
    int32_t n = 1;
    for (const vekCFGSECTION* s = store->sections; s; s = s->next, ++n) {
      if (s->store != store) out("Section[%d]: Uncorrect pHeader\n", static_cast<int>(n));
      dumpSection(n, s);
    }
  }
  out("--- Building CFG (_veksAPPHeader/_veksLocalSect) information\n");
  // The default section is dumped apart from the store's own list, under the number -1, which
  // cannot clash with the sections counted from 1.
  if (const vekCFGSECTION* def = vekCfgGetDefaultSection()) dumpSection(-1, def);
  out("--- CFG (_veksLocalSect) information complete\n\n");
}

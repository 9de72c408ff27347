// The setup program's four dialogs as data (templates in dialog units) on
// the platform's dialog model, their command handlers, and the program's
// run: job, single instance, language table, folders, then the job's dialog
// until a handler closes it.
// Depends on: the framework (string tables, boxes, dialog helpers), the
// game's configuration half, platform/win.
#include "setup/setup.h"

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekapp.h"
#include "core/framework/vekstr.h"
#include "game/config/gm_config.h"
#include "platform/win/winbox.h"
#include "platform/win/windialog.h"
#include "platform/win/winpath.h"
#include "platform/win/winquit.h"

#include <errno.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- types -----------------------------------------------------------------

namespace {

// Templates in dialog units; every control's text is the string of its id.
constexpr uint32_t kDef = WIN_DS_DEFAULT, kCentre = WIN_DS_CENTER, kSunken = WIN_DS_SUNKEN;
#define SETUP_ITEM(id, kind, x, y, w, h, style) \
  { id, kind, x, y, w, h, id, nullptr, style }

constexpr winDLGITEM kLauncher[] = {
    SETUP_ITEM(0, WIN_CTL_TEXT, 5, 5, 30, 30, kSunken),  // the icon's etched frame
    SETUP_ITEM(0, WIN_CTL_ICON, 10, 10, 21, 20, 0),
    SETUP_ITEM(SETUP_ID_PLAY, WIN_CTL_BUTTON, 205, 10, 155, 25, 0),
    SETUP_ITEM(SETUP_ID_INSTALL, WIN_CTL_BUTTON, 205, 45, 155, 25, 0),
    SETUP_ITEM(SETUP_ID_DOCS, WIN_CTL_BUTTON, 205, 80, 155, 25, 0),
    SETUP_ITEM(SETUP_ID_GRAPHICS, WIN_CTL_BUTTON, 205, 115, 155, 25, 0),
    SETUP_ITEM(SETUP_ID_EXIT, WIN_CTL_BUTTON, 205, 150, 155, 25, 0),
    SETUP_ITEM(SETUP_ID_BUILD, WIN_CTL_TEXT, 205, 185, 155, 10, 0),
};
constexpr winDLGITEM kGraphics[] = {
    SETUP_ITEM(SETUP_ID_OK, WIN_CTL_BUTTON, 89, 64, 50, 15, kDef),
    SETUP_ITEM(SETUP_ID_CANCEL, WIN_CTL_BUTTON, 148, 64, 50, 15, 0),
    SETUP_ITEM(0, WIN_CTL_ICON, 10, 10, 21, 20, 0),
    SETUP_ITEM(SETUP_ID_GRAPHICS_TEXT, WIN_CTL_TEXT, 40, 5, 230, 20, kCentre),
    SETUP_ITEM(SETUP_ID_GRAPHICS_NOTE, WIN_CTL_TEXT, 40, 35, 230, 15, kCentre),
    SETUP_ITEM(0, WIN_CTL_LINE, 5, 55, 277, 1, 0),
};
constexpr winDLGITEM kRemoval[] = {
    SETUP_ITEM(SETUP_ID_OK, WIN_CTL_BUTTON, 101, 115, 50, 15, kDef),
    SETUP_ITEM(SETUP_ID_CANCEL, WIN_CTL_BUTTON, 161, 115, 50, 15, 0),
    SETUP_ITEM(0, WIN_CTL_ICON, 5, 5, 21, 20, 0),
    SETUP_ITEM(SETUP_ID_REMOVE_TITLE, WIN_CTL_TEXT, 40, 5, 265, 20, kCentre),
    SETUP_ITEM(SETUP_ID_REMOVE_SETTINGS, WIN_CTL_CHECK, 5, 35, 295, 10, 0),
    SETUP_ITEM(SETUP_ID_REMOVE_PROFILES, WIN_CTL_CHECK, 5, 50, 295, 10, 0),
    SETUP_ITEM(SETUP_ID_REMOVE_GHOSTS, WIN_CTL_CHECK, 5, 65, 295, 10, 0),
    SETUP_ITEM(SETUP_ID_REMOVE_FACES, WIN_CTL_CHECK, 5, 80, 295, 10, 0),
    SETUP_ITEM(0, WIN_CTL_LINE, 5, 95, 302, 1, 0),
    SETUP_ITEM(SETUP_ID_PROGRESS, WIN_CTL_TEXT, 7, 100, 300, 10, 0),
};
constexpr winDLGITEM kConfig[] = {
    SETUP_ITEM(SETUP_ID_OK, WIN_CTL_BUTTON, 91, 283, 50, 15, kDef),
    SETUP_ITEM(SETUP_ID_CANCEL, WIN_CTL_BUTTON, 150, 283, 50, 15, 0),
    SETUP_ITEM(0, WIN_CTL_ICON, 5, 5, 21, 20, 0),
    SETUP_ITEM(SETUP_ID_CONFIG_TITLE, WIN_CTL_TEXT, 35, 5, 250, 26, kCentre),
    SETUP_ITEM(0, WIN_CTL_LINE, 5, 275, 281, 1, 0),
    SETUP_ITEM(0, WIN_CTL_LINE, 5, 215, 281, 1, 0),
    SETUP_ITEM(1017, WIN_CTL_CHECK, 5, 35, 275, 10, 0),
    SETUP_ITEM(1018, WIN_CTL_CHECK, 5, 50, 275, 10, 0),
    SETUP_ITEM(1019, WIN_CTL_CHECK, 5, 65, 275, 10, 0),
    SETUP_ITEM(1020, WIN_CTL_CHECK, 5, 80, 275, 10, 0),
    SETUP_ITEM(1021, WIN_CTL_CHECK, 5, 95, 275, 10, 0),
    SETUP_ITEM(1022, WIN_CTL_CHECK, 5, 110, 275, 10, 0),
    SETUP_ITEM(1023, WIN_CTL_CHECK, 5, 125, 275, 10, 0),
    SETUP_ITEM(1024, WIN_CTL_CHECK, 5, 140, 275, 10, 0),
    SETUP_ITEM(1025, WIN_CTL_CHECK, 5, 155, 275, 10, 0),
    SETUP_ITEM(1026, WIN_CTL_CHECK, 5, 170, 275, 10, 0),
    SETUP_ITEM(1027, WIN_CTL_CHECK, 5, 185, 275, 10, 0),
    SETUP_ITEM(1028, WIN_CTL_CHECK, 5, 200, 275, 10, 0),
    SETUP_ITEM(1029, WIN_CTL_TEXT, 5, 220, 280, 10, 0),
    SETUP_ITEM(SETUP_ID_RATE, WIN_CTL_COMBO, 20, 230, 120, 90, 0),
    SETUP_ITEM(1031, WIN_CTL_TEXT, 5, 245, 280, 10, 0),
    // The digits-only number field.
    SETUP_ITEM(SETUP_ID_DBLCLICK, WIN_CTL_EDIT, 20, 255, 110, 12, WIN_DS_NUMBER),
};
#undef SETUP_ITEM

template <size_t N>
constexpr winDLGTEMPLATE templateOf(int id, int w, int h, const winDLGITEM (&items)[N]) {
  return {id, "", w, h, items, static_cast<int>(N)};
}
constexpr winDLGTEMPLATE kTemplates[] = {
    templateOf(101, 366, 196, kLauncher),
    templateOf(102, 287, 86, kGraphics),
    templateOf(103, 312, 134, kRemoval),
    templateOf(104, 291, 306, kConfig),
};

constexpr int kRates[] = {60, 70, 72, 75, 85, 100, 120};
constexpr int kNumberDigits = 10;  // an unsigned 32-bit number
#define SETUP_FRAMEWORK_TITLE "Vekstan Games"
constexpr uint32_t SETUP_STARTUP_FLAGS = 264;

// ---- state -----------------------------------------------------------------

winDIALOG* g_progressDialog = nullptr;  // the removal dialog while it deletes

// ---- internal functions ----------------------------------------------------

// A text of the table used as a format of one value: its first conversion
// takes the value's text, "%%" gives '%', any other conversion stays as
// written (a table is outside input: it never reaches printf).
std::string formatOne(const std::string& format, const std::string& value) {
  std::string out;
  bool used = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ #0123456789.lh", format[j])) ++j;
    if (!used && j < format.size() && std::strchr("sdiuxX", format[j])) {
      out += value;
      used = true;
      i = j;
      continue;
    }
    out += format[i];
  }
  return out;
}

void errorBox(int32_t id, const std::string& value = "") {
  vekErrorBox("%s", formatOne(setupText(id), value).c_str());
}

std::vector<std::string> withArgs(const std::vector<std::string>& first, const std::vector<std::string>& rest) {
  std::vector<std::string> all = first;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

int spawnGame(const setupCONTEXT* ctx, const std::vector<std::string>& args, bool tied = false) {
  if (ctx->installFolder.empty()) {
    errno = ENOENT;
    return -1;
  }
  return setupSpawn(ctx->installFolder + "/" SETUP_GAME_PROGRAM, withArgs(args, ctx->gameArgs), ctx->installFolder,
                    tied);
}

// The saved data of the game, never in the game's own folders.
setupGAMEFILES gameFiles(const setupCONTEXT* ctx) {
  return setupFindGameFiles({ctx->installFolder, ctx->programFolder});
}

std::string errnoText(int e) { return std::to_string(e) + " (" + std::strerror(e) + ")"; }

// ---- launcher (101) and graphics set-up (102) ----

void launcherCommand(setupCONTEXT* ctx, winDIALOG* d, int32_t command) {
  // Games and viewers started from the launcher that have ended leave no zombie.
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  switch (command) {
    case SETUP_ID_FILL:
      winSetItemText(d, SETUP_ID_BUILD, formatOne(setupText(SETUP_TEXT_BUILD), ctx->build).c_str());
      // No installer is run on this platform; the game needs its folder.
      winEnableItem(d, SETUP_ID_INSTALL, 0);
      if (ctx->installFolder.empty()) {
        winEnableItem(d, SETUP_ID_PLAY, 0);
        winEnableItem(d, SETUP_ID_GRAPHICS, 0);
      }
      break;
    case SETUP_ID_PLAY: {
      const int pid = spawnGame(ctx, {});
      if (pid < 0) {
        errorBox(SETUP_TEXT_GAME_FAILED, errnoText(errno));
        break;
      }
      // Whoever started this program can follow the game it started.
      std::printf("dksetup: started the game, pid %d\n", pid);
      std::fflush(stdout);
      ctx->closed = true;
      break;
    }
    case SETUP_ID_DOCS: {
      const std::string page = ctx->installFolder + "/" SETUP_DOCS_FILE;
      if (ctx->installFolder.empty() || !winExists(page.c_str())) break;  // not found: nothing
      if (setupOpenDocs(ctx->installFolder) < 0) errorBox(SETUP_TEXT_PROGRAM_FAILED, errnoText(errno));
      break;
    }
    case SETUP_ID_GRAPHICS:
      if (spawnGame(ctx, {"-shift"}) < 0) errorBox(SETUP_TEXT_PROGRAM_FAILED, errnoText(errno));
      break;
    case SETUP_ID_EXIT:
    case SETUP_ID_CLOSE: ctx->closed = true; break;
    default: break;
  }
}

void graphicsCommand(setupCONTEXT* ctx, winDIALOG*, int32_t command) {
  switch (command) {
    case SETUP_ID_OK: {
      if (ctx->installFolder.empty()) break;  // nothing to start: the dialog stays
      // The game's start-up dialogs need a person at a display: without one
      // nothing is started and nothing waited for.
      if (winIsHeadless()) {
        std::fprintf(stderr, "dksetup: no display for the graphics set-up; the game is not started\n");
        ctx->closed = true;
        break;
      }
      // The game started here ends with this program, however it ends.
      const int pid = spawnGame(ctx, {"-shift"}, true);
      if (pid < 0) {
        errorBox(SETUP_TEXT_PROGRAM_FAILED, errnoText(errno));
        break;
      }
      if (!setupWaitChild(pid, ctx->waitSeconds)) {
        if (winQuitSignal()) std::fprintf(stderr, "dksetup: quit signal; the game it started ends too\n");
        else std::fprintf(stderr, "dksetup: the game still runs after %d s; it is ended\n", ctx->waitSeconds);
        setupEndChild(pid);
      }
      ctx->closed = true;
      break;
    }
    case SETUP_ID_CANCEL:
    case SETUP_ID_CLOSE: ctx->closed = true; break;
    default: break;
  }
}

// ---- removal (103) ----

void showProgress(int32_t id) {
  if (g_progressDialog) winSetItemText(g_progressDialog, SETUP_ID_PROGRESS, setupText(id).c_str());
}

void removalCommand(setupCONTEXT* ctx, winDIALOG* d, int32_t command) {
  switch (command) {
    case SETUP_ID_OK: {
      // A person answered: the backup and the log go whatever the answer.
      // (Nobody there, or a quit signal, answers without this handler:
      // nothing is removed then.)
      const setupGAMEFILES files = gameFiles(ctx);
      setupRemoveAlways(files, nullptr);
      setupREMOVAL what;
      what.settings = winGetCheck(d, SETUP_ID_REMOVE_SETTINGS);
      what.profiles = winGetCheck(d, SETUP_ID_REMOVE_PROFILES);
      what.ghosts = winGetCheck(d, SETUP_ID_REMOVE_GHOSTS);
      what.faces = winGetCheck(d, SETUP_ID_REMOVE_FACES);
      g_progressDialog = d;
      setupRemoveChosen(files, what, showProgress, nullptr);
      g_progressDialog = nullptr;
      ctx->closed = true;
      break;
    }
    case SETUP_ID_CANCEL:
    case SETUP_ID_CLOSE:
      setupRemoveAlways(gameFiles(ctx), nullptr);
      ctx->closed = true;
      break;
    default: break;
  }
}

// ---- configuration (104) ----

// The script the game reads, "" when there is none.
std::string scriptPath() { return gmcConfigScriptPath(); }

// Where the new script goes: over the configuration folder's own, else into
// the configuration folder (the game then reads it in place of the data
// folder's, whose folder names mean the same from there).
std::string scriptTarget(const std::string& read) {
  const std::string own = std::string(gmcConfigFolder()) + "/" GM_CONFIG_GM;
  if (winExists(own.c_str())) return own;
  if (winMkdirs(gmcConfigFolder()) != 0) return read;
  return own;
}

void valuesToDialog(winDIALOG* d, const int32_t* values) {
  for (int i = 0; i < SETUP_OPTIONS; ++i) {
    const setupOPTION& o = setupOptions[i];
    if (o.kind == SETUP_OPT_CHECK) winSetCheck(d, o.control, values[i] != 0);
    else if (o.kind == SETUP_OPT_LIST) {
      const int32_t index = vekComboFindData(d, o.control, values[i]);
      if (index >= 0) winItemSetSel(d, o.control, index);
    } else winSetItemText(d, o.control, std::to_string(static_cast<uint32_t>(values[i])).c_str());
  }
}

void valuesFromDialog(winDIALOG* d, int32_t* values) {
  for (int i = 0; i < SETUP_OPTIONS; ++i) {
    const setupOPTION& o = setupOptions[i];
    if (o.kind == SETUP_OPT_CHECK) values[i] = winGetCheck(d, o.control);
    else if (o.kind == SETUP_OPT_LIST) {
      const int sel = winItemGetSel(d, o.control);
      values[i] = sel >= 0 ? static_cast<int32_t>(winItemGetData(d, o.control, sel)) : 0;
    } else {
      // A digits-only field: the leading digits, capped.
      std::string text;
      winGetItemText(d, o.control, &text);
      uint32_t v = 0;
      for (char c : text) {
        if (c < '0' || c > '9') break;
        v = v > 400000000u ? v : v * 10 + uint32_t(c - '0');
      }
      values[i] = static_cast<int32_t>(v);
    }
  }
}

void configCommand(setupCONTEXT* ctx, winDIALOG* d, int32_t command) {
  switch (command) {
    case SETUP_ID_FILL: {
      vekComboAddString(d, SETUP_ID_RATE, "%s", 0, setupText(SETUP_TEXT_RATE_DEFAULT).c_str());
      for (int rate : kRates)
        vekComboAddString(d, SETUP_ID_RATE, "%s", rate,
                          formatOne(setupText(SETUP_TEXT_RATE), std::to_string(rate)).c_str());
      int32_t values[SETUP_OPTIONS];
      for (int i = 0; i < SETUP_OPTIONS; ++i) values[i] = setupOptions[i].initial;
      winItemSetSel(d, SETUP_ID_RATE, 0);
      valuesToDialog(d, values);
      std::string script;
      const std::string path = scriptPath();
      if (ctx->installFolder.empty() || path.empty() || !setupReadFile(path, &script)) {
        errorBox(SETUP_TEXT_NO_SCRIPT);
        break;
      }
      setupReadValues(script, values);
      valuesToDialog(d, values);
      ctx->shown.assign(values, values + SETUP_OPTIONS);
      break;
    }
    case SETUP_ID_OK: {
      std::string script, why;
      const std::string path = scriptPath();
      if (ctx->installFolder.empty() || path.empty() || !setupReadFile(path, &script)) {
        errorBox(SETUP_TEXT_NO_SCRIPT);
        break;
      }
      int32_t values[SETUP_OPTIONS];
      valuesFromDialog(d, values);
      // Nothing changed: nothing written, and no copy of the data folder's
      // script made to hide its later changes.
      if (ctx->shown == std::vector<int32_t>(values, values + SETUP_OPTIONS)) {
        ctx->closed = true;
        break;
      }
      // A setting changed here whose line the script lacks cannot be
      // written (no line is added): the user hears which, and may go back.
      std::string unchanged;
      for (int i : setupMissingOptions(script))
        if (ctx->shown.size() != size_t(SETUP_OPTIONS) || values[i] != ctx->shown[size_t(i)])
          unchanged += (unchanged.empty() ? "" : ", ") + setupText(setupOptions[i].label);
      if (!unchanged.empty()) {
        std::fprintf(stderr, "dksetup: not in %s, not changed: %s\n", path.c_str(), unchanged.c_str());
        if (vekWarningBox("%s", formatOne(setupText(SETUP_TEXT_NOT_CHANGED), unchanged).c_str()) != WIN_IDOK)
          break;
      }
      if (!setupWriteScript(scriptTarget(path), setupRewriteScript(script, values), &why)) {
        std::fprintf(stderr, "dksetup: %s\n", why.c_str());
        errorBox(SETUP_TEXT_NO_SCRIPT);
        break;
      }
      ctx->closed = true;
      break;
    }
    case SETUP_ID_CANCEL:
    case SETUP_ID_CLOSE: ctx->closed = true; break;
    default: break;
  }
}

void raised() {
  std::fprintf(stderr, "dksetup: asked again; this window comes to the front\n");
  winDialogRequestRaise();
}

// Without a display the scripted front end takes its user's actions from
// SETUP_SCRIPT_ENV: lines split by ';' ("press 1000;...").
void scriptFromEnvironment() {
  const char* script = std::getenv(SETUP_SCRIPT_ENV);
  if (!script || !winIsHeadless()) return;
  std::string all = script;
  for (size_t at = 0; at <= all.size();) {
    size_t end = all.find(';', at);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(at, end - at);
    if (!line.empty()) winDialogPushScript(line.c_str());
    at = end + 1;
  }
}

// The dialog's procedure: a press goes to the job's handler; the run ends
// when the handler closes the program.
int dialogProc(winDIALOG* d, int id, int notify, void* user) {
  auto* ctx = static_cast<setupCONTEXT*>(user);
  if (notify != WIN_NOTIFY_PRESS) return WIN_DLG_STAY;
  setupCommand(ctx, d, id);
  return ctx->closed ? id : WIN_DLG_STAY;
}

const char* tableText(int id, void*) {
  return vekHasString(vekCurTable, static_cast<uint32_t>(id), 0) ? _vekGetString(vekCurTable, id) : nullptr;
}

// The job's dialog until a handler closes it.
int runDialog(setupCONTEXT* ctx) {
  const winDLGTEMPLATE* t = setupFindTemplate(ctx->state == SETUP_CONFIG ? 104 : 100 + ctx->state);
  winDIALOG* d = t ? setupCreateDialog(*t) : nullptr;
  if (!d) {
    errorBox(SETUP_TEXT_NOT_FOUND);
    return 1;
  }
  setupCommand(ctx, d, SETUP_ID_FILL);
  scriptFromEnvironment();
  winDialogSetProc(d, dialogProc, ctx);
  setupInstanceServe(ctx->state, raised);
  winDialogRun(d);
  setupInstanceRelease();
  winDialogDestroy(d);
  return 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

const winDLGTEMPLATE* setupFindTemplate(int32_t id) {
  for (const winDLGTEMPLATE& t : kTemplates)
    if (t.id == id) return &t;
  return nullptr;
}

std::string setupText(int32_t id) { return _vekGetString(vekCurTable, id); }

winDIALOG* setupCreateDialog(const winDLGTEMPLATE& t) {
  winDIALOG* d = winDialogFromTemplate(t);
  if (!d) return nullptr;
  winDialogSetTexts(d, SETUP_TEXT_CAPTION, tableText, nullptr);
  // The launcher has no default button: Enter leaves it.
  if (t.id == 101) winDialogSetDefaultButton(d, SETUP_ID_EXIT);
  // Nobody there starts, deletes or writes nothing: the launcher's Exit,
  // the others' Cancel (-installall is the one removal without a person).
  winDialogSetUnattended(d, t.id == 101 ? SETUP_ID_EXIT : SETUP_ID_CANCEL);
  if (t.id == 104) winSetEditLimit(d, SETUP_ID_DBLCLICK, kNumberDigits);
  if (t.id == 103)
    for (int32_t id : {SETUP_ID_REMOVE_SETTINGS, SETUP_ID_REMOVE_PROFILES, SETUP_ID_REMOVE_GHOSTS})
      winSetCheck(d, id, 1);
  return d;
}

void setupCommand(setupCONTEXT* ctx, winDIALOG* dialog, int32_t command) {
  switch (ctx->state) {
    case SETUP_LAUNCHER: launcherCommand(ctx, dialog, command); break;
    case SETUP_GRAPHICS: graphicsCommand(ctx, dialog, command); break;
    case SETUP_REMOVAL: removalCommand(ctx, dialog, command); break;
    case SETUP_CONFIG: configCommand(ctx, dialog, command); break;
    default: break;
  }
}

int setupMain(const VEKCommandLine* commandLine, const std::string& programFolder) {
  setupCONTEXT ctx;
  ctx.state = setupStateOf(commandLine);
  if (ctx.state == SETUP_NONE) return 0;
  if (setupInstanceClaim(ctx.state)) return 0;
  vekSetStartupFlags(SETUP_STARTUP_FLAGS);
  if (!vekInit(SETUP_FRAMEWORK_TITLE)) {
    setupInstanceRelease();
    return 1;
  }
  ctx.programFolder = programFolder;
  const setupINI ini = setupReadIni(programFolder);
  ctx.build = ini.build;
  const std::string tablePath = programFolder + "/" + ini.language + "." SETUP_TABLE_EXT;
  vekSTRTABLE* table =
      winNameIsContained((ini.language + "." SETUP_TABLE_EXT).c_str()) ? vekLoadTable(tablePath.c_str()) : nullptr;
  int rc = 0;
  if (!table) {
    vekErrorBox("Can't load language information table (%s)", ini.language.c_str());
    rc = 1;
  } else {
    vekCurTable = table;
    vekSetAppTitle(setupText(SETUP_TEXT_CAPTION).c_str());
    // The data I/O library reads config.gm as the game does.
    const bool dataIo = tioInit() != 0;
    if (!dataIo) {
      errorBox(SETUP_TEXT_DATA_FAILED);
      rc = 1;
    } else if (!gmcFindConfigFolder(commandLine)) {
      errorBox(SETUP_TEXT_START_FAILED);
      rc = 1;
    } else {
      ctx.installFolder = setupInstallFolder(programFolder);
      // The game gets the configuration folder this program was given.
      if (commandLine->FindOption('-', "ini") >= 0) ctx.gameArgs = {"-ini", gmcConfigFolder()};
      if (ctx.state == SETUP_REMOVE_ALL) {
        const setupGAMEFILES files = gameFiles(&ctx);
        setupREMOVAL all;
        all.faces = true;
        setupRemoveAlways(files, nullptr);
        setupRemoveChosen(files, all, nullptr, nullptr);
      } else if (ctx.state == SETUP_DOCS) {
        const std::string page = ctx.installFolder + "/" SETUP_DOCS_FILE;
        if (!ctx.installFolder.empty() && winExists(page.c_str()) && setupOpenDocs(ctx.installFolder) < 0)
          errorBox(SETUP_TEXT_PROGRAM_FAILED, errnoText(errno));
      } else {
        rc = runDialog(&ctx);
      }
    }
    if (dataIo) tioTerm();
    vekCurTable = nullptr;
    vekFreeTable(table);
  }
  vekTerm();
  setupInstanceRelease();
  return rc;
}

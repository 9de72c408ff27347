// The setup program: its job from the command line, its settings file, the
// single instance, the folders, the launcher, the editor of "config.gm" and
// the removal of saved data. The game's own files are found by the game's
// configuration code (game/config), so both agree on every folder.
// Depends on: the framework (boxes, string tables), the game's configuration
// half, platform/win (registry store, path layer, dialog model).
// Errors: calls answer false/0 and say why in an out text or a box; nothing
// is thrown. Ownership: texts are copied in and out. Threads: main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct winDIALOG;
struct winDLGTEMPLATE;
class VEKCommandLine;

// ---- Jobs and the command line ---------------------------------------------

enum setupSTATE : int32_t {
  SETUP_NONE = 0,
  SETUP_LAUNCHER = 1,
  SETUP_GRAPHICS = 2,
  SETUP_REMOVAL = 3,
  SETUP_REMOVE_ALL = 4,
  SETUP_DOCS = 5,
  SETUP_CONFIG = 6,
};

// The first option of the table found anywhere on the command line, in the
// table's order (so "-install" wins over "-installall"): the job; SETUP_NONE
// without any.
int32_t setupStateOf(const VEKCommandLine* commandLine);

// ---- Settings file beside the program ----------------------------------------

#define SETUP_INI_FILE "DKSetup.ini"
#define SETUP_INI_SECTION "DKSetup"
#define SETUP_INI_LANGUAGE "Language"
#define SETUP_INI_BUILD "Build"
#define SETUP_TABLE_EXT "tbl"
constexpr int SETUP_LANGUAGE_MAX = 260;
constexpr int SETUP_BUILD_MAX = 32;

struct setupINI {
  std::string language = "English";
  std::string build = "1.00.0000";
};

// Reads the text of a settings file (private profile form: "[section]" and
// "key=value" lines, names without case, blanks around them dropped). Keys
// it does not know, other sections and damaged lines are skipped; a value
// longer than its maximum is cut there. Missing keys keep the defaults.
setupINI setupParseIni(const std::string& text);
// The program folder's settings file; the defaults when it cannot be read.
setupINI setupReadIni(const std::string& programFolder);

// ---- Folders -----------------------------------------------------------------

#define SETUP_REG_KEY "Software\\Vekstan Studio\\Drovak"
#define SETUP_REG_INSTALL "InstallDir"
#define SETUP_GAME_PROGRAM "drovak"
#define SETUP_DOCS_FILE "Docs/index.htm"
constexpr int SETUP_PATH_MAX = 260;

// The install folder: the registry store's InstallDir when set, else the
// program folder; "" when the folder holds no game program to start.
std::string setupInstallFolder(const std::string& programFolder);

// The game's saved files, where the game keeps them (its configuration
// code, after gmcFindConfigFolder): the settings file, its ".bak" and the
// log in the configuration folder and in the fallback folder; the profile,
// ghost and face folders config.gm names. Only the user's folders count:
// a folder config.gm names outside the configuration and fallback folders,
// or inside a kept one (the data folder, the game's folder and the `keep`
// given), is left out and said on stderr, whatever config.gm says.
struct setupGAMEFILES {
  std::vector<std::string> homes;  // configuration folder, then the fallback folder
  std::vector<std::string> players, ghosts, faces;
  std::vector<std::string> keep;  // folders nothing is removed from, at any depth
};
setupGAMEFILES setupFindGameFiles(const std::vector<std::string>& keep = {});
// Whether a folder is `top` or lies below it, links resolved (false when
// either cannot be resolved).
bool setupFolderWithin(const std::string& folder, const std::string& top);

// A file's whole bytes into `out`; false when it cannot be opened or read.
bool setupReadFile(const std::string& path, std::string* out);

// ---- Single instance ---------------------------------------------------------

#define SETUP_WINDOW_CLASS "VEK_GAMES_DKSETUPMAINHWND"

// An abstract UNIX socket named after the window class and the uid (and
// the per-user folder, which a process may be given with DROVAK_CONFIG_HOME).
// An abstract name is anyone's to bind: both ends check the other's user
// (SO_PEERCRED) and take no word from another user's process.
// setupInstanceClaim: asks a running instance first; true when it runs the
// same job (it has come to the front: this one ends). Otherwise it listens
// itself when the name is free (a second instance beside the first does not).
bool setupInstanceClaim(int32_t state, const char* name = SETUP_WINDOW_CLASS);
// Answers waiting askers (no blocking): 1 and `raise` for the same job, else 0.
void setupInstancePoll(int32_t state, void (*raise)());
// Answers them from a thread of its own while a dialog runs modally, until
// setupInstanceRelease; `raise` is called on that thread.
void setupInstanceServe(int32_t state, void (*raise)());
void setupInstanceRelease();

// ---- Launching -----------------------------------------------------------------

// Starts a program by its path with argv only in `folder`; the child's pid,
// or -1 with errno set. A `tied` child (one this program waits on) gets
// SIGTERM when this program ends, however it ends.
int setupSpawn(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
               bool tied = false);
// Opens the documentation with xdg-open (found on PATH); pid or -1 (errno).
int setupOpenDocs(const std::string& installFolder);
// Waits for a child at most `seconds` (polling waitpid); true when it ended.
// A quit signal (platform/win/winquit.h) ends the wait at once: false.
bool setupWaitChild(int pid, int seconds);
// Ends a child: SIGTERM, then SIGKILL when it is still there after a few
// seconds; reaped either way.
void setupEndChild(int pid);

// ---- Editor of config.gm -------------------------------------------------------

enum setupOPTKIND : int32_t { SETUP_OPT_CHECK = 1, SETUP_OPT_LIST = 2, SETUP_OPT_NUMBER = 3 };
struct setupOPTION {
  int32_t kind;
  const char* key;
  int32_t label;    // string id of the label (and of the check box)
  int32_t control;  // the control holding the value
  int32_t initial;  // value before the script is read
};
constexpr int SETUP_OPTIONS = 14;
extern const setupOPTION setupOptions[SETUP_OPTIONS];

// A line that sets one of the options: where its value area lies.
struct setupSETLINE {
  int option = -1;  // index in setupOptions, -1 when not a setting line
  size_t valueBegin = 0, valueEnd = 0;
};
setupSETLINE setupFindSetLine(const std::string& line);

// The script's values of the options (those the script sets; others keep
// `values`). `values` has SETUP_OPTIONS entries.
void setupReadValues(const std::string& script, int32_t* values);
// The options the script has no setting line for (their indices): the
// rewrite cannot change them.
std::vector<int> setupMissingOptions(const std::string& script);
// The script with the options' lines set to `values`, every line ended by
// CR LF; other lines unchanged.
std::string setupRewriteScript(const std::string& script, const int32_t* values);
// Writes `text` over `path` as the path layer saves (beside the target of
// a symbolic link, the old mode kept). False with `why` set; the old file
// stays whole.
bool setupWriteScript(const std::string& path, const std::string& text, std::string* why);

// ---- Removal ---------------------------------------------------------------------

// Deletes the entries of a folder matching the pattern (without case), each
// tried once; with `recursive` also in the sub-folders whose names do not
// begin with '.'. No symbolic link is followed: a linked folder is not
// entered, a linked file is removed as a link. With `withStem`, an entry is
// deleted only when its name without extension is one of those stems. A
// folder within one of `keep` (may be null) is not touched, nor entered. What
// stays is named on stderr and added to `stayed` (may be null).
void setupDeleteFiles(const std::string& folder, const char* pattern, bool recursive,
                      std::vector<std::string>* stayed, const std::vector<std::string>* withStem = nullptr,
                      const std::vector<std::string>* keep = nullptr);
// The removal choices, in order: settings, profiles, ghosts, faces.
struct setupREMOVAL {
  bool settings = true, profiles = true, ghosts = true, faces = false;
};
// The always-deleted files: the settings backup and the log.
void setupRemoveAlways(const setupGAMEFILES& files, std::vector<std::string>* stayed);
// The chosen data; progress (may be null) gets each step's string id first.
void setupRemoveChosen(const setupGAMEFILES& files, const setupREMOVAL& what, void (*progress)(int32_t textId),
                       std::vector<std::string>* stayed);

// ---- Dialogs ---------------------------------------------------------------------

// Control ids and string ids of the program.
enum : int32_t {
  SETUP_TEXT_CAPTION = 1,
  SETUP_TEXT_BUILD = 2,
  SETUP_TEXT_RATE_DEFAULT = 10,
  SETUP_TEXT_RATE = 11,
  SETUP_TEXT_START_FAILED = 500,
  SETUP_TEXT_DATA_FAILED = 501,
  SETUP_TEXT_GAME_FAILED = 502,
  SETUP_TEXT_PROGRAM_FAILED = 503,
  SETUP_TEXT_NOT_FOUND = 504,
  SETUP_TEXT_NO_SCRIPT = 506,
  SETUP_TEXT_NO_MEMORY = 507,
  SETUP_TEXT_NOT_CHANGED = 508,  // the editor's settings without a line, as a format
  SETUP_TEXT_PROGRESS_PROFILES = 600,
  SETUP_TEXT_PROGRESS_GHOSTS = 601,
  SETUP_TEXT_PROGRESS_FACES = 602,
};
enum : int32_t {
  SETUP_ID_CLOSE = 2,
  SETUP_ID_FILL = 6,
  SETUP_ID_PLAY = 1000,
  SETUP_ID_REMOVE_SETTINGS = 1001,
  SETUP_ID_INSTALL = 1002,
  SETUP_ID_REMOVE_PROFILES = 1003,
  SETUP_ID_DOCS = 1004,
  SETUP_ID_REMOVE_GHOSTS = 1005,
  SETUP_ID_GRAPHICS = 1006,
  SETUP_ID_REMOVE_FACES = 1007,
  SETUP_ID_EXIT = 1008,
  SETUP_ID_PROGRESS = 1009,
  SETUP_ID_BUILD = 1010,
  SETUP_ID_GRAPHICS_TEXT = 1011,
  SETUP_ID_GRAPHICS_NOTE = 1012,
  SETUP_ID_REMOVE_TITLE = 1013,
  SETUP_ID_OK = 1014,
  SETUP_ID_CANCEL = 1015,
  SETUP_ID_CONFIG_TITLE = 1016,
  SETUP_ID_RATE = 1030,
  SETUP_ID_DBLCLICK = 1032,
};

// The four dialogs as templates of the platform's dialog model (101
// launcher, 102 graphics set-up, 103 removal, 104 configuration); null for
// another id. Every control's text id is its own id.
const winDLGTEMPLATE* setupFindTemplate(int32_t id);

// The program's state the jobs work on.
struct setupCONTEXT {
  int32_t state = SETUP_NONE;
  std::string programFolder;
  std::string installFolder;  // "" when there is none
  std::string build;
  std::vector<std::string> gameArgs;  // passed on to the game (-ini folder)
  int32_t waitSeconds = 600;          // the graphics set-up's wait for the game
  bool closed = false;                // a job asked to end the program
  std::vector<int32_t> shown;         // the editor's values as it opened
};

// Builds the model dialog of a template (its texts from the current string
// table, the caption string 1); the caller frees it with winDialogDestroy.
winDIALOG* setupCreateDialog(const winDLGTEMPLATE& t);
// The dialog's command handler (6 fills it); sets ctx->closed to end.
void setupCommand(setupCONTEXT* ctx, winDIALOG* dialog, int32_t command);
// The texts of a string id used as a format.
std::string setupText(int32_t id);

// Without a display, the user's actions of the scripted front end (the
// dialog model's script lines, split by ';'); nothing with a display.
#define SETUP_SCRIPT_ENV "DKSETUP_SCRIPT"

// The whole program after the application object exists: 0 on a normal end.
// Play prints "dksetup: started the game, pid <n>" on stdout.
int setupMain(const VEKCommandLine* commandLine, const std::string& programFolder);

// The setup program's demo files: "DKSetup.ini", the English table of its
// dialogs and boxes, and "Docs/index.htm" (a page that says what the game
// and the setup program do). Written through the platform path layer,
// replaced whole or not at all.
#include "platform/win/winpath.h"
#include "setup/setup.h"
#include "tools/mkdata/demodata_setup.h"
#include "tools/mkdata/mkdata_local.h"

#include <cstdint>
#include <string>

// ---- internal functions ----------------------------------------------------

namespace {

// Produces a small set of files for the setup program from text held in the code itself. Three
// functions build the content in memory and touch no disk; mkdataWriteSetup makes the folders,
// then writes the string table, the settings file and the page in that order. The first failure
// ends the run with false, and files already written stay in place. The table goes out through
// StrTabWriter, while the two plain texts share writeText.
constexpr uint32_t kTableVersion = 0x20000;
constexpr uint32_t kTableSeed = 0x2F6B11C3;
constexpr uint32_t kTableStep = 0x00002B1D;

// Takes the length from the string rather than from a terminator, so the bytes are written as they
// stand, line ends included. A failure passes on the result of mkdata::fail with the path in the
// message, which lets callers chain calls with &&.
bool writeText(const std::string& path, const std::string& text) {
  if (!winWriteFileAtomic(path.c_str(), text.data(), text.size())) return mkdata::fail("cannot write " + path);
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

std::string mkdataSetupIniText() {
  // Adjacent literals join at compile time, so the SETUP_INI_ macros must stay string literals.
  // Each of the three lines ends in CR LF, the last one too. The language value is the same word
  // that mkdataWriteSetup uses for the table's file name and language.
  return "[" SETUP_INI_SECTION "]\r\n" SETUP_INI_LANGUAGE "=English\r\n" SETUP_INI_BUILD "=1.00.0074\r\n";
}

// Each entry pairs an id with its text, and the order follows no numeric sequence. Texts with %s
// or %d are format strings, so rewording one must keep the number and kind of its placeholders.
// Ids with an empty text still get an entry.
std::vector<StrTabEntry> mkdataSetupTexts() {
  return {
      {SETUP_TEXT_CAPTION, 0, "Drovak Setup"},
      {SETUP_TEXT_BUILD, 0, "Build %s"},
      {SETUP_TEXT_RATE_DEFAULT, 0, "Default refresh rate"},
      {SETUP_TEXT_RATE, 0, "%d Hz"},
      {SETUP_TEXT_START_FAILED, 0, "The setup program could not start."},
      {SETUP_TEXT_DATA_FAILED, 0, "The setup program could not start its file services."},
      {SETUP_TEXT_GAME_FAILED, 0, "The game could not be started (error %s)."},
      {SETUP_TEXT_PROGRAM_FAILED, 0, "The program could not be started (error %s)."},
      {SETUP_TEXT_NOT_FOUND, 0, "A file of the game was not found."},
      {505, 0, "Reserved."},
      {SETUP_TEXT_NO_SCRIPT, 0, "The game's configuration script cannot be read or written."},
      {SETUP_TEXT_NO_MEMORY, 0, "Not enough memory."},
      {SETUP_TEXT_NOT_CHANGED, 0,
       "The game's configuration script has no line for these settings, so they stay as they are: %s. "
       "OK writes the others."},
      {SETUP_TEXT_PROGRESS_PROFILES, 0, "Deleting player profiles..."},
      {SETUP_TEXT_PROGRESS_GHOSTS, 0, "Deleting ghost records..."},
      {SETUP_TEXT_PROGRESS_FACES, 0, "Deleting face pictures..."},
      {SETUP_ID_PLAY, 0, "Play Drovak"},
      {SETUP_ID_REMOVE_SETTINGS, 0, "Game settings"},
      {SETUP_ID_INSTALL, 0, "Install"},
      {SETUP_ID_REMOVE_PROFILES, 0, "Player profiles"},
      {SETUP_ID_DOCS, 0, "Read the documentation"},
      {SETUP_ID_REMOVE_GHOSTS, 0, "Ghost records"},
      {SETUP_ID_GRAPHICS, 0, "Graphics set-up"},
      {SETUP_ID_REMOVE_FACES, 0, "Face pictures"},
      {SETUP_ID_EXIT, 0, "Exit"},
      {SETUP_ID_PROGRESS, 0, ""},
      {SETUP_ID_BUILD, 0, ""},
      {SETUP_ID_GRAPHICS_TEXT, 0, "The game opens its start-up dialogs to choose the graphics."},
      {SETUP_ID_GRAPHICS_NOTE, 0, "The setup program waits until the game ends."},
      {SETUP_ID_REMOVE_TITLE, 0, "Choose the saved data to delete."},
      {SETUP_ID_OK, 0, "OK"},
      {SETUP_ID_CANCEL, 0, "Cancel"},
      {SETUP_ID_CONFIG_TITLE, 0, "Technical settings of the game"},
      {1017, 0, "Synchronise input with the frames"},
      {1018, 0, "Mip-map filtering"},
      {1019, 0, "Wait for vertical sync"},
      {1020, 0, "Pending frames"},
      {1021, 0, "Alt+Enter switches full screen"},
      {1022, 0, "Sound"},
      {1023, 0, "Music"},
      {1024, 0, "Network"},
      {1025, 0, "Gamma changes"},
      {1026, 0, "Anisotropic filtering"},
      {1027, 0, "Fog"},
      {1028, 0, "Texture compression"},
      {1029, 0, "Refresh rate:"},
      {SETUP_ID_RATE, 0, ""},
      {1031, 0, "Double-click time (ms):"},
      {SETUP_ID_DBLCLICK, 0, ""},
  };
}

// The page declares UTF-8, so any character added beyond ASCII must be stored in that encoding.
// Its lines end in a bare LF, unlike those of the settings text.
std::string mkdataSetupDocsText() {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Drovak</title></head><body>\n"
         "<h1>Drovak</h1>\n<p>A racing game of radio-controlled toy cars.</p>\n"
         "<h2>The setup program</h2>\n<ul>\n"
         "<li><code>dksetup -startup</code>: the launcher (play, this page, the graphics set-up).</li>\n"
         "<li><code>dksetup -config</code>: technical settings in the game's config.gm.</li>\n"
         "<li><code>dksetup -uninstall</code>, <code>-installall</code>: delete saved data.</li>\n"
         "</ul>\n</body></html>\n";
}

bool mkdataWriteSetup(const char* folder) {
  const std::string out = mkdata::join(folder, DEMO_SETUP_DIR);
  // The outer folder comes first because Docs lies inside it; || skips the second call when the
  // first fails.
  if (!mkdata::makeFolder(out) || !mkdata::makeFolder(mkdata::join(out, "Docs"))) return false;
  // The dot belongs to the literal here, so SETUP_TABLE_EXT supplies only what follows it.
  const std::string table = mkdata::join(out, "English." SETUP_TABLE_EXT);
  StrTabWriter w;
  w.header(kTableVersion);
  w.key(kTableSeed, kTableStep);
  w.language("English");
  w.data(mkdataSetupTexts());
  if (!w.save(table.c_str())) return mkdata::fail("cannot write " + table);
  // The page is tried only once the settings file is written.
  return writeText(mkdata::join(out, SETUP_INI_FILE), mkdataSetupIniText()) &&
         writeText(mkdata::join(out, SETUP_DOCS_FILE), mkdataSetupDocsText());
}

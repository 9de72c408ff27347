// The setup program's demo files: its settings file "DKSetup.ini", its
// English language table and the documentation page, which the build copies
// beside the program (the game's folder, so the launcher finds the game).
// The seeds of the setup's fuzz targets come from the same writers.
// Errors: mkdataWriteSetup answers false and says why on stderr.
// Ownership: texts by value. Threads: any.
#pragma once

#include <string>
#include <vector>

#include "tools/strtab_writer.h"

// The folder below the demo data folder that holds the setup's files.
#define DEMO_SETUP_DIR "Setup"
// Its files: the settings file, the table and the documentation page.
constexpr int DEMO_SETUP_FILES = 3;

std::string mkdataSetupIniText();
// The setup's English texts: every id its dialogs and boxes show.
std::vector<StrTabEntry> mkdataSetupTexts();
std::string mkdataSetupDocsText();
// The demo data's config.gm as the builder writes it.
std::string mkdataConfigText();
// Writes <folder>/Setup/: the settings file, the table, Docs/index.htm.
bool mkdataWriteSetup(const char* folder);

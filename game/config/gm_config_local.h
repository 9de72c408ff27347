// Internals of the game manager's configuration shared between the files of
// game/config/: the log's library lookup and fallback folder, config.gm's
// folder values and password, the options and the module defaults, the
// diagnostics' folder listing.
// Not for other folders: they use game/gm_local.h or the faces.
#pragma once

#include "game/gm_local.h"

// ---- data path table and the configuration script --------------------------
// A folder value of config.gm or of an option into target (size bytes): "."
// must be followed by a delimiter and is then the configuration folder;
// another relative name lies below the data folder and may not leave it; a
// trailing delimiter is dropped. 0 (target unchanged) for a refused value.
int _gmcMakeConfigPath(const char* value, char* target, size_t size);

// Whether a config.gm line sets the pack password (masked in dumps).
bool _gmcIsPasswordLine(const char* line);

// ---- start-up diagnostics --------------------------------------------------
// One line per entry below a folder, subfolders after their own line (no
// symbolic links followed, at most GM_DIAG_DEPTH levels).
constexpr int32_t GM_DIAG_DEPTH = 4;
void _gmdListFolder(const char* folder);

// Copies a text file into the log, the pack password masked.
void _gmdDumpTextFile(const char* fileName);

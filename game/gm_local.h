// Internals of the game manager shared between its source files: process
// flags, the window procedure's entry and the helpers tests reach.
// Not for other modules: they use game/gm.h.
#pragma once

#include "game/gm.h"

#include "core/framework/vek.h"

class VEKCommandLine;

// ---- program, game events and the main loop --------------------------------

// ---- debug log and output callbacks ----------------------------------------
// Start-up order: _gmcFindConfigFolder (reads -ini only, writes nothing),
// the single-instance check, then _gmOpenLog, which truncates the log, so a
// second start never wipes the running game's log. Later: gmPathInit and
// _gmcParseCmdLine; game event 2 runs gmcReadSettings(GM_SETTINGS_FILE), then
// gmcRegisterModuleDefaults; the data I/O library gets _gmMessageCB,
// _gmWarningCB and _gmErrorCB; gmdDumpConfig. Stages: _gmcReadConfigGM
// (missing or bad: 520), gmcExecFile for the command files, and
// _gmLogStartupClose at the debug-level stage (0) and the last stage (1).
// Shutdown: gmcWriteSettings, then gmPathTerm.

// Chooses the log's folder, sets the log level to 5, installs the five
// framework callbacks and the assert hook, truncates the log and writes its
// head and the system information. 1, or 0 when no log file could be opened
// (the callbacks are installed all the same).
int _gmOpenLog();
// Closes the log for the rest of the run (later writes are dropped).
void _gmCloseLog();
// The end-of-start-up closes: the debug-level stage closes the log at log
// level 0; the last stage also when config.gm gave no Debuglevel.
void _gmLogStartupClose(int32_t lastStage);
int32_t _gmcDebugLevelGiven();
void _gmcSetDebugLevel(int32_t level);  // config.gm's Debuglevel: raises the level

// The framework's callbacks: the leveled log (null text closes the file) and
// the four channels, which the data I/O library gets too.
int _gmLogCB(uint32_t level, const char* text);
int _gmLogPrintf(uint32_t level, const char* format, ...) VEK_PRINTF(2, 3);
int _gmMessageCB(const char* text);
int _gmWarningCB(const char* text);
int _gmErrorCB(const char* text);
int _gmPrintCB(const char* text);
int32_t _gmAssertCB(const char* fileId, int32_t line, int32_t level);
// The library lookup gmSetLibraryLookup installed, or null.
gmLIBLOOKUP _gmLibraryLookup();

// Tests: the log's folder when the configuration folder cannot be written
// (default: gmGetProgramFilesDir); "" restores the default.
void _gmLogSetFallbackFolder(const char* folder);

// ---- data path table and the configuration script --------------------------

// Reads config.gm of the configuration folder (else the one of the data
// folder): 1 without syntax errors, 0 when missing or with errors.
int _gmcReadConfigGM();
// A folder value of config.gm or of an option into target (size bytes): "."
// must be followed by a delimiter and is then the configuration folder;
// another relative name lies below the data folder and may not leave it; a
// trailing delimiter is dropped. 0 (target unchanged) for a refused value.
int _gmcMakeConfigPath(const char* value, char* target, size_t size);
// Whether a config.gm line sets the pack password (masked in dumps).
bool _gmcIsPasswordLine(const char* line);
void _gmcResetPackPassword();

// ---- command line, command files and the settings file ---------------------

// Both read the application object's command line when given none.
// Finds the configuration folder (-ini, else the default) before the log
// opens; reports nothing. 1, or 0 when -ini has no usable value.
int _gmcFindConfigFolder(const VEKCommandLine* commandLine = nullptr);
// The whole command line (through the log): 1, or 0 for a bad command line.
int _gmcParseCmdLine(const VEKCommandLine* commandLine = nullptr);
// Tests: the process values back to their defaults; a data folder of their own.
void _gmcResetOptions();
void _gmcSetDataFolder(const char* folder);

// The module defaults gmcRegisterModuleDefaults registers, each to be
// completed by its module.
int gmdRegisterDefaults();
int gmVideoRegisterDefaults();
int gmsSoundRegisterDefaults();
int gmInputRegisterDefaults();
int gmnRegisterDefaults();

// ---- start-up diagnostics --------------------------------------------------

// One line per entry below a folder, subfolders after their own line (no
// symbolic links followed, at most GM_DIAG_DEPTH levels).
constexpr int32_t GM_DIAG_DEPTH = 4;
void _gmdListFolder(const char* folder);
// Copies a text file into the log, the pack password masked.
void _gmdDumpTextFile(const char* fileName);

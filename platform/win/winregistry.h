// The per-user key/value store that takes the registry's place: one text file
// under $XDG_CONFIG_HOME/drovak (folder overridable by DROVAK_CONFIG_HOME),
// keys by path ("SOFTWARE\Vekstan Studio\VEK Shared"), matched without case;
// typed values: text and 32-bit number. Every change is written atomically.
// Depends on: winpath.h for atomic writes; nothing above the platform layer.
// Errors: false from each call; damaged lines and failed writes go to the
// reporter (stderr unless one is set). Ownership: texts are copied in and out.
// Threads: any; every call holds the store's lock.
#pragma once

#include <cstdint>
#include <string>

constexpr int WIN_REG_NONE = 0;
constexpr int WIN_REG_TEXT = 1;
constexpr int WIN_REG_DWORD = 4;

// The folder of the store (and of the other per-user files: locks, config).
std::string winConfigHome();
// The folder of per-user state kept when the configuration folder cannot be
// written: $XDG_STATE_HOME/drovak, else ~/.local/state/drovak; "" without HOME.
std::string winStateHome();

// Reads. False when the key or value is missing or has another type.
bool winRegGetText(const char* key, const char* value, std::string* out);
bool winRegGetDword(const char* key, const char* value, uint32_t* out);
int winRegValueType(const char* key, const char* value);  // WIN_REG_*
bool winRegKeyExists(const char* key);

// Writes (creating the key); false when the file cannot be written.
bool winRegSetText(const char* key, const char* value, const char* text);
bool winRegSetDword(const char* key, const char* value, uint32_t number);
bool winRegCreateKey(const char* key);
bool winRegDeleteValue(const char* key, const char* value);
bool winRegDeleteKey(const char* key);  // and every key below it

// The store file itself (empty when no configuration folder can be found).
std::string winRegFilePath();
// Lines of the store file that could not be read at its last load; they were
// reported on stderr and count as absent (the next write drops them).
int winRegDamagedLines();

// Where reports of damaged lines and failed writes go (default: stderr, when
// null). Returns the previous receiver; the framework routes them to its log.
using winREGREPORTER = void (*)(const char* text);
winREGREPORTER winRegSetReporter(winREGREPORTER reporter);

// Drops the cached contents so the next call reads the file again (tests,
// and after another process may have written it).
void winRegReload();

// The debug console '&CON': the game's messages, kept and paged back, and a
// command line whose lines go to the console-command addresses '&CMD'.
// Depends on the game manager (message ids, fonts, menu actions), the font
// and 2D drawing.
// Errors: calls do nothing for a null console or format or a non-console; a
// creation that cannot allocate is refused.
// Ownership: a console owns its output and history lines.
// Threads: main thread only.
#pragma once

#include "core/framework/vek.h"
#include "core/messages/gmp.h"

#include <cstdint>

constexpr int32_t UI_CONSOLE_LINE_MAX = 255;     // characters of the command line
constexpr int32_t UI_CONSOLE_PRINT_MAX = 4095;   // characters one gmrConsolePrintf formats
constexpr int32_t UI_CONSOLE_PRINT_LINES = 256;  // lines one gmrConsolePrintf adds at most
#define UI_CONSOLE_PROMPT ">"
#define UI_CONSOLE_INDENT "   "  // begins a continuation of a line wider than the console
// Menu actions the console takes while its input is on.
constexpr int32_t UI_CONSOLE_LEFT = 1, UI_CONSOLE_RIGHT = 2, UI_CONSOLE_PREVIOUS = 3, UI_CONSOLE_NEXT = 4,
                  UI_CONSOLE_HOME = 5, UI_CONSOLE_END = 6, UI_CONSOLE_PAGE_UP = 7, UI_CONSOLE_PAGE_DOWN = 8,
                  UI_CONSOLE_CONFIRM = 11, UI_CONSOLE_ERASE = 14;

// The handler of the class '&CON'.
int32_t gmrConsoleProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self);
// Formats (longer output is cut at UI_CONSOLE_PRINT_MAX characters) and adds
// each line of the text, a final empty one excepted. Outside text goes in as
// an argument of "%s".
void gmrConsolePrintf(gmpADDRESS* console, const char* format, ...) VEK_PRINTF(2, 3);
// One output line, cut into pieces as wide as the console (continuations
// indented); the view follows the newest line.
void gmrConsoleAddLine(gmpADDRESS* console, const char* text);

// Tests and the screens: the output lines (0 the oldest), the command line,
// the history of typed lines (the last one the line being edited) and the
// view's line (-1 the newest).
int32_t gmrConsoleOutputCount(gmpADDRESS* console);
const char* gmrConsoleOutputLine(gmpADDRESS* console, int32_t n);
const char* gmrConsoleInputLine(gmpADDRESS* console);
int32_t gmrConsoleHistoryCount(gmpADDRESS* console);
int32_t gmrConsoleViewLine(gmpADDRESS* console);

// The debug console '&CON': the game's messages, kept and paged back, and a
// command line whose lines go to the console-command addresses '&CMD'; the
// desktop '&DSK' (a picture and a caption over the screen while a map
// loads); the screen messages panel '&MSG' (nine placed texts and a grid of
// per-frame figures, shown while "ShowFPS" is on).
// Depends on the game manager (message ids, fonts, menu actions), the
// texture manager, the font and 2D drawing.
// Errors: calls do nothing (0) for a null address or format or an address of
// another class; a creation that cannot allocate is refused.
// Ownership: each address owns its lines and texts; textures are the
// texture manager's.
// Threads: main thread only.
#pragma once

#include "core/framework/vek.h"
#include "core/messages/gmp.h"

#include <cstdint>

struct fontFONT;
struct txmTEXTURE;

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

// The font the console measures and draws with (the system font from its
// creation); null keeps the current one. 1, or 0 for a non-console.
int32_t gmrConsoleSetFont(gmpADDRESS* console, fontFONT* font);

// Tests and the screens: the output lines (0 the oldest), the command line,
// the history of typed lines (the last one the line being edited) and the
// view's line (-1 the newest).
int32_t gmrConsoleOutputCount(gmpADDRESS* console);
const char* gmrConsoleOutputLine(gmpADDRESS* console, int32_t n);
const char* gmrConsoleInputLine(gmpADDRESS* console);
int32_t gmrConsoleHistoryCount(gmpADDRESS* console);
int32_t gmrConsoleViewLine(gmpADDRESS* console);

// ---- desktop ----

int32_t gmrDesktopProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self);
// Stops the desktop's fades, keeps the texture flags (as r2dDrawTexRect's)
// and the caption (a string id or a text, null none, cut at 255
// characters); a null picture shows none, a named one is shown when found
// and loaded (else the previous one stays). 1, or 0 for a non-desktop.
int32_t gmrDesktopSet(gmpADDRESS* desktop, const char* picture, const char* caption, uint32_t flags);
// Tests: the caption's font (null keeps it), the texture and caption shown.
void gmrDesktopSetFont(gmpADDRESS* desktop, fontFONT* font);
txmTEXTURE* gmrDesktopTexture(gmpADDRESS* desktop);
const char* gmrDesktopCaption(gmpADDRESS* desktop);

// ---- screen messages ----

constexpr int32_t UI_MESSAGES_SLOTS = 9;  // placed texts: column (left, right, centre) + 3 x row
constexpr float UI_MESSAGES_TIME = 5.0f;  // seconds a posted text shows
int32_t gmrMessagesProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);
// A text into the slot its placement flags name: right 0x40000, centre
// 0x20000 (else left); bottom 0x400000, middle 0x200000 (else top).
void gmrMessagesPost(gmpADDRESS* panel, uint32_t flags, const char* format, ...) VEK_PRINTF(3, 4);
// Characters written into the grid's row from the column on (column -1:
// right-aligned; row -1: the last), cut at the row's end; 0 outside the
// grid. The grid is empty again after each frame.
int32_t gmrMessagesPrintAt(gmpADDRESS* panel, int32_t column, int32_t row, uint32_t colour, const char* format,
                           ...) VEK_PRINTF(5, 6);
// Tests: the font (the grid sized anew), a slot's text, the grid.
void gmrMessagesSetFont(gmpADDRESS* panel, fontFONT* font);
const char* gmrMessagesSlotText(gmpADDRESS* panel, int32_t slot);
void gmrMessagesGridSize(gmpADDRESS* panel, int32_t* columns, int32_t* rows);
char gmrMessagesGridChar(gmpADDRESS* panel, int32_t column, int32_t row);

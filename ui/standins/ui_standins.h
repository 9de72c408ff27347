// Stand-ins of the interface's screens not built yet, each installed in the
// game's interface table in its screen's place; each goes when its screen
// lands.
// Depends on the message framework and the menu frame (ui/frame/).
// Errors: a screen procedure answers as the frame expects (1 to go on).
// Ownership: the frame owns the screen's dialog and items.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "ui/menus/ui_menus.h"

#include <cstdint>

// ---- main menu -----------------------------------------------------------------

// The main menu's decoration: its header's title and its back button's
// caption (string ids of the language table; the action button keeps the
// frame's default caption), and the items' numbers.
constexpr int32_t UI_TEXT_MAIN_MENU_TITLE = 10006;
constexpr int32_t UI_TEXT_QUIT = 10004;
constexpr int32_t UI_MAIN_MENU_HEADER = 1600, UI_MAIN_MENU_ACTION = 1601, UI_MAIN_MENU_BACK = 1602;
// The quit question (answered by the message box's yes and no) and the
// result its yes reports.
constexpr int32_t UI_TEXT_QUIT_QUESTION = 10854;
constexpr int32_t UI_MAIN_MENU_QUIT = 1611;

// The screens of ui/menus/ui_menus.h not built yet stand in as the bare
// frame screen: the header, the action button (its press does nothing) and
// the back button, which (like Esc) closes the screen.

// The menu screens: the procedures by which the screens open each other and
// the game's level hooks and scripts push them, and the calls they share.
// Each screen keeps its own items, texts and layout in its own header.
// Depends on the message framework and the menu frame (ui/frame/).
// Errors: a screen procedure answers as the frame expects (1 to go on, 0
// when it refuses to open or has closed itself).
// Ownership: the frame owns each screen's dialog and items.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"

#include <cstdint>

// The texts the screens share, like every text id, are in game/gm_texts.h.

// ---- screens -------------------------------------------------------------------

// Pushed in the menu frame (GM_PUSH_MENU). Each is a screen procedure of the
// frame, declared once: these here, the others with their own faces (the
// championship, the race entry, the notices and credits, the map info page,
// the finish screen in ui/finish/, the options in ui/options/).
int32_t gmrScrMainMenu(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self);
int32_t gmrScrSingleRace(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);
int32_t gmrScrTimeTrial(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);
int32_t gmrScrProfiles(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self);
int32_t gmrScrSetupCar(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self);

// ---- calls shared by the screens ---------------------------------------------------

// Makes the frame's action button focusable only when the selection can be
// raced; 1 when it looked, 0 when there was nothing to decide.
int32_t gmrScrUpdateActionButton(gmpDIALOG* dialog);
// Stores the current race choice in the current profile and saves it; 0
// without a profile or when the save failed.
int32_t gmrProfileStoreRaceChoice();
// The main menu's slide show starts again at the current track's first
// picture, as when the menu is made (the race screens, on their close).
void gmrMainMenuResetShow();
// The road from the menus into a race: every screen down to the root
// closed, the race's input, the music stopped, the map loaded at the entry
// script. 0 when the load does not start (logged with the map and entry);
// the menus are gone either way, and Esc on the root brings them back.
int32_t gmrMenusLoadRace(const char* map, const char* entry);

// The interface: the layer above the race that draws every screen, in
// ordered libraries, one a folder, in the order written once as UI_ORDER in
// scripts/check-includes.sh, with the installer (ui_install.cpp) above them
// all. Includes go down that order only (the script keeps it so): a file of
// the interface includes the faces it uses, never this one. This header
// gathers every face for the program and the tests, and declares the
// installer.
// Depends on every folder of ui/.
// Threads: main thread only.
#pragma once

#include "ui/chat/ui_chat.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/cockpit/ui_gauges.h"
#include "ui/console/ui_console.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/finish/ui_finish.h"
#include "ui/frame/ui_frame.h"
#include "ui/frame/ui_interface.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/menus/ui_championship.h"
#include "ui/menus/ui_logo.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/menus/ui_mapinfo.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_notices.h"
#include "ui/menus/ui_profiles.h"
#include "ui/menus/ui_raceentry.h"
#include "ui/menus/ui_setupcar.h"
#include "ui/menus/ui_singlerace.h"
#include "ui/menus/ui_stats.h"
#include "ui/minimap/ui_minimap.h"
#include "ui/multi/ui_multi.h"
#include "ui/options/ui_opt_control.h"
#include "ui/options/ui_options.h"
#include "ui/panel/ui_panel.h"
#include "ui/race/ui_inrace.h"
#include "ui/race/ui_netbody.h"
#include "ui/race/ui_race.h"
#include "ui/sound/ui_sound.h"
#include "ui/texts/ui_texts.h"
#include "ui/twoplayer/ui_twoplayer.h"

// Hands the handler of 'G_IF' and the interface's entries of the interface
// table to the game manager (before the start-up).
void gmrInstall();

// The game's message numbers and address ids: the one place each is named.
// The framework's own messages and the life-cycle numbers that every layer
// hears are in core/messages/gmp.h; the engine's share (the camera, render,
// map and frame messages, the trigger volumes) in engine/svc/svc.h. Classes
// and addresses a module of the engine owns stay with it (PART_CLASS,
// SSCN_CLASS, ...). scripts/check-ids.sh keeps every number to one name.
// Depends on nothing of the project: the modules above the game manager
// (cars, race, world, interface) read it as it is.
// Errors, ownership, threads: constants only.
#pragma once

#include <cstdint>

// ---- System addresses ------------------------------------------------------
// Number 0 each unless a module says otherwise.

constexpr uint32_t GM_ADR_DLL = '&DLL';      // the shared library binding
constexpr uint32_t GM_ADR_STARTUP = '&STA';  // the staged start-up, gone once the game runs
constexpr uint32_t GM_ADR_MESSAGES = '&MSG';
constexpr uint32_t GM_ADR_DEBUG = '^DBG';
constexpr uint32_t GM_ADR_RENDER = 'GRND';
constexpr uint32_t GM_ADR_LOAD = 'GLOA';
constexpr uint32_t GM_ADR_UNLOAD = 'GUNL';
constexpr uint32_t GM_ADR_SYSTEM = 'GSYS';
constexpr uint32_t GM_ADR_RACE = 'RACE';
constexpr uint32_t GM_ADR_SCENE_SCRIPT = 'GLEX';
constexpr uint32_t GM_ADR_INPUT = 'GINP';
constexpr uint32_t GM_ADR_MENU_CURSOR = 'GMSI';
constexpr uint32_t GM_ADR_SERVER = 'GSRV';
constexpr uint32_t GM_ADR_AI_EMULATION = 'GAIE';
constexpr uint32_t GM_ADR_INTERFACE = 'G_IF';
constexpr uint32_t GM_ADR_SOUND = 'GSND';
constexpr uint32_t GM_ADR_CD_AUDIO = 'GSCD';
constexpr uint32_t GM_ADR_MUSIC = 'GSMP';
constexpr uint32_t GM_ADR_NETWORK = 'GNET';
constexpr uint32_t GM_ADR_DEBUG_CAMERA = 'ZERO';
// The world's addresses, which the game creates for it.
constexpr uint32_t GM_ADR_ACP = 'A_CP';  // the checkpoint arrows
constexpr uint32_t GM_ADR_WATER = 'WTRL';
constexpr uint32_t GM_ADR_FOG = 'FOG$';
constexpr uint32_t GM_ADR_SPLASH = 'WSPL';
constexpr uint32_t GM_ADR_BURST = 'BRMN';
// The system interface addresses the render system creates (the static
// scene's is the engine's SSCN_CLASS).
constexpr uint32_t GM_ADR_CONSOLE = '&CON';
constexpr uint32_t GM_ADR_DESKTOP = '&DSK';

// ---- Classes ---------------------------------------------------------------
// Classes of the game's class table whose ids other modules use; the rest
// are named in the table itself.

constexpr uint32_t GM_CLASS_COMMAND = '&CMD';  // console commands: GMP_COMMAND until one answers 0
constexpr uint32_t GM_CLASS_COCKPIT = '&CCK';
constexpr uint32_t GM_CLASS_MINIMAP = '&MPR';
constexpr uint32_t GM_CLASS_PROGRESS = '&PGS';
constexpr uint32_t GM_CLASS_CHAT = '&CHA';
constexpr uint32_t CAR_CLASS_ID = '$CAR';        // the cars install its handler
constexpr uint32_t CAR_DUMMY_CLASS_ID = 'CARD';  // likewise

// ---- Messages: the game manager ----------------------------------------------

// Broadcast while the device is acquired late enough to draw.
constexpr uint32_t GM_MSG_ACQUIRE_DRAW = 101;
// To the address bound to a viewport camera; parameter: the gmCAMERA.
constexpr uint32_t GMP_CAMERA_PLACE = 102;
// Device values to the holder of focus channel 0; parameter: the device manager.
constexpr uint32_t GM_MSG_DEVICE_VALUES = 111;
constexpr uint32_t GMP_KEY_PRESSED = 112;  // parameter: pointer to the key or character
constexpr uint32_t GM_MSG_CURSOR_ENTER = 113;
constexpr uint32_t GM_MSG_CURSOR_LEAVE = 114;
// Cursor events to the item under the cursor; parameter: the point as two
// floats, fractions of the screen's width and height.
constexpr uint32_t GM_MSG_LEFT_DOWN = 115;
constexpr uint32_t GM_MSG_RIGHT_DOWN = 116;
constexpr uint32_t GM_MSG_LEFT_UP = 117;
constexpr uint32_t GM_MSG_RIGHT_UP = 118;
constexpr uint32_t GM_MSG_CURSOR_MOVE = 119;
constexpr uint32_t GM_MSG_CURSOR_TEXTURE = 120;  // parameter: txmTEXTURE** the hovered item may replace
constexpr uint32_t GM_MSG_WINDOW_MOUSE = 121;    // parameter: gmWINMOUSE
constexpr uint32_t GM_MSG_DOUBLE_CLICK = 122;
constexpr uint32_t GM_MSG_TAKES_ACTION = 123;  // parameter: int32_t* menu action; non-zero takes it
constexpr uint32_t GMP_NOTIFY = 124;           // a control tells its dialog of a change
constexpr uint32_t GM_MSG_SHOW_OBJECT = 129;   // the scripts' ShowInstance; the car shows itself
constexpr uint32_t GM_MSG_HIDE_OBJECT = 130;   // HideInstance
// The pause of a race, broadcast with a gmPAUSE (game/gm.h).
constexpr uint32_t GM_PAUSE = 131;
constexpr uint32_t GM_MSG_134 = 134;          // the car takes it without effect; nothing sends it
constexpr uint32_t GM_WINDOW_MAXIMIZE = 136;  // to 'GRND' 0 when the window is maximized
constexpr uint32_t GM_MSG_SHOW_PAGE = 137;    // to a menu dialog; parameter: the page's screen procedure
// To a screen that became the top of the stack, and to the top screen once
// the render device opened.
constexpr uint32_t GMR_ACTIVATED = 139;
constexpr uint32_t GM_MSG_MENU_ACTIONS = 140;  // parameter: the menu map

// ---- Messages: the race and the world ------------------------------------------

// The map's nodes for the player (from level hook 3); parameter: the map's
// static model.
constexpr uint32_t GM_MSG_SCRIPT_MAP = 600;
constexpr uint32_t GM_RACE_START = 601;
constexpr uint32_t GM_LAP_DONE = 602;       // broadcast; parameter: the car's scene object
constexpr uint32_t GM_SERVER_PACKET = 603;  // an item of the packet server
constexpr uint32_t GM_ACP_ARROW = 604;      // to 'A_CP' 0; parameter: acpARROW_QUERY
constexpr uint32_t GM_ACP_PASSED = 605;     // to 'A_CP' 0: a local player passed a checkpoint
constexpr uint32_t GM_ACP_MISSED = 606;     // to 'A_CP' 0: a local player drove past the next checkpoint
constexpr uint32_t GM_ACP_RESET = 607;      // to 'A_CP' 0: a local player's car was reset
constexpr uint32_t GM_RACE_SETUP = 608;     // to 'RACE' 0 from level hook 5
constexpr uint32_t GM_MSG_REOPEN_DEVICE = 634;
constexpr uint32_t GM_CAR_EFFECTS = 635;  // to the car class once a frame, after the water
constexpr uint32_t GM_ACP_NOTICE = 636;   // to 'A_CP' 0: the cockpit first shows its wrong-way notice
constexpr uint32_t GM_RACE_RESTART = 638;

// ---- Messages: the network race --------------------------------------------------

constexpr uint32_t GMR_NET_PLAYER_LEFT = 1005;  // parameter: the player's lobby record
// The timed start: the received record, whose payload begins with the delay
// in milliseconds (little-endian); GM_NET_RACE_START is the start itself.
constexpr uint32_t GMR_NET_SYNCSTART = 1008;
constexpr uint32_t CAR_MSG_NET_STATE = 1009;
constexpr uint32_t CAR_MSG_NET_IMPULSE = 1010;
constexpr uint32_t GM_NET_RACE_START = 1015;
constexpr uint32_t CAR_MSG_NET_BESTLAP = 1017;

// The options screen and its pages: the tabbed screen gmrScrOptions (opened
// from the main menu and the lobby), the two video pages, the cockpit page
// (which parts of the race cockpit show, previewed on layered pictures), the
// sound page (switches, volumes, quality and music style, most applied at
// once) and the quick-chat page (the seven texts of the quick-chat keys).
// The controllers and key-binding pages are ui/options/ui_opt_control.h's.
// Depends on the menu frame and its page tables, the controls, the user
// settings (store 0), the render hardware's driver and modes, the sound
// device, sound manager and music player, the chat console.
// Errors: a page that cannot be made refuses its start (the frame keeps the
// screen); missing settings read as their defaults' meaning, a missing
// layout key of the cockpit or quick-chat page refuses that page.
// Ownership: the screen's dialog owns every control; the pages keep no
// memory of their own beyond module state reset on each page start.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"

#include <cstdint>

// ---- screen ------------------------------------------------------------------

constexpr int32_t UI_OPTIONS_HEADER = 1700, UI_OPTIONS_ACTION = 1701, UI_OPTIONS_BACK = 1702;
// The tabs in menu slots 0..6: video, cockpit, sound, controllers, key
// bindings, further video, quick chat.
constexpr int32_t UI_OPTIONS_TAB_VIDEO = 1703, UI_OPTIONS_TAB_COCKPIT = 1704, UI_OPTIONS_TAB_SOUND = 1705,
                  UI_OPTIONS_TAB_CONTROLS = 1706, UI_OPTIONS_TAB_KEYS = 1707, UI_OPTIONS_TAB_VIDEO2 = 1708,
                  UI_OPTIONS_TAB_CHAT = 1709;
constexpr int32_t UI_OPTIONS_TABS = 7;

// The screen, pushed in the menu frame. Closing it stores the page shown,
// commits the key bindings, saves the settings file and asks the game's
// system address to apply the video settings again (GM_MSG_REOPEN_DEVICE).
int32_t gmrScrOptions(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// The tab of the page shown (outside the tabs while none is).
int32_t gmrOptionsCurrentPage();

// ---- the rows of the video, sound and cockpit pages ------------------------------
// Rows are not laid out from a section: the first row's rectangle, then each
// further row UI_OPT_ROW_GAP below the one before and UI_OPT_ROW_HEIGHT high.
constexpr float UI_OPT_ROW_GAP = 0.0166667f, UI_OPT_ROW_HEIGHT = 0.0416667f;

// ---- video page ------------------------------------------------------------------

// Rows (each id also its caption's string id): resolution, colour depth,
// window, texture quality, render quality, effects quality, gamma.
constexpr int32_t UI_OPT_VIDEO_RESOLUTION = 10080, UI_OPT_VIDEO_DEPTH = 10081, UI_OPT_VIDEO_WINDOW = 10082,
                  UI_OPT_VIDEO_TEXQUAL = 10083, UI_OPT_VIDEO_RENDERQUAL = 10084, UI_OPT_VIDEO_SFXQUAL = 10085,
                  UI_OPT_VIDEO_GAMMA = 10086;
// The heading and the render driver's name under the rows.
constexpr int32_t UI_OPT_VIDEO_HEADING = 3400, UI_OPT_VIDEO_DRIVER = 3401;
// Smallest size listed.
constexpr int32_t UI_OPT_VIDEO_MIN_WIDTH = 640, UI_OPT_VIDEO_MIN_HEIGHT = 480;

int32_t gmrPageOptVideo(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);

// ---- further video page -------------------------------------------------------------

// Rows: triple buffering, light-map brightness, frame limit; the focused
// row's caption and help text.
constexpr int32_t UI_OPT_VIDEO2_TRIPLE = 10093, UI_OPT_VIDEO2_LMBRIGHT = 10098, UI_OPT_VIDEO2_FPS = 10095;
constexpr int32_t UI_OPT_VIDEO2_NAME = 10110, UI_OPT_VIDEO2_HELP = 10111;
// The frame limits offered besides none: 35, 40, ... 70.
constexpr int32_t UI_OPT_FPS_FIRST = 35, UI_OPT_FPS_LAST = 70, UI_OPT_FPS_STEP = 5;

int32_t gmrPageOptVideo2(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);

// ---- cockpit page -----------------------------------------------------------------

#define UI_OPT_COCKPIT_SECTION "dlgOPT_COCK"
// Rows: standings list, mini-map, direction arrow, chat priority.
constexpr int32_t UI_OPT_COCK_LIST = 10123, UI_OPT_COCK_MAP = 10122, UI_OPT_COCK_ARROW = 10121,
                  UI_OPT_COCK_CHAT = 10120;
// The pictures: the cockpit, then the layers of the arrow, map, list and chat.
constexpr int32_t UI_OPT_COCK_PICTURE = 3500, UI_OPT_COCK_LAYER_ARROW = 3501, UI_OPT_COCK_LAYER_MAP = 3502,
                  UI_OPT_COCK_LAYER_LIST = 3503, UI_OPT_COCK_LAYER_CHAT = 3504, UI_OPT_COCK_NAME = 3505;
#define UI_OPT_COCK_ALL "opt_cock_all"
// A layer's pictures: "opt_cock_<letter>_0" (shown) and "_1" (focused).
#define UI_OPT_COCK_LAYER "opt_cock_%c_%i"
inline constexpr char UI_OPT_COCK_LETTERS[4] = {'a', 'm', 'l', 'c'};  // arrow, map, list, chat
// The blink of the focused option's layer: a period of UI_OPT_COCK_BLINK
// seconds, restarted a quarter in when the focus moves.
constexpr float UI_OPT_COCK_BLINK = 0.5f, UI_OPT_COCK_BLINK_START = 0.25f;
// The blink factor of a timer value: 0.9 sin(2 pi t) + 0.1 while t > 0, else 0.1.
float gmrOptCockpitBlink(float timer);

int32_t gmrPageOptCockpit(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                          gmpADDRESS* self);

// ---- sound page ----------------------------------------------------------------------

// Rows (section "Sound"): effects on, quality, effects volume, music on,
// music volume, music style; the empty static before the device volume.
constexpr int32_t UI_OPT_SOUND_USE = 10201, UI_OPT_SOUND_QUALITY = 10205, UI_OPT_SOUND_VOLUME = 10203,
                  UI_OPT_SOUND_MUSIC = 10207, UI_OPT_SOUND_MUSIC_VOLUME = 10208, UI_OPT_SOUND_STYLE = 10209,
                  UI_OPT_SOUND_SPACER = 10212, UI_OPT_SOUND_DEVICE = 10202;
// The device volume's slider value from the device's volume in dB and back:
// dB x 5 + 100, clamped to 0..100; (value - 100) x 0.2.
int32_t gmrOptSoundDeviceSlider(float dB);
float gmrOptSoundDeviceDb(int32_t value);

int32_t gmrPageOptSound(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);

// ---- quick-chat page -------------------------------------------------------------------

#define UI_OPT_CHAT_SECTION "dlgOPT_CHATMSG"
#define UI_OPT_CHAT_SETTINGS "ChatMessages"
#define UI_OPT_CHAT_KEY "Message%i"  // 1..7
constexpr int32_t UI_OPT_CHAT_MESSAGES = 7;
constexpr int32_t UI_OPT_CHAT_EDIT = 5700;  // + message - 1
constexpr int32_t UI_OPT_CHAT_HEADER = 5707, UI_OPT_CHAT_FRAME = 5708;
constexpr int32_t UI_OPT_CHAT_LENGTH = 60;  // characters of a text

int32_t gmrPageOptChatMsg(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                          gmpADDRESS* self);

// The map info page: the track chooser of the single-race, time-trial,
// championship and lobby screens. An enumeration of the ten tracks, the
// track's overview picture and description; outside the network also the
// track's five pictures with a picture chooser and the closed track's note;
// in a network game (modes 7 host, 8 client) a chat console and chat line
// instead: the host's choice becomes the session's track and is announced in
// the chat once it rests, a client's page follows the session's track.
// Depends on the race choice and track texts (game/level/), the player
// profiles, the lobby's entries of the interface table (the session's track
// and the local player), the chat, the menu frame's page steps and the
// enumeration, static, shot list, chat console and edit controls.
// Errors: the page procedure answers 0 from its creation when a control or
// a layout key is missing (the controls made are destroyed again); a
// missing picture texture is logged and left out.
// Ownership: the page stores nothing but the announcement flag; the chat
// history it shows is the chat's.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"

#include <cstdint>

struct fontFONT;

// ---- controls and texts --------------------------------------------------------

// The page's layout section and controls (the descriptor list gmrDescMapInfo).
#define UI_MAPINFO_SECTION "dlgMAPINFO"
constexpr int32_t UI_MAPINFO_SHOTS = 2100, UI_MAPINFO_SHOT_ENUM = 2101, UI_MAPINFO_SHOTS_LABEL = 2102,
                  UI_MAPINFO_INFO = 2103, UI_MAPINFO_TRACK_ENUM = 2104, UI_MAPINFO_VIEW = 2105,
                  UI_MAPINFO_CLOSED = 2106, UI_MAPINFO_CHAT = 2107, UI_MAPINFO_CHAT_EDIT = 2108;

// The overview picture sits this far left and up of its layout rectangle.
constexpr float UI_MAPINFO_VIEW_SHIFT_X = -0.125f, UI_MAPINFO_VIEW_SHIFT_Y = -0.16666667f;
// The part of every track picture the lists show (the slide show's).
inline constexpr gmpRECT UI_MAPINFO_SHOT_REGION{0.109375f, 0.203125f, 0.890625f, 0.79296875f};
// The picture strips' step (a small picture's width).
constexpr float UI_MAPINFO_SHOT_STEP = 0.1275f;
// The chat: lines kept and shown, the kinds shown, their lifetime; the
// line's caption split and longest text.
constexpr int32_t UI_MAPINFO_CHAT_LINES = 7, UI_MAPINFO_CHAT_KINDS = 1;
constexpr float UI_MAPINFO_CHAT_LIFETIME = 10.0f;
constexpr float UI_MAPINFO_CHAT_SPLIT = 0.1f;
constexpr int32_t UI_MAPINFO_CHAT_MAX = 63;
// The host's announcement waits this long after the last change, seconds.
constexpr float UI_MAPINFO_ANNOUNCE_DELAY = 2.0f;

// ---- page ----------------------------------------------------------------------

// The page procedure (a gmrPAGEPROC: user data is the screen dialog, self
// the screen's address).
int32_t gmrPageMapInfo(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self);
// Applies the track enum's choice: the pictures, texts and closed note, then
// the session's track (host), nothing more (client) or the current track
// with GMR_UPDATE_ACTION (other modes). The host's change, unless loading,
// arms the announcement on the screen after UI_MAPINFO_ANNOUNCE_DELAY.
void gmrMapInfoSelectTrack(gmpDIALOG* dialog, int32_t loading);
// Whether a host's announcement waits for its timer.
int32_t gmrMapInfoAnnouncePending();
// The fonts the page writes with: the game's small and large fonts, unless
// a test put others in (null puts the game's back).
void gmrMapInfoSetFonts(fontFONT* small, fontFONT* large);

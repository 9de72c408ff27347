// What the lobby screen and its pages share inside ui/multi/ (the screen in
// gmr_lobby.cpp, a page a file as the options' pages are): the texts' and
// table's styles, the controls looked up, the local name and the chat lines,
// a page's chat console and line, the announcement's timer and the layout
// reads. Depends on the message framework, the fonts and the descriptors.
#pragma once

#include "core/messages/gmp.h"
#include "engine/font/font.h"
#include "ui/desc/ui_desc.h"

#include <cstddef>
#include <cstdint>

struct fontFONT;

namespace uilobby {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kTextFlags = FONT_VCENTER | FONT_PROPORTIONAL;               // 0x100001
constexpr uint32_t kHeadFlags = FONT_BOTTOM | FONT_CENTER | FONT_PROPORTIONAL;  // 0x210001
constexpr float kChatLifetime = 10.0f;
constexpr int32_t kChatKinds = 1, kChatPanel = 1;
constexpr int32_t kTextMax = 96;
// Announcement bits of the pages.
constexpr int32_t kBit1 = 1, kBit2 = 2;

// The screen's dialog while it is open (the race page draws its skin cells in it).
extern gmpDIALOG* g_dialog;

const char* text(int32_t id);
vekPtrInt literal(const char* s);
gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id);
gmpADDRESS* enumOf(gmpDIALOG* d, int32_t id);
int32_t enumValue(gmpDIALOG* d, int32_t id);
fontFONT* smallFont();
fontFONT* largeFont();
// The local player's lobby name, terminated.
void localName(char* out, size_t size);
// A chat line of a language string taking one name ("%s") or one number ("%d").
void postNamed(int32_t id, const char* name);
void postLocalNamed(int32_t id);
// The announcement: posted once every change rested UI_LOBBY_ANNOUNCE_DELAY.
void restartAnnounce(gmpADDRESS* screen);
// Every page's chat console and line: the console in its style, the line
// with the local name and the caption after it.
void setUpChat(gmpDIALOG* d, int32_t consoleId, int32_t capacity, int32_t editId, int32_t captionId, float split);
void chatLine(gmpADDRESS* edit);
// The console re-placed at its laid-out rectangle.
void placeChat(gmpDIALOG* d, int32_t consoleId);
// A control's caption as its descriptor list names it.
vekPtrInt captionOf(const gmrCTRLDESC* list, int32_t id);
// A control made focusable or not (its other flags kept).
void setFocusable(gmpADDRESS* a, bool on);
bool notifiedBy(const gmpADDRESS* sender, uint32_t classId, int32_t id);
// A layout key of the session store: false when it is missing.
bool layoutFloat(const char* section, const char* key, float* out);
bool layoutInt(const char* section, const char* key, int32_t* out);
bool inRange(int32_t v, int32_t low, int32_t high);

}  // namespace uilobby

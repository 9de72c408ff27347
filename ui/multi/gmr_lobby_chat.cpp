// The lobby's chat page: the local player's name and colour, the chat
// console with its scroll bar and the line.
// Depends on the lobby state, the controls, the chat and the lobby's shared
// helpers.
#include "ui/multi/ui_multi_lobby.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "services/net/net.h"
#include "ui/chat/ui_chat.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/menus/ui_mapinfo.h"
#include "ui/multi/ui_multi_lobby_local.h"
#include "ui/options/ui_options.h"
#include "ui/panel/ui_panel.h"
#include "ui/sound/ui_sound.h"
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

using namespace uilobby;

// ---- state -----------------------------------------------------------------

namespace {

// False while a colour change still waits for its chat line. Names don't use it, since nameLeft
// posts them at once.
bool g_chatAnnounced = true;

// ---- internal functions ----------------------------------------------------

bool chatCreate(gmpDIALOG* d) {
  for (const gmrCTRLDESC* c = gmrDescLobbyChat; c->layout; ++c)
    if (!gmrCreateControl(d, c, c->classId == GM_CLASS_CHAT ? UI_ITEM_SHOWN : UI_ITEM_FOCUSABLE)) return false;
  gmpADDRESS* name = item(d, GM_CLASS_EDIT, UI_LOBBY_NAME);
  gmrEditSetup(name, captionOf(gmrDescLobbyChat, UI_LOBBY_NAME), smallFont(), 0.1f, 0, 0);
  gmrEditSetMaxLength(name, UI_LOBBY_NAME_MAX);
  gmrEditSetAlign(name, FONT_CENTER);
  gmpADDRESS* colours = enumOf(d, UI_LOBBY_COLOUR);
  gmrEnumSetup(colours, captionOf(gmrDescLobbyChat, UI_LOBBY_COLOUR), nullptr, 0.5f, 1);
  for (int32_t c = 0; c < GM_RACENET_COLOURS; ++c) {
    // The value is the colour index itself, which storeChat and chatNotify hand straight to the
    // lobby.
    const int32_t index = gmrEnumAddItem(colours, UI_TEXT_NET_COLOUR[c], c);
    // Sets the top byte to make the tint opaque: 0x00336699 becomes 0xFF336699.
    gmrEnumSetItemTint(colours, index, gmPlayerGetColor(c) | 0xFF000000u);
  }
  setUpChat(d, UI_LOBBY_CHAT_CHAT, 50, UI_LOBBY_CHAT_EDIT, UI_TEXT_LOBBY_CHAT_CAPTION, 0.1f);
  // setUpChat passes its one capacity for both counts, here 50 and 50. This page needs 50 and 14,
  // so the console is set up again, and this call has to come second.
  gmrChatConsoleSetup(item(d, GM_CLASS_CHAT, UI_LOBBY_CHAT_CHAT), kChatKinds, smallFont(), kTextFlags, 50, 14,
                      UI_CHAT_TOP, kChatLifetime, kChatPanel);
  if (!gmrLayoutControls(d, gmrDescLobbyChat, UI_LOBBY_CHAT_SECTION)) return false;
  // Both keys are required; if either is missing from the section, the page fails to open.
  int32_t left = 0, width = 0;
  if (!layoutInt(UI_LOBBY_CHAT_SECTION, UI_KEY_SCROLL_LEFT_SHIFT, &left) ||
      !layoutInt(UI_LOBBY_CHAT_SECTION, UI_KEY_SCROLL_WIDHT, &width))
    return false;
  placeChat(d, UI_LOBBY_CHAT_CHAT);
  gmpADDRESS* console = item(d, GM_CLASS_CHAT, UI_LOBBY_CHAT_CHAT);
  if (!gmrChatConsoleAttachScrollBar(console, UI_LOBBY_CHAT_SCROLL, UI_LOBBY_SCROLL_WIDTH)) return false;
  // The bar's left edge and width: the keys over the reference screen's
  // height (not its width), its height the console's. The reference's, not
  // the screen's: over the screen's own height the bar would move across
  // the console as the display grows.
  gmpADDRESS* bar = item(d, GM_CLASS_SCROLLBAR, UI_LOBBY_CHAT_SCROLL);
  if (bar) {
    constexpr auto sh = static_cast<float>(UI_LAYOUT_REF_H);
    // Dividing by the height lets x go beyond 1. Were the reference height 600, a left of 630 and
    // a width of 15 would give 1.05 to 1.075.
    const gmpRECT place{static_cast<float>(left) / sh, bar->rect.y0, static_cast<float>(left + width) / sh,
                        bar->rect.y1};
    gmpSetRect(bar, &place);
  }
  return true;
}

// The scroll bar comes from the attach call, not from the descriptor list, so it is destroyed
// separately. It is looked up first because chatCreate may have failed before attaching it.
void chatDestroy(gmpDIALOG* d) {
  gmrDestroyControls(d, gmrDescLobbyChat);
  if (item(d, GM_CLASS_SCROLLBAR, UI_LOBBY_CHAT_SCROLL))
    gmpDestroyAddress(GM_CLASS_SCROLLBAR, UI_LOBBY_CHAT_SCROLL);
}

// Stores the colour and the name without any chat line. An empty name field keeps the lobby's
// present name. Must run before chatDestroy, as it reads the controls.
void storeChat(gmpDIALOG* d) {
  char typed[kTextMax] = "";
  gmrEditGetText(item(d, GM_CLASS_EDIT, UI_LOBBY_NAME), typed, sizeof typed);
  // Cuts the name to UI_LOBBY_NAME_MAX characters, which relies on kTextMax being larger than
  // that.
  typed[UI_LOBBY_NAME_MAX] = '\0';
  gmRaceNet_SetLocalColour(enumValue(d, UI_LOBBY_COLOUR));
  if (typed[0]) gmRaceNet_SetLocalName(typed);
}

int32_t chatInit(gmpDIALOG* d, gmpADDRESS* self) {
  g_chatAnnounced = true;
  if (!d || !chatCreate(d)) {
    vekError("Lobby: the chat page cannot be made from %s", UI_LOBBY_CHAT_SECTION);
    chatDestroy(d);
    return 0;
  }
  const gmPLAYER* profile = gmPlayerGetCurrent();
  int32_t colour = gmRaceNet_GetPlayerColour(0);
  // A colour outside the table is shown as entry 0.
  if (!inRange(colour, 0, GM_RACENET_COLOURS - 1)) colour = 0;
  gmrEnumSetCurrentByValue(enumOf(d, UI_LOBBY_COLOUR), colour, 0);
  char name[kTextMax];
  localName(name, sizeof name);
  // Without a lobby name the field offers the profile's. The lobby doesn't have it yet: it gets it
  // from nameLeft or storeChat.
  if (!name[0] && profile) std::snprintf(name, sizeof name, "%s", profile->name);
  gmrEditSetText(item(d, GM_CLASS_EDIT, UI_LOBBY_NAME), name);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

// Takes over and announces a changed name. It runs both on the field's notification and when the
// field is left; once the lobby holds the typed name, the comparison stops a second line. An empty
// field changes nothing.
void nameLeft(gmpADDRESS* field) {
  char typed[kTextMax] = "", name[kTextMax];
  gmrEditGetText(field, typed, sizeof typed);
  typed[UI_LOBBY_NAME_MAX] = '\0';
  localName(name, sizeof name);
  if (!typed[0] || std::strcmp(typed, name) == 0) return;
  gmRaceNet_SetLocalName(typed);
  postNamed(UI_TEXT_LOBBY_NEW_NAME, typed);
}

int32_t chatNotify(gmpDIALOG* d, gmpADDRESS* sender) {
  if (notifiedBy(sender, GM_CLASS_EDIT, UI_LOBBY_NAME)) {
    nameLeft(sender);
  } else if (notifiedBy(sender, GM_CLASS_ENUM, UI_LOBBY_COLOUR)) {
    // Each new choice restarts the delay, so stepping through several colours ends in one chat
    // line, while the lobby gets every step at once.
    restartAnnounce(d->self);
    gmRaceNet_SetLocalColour(enumValue(d, UI_LOBBY_COLOUR));
    g_chatAnnounced = false;
  } else if (notifiedBy(sender, GM_CLASS_EDIT, UI_LOBBY_CHAT_EDIT)) {
    chatLine(sender);
  }
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrPageLobbyChat(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  (void)param;
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return chatInit(d, self);
    case GMP_TERM_DIALOG:
      // The host posts a waiting colour line before the page goes. After a tab change by the host
      // the flag is already true, because the screen sent GMR_MAP_ANNOUNCE first, so the line
      // isn't repeated.
      if (gmIsNetHost() && !g_chatAnnounced) postLocalNamed(UI_TEXT_LOBBY_NEW_COLOUR);
      storeChat(d);
      chatDestroy(d);
      return 1;
    case GMP_NOTIFY: return chatNotify(d, sender);
    case GMR_EDIT_LEAVE:
      // The chat line is an edit field too, so leaving it must not be taken for a name change.
      if (notifiedBy(sender, GM_CLASS_EDIT, UI_LOBBY_NAME)) nameLeft(sender);
      return 1;
    case GMR_MAP_ANNOUNCE:
      // The announcement can arrive with no colour change, for instance when the host changes
      // tabs; the flag keeps it silent then.
      if (!g_chatAnnounced) postLocalNamed(UI_TEXT_LOBBY_NEW_COLOUR);
      g_chatAnnounced = true;
      return 1;
    // Saves a name still in the field when the lobby locks, even if nameLeft has not run for it.
    case GMR_NET_LOCK: storeChat(d); return 1;
    default: return 0;
  }
}

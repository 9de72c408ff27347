// The lobby's car restrictions page: the host's rule a car type (not
// allowed, or allowed up to an upgrade level), shown to the clients, and the
// chat.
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

constexpr uint32_t kRuleHead1 = FONT_BOTTOM | FONT_PROPORTIONAL;  // 0x200001

// False while a changed rule still waits for its chat line. It starts true so that opening the
// page announces nothing.
bool g_rulesAnnounced = true;

// ---- internal functions ----------------------------------------------------

gmpADDRESS* ruleEnum(gmpDIALOG* d, int32_t type) { return enumOf(d, UI_LOBBY_RULE_CAR1 + type); }

// The index of a car's rule: not allowed, or allowed up to level n at n + 1.
int32_t ruleIndex(int32_t type) {
  // Level 0 gives index 1 and level 2 gives index 3, while index 0 is kept for a car that is not
  // allowed. The clamp holds the index within the items rulesCreate adds, whatever level the
  // session carries.
  return gmRaceNet_IsCarEnabled(type) ? std::clamp(gmRaceNet_GetCarMaxUpgrade(type), 0, GM_RACENET_LEVEL_MAX) + 1
                                      : 0;
}

void showRules(gmpDIALOG* d, int32_t animate) {
  for (int32_t type = 0; type < GM_CAR_COUNT; ++type)
    gmrEnumSetCurrent(ruleEnum(d, type), ruleIndex(type), animate);
}

// The reverse of ruleIndex, host only: index 3 is stored as allowed up to level 2, and index 0 as
// not allowed with level 0.
void storeRules(gmpDIALOG* d) {
  if (!gmIsNetHost()) return;
  int32_t enabled[GM_CAR_COUNT], maxUpgrade[GM_CAR_COUNT];
  for (int32_t type = 0; type < GM_CAR_COUNT; ++type) {
    gmpADDRESS* e = ruleEnum(d, type);
    const int32_t index = gmrEnumGetCurrent(e);
    // Each item's value is its own text id, so the first item's id means not allowed.
    enabled[type] = gmrEnumGetValue(e, index) != UI_TEXT_NETJOIN_CAR_ITEM[0];
    maxUpgrade[type] = enabled[type] ? index - 1 : 0;
  }
  // The rules are gathered first and handed over in one call for all car types.
  gmRaceNet_SetCarRules(enabled, maxUpgrade);
}

bool rulesCreate(gmpDIALOG* d) {
  // A client can read the rules but cannot focus them. The chat's edit field below stays focusable
  // for both.
  const uint32_t choose = gmIsNetHost() ? UI_ITEM_FOCUSABLE : UI_ITEM_SHOWN;
  for (const gmrCTRLDESC* c = gmrDescLobbyCarRestr; c->layout; ++c) {
    const uint32_t flags = c->classId == GM_CLASS_ENUM   ? choose
                           : c->classId == GM_CLASS_EDIT ? UI_ITEM_FOCUSABLE
                                                         : UI_ITEM_SHOWN;
    if (!gmrCreateControl(d, c, flags)) return false;
  }
  for (int32_t type = 0; type < GM_CAR_COUNT; ++type) {
    gmpADDRESS* e = ruleEnum(d, type);
    gmrEnumSetup(e, captionOf(gmrDescLobbyCarRestr, UI_LOBBY_RULE_CAR1 + type), nullptr, 0.5f, 1);
    // One item for not allowed and one for each level from 0 to the highest, hence the two beyond
    // GM_RACENET_LEVEL_MAX. Their order must agree with ruleIndex.
    for (int32_t i = 0; i <= GM_RACENET_LEVEL_MAX + 1; ++i)
      gmrEnumAddItem(e, UI_TEXT_NETJOIN_CAR_ITEM[i], UI_TEXT_NETJOIN_CAR_ITEM[i]);
  }
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_LOBBY_RULE_HEAD1), largeFont(), kRuleHead1, kWhite, 0);
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_LOBBY_RULE_HEAD2), largeFont(), kHeadFlags, kWhite, 0);
  setUpChat(d, UI_LOBBY_RULES_CHAT, 7, UI_LOBBY_RULES_EDIT, UI_TEXT_MAPINFO_CHAT_CAPTION, 0.1f);
  // The controls are laid out once they have all been made, and the chat is placed after them.
  if (!gmrLayoutControls(d, gmrDescLobbyCarRestr, UI_LOBBY_RULES_SECTION)) return false;
  placeChat(d, UI_LOBBY_RULES_CHAT);
  return true;
}

int32_t rulesInit(gmpDIALOG* d, gmpADDRESS* self) {
  g_rulesAnnounced = true;
  // Without a session there are no rules to show. Nothing has been made yet, so nothing has to be
  // destroyed.
  if (!gmIsNetHost() && !gmIsNetClient()) return 0;
  if (!d || !rulesCreate(d)) {
    vekError("Lobby: the car restrictions page cannot be made from %s", UI_LOBBY_RULES_SECTION);
    gmrDestroyControls(d, gmrDescLobbyCarRestr);
    return 0;
  }
  // The first showing is not animated. Later changes from the host are, through
  // GMR_NET_SESSION_DATA.
  showRules(d, 0);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

int32_t rulesNotify(gmpDIALOG* d, gmpADDRESS* sender) {
  if (notifiedBy(sender, GM_CLASS_EDIT, UI_LOBBY_RULES_EDIT)) {
    chatLine(sender);
    return 1;
  }
  // The host test is part of the loop's condition, so on a client a notification from a rule field
  // changes nothing.
  for (int32_t type = 0; type < GM_CAR_COUNT && gmIsNetHost(); ++type) {
    if (!notifiedBy(sender, GM_CLASS_ENUM, UI_LOBBY_RULE_CAR1 + type)) continue;
    const int32_t index = gmrEnumGetCurrent(sender);
    const bool allowed = gmrEnumGetValue(sender, index) != UI_TEXT_NETJOIN_CAR_ITEM[0];
    restartAnnounce(d->self);
    // Just the changed car's rule goes into the session, at once. The chat line waits, so changing
    // several cars in a row gives one announcement.
    gmRaceNet_SetCarRule(type, allowed ? 1 : 0, allowed ? index - 1 : 0);
    g_rulesAnnounced = false;
  }
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrPageLobbyCarRestr(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                             gmpADDRESS* self) {
  (void)param;
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return rulesInit(d, self);
    case GMP_TERM_DIALOG:
      // Leaving the page does not lose an announcement that was still waiting.
      if (gmIsNetHost() && !g_rulesAnnounced) gmrChatPost(0, "%s", text(UI_TEXT_LOBBY_RULES_CHANGED));
      // The rules are read from the controls, so this has to come before they are destroyed.
      storeRules(d);
      gmrDestroyControls(d, gmrDescLobbyCarRestr);
      return 1;
    case GMP_NOTIFY: return rulesNotify(d, sender);
    case GMR_MAP_ANNOUNCE:
      if (!g_rulesAnnounced) gmrChatPost(0, "%s", text(UI_TEXT_LOBBY_RULES_CHANGED));
      g_rulesAnnounced = true;
      return 1;
    case GMR_NET_SESSION_DATA:
      // The host is left out: its fields are the source of the rules, and setting them from the
      // session is meant for clients.
      if (gmIsNetClient()) showRules(d, 1);
      return 1;
    case GMR_NET_LOCK: storeRules(d); return 1;
    default: return 0;
  }
}

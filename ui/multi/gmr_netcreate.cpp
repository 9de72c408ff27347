// The network create screen: the session options page and the player
// information page (the join screen's too), the host through the network
// layer with the lobby's session block, and the lobby screen after it; the
// settings, port and field helpers both network screens share.
// Depends on the user settings, the player profiles, the lobby state, the
// network table's host call, the network library's providers and local
// addresses, the menu frame and its pages, the controls and the player panel.
#include "ui/multi/ui_multi.h"
#include "ui/multi/ui_multi_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "services/net/net.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/panel/ui_panel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// ---- shared helpers ----------------------------------------------------------

namespace uimulti {

namespace {

// Every ASCII letter and the punctuation a port refuses.
constexpr char kPortRefused[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz" UI_NET_PORT_REFUSED;

}  // namespace

void setSettingInt(const char* section, const char* key, int32_t value) {
  vekCfgSetInt(VEKCFG_APP, section, key, value);
}

// Gives an empty string for a key that is not there. The last byte is set to zero in either case,
// so the caller gets a terminated text however long the stored one is.
void settingText(const char* section, const char* key, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  buffer[0] = '\0';
  if (vekCfgHasKey(VEKCFG_APP, section, key)) vekCfgGetString(VEKCFG_APP, section, key, buffer, size);
  buffer[size - 1] = '\0';
}

// A null text is stored as an empty one.
void setSettingText(const char* section, const char* key, const char* text) {
  vekCfgSetString(VEKCFG_APP, section, key, text ? text : "");
}

gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}

// The buffer is emptied first, so a read that writes nothing leaves an empty string and not old
// contents.
void editText(gmpDIALOG* d, int32_t id, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  buffer[0] = '\0';
  gmrEditGetText(item(d, GM_CLASS_EDIT, id), buffer, size);
}

void setUpPort(gmpADDRESS* edit) {
  gmrEditSetRefused(edit, kPortRefused);
  gmrEditSetPlaceholder(edit, UI_TEXT_NET_PORT_HINT);
}

// A stored 0 or a number out of range is shown as an empty field. gmrNetPortValue reads an empty
// field as 0, so no port chosen survives being shown and stored again.
void showPort(gmpADDRESS* edit) {
  const int32_t port = vekCfgIntOr(VEKCFG_APP, UI_NET_SECTION, UI_NET_PORT, 0);
  char text[16] = "";
  if (port > 0 && port <= UI_NET_PORT_MAX) std::snprintf(text, sizeof text, "%d", static_cast<int>(port));
  gmrEditSetText(edit, text);
}

// Returns 1 when the port was stored, and 0 when the field is missing or its text is refused.
// After a refusal the settings keep the former port.
int32_t storePort(gmpDIALOG* d, int32_t id) {
  gmpADDRESS* edit = item(d, GM_CLASS_EDIT, id);
  if (!edit) return 0;
  char text[16];
  editText(d, id, text, sizeof text);
  const int32_t port = gmrNetPortValue(text);
  if (port < 0) {
    vekWarning("Network: the port %s is refused (0..%d)", text, static_cast<int>(UI_NET_PORT_MAX));
    return 0;
  }
  setSettingInt(UI_NET_SECTION, UI_NET_PORT, port);
  return 1;
}

// Gives the provider's name when the network library lists the id from the settings, and otherwise
// an empty text.
void providerName(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  buffer[0] = '\0';
  const int32_t wanted = vekCfgIntOr(VEKCFG_APP, UI_NET_SECTION, UI_NET_PROVIDER, 0);
  int32_t ids[UI_NET_PROVIDERS] = {};
  const int32_t count = netSuppProvGetList(ids, UI_NET_PROVIDERS);
  // Bounded by the array as well as by the count, in case the library reports more providers than
  // fit. The id itself is checked too before it selects a name.
  for (int32_t i = 0; i < count && i < UI_NET_PROVIDERS; ++i)
    if (ids[i] == wanted && wanted >= 0 && wanted < UI_NET_PROVIDERS) {
      vekGetString(vekCurTable, UI_TEXT_NET_PROVIDER[wanted], buffer, size);
      return;
    }
}

// A row without a caption gets a split of 0, which leaves the whole width to the text. setUpEnum
// follows the same rule.
void setUpEdit(gmpADDRESS* edit, const gmrCTRLDESC& row, int32_t length, int32_t readOnly) {
  gmrEditSetup(edit, row.stringId, nullptr, row.stringId ? kSplit : 0.0f, 0, readOnly);
  gmrEditSetMaxLength(edit, length);
  gmrEditSetAlign(edit, FONT_CENTER);
}

void setUpEnum(gmpADDRESS* field, const gmrCTRLDESC& row) {
  gmrEnumSetup(field, row.stringId, nullptr, row.stringId ? kSplit : 0.0f, 1);
}

}  // namespace uimulti

using namespace uimulti;

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kDim = 0xD0D0D0;
constexpr uint32_t kBpsInfoFlags = FONT_RIGHT | FONT_PROPORTIONAL;
constexpr uint32_t kAddressFlags = FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kNoteFlags = FONT_BOTTOM | FONT_PROPORTIONAL;
constexpr int32_t kTextMax = 128;

// In the order of the tabs: the tab buttons get the ids UI_NETCREATE_TAB_OPTS + i, and i is the
// page's place here.
constexpr gmrPAGEPROC kPages[UI_NETCREATE_TABS] = {gmrPageNetCreateOpts, gmrPageNetPlayerInfo};
// Kept between openings of the screen, which is why init sets it afresh.
gmrPAGES g_pages{kPages, UI_NETCREATE_TABS, UI_NETCREATE_TAB_OPTS, 0};
// The options page's bandwidth level, whose player count is enabled.
int32_t g_level = 0;

// ---- internal functions: the options page -----------------------------------

gmpADDRESS* playersOf(gmpDIALOG* d, int32_t level) {
  // There is one player count field for each bandwidth level, with ids that follow one another.
  // They differ in how many players they offer, and the clamp keeps a bad level from reaching
  // another control's id.
  return item(d, GM_CLASS_ENUM, UI_NETCREATE_MAX_PLAYERS + gmNetBpsClamp(level));
}

// The value of the current item, not its position: a player count field that starts at 2 gives 2
// for its first item.
int32_t chosen(gmpADDRESS* field) { return gmrEnumGetValue(field, gmrEnumGetCurrent(field)); }

// Makes and styles the page's controls in table order, then lays them out. On failure the controls
// made so far remain for the caller to destroy.
bool createOpts(gmpDIALOG* d) {
  for (const gmrCTRLDESC* c = gmrDescNetCreateOpts; c->layout; ++c) {
    const bool isStatic = c->classId == GM_CLASS_STATIC;
    if (!gmrCreateControl(d, c, isStatic ? UI_ITEM_SHOWN : UI_ITEM_FOCUSABLE)) return false;
    gmpADDRESS* a = item(d, c->classId, c->id);
    if (c->classId == GM_CLASS_EDIT) {
      switch (c->id) {
        case UI_NETCREATE_NAME:
          setUpEdit(a, *c, UI_NET_NAME_MAX, 0);
          gmrEditShowCount(a, 1);  // a longer stored name is cut: the limit is said where it is typed
          break;
        case UI_NETCREATE_PORT: setUpEdit(a, *c, UI_NET_PORT_DIGITS, 0); break;
        case UI_NETCREATE_PROVIDER:
        // Shown for information, so these two are read-only.
        case UI_NETCREATE_IP_LABEL: setUpEdit(a, *c, kLongField, 1); break;
        // An edit field this function does not know fails the page, so a row added to the table
        // needs a case here.
        default: return false;
      }
    } else if (c->classId == GM_CLASS_ENUM) {
      setUpEnum(a, *c);
    } else if (c->id == UI_NETCREATE_BPS_INFO) {
      gmrStaticSetStyle(a, gmGetFont(GM_FONT_SMALL), kBpsInfoFlags, kDim, 0);
    } else {
      gmrStaticSetStyle(a, gmGetFont(GM_FONT_SMALL), kAddressFlags, kDim, 0);
    }
  }
  return gmrLayoutControls(d, gmrDescNetCreateOpts, UI_NETCREATE_SECTION) != 0;
}

// Enables the level's player count field but disables no other. Callers must have turned the
// former one off first.
void showLevel(gmpDIALOG* d, int32_t level) {
  gmrStaticSetText(item(d, GM_CLASS_STATIC, UI_NETCREATE_BPS_INFO), UI_TEXT_NET_BPS_INFO[gmNetBpsClamp(level)]);
  gmpEnableAddress(playersOf(d, level), 1);
}

// Fills the freshly made controls from the settings. The items have to be added before a current
// value is chosen from them.
void fillOpts(gmpDIALOG* d) {
  char text[kTextMax];
  settingText(UI_NET_SECTION, UI_NET_SESSION_NAME, text, sizeof text);
  gmrEditSetText(item(d, GM_CLASS_EDIT, UI_NETCREATE_NAME), text);
  gmpADDRESS* port = item(d, GM_CLASS_EDIT, UI_NETCREATE_PORT);
  setUpPort(port);
  showPort(port);
  providerName(text, sizeof text);
  gmrEditSetText(item(d, GM_CLASS_EDIT, UI_NETCREATE_PROVIDER), text);
  gmpADDRESS* bps = item(d, GM_CLASS_ENUM, UI_NETCREATE_BPS);
  for (int32_t level = 0; level < UI_NET_BPS_LEVELS; ++level)
    gmrEnumAddItem(bps, UI_TEXT_NET_BPS_ITEM[level], level);
  // A missing setting means the highest level, and a number out of range is brought back to an
  // existing one.
  g_level = gmNetBpsClamp(vekCfgIntOr(VEKCFG_APP, UI_NET_MULTI_SECTION, UI_NET_BPS_LEVEL, UI_NET_BPS_LEVELS - 1));
  gmrEnumSetCurrentByValue(bps, g_level, 0);
  // The single stored player count serves all the levels' fields, and is capped for each below.
  const int32_t wanted = vekCfgIntOr(VEKCFG_APP, UI_NET_SECTION, UI_NET_MAX_PLAYERS, UI_NET_PLAYERS_MAX);
  for (int32_t level = 0; level < UI_NET_BPS_LEVELS; ++level) {
    gmpADDRESS* field = playersOf(d, level);
    for (int32_t n = UI_NET_PLAYERS_MIN; n <= UI_NET_MAX_PLAYERS_OF_LEVEL[level]; ++n) {
      char count[8];
      std::snprintf(count, sizeof count, "%d", static_cast<int>(n));
      gmrEnumAddItem(field, reinterpret_cast<vekPtrInt>(count), n);
    }
    // If a level allows 4 players and 8 are stored, its field shows 4, while a level that allows 8
    // keeps the 8.
    gmrEnumSetCurrentByValue(field, gmrNetPlayersForLevel(wanted, level), 0);
    // Every level's field starts disabled. showLevel after the loop turns on the current one, and
    // would be undone if it came earlier.
    gmpEnableAddress(field, 0);
  }
  showLevel(d, g_level);
  gmpADDRESS* lag = item(d, GM_CLASS_ENUM, UI_NETCREATE_MAX_LAG);
  for (int32_t id : UI_TEXT_NET_MAX_LAG_ITEM) {
    char number[16] = "";
    vekGetString(vekCurTable, id, number, sizeof number);
    // The item's value is read from its own text, so the text must begin with the number. A text
    // without one would count as 0.
    gmrEnumAddItem(lag, id, static_cast<int32_t>(std::strtol(number, nullptr, 10)));
  }
  gmrEnumSetCurrentByValue(lag, vekCfgIntOr(VEKCFG_APP, UI_NET_MULTI_SECTION, UI_NET_MAX_LAG, 0), 0);
  // The local addresses, each on a line of its own.
  std::string lines;
  // Stops at the room on the page or at the last address, whichever comes first. An address the
  // library cannot give is passed over.
  for (int32_t i = 0; i < UI_NETCREATE_ADDRESSES && i < netSystemGetNLocalAddr(); ++i)
    if (const char* address = netSystemGetLocalAddr(i)) lines += std::string(address) + "\n";
  gmrStaticPrintf(item(d, GM_CLASS_STATIC, UI_NETCREATE_IP_LIST), "%s", lines.c_str());
}

// The chosen level's player count carried over to the new level, capped.
void changeLevel(gmpDIALOG* d) {
  // The old field is read and disabled while g_level still names it. Once g_level has changed
  // there would be no telling which field was enabled.
  gmpADDRESS* before = playersOf(d, g_level);
  const int32_t players = chosen(before);
  gmpEnableAddress(before, 0);
  // g_level follows the bandwidth choice, and storeOpts saves it from here and not from the
  // control.
  g_level = gmNetBpsClamp(chosen(item(d, GM_CLASS_ENUM, UI_NETCREATE_BPS)));
  showLevel(d, g_level);
  // Going from a level with 8 players to one that allows 4 leaves 4 chosen. Going back up then
  // keeps 4, since the count is taken from the field just left.
  gmrEnumSetCurrentByValue(playersOf(d, g_level), gmrNetPlayersForLevel(players, g_level), 0);
}

void storeOpts(gmpDIALOG* d) {
  // Without the name field the page was not made, and storing would replace good settings with
  // empty ones.
  if (!item(d, GM_CLASS_EDIT, UI_NETCREATE_NAME)) return;
  char name[kTextMax];
  editText(d, UI_NETCREATE_NAME, name, sizeof name);
  // An empty session name is replaced by the default text, so the settings do not get a nameless
  // session.
  if (!name[0]) vekGetString(vekCurTable, DROVAK_TEXT_SESSION_NAME, name, sizeof name);
  setSettingText(UI_NET_SECTION, UI_NET_SESSION_NAME, name);
  // A refused port is passed over here and the other choices are still stored. host checks the
  // port again, since it must not go on with a refused one.
  storePort(d, UI_NETCREATE_PORT);
  setSettingInt(UI_NET_MULTI_SECTION, UI_NET_MAX_LAG, chosen(item(d, GM_CLASS_ENUM, UI_NETCREATE_MAX_LAG)));
  setSettingInt(UI_NET_MULTI_SECTION, UI_NET_BPS_LEVEL, g_level);
  // Taken from the current level's field. The other levels' counts are dropped.
  setSettingInt(UI_NET_SECTION, UI_NET_MAX_PLAYERS, chosen(playersOf(d, g_level)));
}

// ---- internal functions: the player information page --------------------------

bool createPlayerInfo(gmpDIALOG* d) {
  for (const gmrCTRLDESC* c = gmrDescNetPlayerInfo; c->layout; ++c) {
    if (!gmrCreateControl(d, c, c->classId == GM_CLASS_STATIC ? UI_ITEM_SHOWN : UI_ITEM_FOCUSABLE)) return false;
    gmpADDRESS* a = item(d, c->classId, c->id);
    if (c->id == UI_NETPLAYER_NAME) {
      setUpEdit(a, *c, UI_NET_NAME_MAX, 0);
      gmrEditShowCount(a, 1);
    } else if (c->id == UI_NETPLAYER_COLOUR) setUpEnum(a, *c);
    else gmrStaticSetStyle(a, gmGetFont(GM_FONT_LARGE), kNoteFlags, 0xFFFFFF, 0);
  }
  gmpADDRESS* colours = item(d, GM_CLASS_ENUM, UI_NETPLAYER_COLOUR);
  for (int32_t i = 0; i < UI_NET_COLOURS; ++i) {
    const int32_t index = gmrEnumAddItem(colours, UI_TEXT_NET_COLOUR[i], i);
    // The player colour is given full alpha so that the tint is opaque.
    gmrEnumSetItemTint(colours, index, 0xFF000000u | gmPlayerGetColor(i));
  }
  // The page works without the panel, so failing to make it is not an error.
  if (gmrPlayerPanelCreate(d)) {
    if (const gmPLAYER* profile = gmPlayerGetCurrent()) gmrPlayerPanelSetEx(d, profile, 0, 0);
    gmrPlayerPanelLayout(d);
  }
  return gmrLayoutControls(d, gmrDescNetPlayerInfo, UI_NETPLAYER_SECTION) != 0;
}

// Needs a current player: without one it returns false and the page is not opened.
bool fillPlayerInfo(gmpDIALOG* d) {
  const gmPLAYER* profile = gmPlayerGetCurrent();
  if (!profile) return false;
  gmrEnumSetCurrentByValue(item(d, GM_CLASS_ENUM, UI_NETPLAYER_COLOUR), profile->netColor, 0);
  // A player who has no network name yet is offered the profile's name. It becomes the network
  // name when the page is stored.
  gmrEditSetText(item(d, GM_CLASS_EDIT, UI_NETPLAYER_NAME),
                 profile->netName[0] ? profile->netName : profile->name);
  return true;
}

void storePlayerInfo(gmpDIALOG* d) {
  gmPLAYER* profile = gmPlayerGetCurrent();
  gmpADDRESS* name = item(d, GM_CLASS_EDIT, UI_NETPLAYER_NAME);
  // Also covers a page that was not fully made: without the name field the profile is left alone.
  if (!profile || !name) return;
  // Room for the longest name the field accepts and its terminator.
  char text[UI_NET_NAME_MAX + 1];
  gmrEditGetText(name, text, sizeof text);
  std::snprintf(profile->netName, sizeof profile->netName, "%s", text);
  gmpADDRESS* colours = item(d, GM_CLASS_ENUM, UI_NETPLAYER_COLOUR);
  const int32_t colour = chosen(colours);
  // A value outside the known colours keeps the player's former colour.
  if (colour >= 0 && colour < UI_NET_COLOURS) profile->netColor = colour;
}

// The panel goes only when this page holds the newest one.
void destroyPlayerInfo(gmpDIALOG* d) {
  gmrPlayerPanelRemove(d);
  gmrDestroyControls(d, gmrDescNetPlayerInfo);
}

// ---- internal functions: the screen ------------------------------------------

int32_t init(gmpDIALOG* d, vekPtrInt userData, gmpADDRESS* self) {
  if (!d) return 0;
  // The header and the tab buttons are made before the first page, which is opened through
  // gmrPagesProc at the end and decides the result.
  gmrScreenHeader(d, UI_TEXT_MULTI_CREATE, UI_NETCREATE_HEADER, UI_TEXT_NETCREATE_ACTION, UI_NETCREATE_ACTION,
                  UI_TEXT_BACK, UI_NETCREATE_BACK);
  for (int32_t i = 0; i < UI_NETCREATE_TABS; ++i)
    gmrAddMenuButton(d, i, UI_TEXT_NETCREATE_TAB[i], UI_NETCREATE_TAB_OPTS + i, 1, 0, 1);
  // The game mode is changed only when there is a player to host with.
  if (gmPlayerGetCurrent()) gmSetGameMode(GM_MODE_NET_SERVER);
  // g_pages outlives the screen and may still name the last page shown, so it is reset to make the
  // screen open on the options.
  g_pages = gmrPAGES{kPages, UI_NETCREATE_TABS, UI_NETCREATE_TAB_OPTS, 0};
  return gmrPagesProc(&g_pages, GMP_INIT_DIALOG, nullptr, 0, userData, self);
}

void hostFailed(gmpDIALOG* d) {
  gmrMessageBox(d, UI_TEXT_NETCREATE_HOST_FAILED, UI_TEXT_OK, 0, UI_NETCREATE_FAILED_RESULT);
}

// Both pages' choices stored, the lobby's local player and session block
// made, the session hosted with the block; the lobby after the fade.
void host(gmpDIALOG* d, vekPtrInt userData, gmpADDRESS* self) {
  // Must come first: the page on view has its choices in the controls alone, and
  // gmRaceNet_ReadSettings below works from what is stored. The page that is not on view stored
  // its own when it was closed.
  gmrPagesProc(&g_pages, GMR_STORE_PAGE, nullptr, 0, userData, self);
  // A refused port hosts nothing (the settings keep the port before it).
  if (g_pages.current == UI_NETCREATE_TAB_OPTS) {
    char port[16];
    editText(d, UI_NETCREATE_PORT, port, sizeof port);
    if (gmrNetPortValue(port) < 0) {
      hostFailed(d);
      return;
    }
  }
  gmPLAYER* profile = gmPlayerGetCurrent();
  // The order matters: the settings and the local player have to be in place before the player is
  // published and the session block is built to be sent with the host call.
  gmRaceNet_ReadSettings();
  if (!profile || !gmRaceNet_InitLocalPlayer(profile)) {
    vekWarning("Network create: no player to host with");
    hostFailed(d);
    return;
  }
  gmRaceNet_PublishLocalPlayer();
  uint32_t size = 0;
  const NetDataBlock* block = gmRaceNet_BuildSessionBlock();
  // Without a block there is no data, and the test below treats that like a failed host call.
  const void* data = block ? netDataBlockGetBuffer(block, &size) : nullptr;
  if (!data || !gmNet().gmnHostSession(data, static_cast<int32_t>(size))) {
    hostFailed(d);
    return;
  }
  // Reached only when the session is hosted. Each failure above shows the message and stays on
  // this screen, so the player can correct the choices and try again.
  gmrOpenAfterFade(d, gmrScrLobby);
}

// Returns 1 for a button of the screen itself. With 0 the notification goes on to the pages, which
// handle their own controls and the tabs.
int32_t onButton(gmpDIALOG* d, gmpADDRESS* sender, vekPtrInt userData, gmpADDRESS* self) {
  if (!d || !sender || sender->classId != GM_CLASS_BUTTON) return 0;
  switch (static_cast<int32_t>(sender->number)) {
    case UI_NETCREATE_ACTION: host(d, userData, self); return 1;
    case UI_NETCREATE_BACK: gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN); return 1;
    default: return 0;
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrNetPortValue(const char* text) {
  // An empty text is a valid answer, 0, and differs from the -1 of a refused one.
  if (!text || !text[0]) return 0;
  int32_t value = 0;
  for (const char* p = text; *p; ++p) {
    // The length is checked before the digit is added, so a long row of digits is refused before
    // the value can grow further. Leading zeros count as digits.
    if (*p < '0' || *p > '9' || p - text >= UI_NET_PORT_DIGITS) return -1;
    // "8080" goes through 8, 80 and 808 to 8080, while "80a" stops at the letter with -1.
    value = value * 10 + (*p - '0');
  }
  return value > UI_NET_PORT_MAX ? -1 : value;
}

// Holds the wanted count between the smallest session and the level's most. With limits of 2 and
// 6, a wanted 1 gives 2, 4 stays 4 and 9 gives 6. An unknown level allows just the smallest.
int32_t gmrNetPlayersForLevel(int32_t wanted, int32_t level) {
  const int32_t most =
      level >= 0 && level < UI_NET_BPS_LEVELS ? UI_NET_MAX_PLAYERS_OF_LEVEL[level] : UI_NET_PLAYERS_MIN;
  return wanted < UI_NET_PLAYERS_MIN ? UI_NET_PLAYERS_MIN : wanted > most ? most : wanted;
}

int32_t gmrScrNetCreate(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, userData, self);
    case GMP_NOTIFY:
      if (onButton(d, sender, userData, self)) return 1;
      break;
    case GMR_OPEN_SCREEN: gmrPushScreen(GMR_OPEN_SCREEN.read(param)); return 1;
    // Returns at once, so the message does not reach the pages after the screen has been popped.
    case GMR_CLOSE_SCREEN: gmpPopDialog(d, 1, 1, 1); return 0;
    default: break;
  }
  // Everything not answered above goes to the pages. This includes GMP_TERM_DIALOG, on which the
  // current page stores its choices and destroys its controls.
  gmrPagesProc(&g_pages, message, sender, param, userData, self);
  return 1;
}

int32_t gmrNetCreateCurrentPage() { return g_pages.current; }

int32_t gmrPageNetCreateOpts(uint32_t message, gmpADDRESS* sender, vekPtrInt, vekPtrInt userData,
                             gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG:
      if (!d || !createOpts(d)) {
        vekError("Network create: the options page cannot be made (layout %s)", UI_NETCREATE_SECTION);
        // Removes what was made before the failure, so no half-made page stays on the screen.
        gmrDestroyControls(d, gmrDescNetCreateOpts);
        return 0;
      }
      fillOpts(d);
      gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
      return 1;
    case GMP_TERM_DIALOG:
      // The choices are read from the controls, so they are stored before those are destroyed.
      // Leaving by the tab or the back button therefore keeps them too.
      storeOpts(d);
      gmrDestroyControls(d, gmrDescNetCreateOpts);
      return 1;
    // Stores without closing the page. host uses this before it reads the settings.
    case GMR_STORE_PAGE: storeOpts(d); return 1;
    case GMP_TIMER:
      // The two plain texts cannot be focused themselves, so each is paired on every tick with the
      // field it belongs to.
      gmrFocusColour(d, UI_NETCREATE_BPS, UI_NETCREATE_BPS_INFO);
      gmrFocusColour(d, UI_NETCREATE_IP_LABEL, UI_NETCREATE_IP_LIST);
      return 1;
    case GMP_NOTIFY:
      // The bandwidth is the one field here that others depend on. The rest are read when the page
      // is stored.
      if (sender && sender->classId == GM_CLASS_ENUM && static_cast<int32_t>(sender->number) == UI_NETCREATE_BPS)
        changeLevel(d);
      return 1;
    default: return 1;
  }
}

int32_t gmrPageNetPlayerInfo(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt userData, gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG:
      // The fields are filled only after they have been made. A missing player fails the page just
      // as a missing control does, and both ways clear up below.
      if (!d || !createPlayerInfo(d) || !fillPlayerInfo(d)) {
        vekError("Network player page: it cannot be made (layout %s, a current player)", UI_NETPLAYER_SECTION);
        destroyPlayerInfo(d);
        return 0;
      }
      gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
      return 1;
    case GMP_TERM_DIALOG:
      // As on the options page, the name and colour are taken from the controls before they go.
      storePlayerInfo(d);
      destroyPlayerInfo(d);
      return 1;
    case GMR_STORE_PAGE: storePlayerInfo(d); return 1;
    default: return 1;
  }
}

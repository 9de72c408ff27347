// The map info page: its controls of the mode from the descriptor list, the
// track's pictures and texts, and in a network game the chat line and the
// session's track.
// Depends on the race choice and track texts, the player profiles, the
// lobby's entries of the interface table, the chat, the menu frame and the
// controls.
#include "ui/menus/ui_mapinfo.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/raceui/gm_raceui.h"
#include "ui/chat/ui_chat.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/texts/ui_texts.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kLabel = FONT_BOTTOM | FONT_PROPORTIONAL;
constexpr uint32_t kInfo = FONT_PROPORTIONAL | FONT_SHORTEN;
constexpr uint32_t kClosed = FONT_CENTER | FONT_RIGHT | FONT_PROPORTIONAL;
constexpr uint32_t kChat = FONT_VCENTER | FONT_PROPORTIONAL;
// Holds the longest edit text and its terminator; used for the chat field's caption and for the
// line taken out of it.
constexpr int32_t kCaptionSize = UI_EDIT_MAX_LENGTH + 1;

// Bit 2: the host changed the track and the chat has not been told yet.
constexpr uint32_t kAnnouncePending = 0x4;
// Set by gmrMapInfoSelectTrack and cleared by announce, which makes it safe to call announce when
// nothing is waiting.
uint32_t g_flags = 0;

fontFONT* g_small = nullptr;
fontFONT* g_large = nullptr;
// Kept apart from the pointers so that a font deliberately set to null differs from no fonts
// having been set.
bool g_fontsSet = false;

// ---- internal functions ----------------------------------------------------

fontFONT* smallFont() { return g_fontsSet ? g_small : gmGetFont(GM_FONT_SMALL); }
fontFONT* largeFont() { return g_fontsSet ? g_large : gmGetFont(GM_FONT_LARGE); }

// This list and the next are exclusive: chat controls exist in network modes, the picture controls
// outside them. A control in neither list is on the page in both cases.
bool netControl(int32_t id) { return id == UI_MAPINFO_CHAT || id == UI_MAPINFO_CHAT_EDIT; }
bool localControl(int32_t id) {
  return id == UI_MAPINFO_SHOTS || id == UI_MAPINFO_SHOT_ENUM || id == UI_MAPINFO_SHOTS_LABEL;
}
// Whether the page has the control in the mode.
bool inMode(const gmrCTRLDESC& c, int32_t mode) {
  return gmIsNetMode(mode) ? !localControl(c.id) : !netControl(c.id);
}

gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* trackEnum(gmpDIALOG* d) { return item(d, GM_CLASS_ENUM, UI_MAPINFO_TRACK_ENUM); }

// The chooser's position is turned into the value stored with the item, which setUpStatics made
// the track number.
int32_t chosenTrack(gmpDIALOG* d) {
  gmpADDRESS* field = trackEnum(d);
  return gmrEnumGetValue(field, gmrEnumGetCurrent(field));
}

bool layoutInt(const char* key, int32_t* out) {
  return vekCfgGetIntIfPresent(VEKCFG_SESSION, UI_MAPINFO_SECTION, key, out) != 0;
}

uint32_t flagsOf(const gmrCTRLDESC& c, int32_t mode) {
  // A client sees the track but can't focus the chooser, because the host decides it.
  if (c.id == UI_MAPINFO_TRACK_ENUM) return mode == GM_MODE_NET_CLIENT ? UI_ITEM_SHOWN : UI_ITEM_FOCUSABLE;
  return c.id == UI_MAPINFO_SHOT_ENUM || c.id == UI_MAPINFO_CHAT_EDIT ? UI_ITEM_FOCUSABLE : UI_ITEM_SHOWN;
}

bool createControls(gmpDIALOG* d, int32_t mode) {
  // Stops at the first failure with the earlier controls in place; init removes them.
  for (const gmrCTRLDESC* c = gmrDescMapInfo; c->layout; ++c)
    if (inMode(*c, mode) && !gmrCreateControl(d, c, flagsOf(*c, mode))) return false;
  return true;
}

// The picture list's arrows from the section's bound keys.
bool layoutShotArrows(gmpDIALOG* d) {
  // A single missing key fails the whole layout, and with it the page's initialisation.
  int32_t left = 0, right = 0, up = 0, down = 0, space = 0;
  if (!layoutInt(UI_KEY_SHOT_BOUND_L, &left) || !layoutInt(UI_KEY_SHOT_BOUND_R, &right) ||
      !layoutInt(UI_KEY_SHOT_BOUND_UP, &up) || !layoutInt(UI_KEY_SHOT_BOUND_DN, &down) ||
      !layoutInt(UI_KEY_SHOT_SPACE, &space))
    return false;
  gmpADDRESS* shots = item(d, GM_CLASS_SHOTLIST, UI_MAPINFO_SHOTS);
  gmpRECT list{};
  if (!gmpGetRect(shots, &list)) return false;
  const auto w = static_cast<float>(UI_LAYOUT_REF_W), h = static_cast<float>(UI_LAYOUT_REF_H);
  const float gap = static_cast<float>(space) / w;
  // The strips fill the space between the outer bounds and the list, less one gap on each side.
  // With the list ending at 0.80 and a gap of 0.01, the right strip starts at 0.81.
  const gmpRECT leftStrip{static_cast<float>(left) / w, static_cast<float>(up) / h, list.x0 - gap,
                          static_cast<float>(down) / h};
  const gmpRECT rightStrip{list.x1 + gap, static_cast<float>(up) / h, static_cast<float>(right) / w,
                           static_cast<float>(down) / h};
  return gmrShotListSetLayout(shots, &leftStrip, &rightStrip, UI_MAPINFO_SHOT_STEP, gap) != 0;
}

// Every control of the mode by the section's keys; false at a missing one.
bool layout(gmpDIALOG* d, int32_t mode) {
  // Skips the controls the mode doesn't have, which were not created and could not be placed.
  for (const gmrCTRLDESC* c = gmrDescMapInfo; c->layout; ++c) {
    if (!inMode(*c, mode)) continue;
    gmpADDRESS* a = item(d, c->classId, c->id);
    if (!gmrLayoutControl(a, UI_MAPINFO_SECTION, c->layout)) return false;
    // An edit field also needs the place where its caption ends and its text begins.
    if (c->classId == GM_CLASS_EDIT && !gmrLayoutSplit(a, UI_MAPINFO_SECTION, c->layout)) return false;
  }
  gmpADDRESS* view = item(d, GM_CLASS_SHOTLIST, UI_MAPINFO_VIEW);
  gmpRECT r{};
  gmpGetRect(view, &r);
  r.x0 += UI_MAPINFO_VIEW_SHIFT_X;
  r.x1 += UI_MAPINFO_VIEW_SHIFT_X;
  r.y0 += UI_MAPINFO_VIEW_SHIFT_Y;
  r.y1 += UI_MAPINFO_VIEW_SHIFT_Y;
  gmpSetRect(view, &r);
  // The view holds one overview picture, so it needs no strips of neighbours: both get the view's
  // own rectangle, with no step and no gap.
  gmrShotListSetLayout(view, &r, &r, 0.0f, 0.0f);
  if (gmIsNetMode(mode)) {
    // Read back after the placing above, because the console is given its rectangle separately
    // from the control.
    gmpGetRect(item(d, GM_CLASS_CHAT, UI_MAPINFO_CHAT), &r);
    gmrChatConsoleSetRect(item(d, GM_CLASS_CHAT, UI_MAPINFO_CHAT), &r);
    return true;
  }
  // Outside network play only, as the picture list does not exist otherwise.
  return layoutShotArrows(d);
}

void setUpStatics(gmpDIALOG* d, int32_t mode) {
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_MAPINFO_INFO), smallFont(), kInfo, kWhite, 0);
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_MAPINFO_CLOSED), smallFont(), kClosed, kWhite, 0);
  if (!gmIsNetMode(mode))
    gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_MAPINFO_SHOTS_LABEL), largeFont(), kLabel, kWhite, 0);
  gmrShotListSetRegion(item(d, GM_CLASS_SHOTLIST, UI_MAPINFO_VIEW), &UI_MAPINFO_SHOT_REGION);
  // Absent in network modes, hence the test here and for the picture chooser below.
  if (gmpADDRESS* shots = item(d, GM_CLASS_SHOTLIST, UI_MAPINFO_SHOTS))
    gmrShotListSetRegion(shots, &UI_MAPINFO_SHOT_REGION);
  if (gmpADDRESS* shotEnum = item(d, GM_CLASS_ENUM, UI_MAPINFO_SHOT_ENUM))
    gmrEnumSetup(shotEnum, reinterpret_cast<vekPtrInt>(""), nullptr, 0.0f, 1);
  gmpADDRESS* tracks = trackEnum(d);
  gmrEnumSetup(tracks, reinterpret_cast<vekPtrInt>(""), nullptr, 0.0f, 1);
  // Relies on the track names lying one after another in the language table: track 3 takes the
  // first name's number plus 3 and carries the value 3, which chosenTrack later returns.
  for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) gmrEnumAddItem(tracks, DROVAK_TEXT_TRACK_NAME + t, t);
}

// The local player of the lobby: its name (may be empty) and colour.
gmRaceNet_PLAYER localPlayer() {
  // Zeroed first, so the name is empty if the lobby fills in nothing. The last byte is then forced
  // to zero so that printing the name can't run past the array.
  gmRaceNet_PLAYER local{};
  gmNet().gmRaceNet_GetPlayer(0, &local);
  local.name[sizeof local.name - 1] = '\0';
  return local;
}

void setUpChat(gmpDIALOG* d) {
  gmrChatConsoleSetup(item(d, GM_CLASS_CHAT, UI_MAPINFO_CHAT), UI_MAPINFO_CHAT_KINDS, smallFont(), kChat,
                      UI_MAPINFO_CHAT_LINES, UI_MAPINFO_CHAT_LINES, UI_CHAT_TOP, UI_MAPINFO_CHAT_LIFETIME, 1);
  gmpADDRESS* edit = item(d, GM_CLASS_EDIT, UI_MAPINFO_CHAT_EDIT);
  char caption[kCaptionSize];
  // The player's name comes before the table's text; a caption too long for the buffer is cut and
  // still terminated.
  std::snprintf(caption, sizeof caption, "%s%s", localPlayer().name,
                _vekGetString(vekCurTable, UI_TEXT_MAPINFO_CHAT_CAPTION));
  gmrEditSetup(edit, reinterpret_cast<vekPtrInt>(caption), smallFont(), UI_MAPINFO_CHAT_SPLIT, 0, 0);
  gmrEditSetRefused(edit, _vekGetString(vekCurTable, UI_TEXT_CHAT_REFUSED));
  gmrEditSetMaxLength(edit, UI_MAPINFO_CHAT_MAX);
}

// The track's pictures and the chooser's items, one each, the first shown.
void fillShots(gmpDIALOG* d, int32_t track) {
  // The list and the chooser must stay parallel, because notify uses the chooser's position as the
  // list's. If picture 1 of 0..2 is missing, both skip it, and position 1 means picture 2 in each.
  gmpADDRESS* shots = item(d, GM_CLASS_SHOTLIST, UI_MAPINFO_SHOTS);
  gmpADDRESS* chooser = item(d, GM_CLASS_ENUM, UI_MAPINFO_SHOT_ENUM);
  gmrShotListClear(shots);
  gmrEnumClear(chooser);
  char name[GM_TRACK_NAME_MAX];
  // Called without a buffer, the function gives the number of pictures.
  const int32_t count = gmGetTrackShotName(track, 0, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    if (!gmGetTrackShotName(track, i, name)) continue;
    if (!gmrShotListAddByName(shots, nullptr, name, i)) {
      vekWarning("Map info: the track picture %s is missing", name);
      continue;
    }
    gmrEnumAddItem(chooser, reinterpret_cast<vekPtrInt>(""), i);
  }
  gmrShotListSetCurrent(shots, 0, 0);
  gmrEnumSetCurrent(chooser, 0, 0);
}

void fillView(gmpDIALOG* d, int32_t track) {
  gmpADDRESS* view = item(d, GM_CLASS_SHOTLIST, UI_MAPINFO_VIEW);
  // Cleared first, so a track without an overview shows an empty view and not the previous track's
  // picture.
  gmrShotListClear(view);
  char name[GM_TRACK_NAME_MAX] = "";
  // Number -1 asks for the overview rather than one of the numbered pictures.
  if (gmGetTrackShotName(track, -1, name) && gmrShotListAddByName(view, nullptr, name, 0))
    gmrShotListSetCurrent(view, 0, 0);
  else vekWarning("Map info: the track overview %s is missing", name);
}

void announce() {
  // Both the timer and the closing page come here; whichever is first clears the bit, and the
  // other posts nothing.
  if (!(g_flags & kAnnouncePending)) return;
  g_flags &= ~kAnnouncePending;
  char name[GM_TRACK_NAME_MAX] = "";
  // The name is that of the session's track at the time of posting, so several quick changes end
  // in one line with the last track.
  gmGetTrackInfo(gmNet().gmRaceNet_GetMapCode(), name, nullptr, nullptr, nullptr, nullptr);
  char line[UI_CHAT_TEXT_BUFFER];
  gmrChatPost(0, "%s", gmrFormatText(line, sizeof line, UI_TEXT_MAPINFO_ANNOUNCE, "%s", name));
}

int32_t chatLine(gmpDIALOG* d, gmpADDRESS* edit) {
  char text[kCaptionSize] = "";
  gmrEditGetText(edit, text, sizeof text);
  // An empty line is not sent and counts as not handled.
  if (!text[0]) return 0;
  gmrChatPostLocal(0, text);
  // Emptied after posting, ready for the next line.
  gmrEditSetText(edit, "");
  (void)d;
  return 1;
}

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  const int32_t mode = gmGetGameMode();
  if (!d || !createControls(d, mode)) {
    // Removes the controls made before the failure, so a page that could not open leaves none
    // behind.
    gmrDestroyControls(d, gmrDescMapInfo);
    return 0;
  }
  if (!layout(d, mode)) {
    vekError("Map info: the layout in %s is incomplete", UI_MAPINFO_SECTION);
    gmrDestroyControls(d, gmrDescMapInfo);
    return 0;
  }
  setUpStatics(d, mode);
  if (gmIsNetMode(mode)) {
    // In a network game the session's track is the one to show, not the local race choice. The
    // chooser's items were added by setUpStatics, which therefore has to run first.
    gmrEnumSetCurrentByValue(trackEnum(d), gmNet().gmRaceNet_GetMapCode(), 0);
    setUpChat(d);
  } else {
    gmrEnumSetCurrentByValue(trackEnum(d), gmGetCurTrack(), 0);
  }
  // The 1 marks the page as loading, so a host that merely opens it does not announce a track
  // change.
  gmrMapInfoSelectTrack(d, 1);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

void term(gmpDIALOG* d, gmpADDRESS* self) {
  const int32_t mode = gmGetGameMode();
  // The host's choice goes to the session and a local one to the race settings; a client writes
  // nothing, as the track isn't its to set.
  if (mode == GM_MODE_NET_SERVER) {
    // A waiting announcement goes out now.
    gmpKillTimer(self, GMR_MAP_ANNOUNCE.number);
    // The timer was killed just before, so the line can't be posted a second time after the page
    // is gone.
    announce();
    gmNet().gmRaceNet_SetMapCode(chosenTrack(d));
  } else if (mode != GM_MODE_NET_CLIENT) {
    gmSetCurTrack(chosenTrack(d));
  }
  // Last, because chosenTrack above still reads the track chooser.
  gmrDestroyControls(d, gmrDescMapInfo);
}

// Returns 1 when the sender's change was dealt with and 0 otherwise.
int32_t notify(gmpDIALOG* d, gmpADDRESS* sender) {
  if (!sender) return 0;
  const int32_t mode = gmGetGameMode();
  if (sender->classId == GM_CLASS_ENUM && sender->number == UI_MAPINFO_SHOT_ENUM && !gmIsNetMode(mode)) {
    // Passes the chooser's position, not its stored picture number; fillShots keeps the positions
    // equal.
    gmrShotListSetCurrent(item(d, GM_CLASS_SHOTLIST, UI_MAPINFO_SHOTS), gmrEnumGetCurrent(sender), 1);
    return 1;
  }
  if (sender->classId == GM_CLASS_ENUM && sender->number == UI_MAPINFO_TRACK_ENUM) {
    gmrMapInfoSelectTrack(d, 0);
    return 1;
  }
  if (sender->classId == GM_CLASS_EDIT && sender->number == UI_MAPINFO_CHAT_EDIT) return chatLine(d, sender);
  return 0;
}

// A client follows the host's track.
void sessionChanged(gmpDIALOG* d) {
  if (!gmIsNetClient()) return;
  const int32_t track = gmNet().gmRaceNet_GetMapCode();
  // Session data may arrive with the track unchanged; stopping here spares the view a needless
  // refill.
  if (chosenTrack(d) == track) return;
  gmrEnumSetCurrentByValue(trackEnum(d), track, 1);
  // Selecting by value comes first, since this call reads the track out of the chooser.
  gmrMapInfoSelectTrack(d, 0);
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmrMapInfoSelectTrack(gmpDIALOG* dialog, int32_t loading) {
  gmpADDRESS* field = trackEnum(dialog);
  // Also covers a null dialog, for which trackEnum returns null, before dialog->self is read
  // below.
  if (!field) return;
  const int32_t track = chosenTrack(dialog);
  const int32_t mode = gmGetGameMode();
  gmpADDRESS* screen = dialog->self;
  if (gmIsNetMode(mode)) {
    // Only the host announces: a client's page follows the host's change,
    // which the host has announced to every player already.
    if (!loading && mode == GM_MODE_NET_SERVER) {
      // Each change restarts the delay, so a host leafing through tracks faster than
      // UI_MAPINFO_ANNOUNCE_DELAY causes one announcement, after the last change.
      g_flags |= kAnnouncePending;
      gmpKillTimer(screen, GMR_MAP_ANNOUNCE.number);
      gmpSetTimer(screen, GMR_MAP_ANNOUNCE.number, UI_MAPINFO_ANNOUNCE_DELAY, 0, 0, screen, 1);
    }
  } else {
    fillShots(dialog, track);
    // A closed track can still be looked at and chosen here; the page only says that it is closed.
    const bool open = gmPlayerIsTrackOpen(gmPlayerGetCurrent(), track) != 0;
    gmrStaticSetText(item(dialog, GM_CLASS_STATIC, UI_MAPINFO_CLOSED),
                     open ? reinterpret_cast<vekPtrInt>("") : static_cast<vekPtrInt>(UI_TEXT_MAPINFO_CLOSED));
  }
  fillView(dialog, track);
  char info[GM_TRACK_TEXT_MAX] = "";
  gmGetTrackInfo(track, nullptr, nullptr, nullptr, info, nullptr);
  gmrStaticPrintf(item(dialog, GM_CLASS_STATIC, UI_MAPINFO_INFO), "%s", info);
  // Stored at once, without waiting for the delayed announcement, which reads the name back from
  // the session. This happens while loading too.
  if (mode == GM_MODE_NET_SERVER) {
    gmNet().gmRaceNet_SetMapCode(track);
  } else if (mode != GM_MODE_NET_CLIENT) {
    gmSetCurTrack(track);
    // Sent after the new track is set, so that whoever answers by checking the race choice sees
    // the new one.
    gmpDlgBroadcast(dialog, GMR_UPDATE_ACTION.number, 0, 0, screen);
  }
}

int32_t gmrMapInfoAnnouncePending() { return (g_flags & kAnnouncePending) ? 1 : 0; }

int32_t gmrPageMapInfo(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
  (void)param;
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG: term(d, self); return 1;
    case GMP_NOTIFY: return notify(d, sender);
    case GMP_TIMER:
      gmrFocusColour(d, UI_MAPINFO_TRACK_ENUM, UI_MAPINFO_INFO);
      gmrFocusColour(d, UI_MAPINFO_TRACK_ENUM, UI_MAPINFO_CLOSED);
      // The label belongs to the picture controls, which network modes don't have.
      if (!gmIsNetMode(gmGetGameMode())) gmrFocusColour(d, UI_MAPINFO_SHOT_ENUM, UI_MAPINFO_SHOTS_LABEL);
      return 0;
    case GMR_NET_SESSION_DATA: sessionChanged(d); return 1;
    case GMR_MAP_ANNOUNCE: announce(); return 1;
    default: return 0;
  }
}

void gmrMapInfoSetFonts(fontFONT* small, fontFONT* large) {
  // One font that isn't null switches both over, and the other is then used as null rather than
  // replaced by the default. Two nulls bring back the game's fonts. Controls take their font when
  // the page is set up, so a change shows at its next opening.
  g_fontsSet = small || large;
  g_small = small;
  g_large = large;
}

// The descriptor lists of the screens and pages, the sections that lay them
// out and the sections' further keys. The classes are the game's class ids
// (game/gm_messages.h), each under a short name of three letters so that
// the rows stay in columns.
// Depends on the game's class ids.
#include "ui/desc/ui_desc.h"

#include "game/gm_messages.h"

// ---- state -----------------------------------------------------------------

namespace {

// The aliases are constexpr, so each GM_CLASS_ value has to be a constant expression. The class in
// a row, not its stem's wording, decides which keys go with it: STT, APV, BTN and CHA controls
// take the four rectangle keys and no split.
constexpr uint32_t STT = GM_CLASS_STATIC, APV = GM_CLASS_PREVIEW, BTN = GM_CLASS_BUTTON, CHA = GM_CLASS_CHAT;
// EDT and ENM are also the two classes gmrDescHasSplit tests for, so a row given either one takes
// a fifth key, the UI_LAYOUT_SE split, besides its rectangle. Changing a row between these and
// another class therefore changes which keys its section must hold.
constexpr uint32_t EDT = GM_CLASS_EDIT, ENM = GM_CLASS_ENUM, MBB = GM_CLASS_MSGBOX_BUTTON, SHS = GM_CLASS_SHOTLIST;
// A slider is not among the split classes although its rows carry captions, so SLD rows have a
// rectangle only. A TBL row likewise gives just the table's outer rectangle; row heights and
// column widths, where a section has them, are rows of gmrLayoutKeys.
constexpr uint32_t SLD = GM_CLASS_SLIDER, TBL = GM_CLASS_TABLE;

}  // namespace

// Each stem is put into the UI_LAYOUT_ formats to name the control's keys: "staticCarName" gives
// staticCarNameX0, staticCarNameY0, staticCarNameSX and staticCarNameSY in section dlgCARSCOMM.
// The definitions here are const at namespace scope and would be private to this source without
// the extern declarations in the header, so a new list needs its declaration there too.
const gmrCTRLDESC gmrDescCarsComm[] = {
    {UI_CARPANEL_EXPLAIN, STT, "staticCarExplain", 0},
    {UI_CARPANEL_PREVIEW, APV, "animCarPreview", 0},
    {UI_CARPANEL_NAME, STT, "staticCarName", UI_TEXT_CARPANEL_NAME},
    {UI_CARPANEL_CASH, STT, "staticPlayerCash", 0},
    // Its caption only with the cash flag: the panel sets it.
    {UI_CARPANEL_CASH_TEXT, STT, "staticCashText", 0},
    {0, 0, nullptr, 0},
};
// The stems end in "Split" so that they differ from the single panel's animCarPreview and
// staticCarName. Section dlgCARSCOMM lays out gmrDescCarsComm and the second car together, and
// equal stems there would put both on one rectangle.
const gmrCTRLDESC gmrDescCarsCommSplit[] = {
    {UI_SPLITPANEL_PREVIEW[0], APV, "animCarPreviewSplit", 0},
    {UI_SPLITPANEL_NAME[0], STT, "staticCarNameSplit", UI_TEXT_CARPANEL_NAME},
    {0, 0, nullptr, 0},
};
// The stems are the same as player 0's on purpose: both cars read one rectangle, and the section's
// UI_KEY_SHIFT2 is what separates them. Both sections that lay out this list, dlgCARSCOMM and
// dlgCARSCOMM_SPLIT, have a row for that key in gmrLayoutKeys. The ids must differ, though: player
// n has preview 3005 + 2n and name 3006 + 2n, so 3007 and 3008 here.
const gmrCTRLDESC gmrDescCarsCommSplit2[] = {
    {UI_SPLITPANEL_PREVIEW[1], APV, "animCarPreviewSplit", 0},
    {UI_SPLITPANEL_NAME[1], STT, "staticCarNameSplit", UI_TEXT_CARPANEL_NAME},
    {0, 0, nullptr, 0},
};
// The list has exactly UI_PLRPANEL_STRIDE rows, and the ids of further panels depend on that.
// Panel 1 begins at 3100 + 4 = 3104, and the last of the 20 panels has 3176 to 3179. A fifth
// control numbered 3104 would take the id of panel 1's face, so the stride has to grow with the
// list; at 5 the panels would end at 3199, just below UI_INRACE_FIRST.
const gmrCTRLDESC gmrDescPlayersComm[] = {
    {UI_PLRPANEL_FACE, SHS, "shotFace", 0},
    {UI_PLRPANEL_NAME, STT, "staticName", 0},
    {UI_PLRPANEL_INFO, STT, "staticInfo", 0},
    {UI_PLRPANEL_CASH, STT, "staticCash", 0},
    {0, 0, nullptr, 0},
};
// The stem "tableMain" also begins this section's separate table keys, such as tableMainHeadHeight
// and tableMainColWidht0 to tableMainColWidht3. Those are texts of their own in the header, not
// built from the stem, so renaming the stem here would not rename them.
const gmrCTRLDESC gmrDescChamp[] = {
    {1909, TBL, "tableMain", 0},
    {1911, STT, "staticMapName", 0},
    {1912, STT, "staticMapInfo", 0},
    {0, 0, nullptr, 0},
};
// Ids and captions count from 0 while the stems count from 1: edit i has id 5700 + i, caption
// 43300 + i and stem "edit" followed by i + 1, so the last one is 5706 with 43306 and "edit7". The
// header's 43307 comes straight after the edits' captions. The frame is an ordinary static control
// here, with an id and a row, unlike the rectFrame stems of other sections, which belong to no
// control.
const gmrCTRLDESC gmrDescOptChatMsg[] = {
    {5708, STT, "staticFrameRect", 0}, {5707, STT, "staticHeader", 43307},
    {5700, EDT, "edit1", 43300},       {5701, EDT, "edit2", 43301},
    {5702, EDT, "edit3", 43302},       {5703, EDT, "edit4", 43303},
    {5704, EDT, "edit5", 43304},       {5705, EDT, "edit6", 43305},
    {5706, EDT, "edit7", 43306},       {0, 0, nullptr, 0},
};
// Player 1's rows share player 0's stems and are moved down by UI_KEY_SHIFT2;
// the skin buttons sit in menu slots 0 and 5.
const gmrCTRLDESC gmrDescChooseTwoCars[] = {
    {5605, ENM, "enumBoost0", 43400},
    {5606, ENM, "enumBoost0", 43400},
    {5607, ENM, "enumReson0", 43401},
    {5608, ENM, "enumReson0", 43401},
    {5609, ENM, "enumTires0", 43402},
    {5610, ENM, "enumTires0", 43402},
    {5611, ENM, "enumCar", 0},
    {5612, ENM, "enumCar", 0},
    {5603, BTN, GMR_LAYOUT_NONE, 10012},
    {5604, BTN, GMR_LAYOUT_NONE, 10012},
    {0, 0, nullptr, 0},
};
// The statics' texts are formats the screen fills.
const gmrCTRLDESC gmrDescRaceEntry[] = {
    {3303, STT, "staticMapInfo", 0},   {3302, TBL, "table", 0},
    {3300, MBB, "buttonRace", 10007},  {3301, MBB, "buttonBack", 10003},
    {3304, STT, "staticPayment", 0},   {3305, STT, "staticPrize", 0},
    {3306, STT, "staticRemainder", 0}, {0, 0, nullptr, 0},
};
// The five pictures overlay each other on one rectangle.
const gmrCTRLDESC gmrDescOptCockpit[] = {
    {3500, SHS, "shotlist", 0}, {3501, SHS, "shotlist", 0}, {3502, SHS, "shotlist", 0},
    {3503, SHS, "shotlist", 0}, {3504, SHS, "shotlist", 0}, {3505, STT, "shotlistName", 41700},
    {0, 0, nullptr, 0},
};
// Player 2's rows share player 1's stems and are moved down by UI_KEY_PLR2_Y_SHIFT.
const gmrCTRLDESC gmrDescControl[] = {
    {6000, STT, "staticPlayer", 43600},
    {6001, STT, "staticPlayer", 43601},
    {6002, ENM, "enumCtrlType", 43607},
    {6003, ENM, "enumJoystick", 43602},
    {6004, SLD, "sliderJoySens", 43603},
    {6005, SLD, "sliderJoyDead", 43604},
    {6006, ENM, "enumCtrlType", 43607},
    {6007, ENM, "enumJoystick", 43602},
    {6008, SLD, "sliderJoySens", 43603},
    {6009, SLD, "sliderJoyDead", 43604},
    {0, 0, nullptr, 0},
};
// Three controls are all that this list lays out. The rectangle for the bindings' heading is not a
// control and has no id, so it comes from the "rectLines" stem that gmrLayoutKeys gives for the
// same section.
const gmrCTRLDESC gmrDescControlPlayer[] = {
    {6100, ENM, "enumShowFor", 43700},
    {6101, ENM, "enumLayout", 43701},
    {6102, STT, "staticExplain", 0},
    {0, 0, nullptr, 0},
};
// 5901 is placed beside 5900 by the screen; 5905 and 5907 share a stem.
const gmrCTRLDESC gmrDescFinish[] = {
    {5902, TBL, "tableFinish", 0},
    {5900, MBB, "buttonAbort", 10004},
    {5901, MBB, GMR_LAYOUT_NONE, 10067},
    {5905, STT, "staticBonusGained", 0},
    {5906, STT, "staticBonusGainedCash", 0},
    {5907, STT, "staticBonusGained", 0},
    {5903, TBL, "tableBonus", 0},
    {5908, STT, "staticBonusCash", 0},
    {0, 0, nullptr, 0},
};
// 3215's caption is 42001 in the time trials.
const gmrCTRLDESC gmrDescInRace[] = {
    {UI_INRACE_RESUME, MBB, "buttonBack", UI_TEXT_INRACE_RESUME},
    {UI_INRACE_QUIT, MBB, "buttonAbort", UI_TEXT_INRACE_QUIT},
    {UI_INRACE_RESET, MBB, "buttonReset", UI_TEXT_INRACE_RESET},
    {UI_INRACE_AGAIN, MBB, "buttonRaceAgain", UI_TEXT_INRACE_AGAIN},
    {0, 0, nullptr, 0},
};
// The four stems are the same as in gmrDescMultiplayer, but stems count only within a section:
// dlgMAIN and dlgMULTIPLAYER each hold their own rectangles, and moving a control in one menu
// leaves the other alone. The slide show's arrows are not rows here; their bounds are integer keys
// of the section in gmrLayoutKeys.
const gmrCTRLDESC gmrDescMain[] = {
    {1612, SHS, "shotListTracks", 0},
    {1613, APV, "animPrevCar", 0},
    {1614, STT, "staticInfoHeader", 0},
    {1615, STT, "staticInfo", 0},
    {0, 0, nullptr, 0},
};
// Rows are not sorted by id: 2105 stands before 2104, so a row's index cannot be worked out as id
// - 2100. The stem "shotTrackEnum" belongs to an enumeration despite its first word, and its class
// gives it a shotTrackEnumSE split, which the picture "shotTrackView" does not have.
const gmrCTRLDESC gmrDescMapInfo[] = {
    {2100, SHS, "shotList", 0},
    {2101, ENM, "enumShot", 0},
    {2102, STT, "staticShortListText", 41200},
    {2103, STT, "staticTrackInfo", 0},
    {2105, SHS, "shotTrackView", 0},
    {2104, ENM, "shotTrackEnum", 0},
    {2106, STT, "staticClosedInfo", 0},
    {2107, CHA, "chat", 0},
    {2108, EDT, "editChat", 0},
    {0, 0, nullptr, 0},
};
// The captions follow the order of the rows, not the ids: 5800 has 43500, 5802 has 43501 and 5801
// has 43502. Working a caption out from the id would swap the texts of the menu and again buttons.
const gmrCTRLDESC gmrDescMultiFinish[] = {
    {5803, TBL, "table", 0},
    {5804, CHA, "chat", 0},
    {5805, EDT, "edit", 0},
    {5800, MBB, "buttonAbort", 43500},
    {5802, MBB, "buttonMenu", 43501},
    {5801, MBB, "buttonAgain", 43502},
    {0, 0, nullptr, 0},
};
// The ids differ from the main menu's although the stems do not, 3806 to 3809 here against 1612 to
// 1615. The section repeats the five slide show bounds of dlgMAIN in gmrLayoutKeys but has no
// "chatRace" rectangle.
const gmrCTRLDESC gmrDescMultiplayer[] = {
    {3806, SHS, "shotListTracks", 0},
    {3807, APV, "animPrevCar", 0},
    {3808, STT, "staticInfoHeader", 0},
    {3809, STT, "staticInfo", 0},
    {0, 0, nullptr, 0},
};
// The five player-limit rows share one stem: one of them is shown at a time.
const gmrCTRLDESC gmrDescNetCreateOpts[] = {
    {4300, EDT, "editServerName", 42200}, {4302, EDT, "editPort", 42202},
    {4301, EDT, "enumProtocol", 42201},   {4303, ENM, "enumMaxLag", 42203},
    {4305, ENM, "enumMaxPlr", 42205},     {4306, ENM, "enumMaxPlr", 42205},
    {4307, ENM, "enumMaxPlr", 42205},     {4308, ENM, "enumMaxPlr", 42205},
    {4309, ENM, "enumMaxPlr", 42205},     {4304, EDT, "editIPaddr", 42204},
    {4310, ENM, "enumBPS", 42206},        {4312, STT, "staticIPaddr", 0},
    {4311, STT, "staticBPS", 0},          {0, 0, nullptr, 0},
};
// Captions do not run in step with the ids: 4402 has 42303, not 42302. Caption 42300 is also used
// by the name edit of gmrDescLobbyChat, so a change to that text shows in both places.
const gmrCTRLDESC gmrDescNetPlayerInfo[] = {
    {4400, EDT, "editPlayerName", 42300},
    {4401, ENM, "enumChatColor", 42301},
    {4402, STT, "staticChatOpts", 42303},
    {0, 0, nullptr, 0},
};
// The stem "enumProtocol" belongs to an edit here, as it does in gmrDescNetCreateOpts. The stem is
// only the name looked up in the layout settings; the control that gets made is the one the class
// column names. Both classes take a split, so enumProtocolSE is needed either way.
const gmrCTRLDESC gmrDescNetJoinOpts[] = {
    {4601, EDT, "editServerName", 42500},
    {4602, EDT, "enumProtocol", 42501},
    {4604, EDT, "editPort", 42502},
    {4605, TBL, "table", 0},
    {0, 0, nullptr, 0},
};
// The nine edits and enumerations each need a split key; the last row, a static, does not. The car
// captions go up in fours, 40100, 40104 and 40108, and gmrDescLobbyCarRestr uses the same three
// with the same stems. They interrupt the page's own run of captions, which is why 4809 has 42706
// and not 42709.
const gmrCTRLDESC gmrDescNetJoinServInfo[] = {
    {4800, EDT, "editServerName", 42700},
    {4801, EDT, "editNPlayers", 42701},
    {4802, EDT, "editNMaxPlayers", 42702},
    {4803, EDT, "editTrack", 42703},
    {4804, EDT, "editNLaps", 42704},
    {4805, EDT, "editLag", 42705},
    {4806, ENM, "enumCar1", 40100},
    {4807, ENM, "enumCar2", 40104},
    {4808, ENM, "enumCar3", 40108},
    {4809, STT, "staticRestr", 42706},
    {0, 0, nullptr, 0},
};
// Laps and skill are made in the single race only; the time trials make the
// ghost rows instead.
const gmrCTRLDESC gmrDescRaceSum[] = {
    {2400, SHS, "shotTrack", 0},       {2401, ENM, "enumTrack", 0},        {2402, STT, "staticTrackName", 0},
    {2403, STT, "staticTrackInfo", 0}, {2404, ENM, "enumNLaps", 41104},    {2405, ENM, "enumSkill", 41105},
    {2406, APV, "animCar", 0},         {2407, ENM, "enumCar", 0},          {2408, STT, "staticCarName", 0},
    {2409, STT, "staticCarInfo", 0},   {2410, STT, "staticClosedInfo", 0}, {0, 0, nullptr, 0},
};
// The ids go on from gmrDescRaceSum, which ends at 2410, so rows of both lists can stand in one
// dialog without sharing an id. A control added to the main list must therefore not take 2411 or
// 2412. The rectangles come from a section of their own, dlgRACESUM_GHOST.
const gmrCTRLDESC gmrDescRaceSumGhost[] = {
    {2411, ENM, "enumGhostType", 41116},
    {2412, STT, "staticGhostTypeExplain", 0},
    {0, 0, nullptr, 0},
};
// The status and its second line share a stem.
const gmrCTRLDESC gmrDescSetDetail[] = {
    {2502, SHS, "shotlistUpgrade", 0},     {2503, ENM, "enumUpgrades", 0},
    {2504, STT, "staticUpgradeName", 0},   {2505, STT, "staticUpgradeInfo", 0},
    {2506, ENM, "staticCarEnum", 0},       {2507, STT, "staticUpgradeStatus", 0},
    {2508, STT, "staticUpgradeStatus", 0}, {0, 0, nullptr, 0},
};
// Four rows have string id 0 and so start without a text from this table; only the left info
// column and the upgrades line bring one. The car enumeration is the one row with a split key,
// enumCarSE, needed even though its caption is 0, since gmrDescHasSplit looks at the class alone.
const gmrCTRLDESC gmrDescSetCar[] = {
    {2200, ENM, "enumCar", 0},
    {2201, STT, "staticCarInfoLeft", 40816},
    {2202, STT, "staticCarInfoRight", 0},
    {2203, STT, "staticUpgrades", 40800},
    {2204, STT, "staticStatus", 0},
    {2205, STT, "staticPrice", 0},
    {0, 0, nullptr, 0},
};
// Of the sections whose lists have a table control, dlgSTAT is the one with no row in
// gmrLayoutKeys: these tables give its table a rectangle and nothing about row heights or column
// widths. The ids skip 2906, so they cannot be used as row indexes.
const gmrCTRLDESC gmrDescStat[] = {
    {2900, STT, "staticTrackName", 0},
    {2901, STT, "staticTrackInfo", 0},
    {2902, SHS, "shotTrack", 0},
    {2903, ENM, "enumStatType", 0},
    {2904, STT, "staticShowResult", 40600},
    {2905, TBL, "tableStat", 0},
    {2907, STT, "staticClosedInfo", 0},
    {0, 0, nullptr, 0},
};
// The first three rows are enumerations under stems that begin with "edit". The stems have to stay
// as they are, because they are the names the rectangles are stored under: a stem changed here
// alone would look for keys such as enumNLapsX0 that the layout settings hold as editNLapsX0.
const gmrCTRLDESC gmrDescTwoPlayersRace[] = {
    {4900, ENM, "editRaceMode", 42800}, {4901, ENM, "editNLaps", 42801},
    {4902, ENM, "editMaxDist", 42802},  {4907, STT, "staticRaceMode", 0},
    {4908, STT, "staticExplain", 0},    {4903, SHS, "shotTrack", 0},
    {4904, ENM, "enumTrack", 0},        {4905, STT, "staticTrackName", 0},
    {4906, STT, "staticTrackInfo", 0},  {0, 0, nullptr, 0},
};
// The chat edits' captions (the player's name and a text) are made by the pages.
const gmrCTRLDESC gmrDescLobbyCarRestr[] = {
    {5500, ENM, "enumCar1", 40100},      {5501, ENM, "enumCar2", 40104},
    {5502, ENM, "enumCar3", 40108},      {5503, STT, "staticHeader1", 43211},
    {5504, STT, "staticHeader2", 43212}, {5505, CHA, "chat", 0},
    {5506, EDT, "editChat", 0},          {0, 0, nullptr, 0},
};
// 5306 has no keys in the layout settings. GMR_LAYOUT_NONE is a real string, not null, so it does
// not end the list, and code that builds keys from the rows has to test for it or it would ask for
// "noneX0". The button's caption, 10012, is the one that 5603 and 5604 have in
// gmrDescChooseTwoCars.
const gmrCTRLDESC gmrDescLobbyCarSetup[] = {
    {5300, ENM, "enumBoost", 43000},
    {5301, ENM, "enumReson", 43001},
    {5302, ENM, "enumTires", 43002},
    {5303, ENM, "enumCar", 0},
    {5304, CHA, "chat", 0},
    {5305, EDT, "editChat", 0},
    {5306, BTN, GMR_LAYOUT_NONE, 10012},
    {0, 0, nullptr, 0},
};
// The chat's rectangle comes from its row here, while its scroll bar is described by two integer
// keys of the same section in gmrLayoutKeys. Those are measured over the screen's height, not in
// reference pixels as the rectangle is.
const gmrCTRLDESC gmrDescLobbyChat[] = {
    {5400, EDT, "editName", 42300},
    {5401, ENM, "enumColor", 43100},
    {5402, CHA, "chat", 0},
    {5403, EDT, "editChat", 0},
    {0, 0, nullptr, 0},
};
// The ids skip 5203 and the captions skip 42905, so neither column can be worked out from the
// other. The section also holds the table's six width keys, tableWidth0 to tableWidth5, and the
// three keys for drawing the skin.
const gmrCTRLDESC gmrDescLobbyRace[] = {
    {5200, ENM, "enumNLaps", 42904}, {5201, ENM, "enumTrack", 42906}, {5202, TBL, "table", 0},
    {5204, CHA, "chat", 0},          {5205, EDT, "editChat", 0},      {0, 0, nullptr, 0},
};

// There are 32 rows before the nulls for the 31 lists of UI_DESC_LISTS, because
// gmrDescCarsCommSplit2 appears twice. Expanding every row gives some keys more than once: both
// lists of dlgCARSCOMM_SPLIT produce animCarPreviewSplitX0, and gmrDescChooseTwoCars produces
// enumBoost0X0 twice, so code that writes the keys has to expect repeats. A new list needs a row
// above the nulls and a higher UI_DESC_LISTS, since nothing here ties the count to the table.
const gmrDESCLAYOUT gmrDescLayouts[] = {
    {"dlgCARSCOMM", gmrDescCarsComm},
    {"dlgCARSCOMM", gmrDescCarsCommSplit2},
    {"dlgCARSCOMM_SPLIT", gmrDescCarsCommSplit},
    {"dlgCARSCOMM_SPLIT", gmrDescCarsCommSplit2},
    {"dlgPLRSCOMM", gmrDescPlayersComm},
    {"dlgCHAMP", gmrDescChamp},
    {"dlgOPT_CHATMSG", gmrDescOptChatMsg},
    {"dlgTWOPLAYERS_CHOOSE2CARS", gmrDescChooseTwoCars},
    {"dlgCHRACE", gmrDescRaceEntry},
    {"dlgOPT_COCK", gmrDescOptCockpit},
    {"dlgCONTROL", gmrDescControl},
    {"dlgCONTROL_PLAYER", gmrDescControlPlayer},
    {"dlgFINISH", gmrDescFinish},
    {"dlgINRACE", gmrDescInRace},
    {"dlgMAIN", gmrDescMain},
    {"dlgMAPINFO", gmrDescMapInfo},
    {"dlgMULTI_FINISH", gmrDescMultiFinish},
    {"dlgMULTIPLAYER", gmrDescMultiplayer},
    {"dlgNETCREATE_OPTS", gmrDescNetCreateOpts},
    {"dlgNETCREATE_PLRINFO", gmrDescNetPlayerInfo},
    {"dlgNETJOIN_OPTS", gmrDescNetJoinOpts},
    {"dlgNETJOIN_SERVINFO", gmrDescNetJoinServInfo},
    {"dlgRACESUM", gmrDescRaceSum},
    {"dlgRACESUM_GHOST", gmrDescRaceSumGhost},
    {"dlgSETDETAIL", gmrDescSetDetail},
    {"dlgSETCAR", gmrDescSetCar},
    {"dlgSTAT", gmrDescStat},
    {"dlgTWOPLAYERS_RACESUM", gmrDescTwoPlayersRace},
    {"dlgWAITPLAYERS_CARRESTR", gmrDescLobbyCarRestr},
    {"dlgWAITPLAYERS_CARSETUP", gmrDescLobbyCarSetup},
    {"dlgWAITPLAYERS_CHAT", gmrDescLobbyChat},
    {"dlgWAITPLAYERS_RACESUM", gmrDescLobbyRace},
    {nullptr, nullptr},
};

// The kind tells how a row expands. A UI_LAYOUT_RECT key is a stem: "rectFrame" stands for
// rectFrameX0, rectFrameY0, rectFrameSX and rectFrameSY. A count of 5 on "tableColWidht%i" stands
// for tableColWidht0 to tableColWidht4, so the sixth column has no key. Spelling matters:
// tableHeadHeight in dlgCHRACE and tableHeaderHeight in dlgFINISH are different keys.
// UI_LAYOUT_INT is 0, so only the null section marks the end. Sections such as dlgSOUND, "enum"
// and "Cockpit" have no row in gmrDescLayouts, so both tables must be walked to find every
// section.
const gmrLAYOUTKEY gmrLayoutKeys[] = {
    {"dlgMAIN", UI_KEY_TRACKS_BOUND_L, UI_LAYOUT_INT, 0},
    {"dlgMAIN", UI_KEY_TRACKS_BOUND_R, UI_LAYOUT_INT, 0},
    {"dlgMAIN", UI_KEY_TRACKS_BOUND_UP, UI_LAYOUT_INT, 0},
    {"dlgMAIN", UI_KEY_TRACKS_BOUND_SY, UI_LAYOUT_INT, 0},
    {"dlgMAIN", UI_KEY_TRACKS_BOUND_SPACE, UI_LAYOUT_INT, 0},
    {"dlgMAIN", UI_KEY_CHAT_RACE, UI_LAYOUT_RECT, 0},
    {"dlgMULTIPLAYER", UI_KEY_TRACKS_BOUND_L, UI_LAYOUT_INT, 0},
    {"dlgMULTIPLAYER", UI_KEY_TRACKS_BOUND_R, UI_LAYOUT_INT, 0},
    {"dlgMULTIPLAYER", UI_KEY_TRACKS_BOUND_UP, UI_LAYOUT_INT, 0},
    {"dlgMULTIPLAYER", UI_KEY_TRACKS_BOUND_SY, UI_LAYOUT_INT, 0},
    {"dlgMULTIPLAYER", UI_KEY_TRACKS_BOUND_SPACE, UI_LAYOUT_INT, 0},
    {"dlgMAPINFO", UI_KEY_SHOT_BOUND_L, UI_LAYOUT_INT, 0},
    {"dlgMAPINFO", UI_KEY_SHOT_BOUND_R, UI_LAYOUT_INT, 0},
    {"dlgMAPINFO", UI_KEY_SHOT_BOUND_UP, UI_LAYOUT_INT, 0},
    {"dlgMAPINFO", UI_KEY_SHOT_BOUND_DN, UI_LAYOUT_INT, 0},
    {"dlgMAPINFO", UI_KEY_SHOT_SPACE, UI_LAYOUT_INT, 0},
    {"dlgCHRACE", UI_KEY_RECT_FRAME, UI_LAYOUT_RECT, 0},
    {"dlgCHRACE", UI_KEY_TABLE_HEAD_HEIGHT, UI_LAYOUT_FLOAT, 0},
    {"dlgCHRACE", UI_KEY_TABLE_ITEM_HEIGHT, UI_LAYOUT_FLOAT, 0},
    {"dlgCHRACE", UI_KEY_TABLE_COL_WIDHT, UI_LAYOUT_FLOAT, 5},  // of 6 columns
    {"dlgCHRACE", UI_KEY_TABLE_MORDA_SHIFT, UI_LAYOUT_FLOAT, 0},
    {"dlgFINISH", UI_KEY_RECT_FRAME, UI_LAYOUT_RECT, 0},
    {"dlgFINISH", UI_KEY_TABLE_HEADER_HEIGHT, UI_LAYOUT_FLOAT, 0},
    {"dlgFINISH", UI_KEY_TABLE_ITEM_HEIGHT, UI_LAYOUT_FLOAT, 0},
    {"dlgFINISH", UI_KEY_TABLE_WIDTH, UI_LAYOUT_FLOAT, 6},        // of 7 columns
    {"dlgFINISH", UI_KEY_TABLE_BONUS_WIDTH, UI_LAYOUT_FLOAT, 5},  // of 6 columns
    {"dlgFINISH", UI_KEY_TABLE_MORDA_SHIFT, UI_LAYOUT_FLOAT, 0},
    {"dlgMULTI_FINISH", UI_KEY_RECT_FRAME, UI_LAYOUT_RECT, 0},
    {"dlgMULTI_FINISH", UI_KEY_TABLE_ITEM_HEIGHT, UI_LAYOUT_FLOAT, 0},
    {"dlgMULTI_FINISH", UI_KEY_TABLE_WIDTH, UI_LAYOUT_FLOAT, 6},  // of 7 columns
    {"dlgMULTI_FINISH", UI_KEY_SIZE_CAM_PICT, UI_LAYOUT_FLOAT, 0},
    {"dlgCHAMP", UI_KEY_TABLE_MAIN_HEAD_HEIGHT, UI_LAYOUT_FLOAT, 0},
    {"dlgCHAMP", UI_KEY_TABLE_MAIN_ITEM_HEIGHT, UI_LAYOUT_FLOAT, 0},
    {"dlgCHAMP", UI_KEY_TABLE_MAIN_COL_WIDHT, UI_LAYOUT_FLOAT, 4},  // of 5 columns
    {"dlgNETJOIN_OPTS", UI_KEY_TABLE_HEADER_HEIGHT, UI_LAYOUT_FLOAT, 0},
    {"dlgNETJOIN_OPTS", UI_KEY_TABLE_ITEM_HEIGHT, UI_LAYOUT_FLOAT, 0},
    {"dlgNETJOIN_OPTS", UI_KEY_TABLE_WIDTH, UI_LAYOUT_FLOAT, 5},  // every column; what is left is unused
    {"dlgWAITPLAYERS_RACESUM", UI_KEY_TABLE_HEADER_HEIGHT, UI_LAYOUT_FLOAT, 0},
    {"dlgWAITPLAYERS_RACESUM", UI_KEY_TABLE_ITEM_HEIGHT, UI_LAYOUT_FLOAT, 0},
    {"dlgWAITPLAYERS_RACESUM", UI_KEY_TABLE_WIDTH, UI_LAYOUT_FLOAT, 6},  // of 7 columns
    {"dlgWAITPLAYERS_RACESUM", UI_KEY_KOEF_DRAW_SKIN, UI_LAYOUT_FLOAT, 0},
    {"dlgWAITPLAYERS_RACESUM", UI_KEY_SHIFT_DRAW_SKIN_X, UI_LAYOUT_INT, 0},
    {"dlgWAITPLAYERS_RACESUM", UI_KEY_SIZE_DRAW_SKIN_Y, UI_LAYOUT_INT, 0},
    {"dlgWAITPLAYERS_CHAT", UI_KEY_SCROLL_LEFT_SHIFT, UI_LAYOUT_INT, 0},
    {"dlgWAITPLAYERS_CHAT", UI_KEY_SCROLL_WIDHT, UI_LAYOUT_INT, 0},
    {"dlgCARSCOMM", UI_KEY_SHIFT2, UI_LAYOUT_INT, 0},
    {"dlgCARSCOMM_SPLIT", UI_KEY_SHIFT2, UI_LAYOUT_INT, 0},
    {"dlgTWOPLAYERS_CHOOSE2CARS", UI_KEY_SHIFT2, UI_LAYOUT_INT, 0},
    {"dlgOPT_CHATMSG", UI_KEY_N_CHARS, UI_LAYOUT_INT, 0},
    {"dlgOPT_CHATMSG", UI_KEY_EDIT_SPACE, UI_LAYOUT_INT, 0},
    {UI_SECTION_SOUND, UI_KEY_LINE_X0, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_SOUND, UI_KEY_LINE_Y0, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_SOUND, UI_KEY_LINE_X1, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_SOUND, UI_KEY_LINE_Y1, UI_LAYOUT_FLOAT, 0},
    {"dlgCONTROL", UI_KEY_PLR2_Y_SHIFT, UI_LAYOUT_INT, 0},
    {"dlgCONTROL_PLAYER", UI_KEY_RECT_LINES, UI_LAYOUT_RECT, 0},
    {UI_SECTION_ENUM, UI_KEY_ENUM_SHIFT_X1_L, UI_LAYOUT_INT, 0},
    {UI_SECTION_ENUM, UI_KEY_ENUM_SHIFT_X2_L, UI_LAYOUT_INT, 0},
    {UI_SECTION_ENUM, UI_KEY_ENUM_SHIFT_X1_R, UI_LAYOUT_INT, 0},
    {UI_SECTION_ENUM, UI_KEY_ENUM_SHIFT_X2_R, UI_LAYOUT_INT, 0},
    // The race HUD's keys, named as the cockpit, gauges, arrow and maps read them.
    {UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_X[0], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_Y[0], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_X[1], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_Y[1], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_X[2], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_Y[2], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_POS_X[0], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_POS_Y[0], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_POS_X[1], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_POS_Y[1], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_POS_X[2], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_POS_Y[2], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_X[0], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_Y[0], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_X[1], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_Y[1], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_X[2], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_Y[2], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_MSG_OFFSET_Y[0], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_DIAL_SHIFT_X, UI_LAYOUT_INT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_DIAL_SHIFT_Y, UI_LAYOUT_INT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_DIAL_ANG_MIN, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_DIAL_ANG_MAX, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_ANG_MIN, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_ANG_MAX, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_OFFSET_X, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_LEFT_X, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_LEFT_Y, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_RIGHT_X, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_RIGHT_Y, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_MSG_OFFSET_Y[1], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_MSG_OFFSET_Y[2], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_KNOT_X, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_ANG_MIN[0], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_ANG_MAX[0], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_ANG_MIN[1], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_ANG_MAX[1], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_SHIFT_X[0], UI_LAYOUT_INT, 0},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_SHIFT_Y[0], UI_LAYOUT_INT, 0},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_SHIFT_X[1], UI_LAYOUT_INT, 0},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_SHIFT_Y[1], UI_LAYOUT_INT, 0},
    {UI_SECTION_COCKPIT_TIME, UI_KEY_LAP_BLINK, UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_TOTAL_Y[0], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_TOTAL_Y[1], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_LAP_Y[0], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_LAP_Y[1], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_LAP_Y[2], UI_LAYOUT_FLOAT, 0},
    {UI_SECTION_ARROW, UI_KEY_ARROW_NEAR, UI_LAYOUT_INT, 0},
    {UI_SECTION_ARROW, UI_KEY_ARROW_ANGLE, UI_LAYOUT_INT, 0},
    {UI_SECTION_ARROW, UI_KEY_ARROW_CX, UI_LAYOUT_INT, 0},
    {UI_SECTION_ARROW, UI_KEY_ARROW_CY, UI_LAYOUT_INT, 0},
    {UI_SECTION_ARROW, UI_KEY_ARROW_LEN, UI_LAYOUT_INT, 0},
    {UI_SECTION_ARROW, UI_KEY_ARROW_POS_Y, UI_LAYOUT_INT, 0},
    {UI_SECTION_ARROW, UI_KEY_ARROW_POS_Z, UI_LAYOUT_INT, 0},
    {UI_SECTION_ARROW, UI_KEY_ARROW_DIR, UI_LAYOUT_INT, 0},
    {UI_SECTION_MAP, UI_KEY_MAP_POS_X[0], UI_LAYOUT_INT, 0},
    {UI_SECTION_MAP, UI_KEY_MAP_POS_Y[0], UI_LAYOUT_INT, 0},
    {UI_SECTION_MAP, UI_KEY_MAP_POS_X[1], UI_LAYOUT_INT, 0},
    {UI_SECTION_MAP, UI_KEY_MAP_POS_Y[1], UI_LAYOUT_INT, 0},
    {nullptr, nullptr, 0, 0},
};

// ---- public functions ------------------------------------------------------

bool gmrDescHasSplit(uint32_t classId) { return classId == EDT || classId == ENM; }

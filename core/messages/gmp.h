// The message framework: addresses named by a class id and a number, classes,
// the focus channels, sends, broadcasts, posted and timed messages, the frame
// call, colour fades and rectangle moves, dialogs and the modal dialog stack.
// Every game object, control, screen and service talks through it. Depends
// on the framework for memory only; it takes its time from the frame call,
// not a clock.
// Errors: calls answer 0 or null; bad addresses, failed sends and null dialog
// items also go to the error procedure with a GMP_ERR_* code; calls before
// gmpInit do nothing.
// Ownership: the framework owns the address table, the classes and every
// dialog record (freed by gmpDestroyDialog, gmpPopDialog or gmpTerm); a
// posted or timed param is copied when given a length, else only the
// pointer is kept and must outlive the delivery.
// Threads: main thread only. Handlers may call back in; gmpTerm is refused
// there and gmpCallFrame inside a broadcast does nothing.
#pragma once

#include "core/framework/vek.h"

#include <cstdint>
#include <type_traits>

// ---- Types -----------------------------------------------------------------

struct gmpADDRESS;
struct gmpCLASS;
struct gmpDIALOG;

// Handler of an address or class. A class handler called by a broadcast gets
// 0 as user data and a null self. 0 means refused or not handled.
using gmpPROC = int32_t (*)(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                            gmpADDRESS* self);
// Pre-processor asked by gmpIsSystemMessage; nonzero takes the message, and
// the handler returns *result.
using gmpPREPROC = int32_t (*)(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                               gmpADDRESS* self, int32_t* result);
// Post-processor run after every handler; its answer replaces the result.
using gmpPOSTPROC = int32_t (*)(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                                gmpADDRESS* self, uint32_t classId, int32_t result);
// Profile callback: before a handler (classId as is, result 0), after it
// (classId | 0x80000000, the result) and once a frame with all zeros.
using gmpPROFILECB = void (*)(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                              gmpADDRESS* self, uint32_t classId, int32_t result);

struct gmpERRORINFO {
  uint32_t classId;
  uint32_t number;
  uint32_t value;  // the message, or the value the failing call was given
  gmpADDRESS* address;
};
using gmpERRORPROC = void (*)(int32_t code, gmpADDRESS* sender, vekPtrInt param, const gmpERRORINFO* info,
                              gmpADDRESS* address);

// Error codes handed to the error procedure.
constexpr int32_t GMP_ERR_NO_ADDRESS = 1;  // destroy of an address that does not exist
constexpr int32_t GMP_ERR_SEND = 2;        // send to a missing or null address
constexpr int32_t GMP_ERR_DLG_ITEM = 16;   // a null address added to a dialog
constexpr int32_t GMP_ERR_INVALID = 100;   // a pointer that is not a live address slot

struct gmpRECT {
  float x0, y0, x1, y1;
};

struct gmpFOCUSPARAM {
  int32_t channel;   // 0-15
  uint32_t classId;  // the other holder, 0 when none
  uint32_t number;
  vekPtrInt data;  // as given to gmpSetFocus
};

constexpr uint32_t GMP_MAGIC = 'GMPS';

// One slot of the address table. Class and number are written by the
// framework only: its find index is kept by them.
struct gmpADDRESS {
  uint32_t magic;    // GMP_MAGIC in every slot
  uint32_t classId;  // 0 = free slot
  uint32_t number;
  uint32_t flags;      // GMPA_*; other bits belong to the owner
  uint32_t animFlags;  // GMP_ANIM_*
  // The framework's: the quiet messages its procedure was stated to leave
  // alone (low bits) and where the statement is kept (high byte). Beside the
  // fields every broadcast reads of every address.
  uint32_t quiet;
  gmpPROC proc;
  vekPtrInt userData;
  gmpRECT rect;
  uint32_t color;     // byte 0 the lowest
  int32_t priority;   // order of priority broadcasts, lower first
  gmpDIALOG* dialog;  // the dialog that owns this address as an item
  int32_t slot;
  gmpCLASS* cls;
};

constexpr uint32_t GMPA_SYSTEM = 0x0001;
constexpr uint32_t GMPA_ENABLED = 0x0004;
constexpr uint32_t GMPA_INSTANCE = 0x0008;
constexpr uint32_t GMPA_NOFOCUS = 0x1000;
constexpr uint32_t GMPA_TABSTOP = 0x2000;
constexpr uint32_t GMPA_FOCUSED = 0x4000;

constexpr uint32_t GMP_ANIM_MOVE = 0x04;
constexpr uint32_t GMP_ANIM_FADE0 = 0x08;  // fades of colour bytes 0..3: 0x08 << channel
constexpr uint32_t GMP_ANIM_FADES = 0x78;

constexpr int GMP_CLASS_NAME = 32;

struct gmpCLASS {
  char name[GMP_CLASS_NAME];
  uint32_t classId;
  gmpPROC proc;
  int32_t defaultPriority;
};

// A message number declared with what its parameter points at: T, or void
// for a message without a parameter or with one its receiver defines (the
// creation parameter of GMP_CREATE). It stands wherever a number does (case
// labels, comparisons, tables). A record goes out through the typed sends
// below (or param()) and a handler reads it back through read(), so nobody
// casts a parameter by hand and a sender cannot hand over another type.
template <typename T = void>
struct gmpMSG {
  uint32_t number;
  constexpr operator uint32_t() const { return number; }
  // The parameter that carries the record (0 for null).
  vekPtrInt param(T* record) const { return reinterpret_cast<vekPtrInt>(record); }
  // The record a handler's parameter carries (null for 0).
  T* read(vekPtrInt param) const { return reinterpret_cast<T*>(param); }
};

// ---- Messages of the framework ------------------------------------------------

constexpr gmpMSG<> GMP_CREATE{1};  // parameter: the creation parameter, as the class defines it
constexpr gmpMSG<> GMP_DESTROY{2};
constexpr gmpMSG<> GMP_TIMER{3};
constexpr gmpMSG<> GMP_SET_USERDATA{4};  // parameter: the new user data itself
constexpr gmpMSG<> GMP_SYSTEM_STOP{5};
constexpr gmpMSG<> GMP_SYSTEM_RESUME{6};
constexpr gmpMSG<> GMP_SUSPENDED{7};
constexpr gmpMSG<> GMP_RESUMED{8};
constexpr gmpMSG<const gmpFOCUSPARAM> GMP_SET_FOCUS{9};
constexpr gmpMSG<const gmpFOCUSPARAM> GMP_KILL_FOCUS{10};
constexpr gmpMSG<gmpRECT> GMP_SET_RECT{11};      // the handler may change the rectangle
constexpr gmpMSG<uint32_t> GMP_SET_COLOR{12};    // the handler may change the colour
constexpr gmpMSG<const int32_t> GMP_ENABLE{13};  // 1 enabled, 0 disabled
constexpr gmpMSG<> GMP_INIT_DIALOG{14};          // parameter: the push's, as the dialog defines it
constexpr gmpMSG<> GMP_TERM_DIALOG{15};
constexpr gmpMSG<> GMP_DLG_SETFOCUS{17};
constexpr gmpMSG<> GMP_DLG_KILLFOCUS{18};
constexpr gmpMSG<> GMP_DLG_TABSTOP{19};
constexpr gmpMSG<> GMP_DLG_ACTIVATE{20};
constexpr gmpMSG<> GMP_DRAW{21};
constexpr gmpMSG<> GMP_DRAW_ITEM{22};
constexpr gmpMSG<> GMP_DLG_CLOSE{23};
constexpr uint32_t GMP_FIRST_USER = 100;  // the game's own messages start here

// The game's life-cycle messages that every layer hears, the shared library
// with its own copy of the framework included. GMP_INIT_MAP (107) carries the
// engine's map record and is declared with it (engine/svc/svc.h); the rest
// of the game's numbers are in game/gm_messages.h.
constexpr gmpMSG<const char> GMP_COMMAND{16};  // a console command line, to the '&CMD' addresses in turn
constexpr gmpMSG<> GMP_TIMER_CLASS{100};
constexpr gmpMSG<> GMP_INIT_APP{105};
constexpr gmpMSG<> GMP_TERM_APP{106};
constexpr gmpMSG<> GMP_TERM_MAP{108};
constexpr gmpMSG<> GMP_INIT{109};
constexpr gmpMSG<> GMP_TERM{110};
// The 2D screen size (two int32); broadcast after GMP_INIT_APP and on a
// video mode change, when the shared library also puts its crash handler back.
constexpr gmpMSG<const int32_t> GM_MSG_SCREEN_SIZE{132};

// ---- Broadcast and timer flags ---------------------------------------------

constexpr uint32_t GMPB_SYSTEM = 0x01;
constexpr uint32_t GMPB_NOADDRESS = 0x02;
constexpr uint32_t GMPB_STOP = 0x04;
constexpr uint32_t GMPB_CLASSES = 0x08;
constexpr uint32_t GMPB_CLASSFIRST = 0x10;
constexpr uint32_t GMPB_PRIORITY = 0x20;
constexpr uint32_t GMPB_NOSENDER = 0x40;
constexpr uint32_t GMPB_ENABLED = 0x80;

constexpr uint32_t GMPT_RUN_IDLE = 0x10000000;

// ---- Framework start, classes and addresses -----------------------------------

constexpr int32_t GMP_FOCUS_CHANNELS = 16;

int gmpInit(int32_t addressCapacity, int32_t postedCapacity, int32_t timerCapacity, int32_t inlineBytes);
int gmpTerm();
int32_t gmpVersion();
char* gmpID2Str(uint32_t id, char out[5]);

int gmpInitClasses(int32_t capacity);
int gmpRegisterClass(uint32_t classId, const char* name, gmpPROC proc, int32_t defaultPriority);
// mode 0x1 with case; 0x2 the name may be followed by a blank in the text;
// 0x4 either may be a prefix of the other.
gmpCLASS* gmpFindClassName(const char* name, uint32_t mode);
gmpCLASS* gmpFindClassID(uint32_t classId);

gmpADDRESS* gmpCreateAddress(uint32_t classId, int32_t number, uint32_t flags, gmpPROC proc, vekPtrInt userData,
                             int32_t priority);
gmpADDRESS* gmpCreateAddressParam(uint32_t classId, int32_t number, uint32_t flags, gmpPROC proc,
                                  vekPtrInt userData, vekPtrInt param, int32_t priority);
void gmpDestroyAddress(uint32_t classId, int32_t number);
int _gmpDestroyAddress(gmpADDRESS* address);
int32_t gmpGetFreeNmb(uint32_t classId);
gmpADDRESS* gmpFindAddress(uint32_t classId, int32_t number);
gmpADDRESS* gmpGetNextAddress(gmpADDRESS* previous, uint32_t* classId, int32_t* number);

int gmpSetUserData(gmpADDRESS* address, vekPtrInt userData);
int gmpEnableAddress(gmpADDRESS* address, int32_t enable);
int gmpSetRect(gmpADDRESS* address, const gmpRECT* rect);
int gmpGetRect(gmpADDRESS* address, gmpRECT* out);
int gmpSetColor(gmpADDRESS* address, uint32_t color);
uint32_t gmpGetColor(gmpADDRESS* address);

int gmpSetFocus(gmpADDRESS* address, int32_t channel, vekPtrInt data);
gmpADDRESS* gmpGetFocus(int32_t channel);

void gmpStopGMP();
void gmpResumeGMP();
int gmpIsGMPStopped();
void gmpSetGMPIdle();
void gmpClearGMPIdle();
int gmpIsGMPIdle();

gmpPREPROC gmpSetPreProc(gmpPREPROC proc);
gmpPOSTPROC gmpSetPostProc(gmpPOSTPROC proc);
gmpERRORPROC gmpRegisterErrorProc(gmpERRORPROC proc);
gmpPROFILECB gmpRegisterProfileCB(gmpPROFILECB cb);
int32_t gmpIsSystemMessage(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self, int32_t* result);

// ---- Deliveries that cannot matter, and an observer ---------------------------------

// A procedure may state messages it leaves alone: it answers 0 and does
// nothing when the pre-processor does not take them. The processors state,
// through a callback, the messages they leave alone on an address with none
// of the except flags: the pre-processor takes none and the post-processor
// hands a 0 back and does nothing else. A broadcast then skips such a
// delivery and keeps all the rest (its answer, the address it reports, its
// stop), unless a profile callback or an observer of the message is set, or
// another processor has been installed since the statement.
constexpr int32_t GMP_QUIET_MESSAGES = 24;  // distinct messages stated
constexpr int32_t GMP_QUIET_PROCS = 64;     // procedures stated
int gmpSetQuietMessages(gmpPROC proc, const uint32_t* messages, int32_t count);
// 1 when the live address's procedure is stated to leave the message alone.
int gmpIsStatedQuiet(const gmpADDRESS* address, uint32_t message);
// Nonzero: the installed processors leave the message alone. Asked again
// after every delivery that ran: a handler may change what it depends on.
using gmpQUIETCB = int32_t (*)(uint32_t message);
int gmpSetProcessorsQuiet(gmpQUIETCB quiet, uint32_t exceptFlags);

// An observer of a few chosen messages (a test harness's): called on every
// delivery of one of them after the handler, before the post-processor, with
// what the post-processor gets; other messages cost it a bit test. Kept apart
// from the framework's state, so it may be set before gmpInit; null removes it.
constexpr int32_t GMP_OBSERVED = 4;
using gmpOBSERVER = gmpPROFILECB;
int gmpSetObserver(gmpOBSERVER observer, const uint32_t* messages, int32_t count);

// ---- Dispatch, broadcasts, posted and timed messages, the frame ------------------

extern float gmpElapsedTime;  // seconds of the current frame step
extern float gmpTotalTime;
extern float gmpFrameRate;  // measured every 16 frames
extern uint32_t gmpFrameCount;

int32_t gmpSend(gmpADDRESS* address, uint32_t message, vekPtrInt param, gmpADDRESS* sender);
int32_t gmpSendTo(uint32_t classId, int32_t number, uint32_t message, vekPtrInt param, gmpADDRESS* sender);
int gmpBroadcast(uint32_t message, vekPtrInt param, uint32_t flags);
int gmpBroadcastClass(uint32_t classId, uint32_t message, vekPtrInt param, uint32_t flags);
int gmpBroadcastEx(uint32_t message, vekPtrInt param, uint32_t flags, gmpADDRESS* sender, uint32_t* classId,
                   int32_t* number);
int gmpPostMessage(gmpADDRESS* address, uint32_t message, vekPtrInt param, int32_t paramLength,
                   gmpADDRESS* sender);
int gmpSetTimer(gmpADDRESS* address, uint32_t message, float delay, vekPtrInt param, int32_t paramLength,
                gmpADDRESS* sender, int32_t runWhileIdle);
int gmpKillTimer(gmpADDRESS* address, uint32_t message);
// The sends of a declared message: a record of its type, or null.
template <typename T>
int32_t gmpSend(gmpADDRESS* address, gmpMSG<T> message, std::type_identity_t<T>* record, gmpADDRESS* sender) {
  return gmpSend(address, message.number, message.param(record), sender);
}
template <typename T>
int32_t gmpSendTo(uint32_t classId, int32_t number, gmpMSG<T> message, std::type_identity_t<T>* record,
                  gmpADDRESS* sender) {
  return gmpSendTo(classId, number, message.number, message.param(record), sender);
}
template <typename T>
int gmpBroadcast(gmpMSG<T> message, std::type_identity_t<T>* record, uint32_t flags) {
  return gmpBroadcast(message.number, message.param(record), flags);
}
template <typename T>
int gmpBroadcastClass(uint32_t classId, gmpMSG<T> message, std::type_identity_t<T>* record, uint32_t flags) {
  return gmpBroadcastClass(classId, message.number, message.param(record), flags);
}
template <typename T>
int gmpBroadcastEx(gmpMSG<T> message, std::type_identity_t<T>* record, uint32_t flags, gmpADDRESS* sender,
                   uint32_t* classId, int32_t* number) {
  return gmpBroadcastEx(message.number, message.param(record), flags, sender, classId, number);
}
// milliseconds, or -1 for 0.1 s, or -2 to keep the step set before.
int32_t gmpCallFrame(int32_t milliseconds, float minimum, float maximum);
// The step of the next gmpCallFrame(-2): milliseconds with their fraction, clamped.
void _gmpSetElapsedTime(double milliseconds, float minimum, float maximum);
void gmpDisablePostProc();

// ---- Colour fades and rectangle moves ------------------------------------------

int gmpStartFade(gmpADDRESS* address, int32_t channel, uint8_t from, uint8_t to, float duration,
                 uint32_t endMessage, int32_t runWhileIdle);
int gmpStopFades(gmpADDRESS* address);
int gmpStopMove(gmpADDRESS* address);
// Starts a move of the rectangle from its current value to the target.
int gmpStartMove(gmpADDRESS* address, const gmpRECT* target, float duration, uint32_t endMessage,
                 int32_t runWhileIdle);

// ---- Dialogs and the modal stack --------------------------------------------------

constexpr uint32_t GMP_DIALOG_CLASS = '&DLG';
constexpr int32_t GMP_DIALOG_STACK = 100;
constexpr int32_t GMP_DIALOG_ITEMS = 50;  // item capacity of a pushed dialog
constexpr int32_t GMP_DIALOG_GROW = 10;

// Push flags.
constexpr uint32_t GMPD_STOPCLOSE = 0x01;  // gmpCloseDialogs without force stops here
constexpr uint32_t GMPD_DISABLE = 0x02;    // disable the dialogs below
constexpr uint32_t GMPD_IDLE = 0x04;       // the framework is idle while this one is stacked
constexpr uint32_t GMPD_NOSTACK = 0x08;    // create only, do not stack

// gmpDlgBroadcast flags.
constexpr uint32_t GMPDB_ENABLED = 0x01;  // enabled items only
constexpr uint32_t GMPDB_CURRENT = 0x02;  // the current item, then the dialog when refused

struct gmpDIALOG {
  uint32_t magic;  // GMP_MAGIC while the record lives
  uint32_t itemCapacity;
  gmpADDRESS** items;  // in insertion order
  int32_t itemCount;
  gmpADDRESS* curItem;
  vekPtrInt user;
  gmpADDRESS* self;  // class '&DLG'; its user data is this record
  uint32_t pushFlags;
  float timerCountdown;   // one-shot timer, set by the owner, run on GMP_TIMER
  uint32_t timerMessage;  // 0 = no timer
  vekPtrInt timerParam;
  uint32_t timerUnlocks;  // nonzero: firing also unlocks the dialog once
  int32_t lockCount;
};

gmpDIALOG* gmpCreateDialog(uint32_t itemCapacity, uint32_t flags, gmpPROC proc, vekPtrInt param, vekPtrInt user,
                           int32_t priority);
int gmpDestroyDialog(gmpDIALOG* dialog, int32_t destroyItems);
int gmpDlgAddItem(gmpDIALOG* dialog, gmpADDRESS* address);
gmpADDRESS* gmpDlgCreateItem(gmpDIALOG* dialog, uint32_t classId, int32_t number, uint32_t flags);
gmpADDRESS* gmpDlgFindItem(gmpDIALOG* dialog, uint32_t classId, int32_t number);
int gmpDlgSetCurItem(gmpDIALOG* dialog, gmpADDRESS* item);
int gmpDlgSetCurItemID(gmpDIALOG* dialog, uint32_t classId, int32_t number);
gmpADDRESS* gmpDlgGetCurItem(gmpDIALOG* dialog, uint32_t* classId, int32_t* number);
int32_t gmpDlgSend(gmpDIALOG* dialog, uint32_t message, vekPtrInt param, gmpADDRESS* sender);
gmpDIALOG* gmpGetDialog(gmpADDRESS* address);
int gmpIsAddressActive(gmpADDRESS* address);
int gmpDlgSetTabStop(gmpDIALOG* dialog, gmpADDRESS* item, int32_t on);
gmpADDRESS* gmpDlgNextItem(gmpDIALOG* dialog, gmpADDRESS* from);
gmpADDRESS* gmpDlgPrevItem(gmpDIALOG* dialog, gmpADDRESS* from);
int gmpDlgBroadcast(gmpDIALOG* dialog, uint32_t message, vekPtrInt param, uint32_t flags, gmpADDRESS* sender);
gmpADDRESS* gmpDlgHitTest(gmpDIALOG* dialog, const float point[2], int32_t focusableOnly);
int gmpDlgLock(gmpDIALOG* dialog);
int gmpDlgUnlock(gmpDIALOG* dialog);
int gmpDlgIsLocked(gmpDIALOG* dialog);
// 1 while the dialog is pushed and not yet destroyed, else 0 (null, popped,
// or no dialog of the framework): a pointer kept across frames is asked here.
int gmpIsDialog(const gmpDIALOG* dialog);

gmpDIALOG* gmpPushDialog(gmpPROC proc, vekPtrInt param, uint32_t pushFlags);
gmpDIALOG* gmpGetTopDialog();
int gmpPopDialog(gmpDIALOG* dialog, int32_t destroyItems, int32_t pop, int32_t activate);
void gmpCloseDialogs(int32_t force);
int32_t gmpDefDialogProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);

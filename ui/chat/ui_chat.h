// The chat: the one channel of every short text players read in passing
// (network chat, quick-chat, race events, notices). A line is posted once;
// in a network race it goes to every player as the 76-byte chat record and
// comes back through the interface manager's reader, otherwise it goes
// straight into the shared history of 100 lines. Every chat console '&CHA'
// shows the history's lines in its own style: the race overlay a few lines
// that fade after a few seconds, the menu pages a list.
// Depends on the game manager (game mode, network send, fonts, settings),
// the font and 2D drawing and the interface's shared drawing (panels).
// Errors: a record from the network of another size is dropped and logged;
// setters answer 0 for a non-console or a refused setting; a longer line is
// cut to UI_CHAT_TEXT_MAX characters.
// Ownership: the module owns the history (from GMP_INIT_APP of the class to
// GMP_TERM_APP); a console owns its lines.
// Threads: main thread only.
#pragma once

#include "core/framework/vek.h"
#include "core/messages/gmp.h"

#include <cstdint>

struct fontFONT;
struct gmnRECV_REC;

// ---- chat record -------------------------------------------------------------

constexpr int32_t UI_CHAT_RECORD_SIZE = 76;  // bytes of the record on the network
constexpr int32_t UI_CHAT_TEXT_MAX = 59;     // characters of a line
constexpr uint32_t UI_CHAT_WHITE = 0xFFFFFFFFu;

// The chat record (the body of game net message GM_NET_ID_CHAT); on the
// network its numbers are little-endian at offsets 60, 64, 68 and 72.
struct gmrCHATMSG {
  char text[UI_CHAT_TEXT_MAX + 1];  // terminated
  int32_t prefixLength;             // leading characters in the prefix colour (name and ">")
  uint32_t prefixColour;            // UI_CHAT_WHITE = white
  uint32_t colour;                  // of the rest
  int32_t kind;                     // importance: a console shows kinds up to its limit
};

// A body from the network: 1 and the record, its text cut at
// UI_CHAT_TEXT_MAX characters and its prefix length clamped to 0..the
// text's length; 0 for a null body or a size other than
// UI_CHAT_RECORD_SIZE.
int32_t gmrChatReadRecord(const uint8_t* body, int32_t size, gmrCHATMSG* out);
// The record as the network carries it (UI_CHAT_RECORD_SIZE bytes).
void gmrChatWriteRecord(const gmrCHATMSG& record, uint8_t* body);
// The interface manager's reader of message GMR_NET_CHAT (the received
// record: the body, its sender as the host stamped it, its time). A body
// that reads goes into the history with its own colours and kind (1); a
// name prefix is the sender's own lobby name and colour, whatever the bytes
// claim. Dropped (0): a body that does not read and a line from a sender the
// lobby does not list (each logged), and the lines of a sender beyond
// UI_CHAT_SENDER_BURST at once and UI_CHAT_SENDER_RATE a second (logged
// once a sender).
constexpr int32_t UI_CHAT_SENDER_BURST = 6;
constexpr float UI_CHAT_SENDER_RATE = 3.0f;
int32_t gmrChatReceive(const gmnRECV_REC* received);

// ---- posting and the history -------------------------------------------------------

constexpr int32_t UI_CHAT_HISTORY = 100;        // lines kept; a 101st drops the oldest
constexpr float UI_CHAT_LINE_TIME = 5.0f;       // seconds a timed console shows a line
constexpr float UI_CHAT_RESTART_AGE = 10.0f;    // added to every line's age by a map start or restart
constexpr float UI_CHAT_FADE_TIME = 0.25f;      // the race overlay's last moments of a line
constexpr int32_t UI_CHAT_TEXT_BUFFER = 64;     // bytes of a history entry's text
constexpr int32_t UI_CHAT_PANEL_MARGIN_X = 25;  // pixels the panel reaches past the rectangle
constexpr int32_t UI_CHAT_PANEL_MARGIN_Y = 10;

struct gmrCHATENTRY {
  char text[UI_CHAT_TEXT_BUFFER];
  int32_t prefixLength;
  uint32_t prefixColour;
  uint32_t colour;
  float age;  // seconds since it arrived
  int32_t kind;
  uint32_t serial;  // counts every line added since the start
};

// A line from a format and its arguments, cut to UI_CHAT_TEXT_MAX
// characters, both colours white, no prefix. A string reference in the
// format's place (an id below 0x10000, "#id") is the string as it is: a
// language string is a format only through gmrFormatText (ui/texts). Names
// and other outside text go in only as arguments of "%s". In a network race
// (modes 7 and 8) the record goes to every player and arrives back through
// the reader; when it cannot be sent it is logged and added here. A null
// format posts nothing.
void gmrChatPost(int32_t kind, const char* format, ...) VEK_PRINTF(2, 3);
// The same with the sender's prefix: its length (clamped to the line) and
// colour; the rest is white.
void gmrChatPostEx(int32_t kind, int32_t prefixLength, uint32_t prefixColour, const char* format, ...)
    VEK_PRINTF(4, 5);
// A line the local player typed, as every chat line of the network screens
// posts it: "name>text" with the name (lobby player 0's) in that player's
// colour, or the text alone while the name is empty. Nothing for a null or
// empty text. The name and text are only ever arguments of "%s".
void gmrChatPostLocal(int32_t kind, const char* text);
// The record's text with no prefix and both colours `colour`.
int32_t gmrChatHistoryAddLocal(const gmrCHATMSG* record, uint32_t colour, int32_t kind);
// The record's text (at most UI_CHAT_TEXT_MAX characters) as the newest
// line, age 0. 1, or 0 without a history (before GMP_INIT_APP of the class)
// or a record.
int32_t gmrChatHistoryAdd(const gmrCHATMSG* record, int32_t prefixLength, uint32_t prefixColour, uint32_t colour,
                          int32_t kind);
void gmrChatHistoryClear();
// The lines kept and line n of them (0 the oldest), or null.
int32_t gmrChatHistoryCount();
const gmrCHATENTRY* gmrChatHistoryGet(int32_t n);

// ---- chat console '&CHA' ---------------------------------------------------------

// Modes of gmrChatConsoleSetup: timing in bits 8..15, alignment when not full
// in bits 16..23, order in bits 24..31.
constexpr uint32_t UI_CHAT_PLAIN = 0x000;   // a list; lines stay
constexpr uint32_t UI_CHAT_EXPIRE = 0x100;  // lines go after UI_CHAT_LINE_TIME
constexpr uint32_t UI_CHAT_QUEUE = 0x200;   // as expire, a waiting queue shortens the oldest line
constexpr uint32_t UI_CHAT_TOP = 0x10000;   // fewer rows than fit sit at the top (else the bottom)
constexpr uint32_t UI_CHAT_NEWEST_FIRST = 0x1000000;
constexpr uint32_t UI_CHAT_RACE_MODE = UI_CHAT_QUEUE | UI_CHAT_TOP;  // the race overlay, 0x10200
constexpr int32_t UI_CHAT_ROWS_PER_LINE = 10;  // wrapped rows of one line; the rest is dropped
constexpr int32_t UI_CHAT_CAPACITY_MAX = 100;

// The handler of the class '&CHA'.
int32_t gmrChatConsoleProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self);
// Refused (0) for a null console or font, a non-console, a lifetime not above
// 0.000001 (only checked: display times follow the queue's table), a capacity
// outside 0..UI_CHAT_CAPACITY_MAX or fewer than one visible row. Takes the
// settings and replays the whole history into the console.
int32_t gmrChatConsoleSetup(gmpADDRESS* console, int32_t kindLimit, fontFONT* font, uint32_t textFlags,
                            int32_t capacity, int32_t visibleRows, uint32_t mode, float lifetime, int32_t panel);
int32_t gmrChatConsoleSetRect(gmpADDRESS* console, const gmpRECT* rect);
// A scroll bar (class '&VSB', the item `controlId` of the console's dialog,
// displayed) made at the console's right edge, `width` wide and as high as
// the console; from then on it shows the rows held, a page of those that
// fit and the view's place, and its steps scroll the console. The console's
// rectangle (gmrChatConsoleSetRect) takes the bar along. 0 for a
// non-console, one without a dialog, id 0, a width not above 0 or a bar not
// made.
constexpr uint32_t UI_CHAT_SCROLL_FLAGS = 0x0006;
int32_t gmrChatConsoleAttachScrollBar(gmpADDRESS* console, int32_t controlId, float width);
int32_t gmrChatConsoleSetKindLimit(gmpADDRESS* console, int32_t limit);
// Wrapped rows held, and rows that fit: min(height / font height rounded,
// visible rows). 1, or 0 for a non-console or a null output.
int32_t gmrChatConsoleRowCount(gmpADDRESS* console, int32_t* rows);
int32_t gmrChatConsoleVisibleRows(gmpADDRESS* console, int32_t* rows);
// The console's lines (0 the oldest): the history entry's serial and the
// seconds left, for the screens that follow a line. 1, or 0 outside.
int32_t gmrChatConsoleLineCount(gmpADDRESS* console);
int32_t gmrChatConsoleGetLine(gmpADDRESS* console, int32_t n, uint32_t* serial, float* remaining);

// The kind of the race's event texts (laps, records, hits, resets).
constexpr int32_t UI_CHAT_KIND_EVENT = 1;
// The in-race chat's entry of the interface table: the event text's string
// (a format of "%s" with the car's name, or of "%s%s" with the argument's
// string after it when argumentTextId is not -1) posted with the kind.
void gmrChatPostRaceText(int32_t kind, int32_t textId, const char* name, int32_t argumentTextId);
// The same with a text of the caller's after the name (a format of "%s%s":
// the car's name and, say, a lap time); null texts count as empty.
void gmrChatPostNamedText(int32_t kind, int32_t textId, const char* name, const char* text);

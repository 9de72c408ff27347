// The start protocol: the lobby net messages the lobby screen forwards (JOIN,
// SETA, lock, unlock), each checked for its sender and size before it
// counts; the host's start and its wait for every player's lock; the
// address numbers; the race started on this machine.
// Depends on the game's network table (sends, the host check), the race
// choice and scene loading of the game manager.
#include <cstdarg>
#include <cstdio>

#include "core/framework/vek.h"
#include "core/le.h"
#include "game/gm.h"
#include "ui/lobby/ui_lobby_local.h"

// ---- internal functions --------------------------------------------------------

namespace {

constexpr uint32_t kLog = 7;  // the handshake's log level

// Sets the action with an empty reason. Handlers may call it again later: the last call counts.
void answer(gmRaceNet_ANSWER* out, int32_t action) {
  if (!out) return;
  out->action = action;
  out->reason[0] = 0;
}

// Logs the refusal even when the caller passed no answer, which is why the text is formatted into
// a local buffer first. That buffer has the size of out->reason, so the copy loses nothing.
void refuse(gmRaceNet_ANSWER* out, const char* format, ...) VEK_PRINTF(2, 3);
void refuse(gmRaceNet_ANSWER* out, const char* format, ...) {
  char text[sizeof(gmRaceNet_ANSWER::reason)];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  vekLogPrintf(2, "Lobby: %s", text);
  if (!out) return;
  out->action = GM_RACENET_REFUSED;
  std::snprintf(out->reason, sizeof out->reason, "%s", text);
}

// The first listed player without an address number, or -1 when all have one.
int32_t firstWithoutNumber() {
  // Only the first count entries are listed players; a negative addrNum marks a number not yet
  // known.
  const gmRaceNet_STATE& s = _gmRaceNetState();
  for (int32_t i = 0; i < s.count; ++i)
    if (s.players[i].addrNum < 0) return i;
  return -1;
}

int32_t sendAll(int32_t id, const void* body, int32_t size, uint32_t flags) {
  return gmNet().gmnSend(-1, id, body, size, flags);
}

// The body is two little-endian 32-bit values, the kind at offset 0 and the number at offset 4, as
// onSeta reads them.
int32_t sendSeta(const void* to, int32_t kind, int32_t number) {
  uint8_t body[GM_RACENET_SETA_SIZE];
  lePutI32(body, kind);
  lePutI32(body + 4, number);
  const gmnSEND_REQ request{to, GM_NET_ID_SETA, body, sizeof body, GM_RACENET_SEND_SURE, 0};
  return gmNet().gmnSendEx(&request);
}

// The null test comes first, so a message without a sender counts as not from the host.
bool fromHost(const gmnRECV_REC& m) { return m.player && gmNet().gmnPlayerIsHost(m.player); }

// Every number known: a client that had the JOIN starts; the host sends its
// JOIN once (its own copy starts it).
void numbersKnown(gmRaceNet_ANSWER* out) {
  gmRaceNet_STATE& s = _gmRaceNetState();
  vekLogPrintf(kLog, "SETA: every player has its address number");
  if (gmIsNetHost()) {
    // A player may repeat its number after all are known, which leads here again; the flag keeps a
    // second JOIN from going out.
    if (s.joinSent) return;
    vekLogPrintf(kLog, "SETA: host: sending JOIN to every player");
    s.joinSent = 1;
    if (!sendAll(GM_NET_ID_JOIN, nullptr, 0, GM_RACENET_SEND_SURE)) vekLogPrintf(2, "Lobby: JOIN not sent");
    return;
  }
  // The JOIN can arrive ahead of the last SETA. onJoin then only noted it, and the start is
  // answered here; clearing the note keeps a later SETA from starting the race twice.
  if (s.joinReceived) {
    vekLogPrintf(kLog, "SETA: JOIN came before: starting the race");
    s.joinReceived = 0;
    answer(out, GM_RACENET_DO_START);
  }
}

// Accepts an empty message from the host only. The host passes through here too, with the copy of
// its own broadcast.
void onJoin(const gmnRECV_REC& m, gmRaceNet_ANSWER* out) {
  gmRaceNet_STATE& s = _gmRaceNetState();
  if (m.size != 0) return refuse(out, "JOIN with a body of %d bytes refused", static_cast<int>(m.size));
  if (!fromHost(m)) return refuse(out, "JOIN from player %p, not the host, refused", m.player);
  vekLogPrintf(kLog, "JOIN: received");
  // Noted before the numbers are checked: if one is missing, numbersKnown finds the note when the
  // last SETA comes in.
  s.joinReceived = 1;
  const int32_t missing = firstWithoutNumber();
  if (missing >= 0) {
    vekLogPrintf(kLog, "JOIN: no address number for player %d yet: waiting for it", static_cast<int>(missing));
    return;
  }
  vekLogPrintf(kLog, "JOIN: every player has its address number: starting the race");
  s.joinReceived = 0;
  answer(out, GM_RACENET_DO_START);
}

// Handles both steps of the numbering. The host tells a player its own number (ADDR_SELF); that
// player sends it on to all (ADDR_ENEMY), and each machine stores it for the sender. The last
// number stored leads to numbersKnown.
void onSeta(const gmnRECV_REC& m, gmRaceNet_ANSWER* out) {
  gmRaceNet_STATE& s = _gmRaceNetState();
  // Both reads below need the full 8 bytes, so this check must stay ahead of them.
  if (m.size != GM_RACENET_SETA_SIZE || !m.payload)
    return refuse(out, "SETA with a body of %d bytes, not %d, refused", static_cast<int>(m.size),
                  static_cast<int>(GM_RACENET_SETA_SIZE));
  const int32_t kind = leGetI32(m.payload);
  const int32_t number = leGetI32(m.payload + 4);
  vekLogPrintf(kLog, "SETA: received from player %p: kind %d, number %d", m.player, static_cast<int>(kind),
               static_cast<int>(number));
  // Applies to both kinds. With three players the numbers 0, 1 and 2 pass; with an empty list none
  // does.
  if (number < 0 || number >= s.count)
    return refuse(out, "SETA: number %d outside 0..%d refused; the start waits", static_cast<int>(number),
                  static_cast<int>(s.count - 1));
  // The number is not stored here. The broadcast also comes back to this machine from its own
  // player, and that copy stores it through the ADDR_ENEMY path below.
  if (kind == GM_RACENET_ADDR_SELF) {
    if (!fromHost(m)) return refuse(out, "SETA kind 1 from player %p, not the host, refused", m.player);
    vekLogPrintf(kLog, "SETA: my own number is %d: sending it to every player", static_cast<int>(number));
    if (!sendSeta(GMN_ALL_PLAYERS, GM_RACENET_ADDR_ENEMY, number)) vekLogPrintf(2, "Lobby: SETA not sent");
    return;
  }
  if (kind != GM_RACENET_ADDR_ENEMY) return refuse(out, "SETA of kind %d refused", static_cast<int>(kind));
  // The number belongs to whoever sent the message; the body names no player, so nobody can set
  // another's number.
  const int32_t index = gmRaceNet_FindPlayerInListById(m.player);
  if (index < 0) return refuse(out, "SETA from player %p, who is not listed, ignored", m.player);
  // Numbers must be unique. If player 0 has number 0, a SETA with 0 from player 1 is refused,
  // while player 0 may send its own again because its index is skipped.
  for (int32_t i = 0; i < s.count; ++i)
    if (i != index && s.players[i].addrNum == number)
      return refuse(out, "SETA: number %d for player %d is player %d's already: refused; the start waits",
                    static_cast<int>(number), static_cast<int>(index), static_cast<int>(i));
  s.players[index].addrNum = number;
  vekLogPrintf(kLog, "SETA: player %d has number %d", static_cast<int>(index), static_cast<int>(number));
  const int32_t missing = firstWithoutNumber();
  if (missing >= 0) {
    vekLogPrintf(kLog, "SETA: player %d has no address number yet", static_cast<int>(missing));
    return;
  }
  numbersKnown(out);
}

// Only answers what to do: the screen sets or clears the local lock when it sees the action.
void onLock(const gmnRECV_REC& m, gmRaceNet_ANSWER* out, bool lock) {
  const char* name = lock ? "lock" : "unlock";
  if (m.size != 0) return refuse(out, "%s with a body of %d bytes refused", name, static_cast<int>(m.size));
  if (!fromHost(m)) return refuse(out, "%s from player %p, not the host, refused", name, m.player);
  if (lock) {
    // A new start: the numbers of an earlier one no longer count.
    gmRaceNet_STATE& s = _gmRaceNetState();
    // Goes over all entries, not just the first count, so a number left in an unused entry cannot
    // count later.
    for (gmRaceNet_PLAYER& p : s.players) p.addrNum = -1;
    s.joinReceived = s.joinSent = 0;
  }
  answer(out, lock ? GM_RACENET_DO_LOCK : GM_RACENET_DO_UNLOCK);
}

}  // namespace

// ---- public functions ------------------------------------------------------------

int32_t gmRaceNet_RegisterLobbyMsgs(gmpADDRESS* screen) {
  // Returns 1 only when all four ids are registered. Some may already be when one fails, so the
  // screen is unregistered before returning 0.
  if (!screen) return 0;
  for (int32_t id : {GM_NET_ID_JOIN, GM_NET_ID_SETA, GM_NET_ID_LOCK, GM_NET_ID_UNLOCK}) {
    if (!gmNet().gmnRegisterMsg(id, GMR_NET_LOBBY, screen)) {
      gmNet().gmnUnregisterMsg(screen);
      return 0;
    }
  }
  vekLogPrintf(kLog, "JOIN, SETA, lock and unlock registered");
  return 1;
}

void gmRaceNet_OnLobbyMessage(const gmnRECV_REC* message, gmRaceNet_ANSWER* out) {
  // The default answer. Handlers that return without setting one, such as onJoin with a number
  // missing, leave the caller with WAIT.
  answer(out, GM_RACENET_WAIT);
  if (!message) return refuse(out, "a lobby message without its record");
  // After this a positive size comes with a payload, and the handlers can compare sizes without
  // thinking of negative ones.
  if (message->size < 0 || (message->size > 0 && !message->payload))
    return refuse(out, "lobby message %d with a body of %d bytes refused", static_cast<int>(message->id),
                  static_cast<int>(message->size));
  switch (message->id) {
    case GM_NET_ID_JOIN: return onJoin(*message, out);
    case GM_NET_ID_SETA: return onSeta(*message, out);
    case GM_NET_ID_LOCK: return onLock(*message, out, true);
    case GM_NET_ID_UNLOCK: return onLock(*message, out, false);
    default: return refuse(out, "net message %d is no lobby message", static_cast<int>(message->id));
  }
}

// First step of the host's start: asks every player to lock and sets lockWait, after which
// gmRaceNet_HostPoll watches for the locks.
void gmRaceNet_HostStart(gmRaceNet_ANSWER* out) {
  answer(out, GM_RACENET_WAIT);
  if (!gmIsNetHost()) return refuse(out, "only the host starts the race");
  // lockWait is set only after the send succeeded, so a failed one leaves the poll idle.
  if (!sendAll(GM_NET_ID_LOCK, nullptr, 0, GM_RACENET_SEND_FAST)) return refuse(out, "lock not sent");
  _gmRaceNetState().lockWait = 1;
  answer(out, GM_RACENET_LOCKS_ASKED);
}

// To be called repeatedly. It answers WAIT until every listed player has the LOCKED flag, then
// gives the outcome once.
void gmRaceNet_HostPoll(gmRaceNet_ANSWER* out) {
  answer(out, GM_RACENET_WAIT);
  gmRaceNet_STATE& s = _gmRaceNetState();
  if (!s.lockWait || !gmIsNetHost()) return;
  for (int32_t i = 0; i < s.count; ++i)
    if (!(s.players[i].flags & GM_RACENET_LOCKED)) return;
  // Cleared before the outcome is worked out, so the next poll neither numbers the players again
  // nor sends another unlock.
  s.lockWait = 0;
  if (s.count <= 1) {
    answer(out, GM_RACENET_ONE_PLAYER);
  } else if (gmRaceNet_CheckCars(1)) {
    // The list index serves as the address number, which makes the numbers unique and within
    // 0..count - 1, as onSeta demands. The host's own entry gets one in the same way.
    for (int32_t i = 0; i < s.count; ++i) {
      vekLogPrintf(kLog, "SETA: sending player %d its own number %d", static_cast<int>(i), static_cast<int>(i));
      if (!sendSeta(s.players[i].player, GM_RACENET_ADDR_SELF, i))
        vekLogPrintf(2, "Lobby: SETA to player %d not sent", static_cast<int>(i));
    }
    answer(out, GM_RACENET_NUMBERS_SENT);
  } else {
    answer(out, GM_RACENET_NOT_ALLOWED);
  }
  // Sent for all three outcomes, since the players locked themselves for this check whatever came
  // of it.
  if (!sendAll(GM_NET_ID_UNLOCK, nullptr, 0, GM_RACENET_SEND_FAST)) vekLogPrintf(2, "Lobby: unlock not sent");
}

int32_t gmRaceNet_IsWaitingLocks() { return _gmRaceNetState().lockWait; }

// Stops the poll without sending anything; no unlock goes out from here.
void gmRaceNet_CancelLockWait() { _gmRaceNetState().lockWait = 0; }

// Hands track, laps and car to the game manager, then loads the scene. Returns 0 outside a network
// mode, for a track without a map, or when the scene does not load.
int32_t gmRaceNet_StartRace() {
  const int32_t mode = gmGetGameMode();
  if (!gmIsNetMode(mode)) {
    vekLogPrintf(2, "Lobby: no network race in game mode %d", static_cast<int>(mode));
    return 0;
  }
  const gmRaceNet_STATE& s = _gmRaceNetState();
  if (mode == GM_MODE_NET_SERVER) gmRaceNet_SetRaceStarted(1);
  gmSetCurTrack(s.mapCode);
  gmSetNLaps(s.nLaps);
  // With an empty list the current car stays as it was.
  if (s.count > 0) gmSetCurCar(s.players[0].car);
  char map[GM_TRACK_NAME_MAX] = {};
  // Looked up before the dialogs close and the input changes, so a track without a map leaves the
  // lobby on screen.
  if (!gmGetTrackInfo(s.mapCode, nullptr, map, nullptr, nullptr, nullptr)) {
    vekError("Lobby: track %d has no map", static_cast<int>(s.mapCode));
    return 0;
  }
  gmpCloseDialogs(0);
  gmcApplyInput(GM_INPUT_RACE);
  gmsMPStop();
  if (gmfLoadScene(map, GM_RACENET_ENTRY)) return 1;
  vekError("Lobby: the map \"%s\" does not load at \"%s\"", map, GM_RACENET_ENTRY);
  return 0;
}

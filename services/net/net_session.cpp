// Sessions of the network library: the table of 17, the active session, the
// host enumeration and its found sessions, the asynchronous connect, the
// addresses built from a provider's set-up data, and the session records
// (host found, description changed, connect complete, terminated).
// Depends on platform/play8 and the framework's log and memory.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "services/net/net_local.h"

// ---- internal functions ----------------------------------------------------

namespace {

// A plain byte copy: the order of the bytes inside the id stays as the game gave it.
p8Guid toGuid(const netGUID& g) {
  p8Guid out;
  std::memcpy(out.b, g.b, sizeof out.b);
  return out;
}

// Host, connect, enumeration and description calls need both the pointer and the initialised flag.
// The cancel calls and TerminateSession below test the pointer alone.
bool peerReady(const NetSystem& sys) { return sys.peer && sys.peerInitialised; }

// The name and the user data live in the same block as the description, the data last, so freeing
// s->desc frees them too and a copied description must be pointed at the new session's block.
char16_t* descName(netSESSION* s) { return reinterpret_cast<char16_t*>(s->desc + netDescNameOffset); }
uint8_t* descData(netSESSION* s) { return s->desc + netDescDataOffset; }

// The logging form of _netSessionCheck(), used where the game hands in a pointer; internal callers
// that expect a miss use the quiet one.
int32_t checkSession(NetSystem& sys, const netSESSION* s) {
  if (_netSessionCheck(sys, s)) return 1;
  vekLogPrintf(2, "    error: _netSessionCheck() failed");
  return 0;
}

// Gives back whatever the session owns, also for one that _netSessionCreate() built only in part,
// where the remaining pointers still have their initial values. It does not touch sys.sessions or
// sys.found: the caller takes the session out of those first.
void freeSession(NetSystem& sys, netSESSION* s) {
  _netAddrRelease(sys, s->host);
  _netAddrRelease(sys, s->device);
  vekFree(s->desc);
  for (netPLAYER& p : s->players) vekFree(p.info);
  vekFree(s->received);
  *s = netSESSION{};  // free again: taken in its turn
}

// The next free record after the last one taken.
netSESSION* takeRecord(NetSystem& sys) {
  // The search goes round the records from nextRecord, so a record just freed is not handed out
  // again at once. Session checks compare addresses only, and instant reuse would make an old
  // pointer of the game match the new session. With 4 records, nextRecord 3 and record 3 taken, i
  // = 1 gives record 0 and nextRecord becomes 1.
  const size_t n = sys.records.size();
  for (size_t i = 0; i < n; i++) {
    netSESSION& s = sys.records[(sys.nextRecord + i) % n];
    if (s.taken) continue;
    sys.nextRecord = (sys.nextRecord + i + 1) % n;
    s = netSESSION{};
    s.taken = 1;
    return &s;
  }
  return nullptr;
}

// The whole UTF-16 name of a description (at most 63 units, terminated)
// into a session's own buffer; null stays null.
const char16_t* copyName(netSESSION* to, const char16_t* name) {
  if (!name) return nullptr;
  char16_t* out = descName(to);
  // The bound leaves the last unit for the zero, so a longer name is cut, not refused.
  uint32_t n = 0;
  for (; n < NET_NAME_UNITS - 1 && name[n]; n++) out[n] = name[n];
  out[n] = 0;
  return out;
}

int32_t hostCreate(NetSystem& sys, const p8AppDesc& desc) {
  // With no device address the count passed is 0 and the peer does not read the null entry.
  p8Address* devices[1] = {sys.deviceAddress};
  if (!peerReady(sys) || sys.peer->Host(desc, devices, sys.deviceAddress ? 1 : 0, 0) != P8_OK) {
    vekLogPrintf(2, "    error: IDirectPlay8Peer_Host() failed");
    return 0;
  }
  return 1;
}

int32_t connectBegin(NetSystem& sys, const p8AppDesc* desc, p8Address* host, p8Address* device) {
  if (!desc || !host || !device) {
    vekLogPrintf(2, "    error: host information is errored");
    return 0;
  }
  p8Handle handle = 0;
  // P8_PENDING is a success here: the connect goes on in the background and its outcome arrives
  // later through _netApplyConnect(). The handle is stored only on success, so that
  // connectCancel() can name this operation.
  const p8Result r = peerReady(sys) ? sys.peer->Connect(*desc, host, device, &handle, 0) : P8_ERR_NOTINITIALIZED;
  if (r != P8_OK && r != P8_PENDING) {
    vekLogPrintf(8, "    error: IDirectPlay8Peer_Connect() failed");
    return 0;
  }
  sys.connectHandle = handle;
  return 1;
}

void connectCancel(NetSystem& sys) {
  // Handle 0 names no operation, so the flag asks for connects as a kind instead. This comes
  // before the session ends, because ending a host or client session resets the peer.
  if (sys.peer) sys.peer->CancelAsyncOperation(sys.connectHandle, sys.connectHandle ? 0 : P8_CANCEL_CONNECT);
  if (sys.active) _netSessionEnd(sys, sys.active);
  sys.active = nullptr;
  sys.connectHandle = 0;
}

// A text component (its terminating zero counted) of a table's value.
int32_t addText(p8Address* address, const char* key, uint32_t value, const char* const* table, uint32_t count,
                const char* bitName) {
  // The table index comes straight from the game's set-up data, so it is checked before the table
  // is read. With 5 entries, 4 is the last value accepted.
  if (value >= count) {
    vekLogPrintf(2, "    error: AddComponent(%s) switch failed", bitName);
    return 0;
  }
  const char* text = table[value];
  // The size counts the terminating zero: "DTR" goes out as 4 bytes.
  if (address->AddComponent(key, text, static_cast<uint32_t>(std::strlen(text) + 1), P8_DATATYPE_STRING_ANSI) !=
      P8_OK) {
    vekLogPrintf(2, "    error: AddComponent(%s) failed", bitName);
    return 0;
  }
  return 1;
}

int32_t addValue(p8Address* address, const char* key, const void* value, uint32_t size, uint32_t type,
                 const char* bitName) {
  if (address->AddComponent(key, value, size, type) != P8_OK) {
    vekLogPrintf(2, "    error: AddComponent(%s) failed", bitName);
    return 0;
  }
  return 1;
}

}  // namespace

// ---- shared internals ------------------------------------------------------

int32_t _netSessionCheck(NetSystem& sys, const netSESSION* session) {
  // Only addresses are compared and the session is never read, so a pointer to an ended session
  // can be passed in and simply fails to match.
  if (!session) return 0;
  for (const netSESSION* s : sys.sessions)
    if (s == session) return 1;
  return 0;
}

// Builds a complete session and enters it in the table as the last step, so each failure on the
// way only has to call freeSession(). The caller sets the state straight after, since a session
// whose state is NET_SESS_ST_FREE is reclaimed by the next create.
netSESSION* _netSessionCreate(NetSystem& sys) {
  uint32_t slot = NET_MAX_SESSIONS;
  // The first slot that is null or holds a free session wins, and setting slot stops the loop.
  // With slots 0 and 1 in use and slot 2 null, it stops with slot 2. The old occupant is ended
  // first so its buffers are not lost.
  for (uint32_t i = 0; i < NET_MAX_SESSIONS && slot == NET_MAX_SESSIONS; i++) {
    if (!sys.sessions[i]) slot = i;
    else if (sys.sessions[i]->state == NET_SESS_ST_FREE) {
      _netSessionEnd(sys, sys.sessions[i]);
      slot = i;
    }
  }
  if (slot == NET_MAX_SESSIONS) {
    vekLogPrintf(2, "    error: empty slot is not found");
    return nullptr;
  }
  const auto user = static_cast<uint32_t>(sys.userDataSize);
  netSESSION* s = takeRecord(sys);
  if (!s) {
    vekLogPrintf(2, "    error: allocation %d bytes failed", static_cast<int>(sizeof(netSESSION)));
    return nullptr;
  }
  s->descSize = netDescDataOffset + user;
  s->desc = static_cast<uint8_t*>(vekCalloc(1, s->descSize));
  if (!s->desc) {
    vekLogPrintf(2, "    error: allocation %d bytes failed", static_cast<int>(s->descSize));
    freeSession(sys, s);
    return nullptr;
  }
  // With no user data one byte is still asked for, because a zero-sized request may return null
  // and would be taken for a failure.
  s->received = static_cast<uint8_t*>(vekCalloc(1, user ? user : 1));
  if (!s->received) {
    vekLogPrintf(2, "    error: allocation %d bytes for recieved data failed", static_cast<int>(user));
    freeSession(sys, s);
    return nullptr;
  }
  // Each player gets its own info block up front, sized for the full user data, so a joining
  // player needs no allocation. The back pointer to s stays valid because sessions live in
  // sys.records and are handled by pointer.
  for (uint32_t i = 0; i < NET_MAX_PLAYERS; i++) {
    netPLAYER& p = s->players[i];
    p.index = static_cast<int32_t>(i);
    p.session = s;
    p.infoSize = netInfoDataOffset + user;
    p.info = static_cast<uint8_t*>(vekCalloc(1, p.infoSize));
    if (!p.info) {
      vekLogPrintf(2, "    error: allocation %d bytes for %d player failed", static_cast<int>(p.infoSize),
                   static_cast<int>(i));
      freeSession(sys, s);
      return nullptr;
    }
  }
  s->slot = slot;
  sys.sessions[slot] = s;
  return s;
}

// The common end of a session in any state. The state decides the extra work: a host terminates
// the peer's session, a client gets a local termination event, and both clear the active session
// and reset the peer. A caller that sets NET_SESS_ST_FREE first gets only the slot and the memory
// back.
int32_t _netSessionEnd(NetSystem& sys, netSESSION* session) {
  if (!session) {
    vekLogPrintf(2, "    error: pSession == NULL");
    return 0;
  }
  if (!checkSession(sys, session)) return 0;
  // Read now because freeSession() wipes the record, and the state is needed again after it.
  const int32_t state = session->state;
  // The slot goes before the memory, and session->slot must be read while the record is still
  // whole.
  sys.sessions[session->slot] = nullptr;
  // A found session the game ends leaves no dangling slot behind.
  for (netSESSION*& f : sys.found)
    if (f == session) f = nullptr;
  if (state == NET_SESS_ST_HOST && sys.peer) sys.peer->TerminateSession(nullptr, 0, 0);
  if (state == NET_SESS_ST_CLIENT) _netPoolPushEvent(sys, NET_EVENT_TERMINATED, session, 0, NET_TERM_LOCAL);
  freeSession(sys, session);
  // The reset comes after the session is gone, and only for the two states that use the peer's
  // connection. Ending a found session leaves the active one and the peer alone.
  if (state == NET_SESS_ST_HOST || state == NET_SESS_ST_CLIENT) {
    sys.active = nullptr;
    _netSystemResetPeer(sys);
  }
  return 1;
}

// Reads the peer's current description back into the session. Afterwards sessionName and appData
// may point elsewhere in the block than descName() and descData(), so readers must follow the
// pointers in the description.
int32_t _netSessionUpdateAppDesc(NetSystem& sys, netSESSION* session) {
  if (session->state != NET_SESS_ST_HOST && session->state != NET_SESS_ST_CLIENT) {
    vekLogPrintf(2, "    error: pSession->sessSt != NET_SESS_ST_HOST or NET_SESS_ST_CLIENT");
    return 0;
  }
  // The peer fills the buffer in place; what it held comes back on failure.
  std::vector<uint8_t> saved(session->desc, session->desc + session->descSize);
  // The size tells the peer how much room there is; a description that does not fit is an error
  // and the buffer is not grown.
  uint32_t size = session->descSize;
  if (!peerReady(sys) || sys.peer->GetApplicationDesc(netDesc(session), &size, 0) != P8_OK) {
    // The saved bytes hold pointers into this same block. They are still right after the copy back
    // because the block has not moved.
    std::memcpy(session->desc, saved.data(), saved.size());
    vekLogPrintf(2, "    error: IDirectPlay8Peer_GetApplicationDesc() failed");
    return 0;
  }
  return 1;
}

int32_t _netEnumInit(NetSystem& sys) {
  for (netSESSION*& f : sys.found) f = nullptr;
  sys.enumHandle = 0;
  return 1;
}

// The search is cancelled before the found sessions are freed, so the thing that fills the list
// stops first.
void _netEnumTerm(NetSystem& sys) {
  _netEnumCancel(sys);
  _netEnumClear(sys);
}

void _netEnumCancel(NetSystem& sys) {
  // As with connects, handle 0 asks for enumerations as a kind, so this may be called when no
  // handle is stored.
  if (sys.peer) sys.peer->CancelAsyncOperation(sys.enumHandle, sys.enumHandle ? 0 : P8_CANCEL_ENUM);
  sys.enumHandle = 0;
}

void _netEnumClear(NetSystem& sys) {
  for (netSESSION*& f : sys.found) {
    // The slot is emptied before the session ends, since _netSessionEnd() goes through sys.found
    // itself. The check skips empty slots without logging an error.
    netSESSION* s = f;
    f = nullptr;
    if (_netSessionCheck(sys, s)) _netSessionEnd(sys, s);
  }
  sys.enumHandle = 0;
}

int32_t _netConnectInit(NetSystem& sys) {
  sys.connectHandle = 0;
  return 1;
}

// Besides cancelling a connect this ends the active session, whatever its state.
void _netConnectTerm(NetSystem& sys) { connectCancel(sys); }

// Fills an address with the provider and the components the mask selects. Bits the provider has no
// use for are dropped: a TCP/IP set-up with NET_SD_BAUD set ignores the baud rate. A failure
// returns at once with the components so far still in the address, which the caller releases.
int32_t _netAddrSetupData(NetSystem& sys, int32_t provider, p8Address* address, const netSETUP_DATA* setup) {
  static const char* const kFlow[] = {"NONE", "DTR", "RTS", "XONXOFF", "RTSDTR"};
  static const char* const kParity[] = {"NONE", "MARK", "EVEN", "SPACE", "ODD"};
  static const char* const kStop[] = {"1", "2", "1.5"};
  constexpr uint32_t kTcpUsable = NET_SD_APP_INST | NET_SD_DEVICE | NET_SD_HOST_NAME | NET_SD_PORT;
  constexpr uint32_t kSerialNeeds =
      NET_SD_BAUD | NET_SD_DEVICE | NET_SD_FLOW_CTRL | NET_SD_PARITY | NET_SD_STOP_BITS;
  constexpr uint32_t kSerialUsable = kSerialNeeds | NET_SD_APP_INST;
  if (!address || !setup) return 0;
  uint32_t usable;
  p8Guid sp;
  if (provider == NET_PROV_TCPIP) {
    usable = setup->mask & kTcpUsable;
    sp = P8_SP_TCPIP;
  } else if (provider == NET_PROV_SERIAL) {
    // Serial needs all five line settings; if one bit is absent nothing is written to the address.
    // TCP/IP has no required fields.
    if ((setup->mask & kSerialNeeds) != kSerialNeeds) return 0;
    usable = setup->mask & kSerialUsable;
    sp = P8_SP_SERIAL;
  } else {
    vekLogPrintf(2, "    error: undefined supported provider Id");
    return 0;
  }
  if (address->SetSP(sp) != P8_OK) {
    vekLogPrintf(2, "    error: IDirectPlay8Address_SetSP() failed");
    return 0;
  }
  if ((usable & NET_SD_APP_INST) && !addValue(address, P8_KEY_APPLICATION_INSTANCE, setup->appInstance.b, 16,
                                              P8_DATATYPE_GUID, "NET_SD_APP_INST"))
    return 0;
  if ((usable & NET_SD_BAUD) &&
      !addValue(address, P8_KEY_BAUD, &setup->baud, sizeof setup->baud, P8_DATATYPE_DWORD, "NET_SD_BAUD"))
    return 0;
  if ((usable & NET_SD_DEVICE) &&
      !addValue(address, P8_KEY_DEVICE, setup->device.b, 16, P8_DATATYPE_GUID, "NET_SD_DEVICE"))
    return 0;
  if ((usable & NET_SD_FLOW_CTRL) &&
      !addText(address, P8_KEY_FLOWCONTROL, setup->flowControl, kFlow, 5, "NET_SD_FLOW_CTRL"))
    return 0;
  if (usable & NET_SD_HOST_NAME) {
    // Passed as it is; the game's buffer need not be terminated.
    char host[sizeof setup->hostName + 1];
    // The extra byte guarantees a zero for strlen() even when the name fills its whole field.
    std::memcpy(host, setup->hostName, sizeof setup->hostName);
    host[sizeof setup->hostName] = 0;
    if (!addValue(address, P8_KEY_HOSTNAME, host, static_cast<uint32_t>(std::strlen(host) + 1),
                  P8_DATATYPE_STRING_ANSI, "NET_SD_HOST_NAME"))
      return 0;
  }
  if ((usable & NET_SD_PARITY) && !addText(address, P8_KEY_PARITY, setup->parity, kParity, 5, "NET_SD_PARITY"))
    return 0;
  // Port 0 is the peer's default port (its one home is play8).
  const uint32_t port = setup->port;
  // The component is a DWORD, so a 32-bit copy is passed and not the address of the set-up field.
  if ((usable & NET_SD_PORT) &&
      !addValue(address, P8_KEY_PORT, &port, sizeof port, P8_DATATYPE_DWORD, "NET_SD_PORT"))
    return 0;
  // Added whatever the mask says: the application id comes from the system and not from the set-up
  // data.
  if (!addValue(address, P8_KEY_PROGRAM, sys.appGuid.b, 16, P8_DATATYPE_GUID, "NET_SD_PROGRAM")) return 0;
  // The cast turns a negative value into a very large one, which the range check in addText()
  // refuses.
  if ((usable & NET_SD_STOP_BITS) &&
      !addText(address, P8_KEY_STOPBITS, static_cast<uint32_t>(setup->stopBits), kStop, 3, "NET_SD_STOP_BITS"))
    return 0;
  return 1;
}

// Applies one host's answer to an enumeration. The record owns its two addresses: each path out
// either releases them through drop() or hands them to the session.
void _netApplyHostFound(NetSystem& sys, const netRecHostFound& rec, const uint8_t* data, uint32_t size) {
  auto drop = [&]() {
    _netAddrRelease(sys, rec.sender);
    _netAddrRelease(sys, rec.device);
  };
  int32_t empty = -1;
  netSESSION* s = nullptr;
  // Repeated answers from one host are matched by instance, so they refresh one session. With
  // found holding A, null, B, an answer from B notes slot 1 as empty but then matches slot 2; a
  // new host C goes into slot 1. When the list is full, a new host is dropped.
  for (uint32_t i = 0; i < NET_MAX_FOUND && !s; i++) {
    netSESSION* f = sys.found[i];
    if (!f) {
      if (empty < 0) empty = static_cast<int32_t>(i);
    } else if (netDesc(f)->instance == rec.desc.instance) {
      s = f;
    }
  }
  if (!s) {
    if (empty < 0 || !(s = _netSessionCreate(sys))) {
      drop();
      return;
    }
    s->state = NET_SESS_ST_FOUND;
    sys.found[empty] = s;
  }
  if (s->state != NET_SESS_ST_FOUND || size > static_cast<uint32_t>(sys.userDataSize)) {
    drop();
    return;
  }
  p8AppDesc* desc = netDesc(s);
  *desc = rec.desc;
  // The structure copy brought the record's pointers along, so the name and data pointers are now
  // set to the session's own block or to null.
  desc->sessionName = rec.hasName ? copyName(s, rec.name) : nullptr;
  if (size) std::memcpy(descData(s), data, size);
  desc->appData = size ? descData(s) : nullptr;
  desc->appDataSize = size;
  _netTextFromWide(desc->sessionName, s->name, sizeof s->name);
  s->latencyMs = static_cast<int32_t>(rec.latencyMs);
  // The newest answer wins: the addresses of the previous one are released before the new ones
  // take their place.
  _netAddrRelease(sys, s->host);
  _netAddrRelease(sys, s->device);
  s->host = rec.sender;
  s->device = rec.device;
  _netPoolPushEvent(sys, NET_EVENT_SESSION_INFO, s, 0, static_cast<intptr_t>(rec.latencyMs));
}

void _netApplyAppDesc(NetSystem& sys) {
  // The game hears of a change only when the new description was really read.
  if (sys.active && _netSessionUpdateAppDesc(sys, sys.active))
    _netPoolPushEvent(sys, NET_EVENT_SESSION_INFO, sys.active, 0, 0);
}

void _netApplyConnect(NetSystem& sys, uint32_t state) {
  // The end of a connect, good or bad, frees the found sessions. The connecting session is a
  // separate copy, so it survives this.
  _netEnumClear(sys);
  sys.connectHandle = 0;
  if (!sys.active) return;
  sys.active->connectSt = state;
  _netPoolPushEvent(sys, NET_EVENT_CONNECT, sys.active, 0, 0);
  // The game sees the connect event first, with connectSt already set. For a client that failed,
  // ending the session then adds a termination event.
  if (state != NET_CONNECT_ESTABLISH) _netSessionEnd(sys, sys.active);
}

void _netApplyTerminate(NetSystem& sys, uint32_t reason) {
  netSESSION* s = sys.active;
  if (!s) return;
  _netPoolPushEvent(sys, NET_EVENT_TERMINATED, s, 0, static_cast<intptr_t>(reason));
  // Marking it free keeps _netSessionEnd() from pushing a second termination event with the local
  // reason, or from terminating a session the peer has already ended. The peer reset it would have
  // done follows below.
  s->state = NET_SESS_ST_FREE;
  _netSessionEnd(sys, s);
  sys.active = nullptr;
  sys.connectHandle = 0;
  // The ended peer's records still queued are stale from here on.
  _netSystemResetPeer(sys);
}

// ---- public functions ------------------------------------------------------

netSESSION* netSessionGetActive() {
  vekLogPrintf(9, "--> netSessionGetActive()");
  return netCurrent().active;
}

netSESSION* netSessionStart(int32_t maxPlayers, const char* name, const void* data, uint32_t size) {
  NetSystem& sys = netCurrent();
  vekLogPrintf(8, "--> netSessionStart(%d, %s, %p, %u)", maxPlayers, name ? name : "(null)", data, size);
  if (maxPlayers <= 1 || !name || size > static_cast<uint32_t>(sys.userDataSize)) {
    vekLogPrintf(2,
                 "    error: (nMaxPlayers(%d) <= 1 || pSessionName(%p) == NULL || sessionDataSize(%u) > "
                 "_netSysUserDataSize(%d)) failed",
                 maxPlayers, static_cast<const void*>(name), size, sys.userDataSize);
    return nullptr;
  }
  if (sys.active) {
    vekLogPrintf(2, "    error: _netSessActive != NULL (already have the active session)");
    return nullptr;
  }
  // Null data means no data, whatever size says, though a size over the limit has already been
  // refused. A call with null and 100, limit 256, goes on with size 0.
  if (!data) size = 0;
  netSESSION* s = _netSessionCreate(sys);
  if (!s) return nullptr;
  s->state = NET_SESS_ST_HOST;
  std::snprintf(s->name, sizeof s->name, "%s", name);
  _netTextToWide(name, descName(s), NET_NAME_UNITS);
  if (size) std::memcpy(descData(s), data, size);
  p8AppDesc* desc = netDesc(s);
  *desc = p8AppDesc{};
  desc->size = sizeof(p8AppDesc);
  desc->application = toGuid(sys.appGuid);
  desc->maxPlayers = static_cast<uint32_t>(maxPlayers);
  desc->sessionName = descName(s);
  desc->appData = size ? descData(s) : nullptr;
  desc->appDataSize = size;
  if (!hostCreate(sys, *desc)) {
    vekLogPrintf(2, "    error: _netHostCreate() failed");
  } else if (!_netSessionUpdateAppDesc(sys, s)) {
    vekLogPrintf(2, "    error: _netSessionUpdateAppDesc() failed");
  } else {
    // Only a session that is hosted and read back becomes active, so a failed start leaves the
    // game free to try again.
    sys.active = s;
    vekLogPrintf(8, "<-- netSessionStart()");
    return s;
  }
  s->state = NET_SESS_ST_FREE;
  _netSessionEnd(sys, s);
  return nullptr;
}

int32_t netSessionSetData(netSESSION* session, const void* data, uint32_t size) {
  NetSystem& sys = netCurrent();
  vekLogPrintf(8, "--> netSessionSetData(%p, %p, %u)", static_cast<void*>(session), data, size);
  if (size > static_cast<uint32_t>(sys.userDataSize)) {
    vekLogPrintf(2, "    error: appDataSize > _netSysUserDataSize (%u>%d)", size, sys.userDataSize);
    return 0;
  }
  if (!checkSession(sys, session)) return 0;
  if (session->state != NET_SESS_ST_HOST || session != sys.active) {
    vekLogPrintf(
        2,
        "    error: pSession->sessSt != NET_SESS_ST_HOST (%d!=%d) || sessionId != _netSessActive (%p!=%p) "
        "failed",
        session->state, NET_SESS_ST_HOST, static_cast<void*>(session), static_cast<void*>(sys.active));
    return 0;
  }
  // The change is made on a copy whose appData is the caller's buffer. The session's own
  // description is replaced only by the read-back below, so a refusal leaves it as it was. Null
  // data clears the session data.
  p8AppDesc desc = *netDesc(session);
  desc.appData = data;
  desc.appDataSize = data ? size : 0;
  if (!peerReady(sys) || sys.peer->SetApplicationDesc(desc, 0) != P8_OK) {
    vekLogPrintf(2, "    error: IDirectPlay8Peer_SetApplicationDesc() failed");
    return 0;
  }
  if (!_netSessionUpdateAppDesc(sys, session)) return 0;
  vekLogPrintf(8, "<-- netSessionSetData()");
  return 1;
}

int32_t netEnumSessionsBegin(uint32_t retryMs) {
  NetSystem& sys = netCurrent();
  // For the log only: 0 means the provider's default interval, and the peer is still passed the 0.
  const uint32_t shown =
      retryMs || sys.selected < 0 ? retryMs : sys.providers[sys.selected].caps.defaultEnumRetryIntervalMs;
  vekLogPrintf(8, "--> netEnumSessionsBegin(%u)", shown);
  _netEnumCancel(sys);
  // The host address to search starts as a copy of the device address. If the copy fails the
  // search is already cancelled, but the earlier found sessions are still there.
  p8Address* host = _netAddrDuplicate(sys, sys.deviceAddress);
  if (!host) {
    vekLogPrintf(2, "    error: IDirectPlay8Address_Duplicate() failed");
    return 0;
  }
  _netEnumClear(sys);
  p8AppDesc desc{};
  desc.size = sizeof desc;
  desc.application = toGuid(sys.appGuid);
  p8Handle handle = 0;
  const p8Result r = peerReady(sys) ? sys.peer->EnumHosts(desc, host, sys.deviceAddress, 0, retryMs, 0, &handle, 0)
                                    : P8_ERR_NOTINITIALIZED;
  _netAddrRelease(sys, host);
  if (r != P8_OK && r != P8_PENDING) {
    vekLogPrintf(8, "    error: IDirectPlay8Peer_EnumHosts() failed");
    return 0;
  }
  sys.enumHandle = handle;
  vekLogPrintf(8, "<-- netEnumSessionsBegin()");
  return 1;
}

void netEnumSessionsCancel() {
  vekLogPrintf(8, "--> netEnumSessionsCancel()");
  // The found sessions stay, so the game can still connect to one of them.
  _netEnumCancel(netCurrent());
}

// Starts a connect to a found session and returns a new session for it. The found one is freed
// when the connect completes, so the game must go on with the returned pointer; the outcome comes
// as NET_EVENT_CONNECT.
netSESSION* netSessionConnectBegin(netSESSION* found) {
  NetSystem& sys = netCurrent();
  vekLogPrintf(8, "--> netSessionConnectBegin(%p)", static_cast<void*>(found));
  if (!checkSession(sys, found)) return nullptr;
  if (sys.active) {
    vekLogPrintf(2, "    error: _netSessActive != NULL (already have the active session)");
    return nullptr;
  }
  netSESSION* s = _netSessionCreate(sys);
  if (!s) return nullptr;
  s->state = NET_SESS_ST_CLIENT;
  // Own copies of the addresses, since each session releases its addresses when it ends. A copy
  // that came back null is caught in connectBegin().
  s->host = _netAddrDuplicate(sys, found->host);
  s->device = _netAddrDuplicate(sys, found->device);
  const p8AppDesc* from = netDesc(found);
  p8AppDesc* desc = netDesc(s);
  *desc = *from;
  desc->sessionName = copyName(s, from->sessionName);
  // Data larger than this side's user data size is left out as a whole, not cut.
  const uint32_t size =
      from->appData && from->appDataSize <= static_cast<uint32_t>(sys.userDataSize) ? from->appDataSize : 0;
  if (size) std::memcpy(descData(s), from->appData, size);
  desc->appData = size ? descData(s) : nullptr;
  desc->appDataSize = size;
  std::memcpy(s->name, found->name, sizeof s->name);
  s->latencyMs = found->latencyMs;
  if (!connectBegin(sys, desc, s->host, s->device)) {
    vekLogPrintf(2, "    error: _netConnectBegin() failed");
    // Marked free first, so ending it returns the slot and memory without a termination event or a
    // peer reset for a connect that never began.
    s->state = NET_SESS_ST_FREE;
    _netSessionEnd(sys, s);
    return nullptr;
  }
  sys.active = s;
  vekLogPrintf(8, "<-- netSessionConnectBegin()");
  return s;
}

int32_t netSessionConnectCancel(netSESSION* session) {
  NetSystem& sys = netCurrent();
  vekLogPrintf(8, "--> netSessionConnectCancel(%p)", static_cast<void*>(session));
  if (!sys.active) {
    vekLogPrintf(2, "    error: _netSessActive == NULL (we have not begin connect to the session)");
    return 0;
  }
  if (!checkSession(sys, session)) return 0;
  // For a client session this also pushes the local termination event and resets the peer.
  connectCancel(sys);
  vekLogPrintf(8, "<-- netSessionConnectCancel()");
  return 1;
}

int32_t netSessionEnd(netSESSION* session) {
  vekLogPrintf(8, "--> netSessionEnd(%p)", static_cast<void*>(session));
  // Takes found sessions as well as the active one. After success the pointer no longer passes the
  // session check.
  if (!_netSessionEnd(netCurrent(), session)) return 0;
  vekLogPrintf(8, "<-- netSessionEnd()");
  return 1;
}

uint32_t netSessionGetConnectSt(netSESSION* session) {
  return checkSession(netCurrent(), session) ? session->connectSt : 0;
}

int32_t netSessionGetLatencyMS(netSESSION* session) {
  return checkSession(netCurrent(), session) ? session->latencyMs : 0;
}

int32_t netSessionGetNCurPlayers(netSESSION* session) {
  // The count is from the last description read, not a live count of the players table.
  return checkSession(netCurrent(), session) ? static_cast<int32_t>(netDesc(session)->currentPlayers) : 0;
}

int32_t netSessionGetNMaxPlayers(netSESSION* session) {
  return checkSession(netCurrent(), session) ? static_cast<int32_t>(netDesc(session)->maxPlayers) : 0;
}

// At most 62 characters: the name field less one, as the game has always
// read it.
const char* netSessionGetName(netSESSION* session) {
  if (!checkSession(netCurrent(), session)) return nullptr;
  const char16_t* name = netDesc(session)->sessionName;
  if (!name) {
    vekLogPrintf(2, "    error: pSession->pAppDesc->pwszSessionName == NULL");
    return nullptr;
  }
  _netTextFromWide(name, session->name, sizeof session->name - 1);
  return session->name;
}

uint32_t netSessionGetDataSize(netSESSION* session) {
  return checkSession(netCurrent(), session) ? netDesc(session)->appDataSize : 0;
}

const void* netSessionGetDataPointer(netSESSION* session) {
  // The pointer leads into the session's description block: a later refresh can change what is
  // there and ending the session frees it.
  return checkSession(netCurrent(), session) ? netDesc(session)->appData : nullptr;
}

netPLAYER* netSessionGetPlayerLocal(netSESSION* session) {
  return checkSession(netCurrent(), session) ? session->playerLocal : nullptr;
}

netPLAYER* netSessionGetPlayerHost(netSESSION* session) {
  return checkSession(netCurrent(), session) ? session->playerHost : nullptr;
}

uint32_t netSessionGetRecieveDataSize(netSESSION* session) {
  return checkSession(netCurrent(), session) ? session->receivedSize : 0;
}

const void* netSessionGetRecieveDataPointer(netSESSION* session) {
  // Not null for a valid session even when nothing has arrived, as the buffer is made with the
  // session; netSessionGetRecieveDataSize() tells how much of it counts.
  return checkSession(netCurrent(), session) ? session->received : nullptr;
}

// ---- test face -------------------------------------------------------------

netPLAYER* _netSessionPlayer(netSESSION* session, int32_t index) {
  // The session is checked before its players are touched, and a negative index is refused before
  // the compare with the limit.
  if (!_netSessionCheck(netCurrent(), session) || index < 0 || index >= static_cast<int32_t>(NET_MAX_PLAYERS))
    return nullptr;
  return &session->players[index];
}

netSESSION* _netEnumFound(int32_t slot) {
  if (slot < 0 || slot >= static_cast<int32_t>(NET_MAX_FOUND)) return nullptr;
  // Null for an empty slot; slots can be empty between used ones, so a null does not end the list.
  return netCurrent().found[slot];
}

// Players of the network library: the 8 records of a session kept in step
// with the peer (created, destroyed, information changed), the local
// player's name and data, removing a player, sends to one player or to all,
// and received messages copied into the session's receive buffer.
// Depends on platform/play8 and the framework's log.
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "services/net/net_local.h"

// ---- internal functions ----------------------------------------------------

namespace {

// For calls that take a handle and want the refusal logged; code with its own error text calls
// _netPlayerCheck directly, which is silent.
int32_t checkPlayer(NetSystem& sys, const netPLAYER* player) {
  if (_netPlayerCheck(sys, player)) return 1;
  vekLogPrintf(2, "    error: _netPlayerCheck() failed");
  return 0;
}

// The active session's player in use with an id, or null.
netPLAYER* playerById(NetSystem& sys, p8Id id) {
  if (!sys.active) return nullptr;
  // The in-use flag has to be tested along with the id: a destroyed player's record keeps its old
  // id and would otherwise still match.
  for (netPLAYER& p : sys.active->players)
    if ((p.flags & NET_PLAYER_IN_USE) && p.id == id) return &p;
  return nullptr;
}

// The local player's copy of its own change, laid out afresh: name at
// netInfoNameOffset, data at netInfoDataOffset (the peer may have packed them
// otherwise).
void updateLocalCopy(netPLAYER* p, const char16_t* name, bool setName, const void* data, uint32_t size,
                     bool setData) {
  p8PlayerInfo* info = netInfo(p);
  std::vector<char16_t> keptName;
  // The kept name is copied out first, since info->name may point into the same buffer that is
  // rewritten below. At most 63 units and a terminating zero are taken.
  if (!setName && info->name) {
    for (uint32_t i = 0; i < NET_NAME_UNITS - 1 && info->name[i]; i++) keptName.push_back(info->name[i]);
    keptName.push_back(0);
    name = keptName.data();
  }
  std::vector<uint8_t> keptData;
  if (!setData) {
    // Data longer than the room behind netInfoDataOffset is not kept; the copy then ends up with a
    // null data pointer and size 0.
    if (info->data && info->dataSize && info->dataSize <= p->infoSize - netInfoDataOffset) {
      const auto* d = static_cast<const uint8_t*>(info->data);
      keptData.assign(d, d + info->dataSize);
    }
    data = keptData.empty() ? nullptr : keptData.data();
    size = static_cast<uint32_t>(keptData.size());
  }
  auto* nameAt = reinterpret_cast<char16_t*>(p->info + netInfoNameOffset);
  uint8_t* dataAt = p->info + netInfoDataOffset;
  if (name) {
    uint32_t n = 0;
    for (; n < NET_NAME_UNITS - 1 && name[n]; n++) nameAt[n] = name[n];
    nameAt[n] = 0;
  }
  // netPlayerGetDataPointer hands out a pointer into this buffer, so a caller may pass it back as
  // the source; memmove allows the overlap.
  if (data && size) std::memmove(dataAt, data, size);
  // The pointers are reset only now because the kept name and data were read through the old ones.
  // A null name, or data of no bytes, leaves a null pointer.
  info->name = name ? nameAt : nullptr;
  info->data = data && size ? dataAt : nullptr;
  info->dataSize = data ? size : 0;
}

}  // namespace

// ---- shared internals ------------------------------------------------------

int32_t _netPlayerCheck(NetSystem& sys, const netPLAYER* player) {
  if (!player) return 0;
  // The handle is only compared with the addresses of the table's records and never dereferenced,
  // so a stale one can be tested. The in-use flag is not looked at: a departed player's record
  // passes while its session is in the table.
  for (const netSESSION* s : sys.sessions) {
    if (!s) continue;
    for (const netPLAYER& p : s->players)
      if (&p == player) return 1;
  }
  return 0;
}

// Refreshes the record from the peer, then derives the role flags and the session's playerLocal
// and playerHost from what was read. On a failed read the roles stay as they were.
int32_t _netPlayerUpdateInfo(NetSystem& sys, netPLAYER* player) {
  if (!checkPlayer(sys, player)) return 0;
  p8PlayerInfo* info = netInfo(player);
  // The buffer's own copy survives a failed read.
  const p8PlayerInfo saved = *info;
  info->size = sizeof(p8PlayerInfo);
  info->infoFlags = 0;
  // The call gets the address of this copy, so infoSize remains the buffer's capacity whatever is
  // written back.
  uint32_t size = player->infoSize;
  if (!sys.peer || sys.peer->GetPeerInfo(player->id, info, &size, 0) != P8_OK) {
    *info = saved;
    vekLogPrintf(2, "    error: IDirectPlay8Peer_GetPeerInfo() failed");
    return 0;
  }
  netSESSION* s = player->session;
  // Roles are cleared before they are set again, so one the peer no longer reports goes away. The
  // session's pointers are cleared only where they name this player; another player's role is
  // untouched.
  player->flags &= ~(NET_PLAYER_LOCAL | NET_PLAYER_HOST);
  if (s->playerLocal == player) s->playerLocal = nullptr;
  if (s->playerHost == player) s->playerHost = nullptr;
  if (info->playerFlags & P8_PLAYER_LOCAL) {
    player->flags |= NET_PLAYER_LOCAL;
    s->playerLocal = player;
  }
  if (info->playerFlags & P8_PLAYER_HOST) {
    player->flags |= NET_PLAYER_HOST;
    s->playerHost = player;
  }
  return 1;
}

void _netApplyPlayerCreate(NetSystem& sys, p8Id id) {
  if (!sys.active) return;
  netPLAYER* p = nullptr;
  // Takes the first free record: with 0, 1 and 3 in use, the new player gets 2.
  for (netPLAYER& q : sys.active->players)
    if (!(q.flags & NET_PLAYER_IN_USE)) {
      p = &q;
      break;
    }
  if (!p) return;  // all 8 in use
  // The id must be set before the update, which asks the peer by it. Assigning the flags whole
  // also drops the roles of the record's previous player.
  p->id = id;
  p->flags = NET_PLAYER_IN_USE;
  if (!_netPlayerUpdateInfo(sys, p)) {
    // Without its information the player is not kept: the record is free again and the game gets
    // no event.
    p->flags = 0;
    return;
  }
  // A reused record still holds the previous player's latency, which must not pass to the new one.
  p->latencyMs = 0;
  _netPlayerSendProbe(sys, p);
  _netPoolPushEvent(sys, NET_EVENT_PLAYER_CREATE, sys.active, reinterpret_cast<intptr_t>(p), 0);
}

void _netApplyPlayerDestroy(NetSystem& sys, p8Id id, uint32_t reason) {
  netPLAYER* p = playerById(sys, id);
  if (!p) return;
  // Only the in-use bit goes. The id and information stay, so the game can still read them when it
  // pops the event, until the record is taken again.
  p->flags &= ~NET_PLAYER_IN_USE;
  if (sys.active->playerLocal == p) sys.active->playerLocal = nullptr;
  if (sys.active->playerHost == p) sys.active->playerHost = nullptr;
  _netPoolPushEvent(sys, NET_EVENT_PLAYER_DESTROY, sys.active, reinterpret_cast<intptr_t>(p),
                    static_cast<intptr_t>(reason));
}

void _netApplyPlayerInfo(NetSystem& sys, p8Id id) {
  netPLAYER* p = playerById(sys, id);
  if (p && _netPlayerUpdateInfo(sys, p))
    _netPoolPushEvent(sys, NET_EVENT_PLAYER_INFO, sys.active, reinterpret_cast<intptr_t>(p), 0);
}

void _netApplyReceive(NetSystem& sys, const netRecReceive& rec) {
  netPLAYER* p = playerById(sys, rec.sender);
  uint32_t size = 0;
  if (p) {
    // Longer than any message may be: dropped.
    size = rec.size <= static_cast<uint32_t>(sys.userDataSize) && rec.data ? rec.size : 0;
    if (size) std::memcpy(sys.active->received, rec.data, size);
    // A session has one receive buffer, so these bytes last only until the next message from a
    // known player is applied. A dropped message leaves size 0.
    sys.active->receivedSize = size;
  }
  // The buffer goes back in every case (with no session too: the peer would
  // otherwise keep it for good).
  if (rec.buffer && sys.peer) sys.peer->ReturnBuffer(rec.buffer, 0);
  // By now the peer has its buffer back, so the event relies on the session's copy and rec.data
  // may not be read any more.
  if (size) _netPoolPushEvent(sys, NET_EVENT_RECEIVE, sys.active, reinterpret_cast<intptr_t>(p), rec.timeMs);
}

// ---- public functions ------------------------------------------------------

int32_t netPlayerSetData(const char* name, const void* data, uint32_t size, int32_t fSetName, int32_t fSetData) {
  NetSystem& sys = netCurrent();
  vekLogPrintf(8, "--> netPlayerSetData(%s, %p, %u, %d, %d)", name ? name : "(null)", data, size, fSetName,
               fSetData);
  if (!fSetName && !fSetData) {
    vekLogPrintf(2, "    error: !fSetName && !fSetData");
    return 0;
  }
  // The size is tested before null data turns it into 0, so null data with a size over the limit
  // is refused too.
  if (fSetData && size > static_cast<uint32_t>(sys.userDataSize)) {
    vekLogPrintf(2, "    error: dataSize > _netSysUserDataSize (%u>%d)", size, sys.userDataSize);
    return 0;
  }
  if (!data) size = 0;
  char16_t wide[NET_NAME_UNITS];
  _netTextToWide(name, wide, NET_NAME_UNITS);
  p8PlayerInfo info{};
  info.size = sizeof info;
  if (fSetName) {
    info.infoFlags |= P8_INFO_NAME;
    info.name = name ? wide : nullptr;
  }
  if (fSetData) {
    info.infoFlags |= P8_INFO_DATA;
    info.data = data;
    info.dataSize = size;
  }
  if (!sys.peer || sys.peer->SetPeerInfo(info, 0) != P8_OK) {
    vekLogPrintf(2, "    error: IDirectPlay8Peer_SetPeerInfo() failed");
    return 0;
  }
  // Without a session or a local player only the peer holds the change, and the call still
  // succeeds; _netApplyPlayerCreate reads a player's information from the peer later.
  if (sys.active) {
    if (!_netSessionCheck(sys, sys.active)) {
      vekLogPrintf(2, "    error: _netSessionCheck(_netSessActive) failed");
      return 0;
    }
    netPLAYER* local = sys.active->playerLocal;
    if (local) {
      if (!_netPlayerCheck(sys, local)) {
        vekLogPrintf(2, "    error: _netPlayerCheck(pSession->playerLocal) failed");
        return 0;
      }
      updateLocalCopy(local, name ? wide : nullptr, fSetName != 0, data, size, fSetData != 0);
    }
  }
  vekLogPrintf(8, "<-- netPlayerSetData()");
  return 1;
}

uint32_t netPlayerGetDataSize(netPLAYER* player) {
  return checkPlayer(netCurrent(), player) ? netInfo(player)->dataSize : 0;
}

// The pointer leads into the record's own buffer, which the next information update or local
// change rewrites.
const void* netPlayerGetDataPointer(netPLAYER* player) {
  return checkPlayer(netCurrent(), player) ? netInfo(player)->data : nullptr;
}

// Only asks the peer to remove the player. The record stays in use until the peer's notification
// reaches _netApplyPlayerDestroy.
int32_t netPlayerKill(netPLAYER* player) {
  NetSystem& sys = netCurrent();
  vekLogPrintf(8, "--> netPlayerKill(%p)", static_cast<void*>(player));
  if (!checkPlayer(sys, player)) return 0;
  uint8_t kill[4];
  lePut32(kill, NET_KILL_TAG);
  if (!sys.peer || sys.peer->DestroyPeer(player->id, kill, sizeof kill, 0) != P8_OK) {
    vekLogPrintf(2, "    error: IDirectPlay8Peer_DestroyPeer() failed");
    return 0;
  }
  vekLogPrintf(8, "<-- netPlayerKill()");
  return 1;
}

// A refused handle gives 0, the same value a new player has before its first measurement.
int32_t netPlayerGetLatencyMS(netPLAYER* player) {
  return checkPlayer(netCurrent(), player) ? player->latencyMs : 0;
}

int32_t netPlayerSendTo(netPLAYER* player, const void* data, uint32_t size, uint32_t flags, uint32_t timeoutMs) {
  NetSystem& sys = netCurrent();
  const bool guaranteed = flags & NET_SEND_GUARANTEED;
  // A guaranteed send keeps a time-out of 0 as given; only the others get the default.
  if (!timeoutMs && !guaranteed) timeoutMs = P8_SEND_DEFAULT_TIMEOUT_MS;
  vekLogPrintf(8, "--> netPlayerSendTo(%p, %p, %u, %s%s%s, %u)", static_cast<void*>(player), data, size,
               guaranteed ? "(G)" : "", flags & NET_SEND_NONSEQUENTIAL ? "(NS)" : "",
               flags & NET_SEND_NOLOOPBACK ? "(NL)" : "", timeoutMs);
  if (!_netSessionCheck(sys, sys.active)) {
    vekLogPrintf(2, "    error: _netSessionCheck(_netSessActive) failed");
    return 0;
  }
  p8Id target = P8_ID_ALL_PLAYERS;
  // NET_PLAYER_ALL is the pointer value -1, not a record, so it must be sorted out before the
  // check and before player->id is read.
  if (player != NET_PLAYER_ALL) {
    if (!checkPlayer(sys, player)) return 0;
    target = player->id;
  }
  // Oversized messages are refused whole, never cut. A message of 0 bytes may come with null data.
  if (size > static_cast<uint32_t>(sys.userDataSize) || (size && !data)) return 0;
  p8Handle handle = 0;
  // The NET_SEND_* bits reach the peer unchanged, so their values must agree with the peer's own
  // flags.
  const uint32_t sendFlags = guaranteed ? flags : flags | P8_SEND_NOCOMPLETE;
  const p8Result r =
      sys.peer ? sys.peer->SendTo(target, data, size, timeoutMs, &handle, sendFlags) : P8_ERR_GENERIC;
  // P8_PENDING counts as success: 1 means the peer accepted the message, not that it arrived.
  if (r != P8_OK && r != P8_PENDING) return 0;
  vekLogPrintf(8, "<-- netPlayerSendTo()");
  return 1;
}

int32_t netSendTo(netPLAYER* player, const void* data, uint32_t size, uint32_t flags, uint32_t timeoutMs) {
  return netPlayerSendTo(player, data, size, flags, timeoutMs);
}

// ---- test face -------------------------------------------------------------

const p8PlayerInfo* _netPlayerInfo(netPLAYER* player) {
  // Uses the silent check, so a bad handle gives null without an error line.
  return _netPlayerCheck(netCurrent(), player) ? netInfo(player) : nullptr;
}

// The lobby over the game network layer on the scripted peer of the network
// library (game/net/tests/fake_fixture.h): one machine, host or client, with
// its profile, the other machines played by the test through the peer (their
// players, data blocks and messages), a screen address that forwards the
// lobby net messages to the start protocol as the lobby screen does, and a
// record of every message the lobby broadcast.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/le.h"
#include "game/gm.h"
#include "game/net/tests/fake_fixture.h"
#include "game/settings/gm_settings.h"
#include "testing/scratch.h"
#include "ui/lobby/ui_lobby.h"

namespace lobby_test {

using namespace gmnet_test;

// What the recording addresses heard: a message with a copy of what it carried.
struct Heard {
  uint32_t message;
  gmRaceNet_PLAYER record;  // 1004..1006
  int32_t reason;           // 1003
  netSESSION* session;      // 1000, 1002
};
inline std::vector<Heard>& broadcasts() {
  static std::vector<Heard> all;
  return all;
}
inline std::vector<gmRaceNet_ANSWER>& answers() {
  static std::vector<gmRaceNet_ANSWER> all;
  return all;
}
inline size_t heardCount(uint32_t message) {
  size_t n = 0;
  for (const Heard& h : broadcasts()) n += h.message == message;
  return n;
}

// The screen's side as the lobby screen does it: forward, then act on the answer.
inline int32_t screenProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  Heard h{message, {}, 0, nullptr};
  switch (message) {
    case GMR_NET_LOBBY: {
      gmRaceNet_ANSWER a{};
      gmRaceNet_OnLobbyMessage(GMR_NET_LOBBY.read(param), &a);
      answers().push_back(a);
      if (a.action == GM_RACENET_DO_LOCK) gmRaceNet_SetLocalLocked();
      if (a.action == GM_RACENET_DO_UNLOCK) gmRaceNet_ClearLocalLocked();
      return 1;
    }
    case GMR_NET_SESSION_FOUND: h.session = GMR_NET_SESSION_FOUND.read(param); break;
    case GMR_NET_CONNECTED: h.session = GMR_NET_CONNECTED.read(param); break;
    case GMR_NET_SESSION: h.reason = *GMR_NET_SESSION.read(param); break;
    case GMR_NET_PLAYER_JOINED: h.record = *GMR_NET_PLAYER_JOINED.read(param); break;
    case GMR_NET_PLAYER_LEFT: h.record = *GMR_NET_PLAYER_LEFT.read(param); break;
    case GMR_NET_PLAYER_CHANGED: h.record = *GMR_NET_PLAYER_CHANGED.read(param); break;
    case GMR_NET_SESSION_DATA: break;
    default: return 1;
  }
  broadcasts().push_back(h);
  return 1;
}

// Both callbacks: the fixture's record of events and the lobby's.
inline void bothCallbacks(uint32_t type, netSESSION* session, intptr_t a, intptr_t b) {
  hear(type, session, a, b);
  gmRaceNet_SystemCallback(type, session, a, b);
}

// A remote player's record as another machine publishes it.
inline gmRaceNet_PLAYER remoteRecord(const char* name, int32_t car, int32_t flags = 0) {
  gmRaceNet_PLAYER p{};
  std::strncpy(p.name, name, GM_RACENET_NAME_CHARS);
  p.car = car;
  p.colour = 3;
  p.flags = flags;
  return p;
}

// A block's bytes, written by the lobby's own writers.
inline std::vector<uint8_t> playerBytes(const gmRaceNet_PLAYER& p) {
  NetDataBlock* b = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  std::vector<uint8_t> out;
  if (b && gmRaceNet_WritePlayerBlock(b, &p)) {
    uint32_t size = 0;
    const auto* bytes = static_cast<const uint8_t*>(netDataBlockGetBuffer(b, &size));
    out.assign(bytes, bytes + size);
  }
  vekFree(b);
  return out;
}
inline gmRaceNet_SESSIONBLOCK sessionValues() {
  gmRaceNet_SESSIONBLOCK v{};
  v.present = GM_RACENET_SESSION_ITEMS;
  v.nLaps = 3;
  v.mapCode = 4;
  for (int32_t t = 0; t < 3; ++t) {
    v.carEnabled[t] = 1;
    v.carMaxUpgrade[t] = 3;
  }
  v.bpsLevel = 2;
  v.maxLag = 150;
  return v;
}
inline std::vector<uint8_t> sessionBytes(const gmRaceNet_SESSIONBLOCK& v) {
  NetDataBlock* b = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  std::vector<uint8_t> out;
  if (b && gmRaceNet_WriteSessionBlock(b, &v)) {
    uint32_t size = 0;
    const auto* bytes = static_cast<const uint8_t*>(netDataBlockGetBuffer(b, &size));
    out.assign(bytes, bytes + size);
  }
  vekFree(b);
  return out;
}

// A published block read back.
inline gmRaceNet_PLAYERBLOCK published(const std::vector<uint8_t>& bytes) {
  gmRaceNet_PLAYERBLOCK b{};
  EXPECT_EQ(gmRaceNet_ReadPlayerBlock(bytes.data(), static_cast<uint32_t>(bytes.size()), &b, nullptr), 1);
  return b;
}
inline gmRaceNet_SESSIONBLOCK publishedSession(const std::vector<uint8_t>& bytes) {
  gmRaceNet_SESSIONBLOCK b{};
  EXPECT_EQ(gmRaceNet_ReadSessionBlock(bytes.data(), static_cast<uint32_t>(bytes.size()), &b, nullptr), 1);
  return b;
}

// A game net packet as the layer wraps it: the header, the id, the body.
inline std::vector<uint8_t> packet(int32_t id, const std::vector<uint8_t>& body = {}) {
  std::vector<uint8_t> p{GMN_HEADER_MESSAGE, static_cast<uint8_t>(id)};
  p.insert(p.end(), body.begin(), body.end());
  return p;
}
inline std::vector<uint8_t> seta(int32_t kind, int32_t number) {
  std::vector<uint8_t> b(8);
  lePutI32(b.data(), kind);
  lePutI32(b.data() + 4, number);
  return packet(GM_NET_ID_SETA, b);
}

class Lobby : public Gnet {
 protected:
  void SetUp() override {
    Gnet::SetUp();
    ASSERT_EQ(gmcSetDefaultSettings(), 1);
    broadcasts().clear();
    answers().clear();
    start();
    ASSERT_EQ(gmRaceNet_CreateDataBlocks(), 1);
    gmnSetEventCallback(bothCallbacks);
    screen_ = gmpCreateAddress('TLBS', 0, GMPA_SYSTEM, screenProc, 0, 50);
    ASSERT_NE(screen_, nullptr);
    profile_ = gmPLAYER{};
    std::strcpy(profile_.name, "Tester");
    std::strcpy(profile_.netName, "Tester");
    profile_.netColor = 5;
    const std::string file = drovak::testing::scratchPath("lobby_profile.scp");
    std::strncpy(profile_.file, file.c_str(), sizeof profile_.file - 1);
    gmPLAYERQUERIES q{};
    q.getCurrent = [] { return current_; };
    current_ = &profile_;
    gmPlayerSetQueries(&q);
  }
  void TearDown() override {
    gmPlayerSetQueries(nullptr);
    gmRaceNet_FreeDataBlocks();
    if (screen_) gmpDestroyAddress('TLBS', 0);
    Gnet::TearDown();
  }

  // A player the peer knows with a published block, created; its handle.
  netPLAYER* addRemote(p8Id id, const gmRaceNet_PLAYER& record, uint32_t flags = 0) {
    fake().players[id] = FakePlayerInfo{flags, play8Wide(record.name), true, playerBytes(record)};
    return create(id);
  }
  netPLAYER* create(p8Id id) {
    const size_t before = heard().size();
    fake().deliverPlayer(P8_MSG_CREATE_PLAYER, id);
    pump();
    for (size_t i = before; i < heard().size(); ++i)
      if (heard()[i].type == NET_EVENT_PLAYER_CREATE) return reinterpret_cast<netPLAYER*>(heard()[i].a);
    ADD_FAILURE() << "player " << id << " not created";
    return nullptr;
  }
  // Another machine published a new block for its player.
  void changeRemote(p8Id id, const gmRaceNet_PLAYER& record) {
    fake().players[id].data = playerBytes(record);
    fake().deliverPlayer(P8_MSG_PEER_INFO, id);
    pump();
  }
  void changeRemoteBytes(p8Id id, const std::vector<uint8_t>& bytes) {
    fake().players[id].data = bytes;
    fake().deliverPlayer(P8_MSG_PEER_INFO, id);
    pump();
  }

  // This machine hosts a session with its local player and remote players
  // with ids 11, 12, ... (the records given).
  void hostLobby(const std::vector<gmRaceNet_PLAYER>& remotes) {
    gmSetGameMode(GM_MODE_NET_SERVER);
    gmRaceNet_ReadSettings();
    ASSERT_EQ(gmRaceNet_InitLocalPlayer(&profile_), 1);
    const NetDataBlock* block = gmRaceNet_BuildSessionBlock();
    ASSERT_NE(block, nullptr);
    uint32_t size = 0;
    const void* bytes = netDataBlockGetBuffer(block, &size);
    ASSERT_EQ(gmnHostSession(bytes, static_cast<int32_t>(size)), 1);
    fake().players[kLocalId] = FakePlayerInfo{P8_PLAYER_LOCAL | P8_PLAYER_HOST, play8Wide("Tester"), true, {}};
    local = create(kLocalId);
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(gmRaceNet_RegisterLobbyMsgs(screen_), 1);
    for (size_t i = 0; i < remotes.size(); ++i) {
      netPLAYER* p = addRemote(static_cast<p8Id>(11 + i), remotes[i]);
      ASSERT_NE(p, nullptr);
      others.push_back(p);
    }
  }

  // This machine joins a session of at most maxPlayers whose host (id 1)
  // publishes the values given; then another client (id 3), then itself.
  void joinLobby(int32_t maxPlayers, const gmRaceNet_SESSIONBLOCK& values) {
    gmSetGameMode(GM_MODE_NET_CLIENT);
    ASSERT_EQ(gmRaceNet_InitLocalPlayer(&profile_), 1);
    vekCfgSetString(VEKCFG_APP, "Network", "serverName", "127.0.0.1");
    vekCfgSetInt(VEKCFG_APP, "Network", "portNum", 4000);
    ASSERT_EQ(gmnFindSessions(), 1);
    p8AppDesc d{};
    d.maxPlayers = static_cast<uint32_t>(maxPlayers);
    const std::u16string name = play8Wide("Far");
    const std::vector<uint8_t> data = sessionBytes(values);
    fake().deliverHostFound(d, &name, data, 30);
    pump();
    ASSERT_FALSE(heard().empty());
    netSESSION* found = heard().back().session;
    ASSERT_EQ(gmnConnect(found), 1);
    fake().desc.maxPlayers = static_cast<uint32_t>(maxPlayers);
    fake().descData = data;
    fake().deliverConnect(P8_OK);
    pump();
    ASSERT_EQ(gmRaceNet_RegisterLobbyMsgs(screen_), 1);
    hostPlayer = addRemote(1, remoteRecord("Far", 0, GM_RACENET_READY), P8_PLAYER_HOST);
    other = addRemote(3, remoteRecord("Other", 1));
    fake().players[kLocalId] = FakePlayerInfo{P8_PLAYER_LOCAL, play8Wide("Tester"), true, {}};
    local = create(kLocalId);
    ASSERT_NE(hostPlayer, nullptr);
    ASSERT_NE(local, nullptr);
  }

  // The sends of the peer so far, as game net messages: id, target, body, flags.
  struct Sent {
    p8Id to;
    int32_t id;
    std::vector<uint8_t> body;
    uint32_t flags;
  };
  std::vector<Sent> sent() {
    std::vector<Sent> out;
    for (const auto& s : fake().sends()) {
      gmnPACKET p{};
      if (!gmnParsePacket(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()), &p)) continue;
      if (p.kind != GMN_KIND_MESSAGE) continue;
      Sent m{s.target, p.id, {}, s.flags};
      if (p.payload && p.size > 0) m.body.assign(p.payload, p.payload + p.size);
      out.push_back(m);
    }
    return out;
  }
  std::vector<Sent> sentOf(int32_t id) {
    std::vector<Sent> out;
    for (const Sent& s : sent())
      if (s.id == id) out.push_back(s);
    return out;
  }
  // What this machine sent to every player or to itself comes back to it
  // from its own player, as the library loops it back; the sends are emptied.
  void loopback() {
    const std::vector<Sent> all = sent();
    fake().clearSends();
    for (const Sent& s : all) {
      if (s.to != P8_ID_ALL_PLAYERS && s.to != kLocalId) continue;
      receive(kLocalId, packet(s.id, s.body));
    }
  }
  // The answer of the last lobby message.
  static int32_t lastAction() { return answers().empty() ? -1 : answers().back().action; }

  gmPLAYER profile_{};
  static inline gmPLAYER* current_ = nullptr;
  gmpADDRESS* screen_ = nullptr;
  std::vector<netPLAYER*> others;
  netPLAYER* other = nullptr;
};

}  // namespace lobby_test

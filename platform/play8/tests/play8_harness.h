// Test rig of the play8 tests: a peer whose handler records every
// notification (copies of what it carries) for the test thread to wait on
// with a deadline, and helpers that host and join sessions on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/play8/play8.h"

namespace p8test {

// Lets a test drive real peers and check what they report. The library calls TestPeer's static
// handler, which copies each notification into an Event, appends it under mu_, wakes waiters and
// then runs hook. Test threads read the list through methods that take the same lock and hand back
// copies. A session must be hosted before join is called, since join asks the host peer for its
// description and port. hook and keepBuffers are not guarded by mu_, so set them before the
// notifications they are meant for can arrive.
constexpr p8Guid kApp = {{0xA1, 0xB2, 0xC3, 0xD4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
constexpr int kWaitMs = 10000;  // every wait's bound; none is a speed check

// Both times stay under kWaitMs (3000 and 100 against 10000), so a peer timeout or several
// enumeration retries fit into a single wait.
inline p8PeerOptions testOptions() {
  p8PeerOptions o;
  o.ephemeralPort = true;
  o.peerTimeoutMs = 3000;
  o.enumRetryMs = 100;
  return o;
}

// Fields that a notification does not carry keep their defaults, so a zero may mean "not given" as
// well as zero.
struct Event {
  uint32_t msgId = 0;
  p8Id id = 0;               // CREATE/DESTROY_PLAYER, PEER_INFO; RECEIVE: the sender
  uint32_t playerFlags = 0;  // CREATE_PLAYER: the flags GetPeerInfo gave inside the handler
  uint32_t reason = 0;
  p8Result result = P8_OK;
  p8Handle handle = 0;
  std::vector<uint8_t> data;  // RECEIVE's bytes, TERMINATE_SESSION's data, ENUM response's app data
  p8Buffer buffer = 0;
  // ENUM_HOSTS_RESPONSE
  p8Guid instance{};
  std::u16string name;
  uint32_t currentPlayers = 0;
  uint32_t maxPlayers = 0;
  uint32_t roundTripMs = 0;
  std::string senderHost;
  uint32_t senderPort = 0;
};

inline std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class TestPeer {
 public:
  explicit TestPeer(const p8PeerOptions& o = testOptions()) {
    // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
    // does not allow. All members exist before this body runs, so the handler may be called as
    // soon as Initialize has registered it.
    EXPECT_EQ(p8CreatePeer(&o, &peer), P8_OK);
    EXPECT_EQ(peer->Initialize(this, &TestPeer::handler, 0), P8_OK);
  }
  ~TestPeer() {
    // Released in the destructor's body, while the mutex, the list and hook still exist for any
    // notification made during the call.
    if (peer) peer->Release();
  }
  // The peer holds this object's address as its handler context, so the object must not be copied.
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  p8Peer* peer = nullptr;
  bool keepBuffers = false;  // the handler answers P8_PENDING to receives
  // Called on the service thread after the event is recorded; its answer
  // (when not P8_OK) replaces the handler's.
  std::function<p8Result(const Event&)> hook;
  // Handler calls now in progress, hook included. Waiters wake before hook runs, so a recorded
  // event does not prove that its handler has returned.
  std::atomic<int> inHandler{0};

  std::vector<Event> snapshot() {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    events_.clear();
  }
  // Waits until pred holds over the events so far, at most kWaitMs.
  bool waitFor(const std::function<bool(const std::vector<Event>&)>& pred, int ms = kWaitMs) {
    std::unique_lock<std::mutex> lock(mu_);
    // The predicate is tested before sleeping, so events already recorded count. It runs with mu_
    // held: it must look only at the list it is given, as calling snapshot, count or all from it
    // would lock the mutex twice.
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pred(events_); });
  }
  size_t count(uint32_t msgId) {
    std::lock_guard<std::mutex> lock(mu_);
    size_t n = 0;
    for (const Event& e : events_) n += e.msgId == msgId;
    return n;
  }
  bool waitCount(uint32_t msgId, size_t n, int ms = kWaitMs) {
    return waitFor(
        [&](const std::vector<Event>& ev) {
          size_t c = 0;
          for (const Event& e : ev) c += e.msgId == msgId;
          return c >= n;
        },
        ms);
  }
  // The first event of that kind (after waiting for it).
  Event first(uint32_t msgId, int ms = kWaitMs) {
    // The result is ignored on purpose of the fallback: after a timeout the search finds nothing
    // and an Event with msgId 0 is returned.
    waitCount(msgId, 1, ms);
    std::lock_guard<std::mutex> lock(mu_);
    for (const Event& e : events_)
      if (e.msgId == msgId) return e;
    return Event();
  }
  std::vector<Event> all(uint32_t msgId) {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<Event> out;
    for (const Event& e : events_)
      if (e.msgId == msgId) out.push_back(e);
    return out;
  }
  // This peer's own player, from its CREATE_PLAYER marked local.
  p8Id localId() {
    // Gives 0 until the local CREATE_PLAYER has been recorded, so wait for that event first.
    for (const Event& e : all(P8_MSG_CREATE_PLAYER))
      if (e.playerFlags & P8_PLAYER_LOCAL) return e.id;
    return 0;
  }
  uint16_t port() { return peer->GetLocalPort(); }

 private:
  static p8Result handler(void* context, uint32_t msgId, void* msg) {
    TestPeer* self = static_cast<TestPeer*>(context);
    self->inHandler++;
    Event e;
    e.msgId = msgId;
    p8Result answer = P8_OK;
    switch (msgId) {
      case P8_MSG_CREATE_PLAYER: {
        e.id = static_cast<p8MsgPlayer*>(msg)->id;
        // Room for the record, the longest name at two bytes a unit and the largest data. The
        // alignment matters because the bytes are used as a p8PlayerInfo.
        alignas(8) uint8_t buf[sizeof(p8PlayerInfo) + 2 * P8_MAX_NAME + P8_MAX_USER_DATA];
        uint32_t size = sizeof buf;
        p8PlayerInfo* info = reinterpret_cast<p8PlayerInfo*>(buf);
        // If the call fails the flags stay 0, and localId will not recognise the player.
        if (self->peer->GetPeerInfo(e.id, info, &size, 0) == P8_OK) e.playerFlags = info->playerFlags;
        break;
      }
      case P8_MSG_PEER_INFO: e.id = static_cast<p8MsgPlayer*>(msg)->id; break;
      case P8_MSG_DESTROY_PLAYER:
        e.id = static_cast<p8MsgDestroyPlayer*>(msg)->id;
        e.reason = static_cast<p8MsgDestroyPlayer*>(msg)->reason;
        break;
      case P8_MSG_RECEIVE: {
        const p8MsgReceive* r = static_cast<p8MsgReceive*>(msg);
        e.id = r->sender;
        // Copied inside the handler, so the test can read the bytes whatever later becomes of the
        // buffer.
        e.data.assign(r->data, r->data + r->size);
        e.buffer = r->buffer;
        if (self->keepBuffers) answer = P8_PENDING;
        break;
      }
      case P8_MSG_CONNECT_COMPLETE:
        e.handle = static_cast<p8MsgConnectComplete*>(msg)->handle;
        e.result = static_cast<p8MsgConnectComplete*>(msg)->result;
        break;
      case P8_MSG_TERMINATE_SESSION: {
        const p8MsgTerminateSession* t = static_cast<p8MsgTerminateSession*>(msg);
        e.result = t->result;
        if (t->size)
          e.data.assign(static_cast<const uint8_t*>(t->data), static_cast<const uint8_t*>(t->data) + t->size);
        break;
      }
      case P8_MSG_SEND_COMPLETE:
      case P8_MSG_ASYNC_OP_COMPLETE:
        e.handle = static_cast<p8MsgAsyncComplete*>(msg)->handle;
        e.result = static_cast<p8MsgAsyncComplete*>(msg)->result;
        break;
      case P8_MSG_ENUM_HOSTS_RESPONSE: {
        const p8MsgEnumHostsResponse* r = static_cast<p8MsgEnumHostsResponse*>(msg);
        e.instance = r->desc->instance;
        for (const char16_t* s = r->desc->sessionName; s && *s; s++) e.name.push_back(*s);
        const uint8_t* d = static_cast<const uint8_t*>(r->desc->appData);
        if (d) e.data.assign(d, d + r->desc->appDataSize);
        e.currentPlayers = r->desc->currentPlayers;
        e.maxPlayers = r->desc->maxPlayers;
        e.roundTripMs = r->roundTripMs;
        char host[64] = {};
        // One byte short of the zeroed array, so even a name filling all 63 bytes stays
        // terminated.
        uint32_t size = sizeof host - 1;
        uint32_t type = 0;
        if (r->sender->GetComponent(P8_KEY_HOSTNAME, host, &size, &type) == P8_OK) e.senderHost = host;
        // GetComponent receives size by pointer, so it is set afresh to the four bytes of
        // senderPort.
        size = 4;
        r->sender->GetComponent(P8_KEY_PORT, &e.senderPort, &size, &type);
        break;
      }
      default: break;
    }
    {
      // The lock ends with this block, before hook is called, so a hook may itself use snapshot or
      // count without deadlock.
      std::lock_guard<std::mutex> lock(self->mu_);
      self->events_.push_back(e);
    }
    self->cv_.notify_all();
    if (self->hook) {
      const p8Result r = self->hook(e);
      // P8_OK from the hook means "no opinion": it cannot turn the P8_PENDING of keepBuffers back
      // into P8_OK.
      if (r != P8_OK) answer = r;
    }
    self->inHandler--;
    return answer;
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// The caller owns the returned address and must Release it, as join does. A null hostName or a
// zero port leaves that component out.
inline p8Address* address(const char* hostName, uint32_t port) {
  p8Address* a = nullptr;
  p8CreateAddress(&a);
  a->SetSP(P8_SP_TCPIP);
  if (hostName)
    a->AddComponent(P8_KEY_HOSTNAME, hostName, static_cast<uint32_t>(std::strlen(hostName) + 1),
                    P8_DATATYPE_STRING_ANSI);
  if (port) a->AddComponent(P8_KEY_PORT, &port, 4, P8_DATATYPE_DWORD);
  return a;
}

// The result borrows name and data: a non-empty data string must live as long as the description
// is used, so a temporary passed here is gone once the statement ends.
inline p8AppDesc appDesc(uint32_t maxPlayers = 8, const char16_t* name = u"race", const std::string& data = "") {
  p8AppDesc d{};
  d.size = sizeof d;
  d.application = kApp;
  d.maxPlayers = maxPlayers;
  d.sessionName = name;
  d.appData = data.empty() ? nullptr : data.data();
  d.appDataSize = static_cast<uint32_t>(data.size());
  return d;
}

// The description as GetApplicationDesc fills it, kept with its buffer.
struct DescCopy {
  alignas(8) uint8_t buf[sizeof(p8AppDesc) + 2 * P8_MAX_NAME + P8_MAX_USER_DATA];
  p8AppDesc* desc() { return reinterpret_cast<p8AppDesc*>(buf); }
};
inline p8Result getDesc(p8Peer* peer, DescCopy* out) {
  uint32_t size = sizeof out->buf;
  return peer->GetApplicationDesc(out->desc(), &size, 0);
}

inline void host(TestPeer& h, uint32_t maxPlayers = 8, const std::string& data = "") {
  p8AppDesc d = appDesc(maxPlayers, u"race", data);
  // A failed ASSERT leaves only this helper; the calling test runs on unless it checks for the
  // failure itself.
  ASSERT_EQ(h.peer->Host(d, nullptr, 0, 0), P8_OK);
  ASSERT_NE(h.port(), 0);
}

// Starts a join of the host's session and waits for its end; the result.
inline p8Result join(TestPeer& c, TestPeer& h, const p8Guid* instance = nullptr) {
  DescCopy d;
  if (getDesc(h.peer, &d) != P8_OK) return P8_ERR_GENERIC;
  p8AppDesc want = appDesc();
  // Passing another instance lets a test ask this host for a session it does not run.
  want.instance = instance ? *instance : d.desc()->instance;
  p8Address* a = address("127.0.0.1", h.port());
  p8Handle handle = 0;
  // Counted before Connect, so a completion that arrives at once is not missed and older ones do
  // not satisfy the wait: on a peer's second join before is 1 and the wait is for 2.
  const size_t before = c.count(P8_MSG_CONNECT_COMPLETE);
  const p8Result r = c.peer->Connect(want, a, nullptr, &handle, 0);
  a->Release();
  // Only P8_PENDING is followed by a wait; any other result is handed straight back.
  if (r != P8_PENDING) return r;
  if (!c.waitCount(P8_MSG_CONNECT_COMPLETE, before + 1)) return P8_ERR_TIMEDOUT;
  const Event e = c.all(P8_MSG_CONNECT_COMPLETE).back();
  EXPECT_EQ(e.handle, handle);
  return e.result;
}

// Works on a list passed in rather than on a TestPeer, so it can be called from a waitFor
// predicate; hasDestroy does the same.
inline bool hasReceive(const std::vector<Event>& ev, p8Id sender, const std::string& text) {
  for (const Event& e : ev)
    if (e.msgId == P8_MSG_RECEIVE && e.id == sender && e.data == bytesOf(text)) return true;
  return false;
}

inline bool hasDestroy(const std::vector<Event>& ev, p8Id id, uint32_t reason) {
  for (const Event& e : ev)
    if (e.msgId == P8_MSG_DESTROY_PLAYER && e.id == id && e.reason == reason) return true;
  return false;
}

// Sends the characters without a terminator, which is what hasReceive compares against.
// P8_SEND_NOCOMPLETE is added to whatever flags are given, so a test that needs a send without it
// calls SendTo directly.
inline p8Result send(TestPeer& p, p8Id to, const std::string& text, uint32_t flags) {
  return p.peer->SendTo(to, text.data(), static_cast<uint32_t>(text.size()), 0, nullptr,
                        flags | P8_SEND_NOCOMPLETE);
}

}  // namespace p8test

// drovak-nettool's peer: the library started with the tool's knobs, a
// session hosted, or found and joined, then a frame loop that reads the
// commands of standard input, ticks the library and prints every event it
// dispatches. Players are known by the index the tool gives in the order of
// their creation and by the name their data block carries (the tool's own
// player data: a name and whether the player hosts).
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "services/net/net.h"
#include "tools/nettool/nettool.h"

namespace nettool {

// ---- Types -----------------------------------------------------------------

namespace {

// The tool's game identity unless --guid names another.
constexpr netGUID kToolGuid = {
    {0x6e, 0x65, 0x74, 0x74, 0x6f, 0x6f, 0x6c, 0x2d, 0x64, 0x72, 0x6f, 0x76, 0x61, 0x6b, 0x00, 0x01}};
// Slots of each of the library's pools: a burst of a few hundred messages
// between two frames must not overwrite the oldest.
constexpr int32_t kPoolLen = 1024;
// The player data block's items.
constexpr int32_t kTagName = 'NTNM';  // the name, terminated
constexpr int32_t kTagRole = 'NTRL';  // uint32: 1 the player hosts
constexpr uint32_t kDataBlockSize = 12 + 8 + (kMaxName + 1) + 8 + 4;
// How long a frame waits for standard input at most.
constexpr int kFrameMs = 2;

struct Player {
  netPLAYER* handle = nullptr;
  uint32_t index = 0;
  std::string name;  // "" until its data block names it (shown escaped)
  bool named = false;
  bool host = false;
};

using Clock = std::chrono::steady_clock;

// ---- State -----------------------------------------------------------------

class Peer {
 public:
  explicit Peer(const Options& o) : o_(o) {}
  int run();

 private:
  bool start();
  void frame();
  void readInput();
  void line(const std::string& text);
  void command(const Command& c);
  void dispatch();
  void event(const netEvent& e);
  void publishLocal();
  void readData(Player* p);
  Player* find(netPLAYER* handle);
  Player* resolve(const Target& t);
  std::string label(const Player* p) const;
  void sessionLine(netSESSION* s, intptr_t latency);
  void finish(int code);

  Options o_;
  std::vector<Player> players_;
  uint32_t nextIndex_ = 0;
  bool inputOpen_ = true;
  std::string pending_;    // bytes of a line not ended yet
  bool overlong_ = false;  // the current line passed kMaxLine: dropped up to its newline
  netSESSION* joining_ = nullptr;
  bool connected_ = false;          // a session was hosted or joined
  std::vector<netSESSION*> found_;  // sessions seen by enumeration
  Clock::time_point deadline_;
  bool done_ = false;
  int exitCode_ = 0;
  std::vector<uint8_t> eventBuffer_;
};

// ---- Internal functions ----------------------------------------------------

void say(const char* format, ...) VEK_PRINTF(1, 2);
void say(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stdout, format, ap);
  va_end(ap);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The library's lines come with or without their newline.
int logToStderr(uint32_t, const char* text) {
  if (!text) return 1;
  const size_t n = std::strlen(text);
  std::fprintf(stderr, n && text[n - 1] == '\n' ? "%s" : "%s\n", text);
  return 1;
}
int errorToStderr(const char* text) {
  if (text) std::fprintf(stderr, "%s\n", text);
  return 1;
}

// Texts from other peers shown as one word of a line: escaped, blanks too.
std::string word(const char* text, size_t size) {
  std::string w;
  for (char c : escapeText(text, static_cast<uint32_t>(size)))
    w += c == ' ' ? std::string("\\x20") : std::string(1, c);
  return w;
}

const char* reasonOf(int32_t reason) {
  switch (reason) {
    case NET_DESTROY_KILLED: return "killed";
    case NET_DESTROY_TERMINATED: return "terminated";
    case NET_DESTROY_CONNLOST: return "connection-lost";
    case NET_DESTROY_NORMAL: return "left";
    default: return "other";
  }
}

bool Peer::start() {
  netPEER_OPTIONS po{};
  po.ephemeralPort = o_.ephemeral ? 1 : 0;
  po.peerTimeoutMs = o_.timeoutMs;
  po.joinTimeoutMs = o_.joinTimeoutMs;
  po.lossRate = o_.loss;
  po.delayMs = o_.delayMs;
  po.seed = o_.seed;
  po.broadcastTarget = o_.broadcast.empty() ? nullptr : o_.broadcast.c_str();
  netSystemSetPeerOptions(&po);
  netGUID guid = kToolGuid;
  if (o_.hasGuid) std::memcpy(guid.b, o_.guid, sizeof guid.b);
  if (!netSystemInit(&guid, 0, kPoolLen)) {
    std::fprintf(stderr, "drovak-nettool: the network library did not start\n");
    return false;
  }
  netSETUP_DATA setup{};
  setup.mask = NET_SD_PORT;
  setup.port = o_.port;
  if (!o_.host.empty()) {
    setup.mask |= NET_SD_HOST_NAME;
    std::snprintf(setup.hostName, sizeof setup.hostName, "%s", o_.host.c_str());
  }
  if (!netSuppProvSelect(NET_PROV_TCPIP, &setup)) {
    std::fprintf(stderr, "drovak-nettool: the TCP/IP provider could not be selected\n");
    return false;
  }
  if (o_.role == Role::Host) {
    netSESSION* s = netSessionStart(o_.maxPlayers, o_.session.c_str(), nullptr, 0);
    if (!s) {
      std::fprintf(stderr, "drovak-nettool: the session could not be hosted on port %u\n", o_.port);
      return false;
    }
    connected_ = true;
    say("listening port=%u", netSystemGetLocalPort());
    publishLocal();
    return true;
  }
  if (!netEnumSessionsBegin(o_.retryMs)) {
    std::fprintf(stderr, "drovak-nettool: the search for sessions did not start\n");
    return false;
  }
  deadline_ = Clock::now() + std::chrono::milliseconds(o_.waitMs);
  return true;
}

// The local player's name and role, as a data block every peer reads.
void Peer::publishLocal() {
  NetDataBlock* block = netDataBlockCreate(kDataBlockSize);
  const uint32_t role = o_.role == Role::Host ? 1 : 0;
  uint32_t size = 0;
  const void* bytes = nullptr;
  if (block && netDataBlockAdd(block, kTagName, o_.name.c_str(), static_cast<uint32_t>(o_.name.size() + 1)) &&
      netDataBlockAdd(block, kTagRole, &role, sizeof role))
    bytes = netDataBlockGetBuffer(block, &size);
  if (!bytes || !netPlayerSetData(o_.name.c_str(), bytes, size, 1, 1))
    std::fprintf(stderr, "drovak-nettool: the local player's data could not be set\n");
  vekFree(block);
}

// A player's name and role from its data block, which any peer may have
// filled with anything.
void Peer::readData(Player* p) {
  const uint32_t size = netPlayerGetDataSize(p->handle);
  const void* data = netPlayerGetDataPointer(p->handle);
  if (!data || size < 12 || size > 1024) return;
  std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  NetDataBlock* block = netDataBlockFromBuffer(copy.data(), size);
  if (!block) return;
  char name[kMaxName + 1] = {};
  uint32_t length = 0;
  if (netDataBlockGet(block, kTagName, name, sizeof name, &length) && length > 0 && name[length - 1] == 0) {
    p->name = word(name, length - 1);
    p->named = true;
  }
  uint32_t role = 0;
  if (netDataBlockGet(block, kTagRole, &role, sizeof role, &length) && length == sizeof role) p->host = role == 1;
}

Player* Peer::find(netPLAYER* handle) {
  for (Player& p : players_)
    if (p.handle == handle) return &p;
  return nullptr;
}

Player* Peer::resolve(const Target& t) {
  for (Player& p : players_) {
    if (t.kind == Target::Index && p.index == t.index) return &p;
    if (t.kind == Target::Name && p.named && p.name == t.name) return &p;
  }
  return nullptr;
}

std::string Peer::label(const Player* p) const {
  if (!p) return "? name=?";
  return std::to_string(p->index) + " name=" + (p->named ? p->name : "?");
}

void Peer::sessionLine(netSESSION* s, intptr_t latency) {
  const char* name = netSessionGetName(s);
  say("event session name=%s players=%d/%d latency=%ld", name ? word(name, std::strlen(name)).c_str() : "?",
      netSessionGetNCurPlayers(s), netSessionGetNMaxPlayers(s), static_cast<long>(latency));
}

void Peer::event(const netEvent& e) {
  switch (e.type) {
    case NET_EVENT_SESSION_INFO: {
      if (e.session != netSessionGetActive()) {
        bool seen = false;
        for (netSESSION* f : found_) seen = seen || f == e.session;
        if (!seen) found_.push_back(e.session);
      }
      sessionLine(e.session, e.b);
      // A joiner takes the first session found.
      if (o_.role == Role::Join && !joining_ && !connected_ && e.session != netSessionGetActive()) {
        netEnumSessionsCancel();
        joining_ = netSessionConnectBegin(e.session);
        deadline_ = Clock::now() + std::chrono::milliseconds(o_.waitMs);
        if (!joining_) {
          std::fprintf(stderr, "drovak-nettool: the connect did not start\n");
          finish(1);
        }
      }
      break;
    }
    case NET_EVENT_CONNECT: {
      // A failed connect has ended its session before the event is read:
      // the handle is stale then and the state reads as an error.
      const uint32_t st =
          e.session == netSessionGetActive() ? netSessionGetConnectSt(e.session) : NET_CONNECT_ERROR;
      say("event connect st=%u", st);
      if (st == NET_CONNECT_ESTABLISH) {
        connected_ = true;
        publishLocal();
      }
      break;
    }
    case NET_EVENT_TERMINATED:
      say("event terminated reason=%ld", static_cast<long>(e.b));
      players_.clear();
      joining_ = nullptr;
      // A join that never got in has failed; a session that ended leaves the
      // tool running until quit, so a test can still talk to it.
      if (!connected_ && o_.role == Role::Join) finish(1);
      break;
    case NET_EVENT_PLAYER_CREATE: {
      Player p;
      p.handle = reinterpret_cast<netPLAYER*>(e.a);
      p.index = nextIndex_++;
      readData(&p);
      const bool local = netSessionGetPlayerLocal(e.session) == p.handle;
      players_.push_back(p);
      say("event player-create id=%s local=%d host=%s", label(&p).c_str(), local ? 1 : 0,
          p.named ? (p.host ? "1" : "0") : "?");
      break;
    }
    case NET_EVENT_PLAYER_DESTROY: {
      Player* p = find(reinterpret_cast<netPLAYER*>(e.a));
      say("event player-destroy id=%s reason=%ld (%s)", label(p).c_str(), static_cast<long>(e.b),
          reasonOf(static_cast<int32_t>(e.b)));
      if (p) players_.erase(players_.begin() + (p - players_.data()));
      break;
    }
    case NET_EVENT_PLAYER_INFO: {
      Player* p = find(reinterpret_cast<netPLAYER*>(e.a));
      if (!p) break;
      readData(p);
      say("event player-info id=%s host=%d", label(p).c_str(), p->host ? 1 : 0);
      break;
    }
    case NET_EVENT_RECEIVE: {
      const Player* p = find(reinterpret_cast<netPLAYER*>(e.a));
      const uint32_t size = netSessionGetRecieveDataSize(e.session);
      const void* data = netSessionGetRecieveDataPointer(e.session);
      const std::string text = data ? escapeText(data, size) : std::string();
      say("event receive from=%s size=%u text=%s", label(p).c_str(), size, text.c_str());
      break;
    }
    default: say("event unknown type=%u", e.type); break;
  }
}

void Peer::dispatch() {
  uint32_t size = 0;
  while (!done_ && netSystemDispatch(&size) == 0) {
    if (size < sizeof(netEvent) || size > 4096) {
      std::fprintf(stderr, "drovak-nettool: an event of %u bytes\n", size);
      finish(1);
      return;
    }
    if (eventBuffer_.size() < size) eventBuffer_.resize(size);
    if (!_netPoolPopMsg(eventBuffer_.data(), size)) break;
    netEvent e;
    std::memcpy(&e, eventBuffer_.data(), sizeof e);
    event(e);
  }
}

void Peer::command(const Command& c) {
  netSESSION* s = netSessionGetActive();
  if (c.verb == Verb::Quit) {
    finish(0);
    return;
  }
  if (!s) {
    say("error no session");
    return;
  }
  if (c.verb == Verb::SetData) {
    const void* data = c.bytes.empty() ? nullptr : c.bytes.data();
    if (netPlayerSetData(c.text.c_str(), data, static_cast<uint32_t>(c.bytes.size()), 1, 1)) say("ok setdata");
    else say("error setdata refused");
    return;
  }
  if (c.verb == Verb::SessionData) {
    const void* data = c.bytes.empty() ? nullptr : c.bytes.data();
    if (netSessionSetData(s, data, static_cast<uint32_t>(c.bytes.size()))) say("ok sessiondata");
    else say("error sessiondata refused");
    return;
  }
  if (c.verb == Verb::SendWire) {
    if (netSystemSendProtocolBytes(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())))
      say("ok sendwire size=%zu", c.bytes.size());
    else say("error sendwire refused");
    return;
  }
  if (c.verb == Verb::Players) {
    for (const Player& p : players_)
      say("player id=%s local=%d host=%d latency=%d", label(&p).c_str(), netSessionGetPlayerLocal(s) == p.handle,
          p.host ? 1 : 0, netPlayerGetLatencyMS(p.handle));
    say("players count=%zu", players_.size());
    return;
  }
  netPLAYER* target = NET_PLAYER_ALL;
  Player* p = nullptr;
  if (c.target.kind != Target::All) {
    p = resolve(c.target);
    if (!p) {
      say("error no such player");
      return;
    }
    target = p->handle;
  }
  switch (c.verb) {
    case Verb::Send:
      if (netPlayerSendTo(target, c.text.data(), static_cast<uint32_t>(c.text.size()), c.flags, 0)) say("ok send");
      else say("error send refused");
      break;
    case Verb::SendRaw: {
      uint32_t sent = 0;
      for (uint32_t i = 0; i < c.count; ++i)
        sent += netPlayerSendTo(target, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.flags, 0) ? 1 : 0;
      if (sent == c.count) say("ok sendraw size=%zu count=%u", c.bytes.size(), sent);
      else say("error sendraw refused (%u of %u sent)", sent, c.count);
      break;
    }
    case Verb::SendSeq: {
      uint32_t sent = 0;
      for (uint32_t i = 0; i < c.count; ++i) {
        const std::string m = seqMessage(i, c.size);
        if (netPlayerSendTo(target, m.data(), static_cast<uint32_t>(m.size()), c.flags, 0)) ++sent;
      }
      if (sent == c.count) say("ok sendseq count=%u", sent);
      else say("error sendseq sent=%u of %u", sent, c.count);
      break;
    }
    case Verb::Kill:
      if (netPlayerKill(target)) say("ok kill");
      else say("error kill refused");
      break;
    case Verb::Latency:
      say("latency %s %d", p->named ? p->name.c_str() : "?", netPlayerGetLatencyMS(target));
      break;
    default: break;
  }
}

void Peer::line(const std::string& text) {
  Command c;
  std::string error;
  if (parseCommand(text, &c, &error)) command(c);
  else if (!error.empty()) say("error %s", error.c_str());
}

// Whatever standard input holds now, without waiting; lines longer than
// kMaxLine are refused whole.
void Peer::readInput() {
  char buffer[4096];
  for (;;) {
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & (POLLIN | POLLHUP | POLLERR))) return;
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      inputOpen_ = false;
      if (!pending_.empty() && !overlong_) line(pending_);
      pending_.clear();
      // Standard input closed: the same as quit.
      if (!done_) finish(0);
      return;
    }
    for (ssize_t i = 0; i < n && !done_; ++i) {
      if (buffer[i] == '\n') {
        if (overlong_) say("error line too long");
        else line(pending_);
        pending_.clear();
        overlong_ = false;
      } else if (!overlong_) {
        if (pending_.size() >= kMaxLine) {
          overlong_ = true;
          pending_.clear();
        } else {
          pending_ += buffer[i];
        }
      }
    }
    if (done_) return;
  }
}

void Peer::frame() {
  if (inputOpen_) {
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    poll(&pfd, 1, kFrameMs);
    readInput();
  } else {
    usleep(kFrameMs * 1000);
  }
  if (done_) return;
  netSystemTick();
  dispatch();
  if (done_ || o_.role == Role::Host || connected_) return;
  if (Clock::now() < deadline_) return;
  if (o_.role == Role::Find) {
    say("find done found=%zu", found_.size());
    finish(found_.empty() ? 1 : 0);
  } else {
    std::fprintf(stderr, "drovak-nettool: %s within %u ms\n",
                 joining_ ? "the connect did not complete" : "no session found", o_.waitMs);
    finish(1);
  }
}

// Ends the session as a player leaves it (the host ends it for all).
void Peer::finish(int code) {
  if (done_) return;
  done_ = true;
  exitCode_ = code;
  netEnumSessionsCancel();
  if (netSESSION* s = netSessionGetActive()) netSessionEnd(s);
  // The events of the ending, the local one among them.
  uint32_t size = 0;
  while (netSystemDispatch(&size) == 0) {
    if (size < sizeof(netEvent) || size > 4096) break;
    if (eventBuffer_.size() < size) eventBuffer_.resize(size);
    if (!_netPoolPopMsg(eventBuffer_.data(), size)) break;
    netEvent e;
    std::memcpy(&e, eventBuffer_.data(), sizeof e);
    if (e.type == NET_EVENT_TERMINATED) say("event terminated reason=%ld", static_cast<long>(e.b));
  }
}

int Peer::run() {
  if (!start()) {
    netSystemTerm();
    return 1;
  }
  while (!done_) frame();
  netSystemTerm();
  say("bye code=%d", exitCode_);
  return exitCode_;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

int run(const Options& options) {
  vekSetLogLevel(options.verbose ? 10 : 2);
  vekSetLogCB(logToStderr);
  vekSetErrorCB(errorToStderr);
  vekSetWarningCB(errorToStderr);
  Peer peer(options);
  return peer.run();
}

}  // namespace nettool

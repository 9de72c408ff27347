// The rogue-peer suite: the processes, the tool's commands, the case tables
// and the checks after each case and group.
// Depends on POSIX processes, the harness's machines, the network library's
// data blocks (the blocks are made with the project's own writer).
#include "bench/netrace/netrace_rogue.h"

#include "bench/netrace/netrace_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "cars/car_netcodec.h"
#include "core/framework/vek.h"
#include "core/le.h"
#include "game/gm_messages.h"
#include "game/net/gm_net.h"
#include "platform/play8/play8_wire.h"
#include "race/world/collisions/ocol.h"
#include "services/net/net.h"
#include "testing/chatbytes.h"
#include "testing/machines.h"
#include "ui/chat/ui_chat.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/multi/ui_multi_lobby.h"

namespace netrace {

// ---- types -----------------------------------------------------------------

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using Pred = std::function<bool(const std::string&)>;

constexpr int kAnswerMs = 5000;       // the tool's answer to a command
constexpr int kJoinMs = 30000;        // a peer in the session
constexpr int kPhaseMs = 60000;       // a machine from the lobby to the race
constexpr int kSettleMs = 400;        // after a group: what was sent has arrived and been handled
constexpr int kMachineSeconds = 240;  // each game's own bound: two races and the cases
// An honest car's fastest climb by its own inputs on the beach (its ramps
// and bumps); a car thrown by a forged impulse climbs at the body's impulse
// limit, 20 m/s.
constexpr double kMaxRise = 10.0;
// Chat lines of a flood: a client's within its share of the host's pool
// (half of 128 messages waiting), the host's thousands.
constexpr int kClientFlood = 40, kHostFlood = 2000;

// What a game's output must never hold.
const char* const kReports[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                "runtime error:", "detected ***"};
// Files of the harness's own beside a game's folders, and the game's debug
// log: not what a peer may never make the game write.
const char* const kHarnessFiles[] = {"report.txt", "report.txt.tmp", "output.txt", "game_dbg.log"};

struct Case {
  std::string name;
  std::string line;  // the tool's command
};

bool starts(const std::string& l, const std::string& p) { return l.rfind(p, 0) == 0; }

std::string hex(const Bytes& b) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) {
    s += k[c >> 4];
    s += k[c & 15];
  }
  return s.empty() ? "-" : s;
}

void putI32(Bytes* b, int32_t v) {
  b->resize(b->size() + 4);
  lePutI32(b->data() + b->size() - 4, v);
}

// A game message: the header, the id, the payload.
Bytes message(int32_t id, const Bytes& payload) {
  Bytes b{GMN_HEADER_MESSAGE, static_cast<uint8_t>(id)};
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}
Bytes ints(std::initializer_list<int32_t> values) {
  Bytes b;
  for (int32_t v : values) putI32(&b, v);
  return b;
}
Bytes filled(size_t size, const std::string& pattern) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(pattern[i % pattern.size()]);
  return b;
}

// A tagged data block of int32 items and text items, by the library's writer.
struct Item {
  int32_t tag;
  Bytes value;
};
Item intItem(int32_t tag, int32_t v) { return Item{tag, ints({v})}; }
Item textItem(int32_t tag, const std::string& text, bool terminated = true) {
  Bytes b(text.begin(), text.end());
  if (terminated) b.push_back(0);
  return Item{tag, b};
}
// The lobby's name item: its fixed size, zeros after the text.
Item nameItem(const std::string& text) {
  Bytes b(text.begin(), text.end());
  b.resize(GM_RACENET_NAME_SIZE, 0);
  return Item{'NAME', b};
}
Bytes block(const std::vector<Item>& items) {
  NetDataBlock* made = netDataBlockCreate(1024);
  Bytes out;
  bool ok = made != nullptr;
  for (const Item& i : items)
    ok = ok && netDataBlockAdd(made, i.tag, i.value.data(), static_cast<uint32_t>(i.value.size()));
  uint32_t size = 0;
  const void* bytes = ok ? netDataBlockGetBuffer(made, &size) : nullptr;
  if (bytes) out.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  vekFree(made);
  return out;
}

// ---- a process: a game machine or the tool ----------------------------------------

struct Proc {
  std::string label;
  pid_t pid = -1;
  int input = -1;  // the tool's standard input
  std::string output;
  std::string home;  // a game's folder
  int status = -1;
  size_t offset_ = 0;
  std::string partial_;
  std::vector<std::string> lines_;
  bool Running() {
    if (pid <= 0) return false;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return false;
    }
    return true;
  }
  // The output's lines so far, read on from where the last call stopped.
  const std::vector<std::string>& Lines() {
    std::ifstream in(output, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset_));
    std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    offset_ += chunk.size();
    for (char c : chunk) {
      if (c != '\n') {
        partial_ += c;
        continue;
      }
      lines_.push_back(partial_);
      partial_.clear();
    }
    return lines_;
  }
  // The command whole, or a note when the tool takes none within kAnswerMs
  // (it ended, or stopped reading).
  void Send(const std::string& line) {
    const std::string l = line + "\n";
    size_t sent = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(kAnswerMs);
    while (input >= 0 && sent < l.size() && Clock::now() < end) {
      pollfd p{input, POLLOUT, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = write(input, l.data() + sent, l.size() - sent);
      if (n > 0) sent += static_cast<size_t>(n);
      else if (errno != EAGAIN && errno != EINTR) break;
    }
    if (sent < l.size()) std::fprintf(stderr, "rogue: the tool took no command\n");
  }
  std::optional<std::string> Find(size_t from, const Pred& pred, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const std::vector<std::string>& lines = Lines();
      for (size_t i = from; i < lines.size(); ++i)
        if (pred(lines[i])) return lines[i];
      if (Clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void Close() {
    if (input >= 0) close(input);
    input = -1;
  }
  // Waits for the end, SIGKILL past the bound.
  void Reap(int ms) {
    Close();
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Running() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      pid = -1;
    }
  }
};

// Every file of a folder with its bytes, the harness's files apart.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& home) {
  Snapshot s;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string name = it->path().filename().string();
    bool harness = false;
    for (const char* h : kHarnessFiles) harness = harness || name == h;
    if (harness) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    s[fs::relative(it->path(), home).string()] = bytes.str();
  }
  return s;
}
std::string differences(const Snapshot& a, const Snapshot& b) {
  std::string d;
  for (const auto& [k, v] : b)
    if (!a.count(k)) d += " added " + k;
    else if (a.at(k) != v) d += " changed " + k;
  for (const auto& [k, v] : a)
    if (!b.count(k)) d += " removed " + k;
  return d;
}

// ---- the suite ----------------------------------------------------------------

class Suite {
 public:
  Suite(std::string program, std::string nettool, const std::string& scenario)
      : program_(std::move(program)), nettool_(std::move(nettool)) {
    const char* tmp = std::getenv("DROVAK_TEST_TMP");
    folder_ = (tmp && *tmp ? std::string(tmp) : fs::temp_directory_path().string()) + "/rogue-" + scenario + "-" +
              std::to_string(getpid());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    port_ = drovak::testing::freeUdpPort();
  }
  int Client();
  int Host();

 private:
  void Log(const char* format, ...) VEK_PRINTF(2, 3);
  bool Fail(const std::string& why);
  Proc* StartGame(const std::string& label, bool host, int slot, int room, int races = 1);
  Proc* StartTool(const std::string& label, const std::vector<std::string>& args);
  bool Group(Proc* tool, const std::string& group, const std::vector<Case>& cases);
  bool Quiet(const std::string& after);
  // No sanitizer report in the game's output so far, running or not.
  bool Clean(Proc* game, const std::string& after);
  bool Phase(Proc* game, const std::string& key, const std::string& value, int ms);
  // What the cases aim at held on every honest game: its players and their
  // names, its race's start (none in the lobby; in the race the one it had,
  // no restart), its car thrown by nothing, no chat line in an honest
  // player's name.
  bool Held(const std::string& after);
  void Started();
  // The rogue's last case: it is dropped from the session, and what it aimed
  // at held.
  bool Dropped(Proc* tool, const std::string& name, const std::string& line);
  // A flood of chat lines (count in a moment) reached the games' screens at
  // a few a second.
  bool FloodHeld(Proc* tool, const std::string& group, int count);
  void Snap();
  bool Unwritten(const std::string& when);
  int Finish(bool ok);
  int Stop(const std::string& why) {
    Fail(why);
    return Finish(false);
  }

  std::string program_, nettool_;
  std::string folder_;
  int32_t port_ = 0;
  std::vector<std::unique_ptr<Proc>> procs_;
  std::vector<Proc*> games_;
  std::map<std::string, Snapshot> snaps_;
  bool racing_ = false;
  std::map<std::string, std::string> restartClock_;  // each game's race again, once it raced again
  bool startExpected_ = false;       // the lobby may start the race (its rogue gone, or the rogue host starts it)
  std::vector<std::string> honest_;  // the honest games' lobby names
  std::map<std::string, std::string> startClock_;  // each game's race start, once it raced
  std::string lastCase_ = "(none yet)";
  int cases_ = 0;
  bool failed_ = false;
};

void Suite::Log(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vprintf(format, ap);
  va_end(ap);
  std::printf("\n");
  std::fflush(stdout);
}

bool Suite::Fail(const std::string& why) {
  if (!failed_) Log("FAILED: %s (last case: %s)", why.c_str(), lastCase_.c_str());
  failed_ = true;
  return false;
}

Proc* Suite::StartGame(const std::string& label, bool host, int slot, int room, int races) {
  auto p = std::make_unique<Proc>();
  p->label = label;
  p->home = folder_ + "/" + label;
  fs::create_directories(p->home);
  p->output = p->home + "/output.txt";
  const std::vector<std::string> args = {"--process",
                                         std::string("host=") + (host ? "1" : "0"),
                                         "slot=" + std::to_string(slot),
                                         "players=2",
                                         "room=" + std::to_string(room),
                                         "port=" + std::to_string(port_),
                                         "seconds=" + std::to_string(kMachineSeconds),
                                         "races=" + std::to_string(races),
                                         "home=" + p->home,
                                         "report=" + p->home + "/report.txt"};
  p->pid = drovak::testing::spawnLogged(program_, args, p->output);
  Log("started %s (pid %d) in %s", label.c_str(), int(p->pid), p->home.c_str());
  games_.push_back(p.get());
  procs_.push_back(std::move(p));
  return games_.back();
}

Proc* Suite::StartTool(const std::string& label, const std::vector<std::string>& args) {
  auto p = std::make_unique<Proc>();
  p->label = label;
  p->output = folder_ + "/" + label + ".txt";
  p->pid = drovak::testing::spawnFed(nettool_, args, p->output, &p->input);
  if (p->input >= 0) fcntl(p->input, F_SETFL, fcntl(p->input, F_GETFL) | O_NONBLOCK);
  Log("started %s (pid %d): drovak-nettool %s ...", label.c_str(), int(p->pid),
      args.empty() ? "" : args[0].c_str());
  procs_.push_back(std::move(p));
  return procs_.back().get();
}

// Every game still runs, its output holds no sanitizer report.
bool Suite::Quiet(const std::string& after) {
  for (Proc* g : games_) {
    if (!g->Running()) return Fail(g->label + " ended (status " + std::to_string(g->status) + ") after " + after);
    if (!Clean(g, after)) return false;
  }
  return true;
}

bool Suite::Clean(Proc* game, const std::string& after) {
  for (const std::string& l : game->Lines())
    for (const char* r : kReports)
      if (l.find(r) != std::string::npos) return Fail(game->label + " reported \"" + l + "\" after " + after);
  return true;
}

bool Suite::Group(Proc* tool, const std::string& group, const std::vector<Case>& cases) {
  Log("group %s: %zu cases", group.c_str(), cases.size());
  const size_t toolFrom = tool->Lines().size();
  for (const Case& c : cases) {
    lastCase_ = group + "/" + c.name;
    ++cases_;
    const size_t from = tool->Lines().size();
    tool->Send(c.line);
    const std::optional<std::string> answer = tool->Find(
        from, [](const std::string& l) { return starts(l, "ok ") || starts(l, "error "); }, kAnswerMs);
    Log("  case %s: %.100s%s -> %s", lastCase_.c_str(), c.line.c_str(), c.line.size() > 100 ? "..." : "",
        answer ? answer->c_str() : "no answer");
    if (!answer) return Fail("the tool did not answer");
    for (Proc* g : games_)
      if (!g->Running()) return Fail(g->label + " ended (status " + std::to_string(g->status) + ")");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
  if (!Quiet("group " + group) || !Held("group " + group)) return false;
  // No honest peer left the session meanwhile.
  const std::vector<std::string>& lines = tool->Lines();
  for (size_t i = toolFrom; i < lines.size(); ++i)
    if (starts(lines[i], "event player-destroy") || starts(lines[i], "event terminated"))
      return Fail("the rogue saw \"" + lines[i] + "\" in group " + group);
  return true;
}

bool Suite::Phase(Proc* game, const std::string& key, const std::string& value, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (drovak::testing::reportValue(drovak::testing::readMachineReport(game->home + "/report.txt"), key) == value)
      return true;
    if (!game->Running()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Fail(game->label + " did not reach " + key + "=" + value);
}

std::string reported(Proc* game, const std::string& key) {
  return drovak::testing::reportValue(drovak::testing::readMachineReport(game->home + "/report.txt"), key);
}

// The names of a list "a|b|c" or "a,b".
std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) out.push_back(part);
  return out;
}

void Suite::Started() {
  racing_ = true;
  for (Proc* g : games_) startClock_[g->label] = reported(g, "start_clock");
}

bool Suite::Held(const std::string& after) {
  // The reports are written twice a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  for (Proc* g : games_) {
    const auto r = drovak::testing::readMachineReport(g->home + "/report.txt");
    const auto value = [&](const char* key) { return drovak::testing::reportValue(r, key); };
    const std::vector<std::string> players = split(value("players"), '|');
    for (const std::string& honest : honest_)
      if (std::count(players.begin(), players.end(), honest) != 1)
        return Fail(g->label + " lists the players [" + value("players") + "] after " + after);
    for (const std::string& named : split(value("shown_named"), ','))
      for (const std::string& honest : honest_)
        if (named == honest) return Fail(g->label + " shows a chat line in " + named + "'s name after " + after);
    if (!racing_) {
      if (!startExpected_ && (value("started") != "0" || value("phase") != NETRACE_PHASE_SESSION))
        return Fail(g->label + " left the lobby (phase " + value("phase") + ") after " + after);
      continue;
    }
    // The host's race again (its button, once every car finished) restarts
    // the race once, after this game's finish; any other start is the
    // rogue's doing.
    const std::string restart = value("restart_clock");
    const auto again = restartClock_.find(g->label);
    if (restart != "-1.000" && again == restartClock_.end() && value("races_done") != "0")
      restartClock_[g->label] = restart;
    else if (value("start_clock") != startClock_[g->label] ||
             restart != (again == restartClock_.end() ? "-1.000" : again->second))
      return Fail(g->label + "'s race started again (start " + value("start_clock") + ", restart " + restart +
                  ") after " + after);
    if (std::strtod(value("max_rise").c_str(), nullptr) > kMaxRise)
      return Fail(g->label + "'s car was thrown (it climbed at " + value("max_rise") + " m/s) after " + after);
  }
  Log("held on every game after %s", after.c_str());
  return true;
}

bool Suite::Dropped(Proc* tool, const std::string& name, const std::string& line) {
  lastCase_ = name;
  ++cases_;
  const size_t from = tool->Lines().size();
  tool->Send(line);
  Log("  case %s: %.100s...", name.c_str(), line.c_str());
  const std::optional<std::string> end = tool->Find(
      from, [](const std::string& l) { return starts(l, "event terminated"); }, kJoinMs);
  if (!end) return Fail("the rogue was not dropped");
  Log("  the rogue: %s", end->c_str());
  tool->Send("quit");
  tool->Reap(kAnswerMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
  return Quiet(name) && Held(name);
}

// The flood: chat lines in a moment, named as the rogue's own. Each game
// shows at most the sender's burst and its rate over the time taken. (A
// client's flood beyond its share of the host's message pool drops it: a
// client floods with fewer, the host with thousands.)
bool Suite::FloodHeld(Proc* tool, const std::string& group, int count) {
  std::map<std::string, long> before;
  for (Proc* g : games_) before[g->label] = std::strtol(reported(g, "shown_serial").c_str(), nullptr, 10);
  const auto start = Clock::now();
  const Bytes line = drovak::testing::chatRecordBytes("Rogue>spam spam spam", 6, UI_CHAT_WHITE, UI_CHAT_WHITE, 0);
  if (!Group(tool, group,
             {Case{"chat-flood-" + std::to_string(count),
                   "sendraw all 8 " + hex(message(GM_NET_ID_CHAT, line)) + " " + std::to_string(count)}}))
    return false;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long most = long(UI_CHAT_SENDER_BURST + UI_CHAT_SENDER_RATE * (seconds + 1.0));
  for (Proc* g : games_) {
    const long shown = std::strtol(reported(g, "shown_serial").c_str(), nullptr, 10) - before[g->label];
    Log("%s showed %ld lines of the flood (at most %ld)", g->label.c_str(), shown, most);
    if (shown > most) return Fail(g->label + " showed " + std::to_string(shown) + " lines of a flood");
  }
  return true;
}

void Suite::Snap() {
  for (Proc* g : games_) snaps_[g->label] = snapshot(g->home);
}

bool Suite::Unwritten(const std::string& when) {
  for (Proc* g : games_) {
    const std::string d = differences(snaps_[g->label], snapshot(g->home));
    if (!d.empty()) return Fail(g->label + "'s folders written " + when + ":" + d);
  }
  Log("nothing written to the games' folders %s", when.c_str());
  return true;
}

int Suite::Finish(bool ok) {
  for (auto& p : procs_) p->Reap(ok ? 20000 : 0);
  Log("%d cases; %s", cases_, ok && !failed_ ? "every case held" : "the suite failed");
  Log("%s: %d passed, %d failed", "rogue", ok && !failed_ ? 1 : 0, ok && !failed_ ? 0 : 1);
  return ok && !failed_ ? 0 : 1;
}

// ---- the cases --------------------------------------------------------------------

std::string guidHex() {
  std::string s;
  for (uint8_t b : GM_NET_APP_GUID.b) s += hex(Bytes{b});
  return s;
}

Case raw(const std::string& name, const Bytes& bytes, const std::string& to = "all", int flags = 8) {
  return Case{name, "sendraw " + to + " " + std::to_string(flags) + " " + hex(bytes)};
}

// Broken headers and relayed framework messages (a console command, a map
// load 500, a destroy): the game takes none.
std::vector<Case> headerCases() {
  std::vector<Case> c;
  c.push_back(raw("kind0-no-id", {0x00}));
  c.push_back(raw("header-only", {GMN_HEADER_MESSAGE}));
  c.push_back(raw("n2-one-byte", {0x20, 0x07}));
  c.push_back(raw("n15-none", {0xF0}));
  c.push_back(raw("n15-short", {0xF0, 1, 2, 3}));
  for (int kind = 1; kind <= 3; ++kind)
    for (int sub = 0; sub <= 3; ++sub) {
      Bytes b{static_cast<uint8_t>(0x80 | sub << 2 | kind)};
      // An address (class, number), a message and its parameter.
      const Bytes addr = ints({'CONS', 0});
      b.insert(b.end(), addr.begin(), addr.end());
      const char* what[] = {"console quit", "map load 500", "destroy"};
      const int32_t numbers[] = {2, 500, 4};
      for (int w = 0; w < 3; ++w) {
        Bytes m = b;
        putI32(&m, numbers[w]);
        const std::string text = std::string(what[w]) + "; save; exec cfg";
        m.insert(m.end(), text.begin(), text.end());
        m.push_back(0);
        c.push_back(raw(
            "relay-kind" + std::to_string(kind) + "-sub" + std::to_string(sub) + "-" + std::to_string(numbers[w]),
            m));
      }
    }
  return c;
}

// Every id with truncated, exact and oversized payloads of bytes that read
// as out-of-range numbers and '%' texts.
std::vector<Case> sizeCases(const std::vector<int>& ids) {
  std::vector<Case> c;
  const size_t sizes[] = {0, 1, 3, 7, 8, 9, 34, 35, 36, 43, 44, 45, 255, 1000};
  const std::pair<const char*, std::string> fills[] = {
      {"ff", std::string(1, '\xff')}, {"7f", std::string(1, '\x7f')}, {"pct", "%s%n%x%p"}};
  for (int id : ids)
    for (size_t size : sizes)
      for (const auto& [fname, fill] : fills) {
        if (size == 0 && fill != fills[0].second) continue;
        c.push_back(raw("id" + std::to_string(id) + "-size" + std::to_string(size) + "-" + fname,
                        message(id, filled(size, fill))));
      }
  return c;
}

// The lobby's messages with numbers out of range and kinds not taken, sent
// by a client (all refused) or by the host (the numbers refused).
std::vector<Case> lobbyCases(bool fromHost) {
  std::vector<Case> c;
  c.push_back(raw("join", message(GM_NET_ID_JOIN, {})));
  c.push_back(raw("join-body", message(GM_NET_ID_JOIN, {1})));
  c.push_back(raw("lock", message(GM_NET_ID_LOCK, {})));
  c.push_back(raw("unlock", message(GM_NET_ID_UNLOCK, {})));
  c.push_back(raw("lock-body", message(GM_NET_ID_LOCK, {0, 0, 0, 0})));
  c.push_back(raw("unlock-body", message(GM_NET_ID_UNLOCK, {0})));
  for (int32_t kind : {0, 1, 2, 3, -1, INT_MAX})
    for (int32_t number : {-1, 2, 5, 6, 99, INT_MAX, INT_MIN}) {
      if (fromHost && kind == GM_RACENET_ADDR_SELF && number >= 0 && number < 2) continue;
      c.push_back(raw("seta-" + std::to_string(kind) + "-" + std::to_string(number),
                      message(GM_NET_ID_SETA, ints({kind, number}))));
    }
  if (!fromHost) {
    // A client's own number: taken for its own entry only, and it leaves.
    c.push_back(raw("seta-own-0", message(GM_NET_ID_SETA, ints({2, 0}))));
    c.push_back(raw("seta-self-0", message(GM_NET_ID_SETA, ints({1, 0}))));
    c.push_back(raw("seta-self-1", message(GM_NET_ID_SETA, ints({1, 1}))));
  }
  c.push_back(raw("seta-short", message(GM_NET_ID_SETA, ints({1}))));
  c.push_back(raw("seta-long", message(GM_NET_ID_SETA, ints({1, 0, 0}))));
  // The host's timed commands and its start, with a plausible body.
  for (int32_t id : {int32_t(GM_NET_ID_START), GM_NET_ID_RACE_AGAIN, GM_NET_ID_BACK, GM_NET_ID_PAUSE})
    for (int32_t delay : {0, 100, -1, INT_MAX, INT_MIN})
      c.push_back(raw("timed" + std::to_string(id) + "-" + std::to_string(delay), message(id, ints({delay, 0}))));
  return c;
}

// Packet server packets: items of ids out of range, items cut short or past
// the payload, a packet over the limit.
std::vector<Case> serverCases() {
  std::vector<Case> c;
  // Every sender a race registers (ids from 0 in registration order), then
  // ids no table reaches; data of sizes no sender writes and of some it does.
  std::vector<int> ids;
  for (int id = 0; id < 16; ++id) ids.push_back(id);
  for (int id : {30, 253, 254, 255}) ids.push_back(id);
  for (int id : ids)
    for (int n : {0, 1, 2, 3, 4, 8, 12, 16, 24, 32, 64}) {
      Bytes items{static_cast<uint8_t>(id), static_cast<uint8_t>(n)};
      const Bytes body = filled(n, "\xff\x7f%n");
      items.insert(items.end(), body.begin(), body.end());
      c.push_back(
          raw("gsrv-item" + std::to_string(id) + "-n" + std::to_string(n), message(GM_NET_ID_SERVER, items)));
    }
  c.push_back(raw("gsrv-item-short", message(GM_NET_ID_SERVER, {3})));
  c.push_back(raw("gsrv-item-past", message(GM_NET_ID_SERVER, {0, 200, 1, 2})));
  c.push_back(raw("gsrv-many-empty", message(GM_NET_ID_SERVER, filled(998, std::string("\x05\x00", 2)))));
  c.push_back(raw("gsrv-over", message(GM_NET_ID_SERVER, filled(1020, std::string("\x01\x02\xff\xff", 4)))));
  return c;
}

// The car and object messages: every car number and object index a byte
// can name, each record of its exact size (a forged sender's state, best
// lap or impulse for another player's car; replicated stones and bursts).
std::vector<Case> objectCases() {
  std::vector<Case> c;
  const std::pair<int, size_t> records[] = {{GM_NET_ID_CAR_STATE, 35},  {GM_NET_ID_CAR_IMPULSE, 44},
                                            {GM_NET_ID_CAR_BESTLAP, 8}, {GM_NET_ID_STONE, 44},
                                            {GM_NET_ID_BURST, 16},      {GM_NET_ID_CHAT, 40}};
  for (const auto& [id, size] : records)
    for (int v : {0, 1, 2, 5, 6, 0x7f, 0x80, 0xff}) {
      Bytes b = filled(size, std::string(1, static_cast<char>(v)));
      c.push_back(raw("id" + std::to_string(id) + "-all" + std::to_string(v), message(id, b)));
      // The leading number alone set, the rest zero.
      Bytes lead(size, 0);
      lead[0] = static_cast<uint8_t>(v);
      c.push_back(raw("id" + std::to_string(id) + "-lead" + std::to_string(v), message(id, lead)));
      Bytes i32(size, 0);
      for (size_t k = 0; k + 4 <= size && k < 4; k += 4) i32[k] = static_cast<uint8_t>(v);
      if (v >= 0x80) std::fill(i32.begin(), i32.begin() + 4, 0xff);
      c.push_back(raw("id" + std::to_string(id) + "-int" + std::to_string(v), message(id, i32)));
    }
  return c;
}

const std::string kPercentName = "%s%n%x%s%n";

// The cars' messages by their own writers, each naming cars its sender may
// not drive (forged senders), cars no race has, and values out of range.
std::vector<Case> forgedCarCases() {
  std::vector<Case> c;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int32_t number : {0, 1, 2, 5, -1, INT_MAX})
    for (float time : {12.5f, -1.0f, nan, 1e30f}) {
      const carNET_BESTLAP lap{number, time};
      Bytes b(CAR_NET_BESTLAP_SIZE);
      carNetEncodeBestLap(&lap, b.data());
      c.push_back(raw("bestlap-car" + std::to_string(number) + "-" + std::to_string(time),
                      message(GM_NET_ID_CAR_BESTLAP, b)));
    }
  for (int32_t other : {0, 1, 2, 5, -1})
    for (int32_t car : {0, 1, 2, 5, -1})
      for (float push : {3.0f, 1e30f, nan}) {
        const carNET_IMPULSE m{CAR_CLASS_ID,         other,           CAR_CLASS_ID, car,
                               CAR_NET_IMPULSE_MARK, {push, 0, push}, {0, push, 0}};
        Bytes b(CAR_NET_IMPULSE_SIZE);
        carNetEncodeImpulse(&m, b.data());
        c.push_back(
            raw("impulse-from" + std::to_string(other) + "-to" + std::to_string(car) + "-" + std::to_string(push),
                message(GM_NET_ID_CAR_IMPULSE, b)));
      }
  // States at plausible car clocks with race information no car reports.
  for (float time : {0.5f, 5.0f, 20.0f, 60.0f}) {
    carNET_SNAPSHOT s{};
    s.time = time;
    s.control = 0xff;
    s.state.v[carSV_QUAT] = 1.0f;
    s.raceInfo[0] = s.raceInfo[1] = s.raceInfo[2] = 0xff;
    Bytes b(CAR_NET_STATE_SIZE);
    carNetEncodeState(&s, b.data());
    c.push_back(raw("state-" + std::to_string(time), message(GM_NET_ID_CAR_STATE, b), "all", 16));
  }
  return c;
}

// Chat records by the interface's writer: texts and prefixes holding '%',
// prefix lengths and kinds out of range.
std::vector<Case> chatCases() {
  std::vector<Case> c;
  const std::string text = kPercentName + ": %n%n%s%s%x hello %p%p";
  for (int32_t prefix : {-1, 0, 10, 200, INT_MAX})
    for (int32_t kind : {-1, 0, 1, 3, 99})
      c.push_back(raw("chat-prefix" + std::to_string(prefix) + "-kind" + std::to_string(kind),
                      message(GM_NET_ID_CHAT, drovak::testing::chatRecordBytes(text.c_str(), prefix, 0xFFFFFFFFu,
                                                                               0x12345678u, kind))));
  return c;
}

// A player's data: names holding '%', items out of range, broken blocks.
std::vector<Case> playerDataCases(bool ready) {
  const int32_t rdy = ready ? GM_RACENET_READY : 0;
  const std::vector<std::pair<std::string, Bytes>> blocks = {
      {"percent-name", block({nameItem(kPercentName), intItem('_CAR', 0), intItem('_RDY', rdy)})},
      {"percent-name-full", block({nameItem("%n%n%n%n%n%n%n%n"), intItem('_CAR', 0)})},
      {"car-99", block({nameItem("r"), intItem('_CAR', 99), intItem('_RDY', rdy)})},
      {"car-neg", block({intItem('_CAR', -1), intItem('COLR', -1), intItem('SKIN', 77)})},
      {"colour-10",
       block({intItem('COLR', 10), intItem('_BST', 4), intItem('_RES', -4), intItem('TYRE', INT_MIN)})},
      {"skin-4", block({intItem('SKIN', 4), intItem('_RDY', INT_MAX)})},
      {"name-unterminated", block({textItem('NAME', "%s%s%s%s%s%s%s%s", false)})},
      {"name-long", block({textItem('NAME', std::string(300, '%'))})},
      {"name-empty", block({Item{'NAME', {}}})},
      {"items-short", block({Item{'_CAR', {1}}, Item{'COLR', {1, 2, 3, 4, 5}}})},
      {"items-twice", block({intItem('_CAR', 0), intItem('_CAR', 99)})},
      {"garbage", filled(1024, "\xff\x7f%n")},
      {"tiny", Bytes{1, 2, 3}},
  };
  std::vector<Case> c;
  for (const auto& [name, bytes] : blocks) {
    Bytes b = bytes;
    c.push_back(Case{"player-" + name, "setdata " + kPercentName + " " + hex(b)});
    if (b.size() > 4) {
      b.resize(b.size() - 3);
      c.push_back(Case{"player-" + name + "-cut", "setdata " + kPercentName + " " + hex(b)});
    }
  }
  c.push_back(Case{"player-none", "setdata " + kPercentName + " -"});
  return c;
}

Bytes goodSession() {
  return block({intItem('NLAP', 1), intItem('TRID', 0), intItem('CAR1', 1), intItem('DET1', 0), intItem('CAR2', 1),
                intItem('DET2', 0), intItem('CAR3', 1), intItem('DET3', 0), intItem('WAIT', 0), intItem('BPSL', 2),
                intItem('MLAG', 100000)});
}

std::vector<Case> sessionDataCases() {
  const std::vector<std::pair<std::string, Bytes>> blocks = {
      {"laps-99", block({intItem('NLAP', 99), intItem('TRID', 0)})},
      {"laps-neg", block({intItem('NLAP', -1), intItem('TRID', 0)})},
      {"track-10", block({intItem('NLAP', 1), intItem('TRID', 10)})},
      {"track-min", block({intItem('NLAP', 1), intItem('TRID', INT_MIN)})},
      {"cars-out", block({intItem('CAR1', 5), intItem('DET1', 9), intItem('CAR3', -1), intItem('DET3', -9)})},
      {"bps-wait", block({intItem('BPSL', 5), intItem('WAIT', 7), intItem('MLAG', -1)})},
      {"items-short", block({Item{'NLAP', {1}}, Item{'TRID', {1, 2, 3, 4, 5, 6}}})},
      {"garbage", filled(1024, "\xff%n")},
  };
  std::vector<Case> c;
  for (const auto& [name, bytes] : blocks) {
    c.push_back(Case{"session-" + name, "sessiondata " + hex(bytes)});
    Bytes b = bytes;
    b.resize(b.size() / 2);
    c.push_back(Case{"session-" + name + "-cut", "sessiondata " + hex(b)});
  }
  c.push_back(Case{"session-none", "sessiondata -"});
  return c;
}

std::vector<int> allIds() {
  std::vector<int> ids;
  for (int id = 0; id <= 20; ++id) ids.push_back(id);
  ids.push_back(99);
  ids.push_back(255);
  return ids;
}

std::vector<std::string> joinArgs(int32_t port, const std::string& name) {
  return {"join", "--host", "127.0.0.1", "--port",      std::to_string(port), "--name",
          name,   "--guid", guidHex(),   "--ephemeral", "--wait-ms",          std::to_string(kJoinMs)};
}

// The index the tool gave the first remote player it listed.
std::optional<std::string> firstRemote(Proc* tool) {
  const std::optional<std::string> l = tool->Find(
      0,
      [](const std::string& x) {
        return starts(x, "event player-create id=") && x.find(" local=0") != std::string::npos;
      },
      kJoinMs);
  if (!l) return std::nullopt;
  const size_t p = std::strlen("event player-create id=");
  return l->substr(p, l->find(' ', p) - p);
}

// Answers to the host's latency probe it never sent: echoed times of the
// rogue's own, later than any it sent (a round trip of 2^32 - 1 ms) and
// earlier.
std::vector<Case> probeCases() {
  std::vector<Case> c;
  for (uint32_t echoed : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    Bytes b;
    putI32(&b, static_cast<int32_t>(NET_PROBE_TAG));
    putI32(&b, static_cast<int32_t>(NET_PROBE_ANSWER));
    putI32(&b, static_cast<int32_t>(echoed));
    c.push_back(raw("probe-answer-" + std::to_string(echoed), b, "all", 16));
  }
  return c;
}

// Chat lines in an honest player's name: the name prefix of the bytes.
std::vector<Case> forgedChatCases(const std::vector<std::string>& honest) {
  std::vector<Case> c;
  for (const std::string& name : honest) {
    const std::string text = name + ">I am " + name;
    c.push_back(raw("chat-as-" + name,
                    message(GM_NET_ID_CHAT,
                            drovak::testing::chatRecordBytes(text.c_str(), static_cast<int32_t>(name.size()) + 1,
                                                             0xFF00FF00u, UI_CHAT_WHITE, 0))));
  }
  return c;
}

// Impulses of 3000 upwards for every car of the race, from an object no
// race has or none at all, and (from a client, which owns no world object)
// from people of the beach, who may stand beside a car: the host's world
// pushes, a client's never does.
std::vector<Case> afarImpulseCases(bool people) {
  std::vector<Case> c;
  std::vector<std::pair<uint32_t, int32_t>> others = {{'XXXX', 0}, {CAR_NET_NO_CLASS, CAR_NET_NO_NUMBER}};
  if (people) others.insert(others.end(), {{WORLD_CLASS_PEOPLE, 0}, {WORLD_CLASS_PEOPLE, 3}});
  for (const auto& [cls, number] : others)
    for (int32_t car : {0, 1, 2}) {
      const carNET_IMPULSE m{cls, number, CAR_CLASS_ID, car, CAR_NET_IMPULSE_MARK, {0, 3000, 0}, {0, 0, 0}};
      Bytes b(CAR_NET_IMPULSE_SIZE);
      carNetEncodeImpulse(&m, b.data());
      c.push_back(raw("impulse-afar-" + std::to_string(number) + "-to" + std::to_string(car),
                      message(GM_NET_ID_CAR_IMPULSE, b)));
    }
  return c;
}

// A message of the peers' own protocol from the rogue's connection: a batch
// of 255 empty items (513 bytes), or a second join.
std::string wireLine(const Bytes& bytes) { return "sendwire " + hex(bytes); }
Bytes emptyItems() {
  Bytes b{p8wire::KIND_BATCH, 0, 255};
  for (int i = 0; i < 255; ++i) b.insert(b.end(), {0, 0});
  return b;
}
Bytes secondJoin() {
  p8wire::Message m;
  m.kind = p8wire::KIND_JOIN_REQ;
  m.magic = p8wire::kMagic;
  m.version = p8wire::kVersion;
  std::memcpy(m.application.b, GM_NET_APP_GUID.b, sizeof m.application.b);
  return p8wire::encode(m);
}

// ---- the scenarios -----------------------------------------------------------------

// The rogue as a client of a game that hosts, beside an honest game client.
int Suite::Client() {
  honest_ = {"Racer0", "Racer1"};
  // Lobby: the rogue joins first, so the race cannot start while it is in
  // (the host starts with exactly its two players, every one ready). The
  // honest machines race twice: the host's race again reaches everybody
  // listed, the rogue of the race too.
  Proc* host = StartGame("host", true, 0, 1, 2);
  if (!Phase(host, "phase", "session", kPhaseMs)) return Finish(false);
  Proc* rogue = StartTool("rogue-lobby", joinArgs(port_, "Rogue"));
  if (!rogue->Find(
          0, [](const std::string& l) { return l == "event connect st=1"; }, kJoinMs))
    return Stop("the rogue did not join");
  Proc* client = StartGame("client", false, 1, 0, 2);
  // The host, the rogue itself, then the honest client.
  const auto end = Clock::now() + std::chrono::milliseconds(kPhaseMs);
  size_t created = 0;
  while (created < 3 && Clock::now() < end) {
    created = 0;
    for (const std::string& l : rogue->Lines()) created += starts(l, "event player-create");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (created < 3) return Stop("the honest client did not join");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Snap();
  bool ok = Group(rogue, "lobby-probe", probeCases()) && Group(rogue, "lobby-headers", headerCases()) &&
            Group(rogue, "lobby-host-only", lobbyCases(false)) &&
            Group(rogue, "lobby-player-data", playerDataCases(true)) && Group(rogue, "lobby-chat", chatCases()) &&
            Group(rogue, "lobby-chat-forged", forgedChatCases(honest_)) &&
            FloodHeld(rogue, "lobby-chat-flood", kClientFlood) &&
            Group(rogue, "lobby-sizes", sizeCases(allIds())) && Unwritten("in the lobby");
  // A client's kill never reaches the wire (the library refuses it there);
  // forged kills are the network library's own rogue tests.
  if (!ok) return Finish(false);
  // The rogue's last: a batch of 255 empty items, which drops it. The lobby
  // then starts the race of the two honest machines.
  startExpected_ = true;
  if (!Dropped(rogue, "lobby-empty-items", wireLine(emptyItems()))) return Finish(false);
  for (Proc* g : {host, client})
    if (!Phase(g, "started", "1", kPhaseMs)) return Finish(false);
  Log("the lobby started the race of the honest machines");
  Started();
  // Race: a second rogue joins the running session; its forged answers to
  // the host's probe first, which the host's race again must not wait on.
  Snap();
  Proc* racer = StartTool("rogue-race", joinArgs(port_, "Rogue2"));
  if (!racer->Find(
          0, [](const std::string& l) { return l == "event connect st=1"; }, kJoinMs))
    return Stop("the second rogue did not join the race's session");
  ok = Group(racer, "race-probe", probeCases()) && Group(racer, "race-headers", headerCases()) &&
       Group(racer, "race-host-only", lobbyCases(false)) && Group(racer, "race-server", serverCases()) &&
       Group(racer, "race-objects", objectCases()) && Group(racer, "race-cars", forgedCarCases()) &&
       Group(racer, "race-cars-afar", afarImpulseCases(true)) && Group(racer, "race-chat", chatCases()) &&
       Group(racer, "race-chat-forged", forgedChatCases(honest_)) &&
       FloodHeld(racer, "race-chat-flood", kClientFlood) &&
       Group(racer, "race-player-data", playerDataCases(false)) &&
       Group(racer, "race-sizes", sizeCases(allIds())) && Unwritten("in the race");
  if (!ok) return Finish(false);
  // The host's race again (pressed once every car finished, while the cases
  // ran or after them), the rogue still listed: every honest machine
  // restarts after the host's delay and its own latencies, not after what
  // the rogue answered.
  const auto restarted = [&](Proc* g) { return reported(g, "restart_clock") != "-1.000"; };
  const auto until = Clock::now() + std::chrono::milliseconds(2 * kPhaseMs);
  while ((!restarted(host) || !restarted(client)) && Clock::now() < until && host->Running() && client->Running())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (Proc* g : {host, client}) {
    const int delay = static_cast<int>(std::strtol(reported(g, "again_delay").c_str(), nullptr, 10));
    Log("%s: race again after %d ms", g->label.c_str(), delay);
    if (!restarted(g)) return Stop(g->label + " did not race again");
    if (delay < 0 || delay > UI_NETFINISH_TIMED_BASE_MS + NET_LATENCY_MAX_MS)
      return Stop(g->label + " waited " + std::to_string(delay) + " ms for the race again");
  }
  // The rogue's last: a second join on its connection, which drops it.
  if (!Dropped(racer, "race-second-join", wireLine(secondJoin()))) return Finish(false);
  // Both honest machines finish their races and end well.
  for (Proc* g : {host, client}) g->Reap(kMachineSeconds * 1000);
  for (Proc* g : {host, client}) {
    const auto r = drovak::testing::readMachineReport(g->home + "/report.txt");
    Log("%s: status %d, phase %s, finished %s, races %s, failure %s", g->label.c_str(), g->status,
        drovak::testing::reportValue(r, "phase").c_str(), drovak::testing::reportValue(r, "finished").c_str(),
        drovak::testing::reportValue(r, "races_done").c_str(), drovak::testing::reportValue(r, "failure").c_str());
    if (!WIFEXITED(g->status) || WEXITSTATUS(g->status) != 0 ||
        drovak::testing::reportValue(r, "finished") != "1" || drovak::testing::reportValue(r, "races_done") != "2")
      ok = Fail(g->label + " did not finish its races");
  }
  games_.clear();
  for (Proc* g : {host, client}) ok = Clean(g, "the end") && ok;
  return Finish(ok);
}

// The rogue hosts; a game joins as a client.
int Suite::Host() {
  honest_ = {"Racer1"};
  Proc* rogue = StartTool("rogue-host", {"host", "--port", std::to_string(port_), "--name", "Rogue", "--session",
                                         kPercentName, "--max", "4", "--guid", guidHex()});
  if (!rogue->Find(
          0, [](const std::string& l) { return starts(l, "listening port="); }, kAnswerMs))
    return Stop("the rogue did not host");
  // The client finds a session whose data is broken to begin with.
  if (!Group(rogue, "host-first-data",
             {Case{"session-laps-99", "sessiondata " + hex(block({intItem('NLAP', 99), intItem('TRID', -3)}))},
              Case{"player-percent", "setdata " + kPercentName + " " + hex(block({nameItem(kPercentName)}))}}))
    return Finish(false);
  Proc* client = StartGame("client", false, 1, 0);
  const std::optional<std::string> who = firstRemote(rogue);
  if (!who) return Stop("the game did not join the rogue's session");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Snap();
  const std::string to = *who;
  bool ok = Group(rogue, "host-session-data", sessionDataCases()) &&
            Group(rogue, "host-player-data", playerDataCases(true)) &&
            Group(rogue, "host-headers", headerCases()) && Group(rogue, "host-lobby", lobbyCases(true)) &&
            Group(rogue, "host-chat", chatCases()) && Group(rogue, "host-chat-forged", forgedChatCases(honest_)) &&
            FloodHeld(rogue, "host-chat-flood", kHostFlood) && Group(rogue, "host-sizes", sizeCases(allIds())) &&
            Unwritten("in the lobby");
  if (!ok) return Finish(false);
  // The start protocol as a host speaks it: lock, the numbers, the JOIN.
  startExpected_ = true;
  ok = Group(
      rogue, "host-start",
      {Case{"session-good", "sessiondata " + hex(goodSession())},
       Case{"player-good",
            "setdata Rogue " + hex(block({nameItem(kPercentName), intItem('_CAR', 0), intItem('COLR', 0),
                                          intItem('_BST', 0), intItem('_RES', 0), intItem('TYRE', 0),
                                          intItem('SKIN', 0), intItem('_RDY', GM_RACENET_READY)}))},
       raw("lock", message(GM_NET_ID_LOCK, {})), raw("seta-self-1", message(GM_NET_ID_SETA, ints({1, 1})), to),
       raw("seta-enemy-0", message(GM_NET_ID_SETA, ints({2, 0}))), raw("join", message(GM_NET_ID_JOIN, {}))});
  if (!ok || !Phase(client, "phase", "loading", kPhaseMs)) return Finish(false);
  Log("the game started the race the rogue led it to");
  // The timed start with a delay of 24.9 days: the game waits no longer
  // than a timed command may make it.
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the map is up and synchronising
  rogue->Send("sendraw all 24 " + hex(message(GM_NET_ID_START, ints({INT_MAX, 0}))));
  const auto sent = Clock::now();
  if (!Phase(client, "started", "1", GM_NET_DELAY_MAX_MS + kPhaseMs / 4))
    return Stop("the game's race did not start after the longest delay");
  Log("the game's race started %.1f s after a start 24.9 days away",
      std::chrono::duration<double>(Clock::now() - sent).count());
  Started();
  Snap();
  ok = Group(rogue, "host-race-server", serverCases()) && Group(rogue, "host-race-objects", objectCases()) &&
       Group(rogue, "host-race-cars", forgedCarCases()) &&
       Group(rogue, "host-race-cars-afar", afarImpulseCases(false)) &&
       Group(rogue, "host-race-chat", chatCases()) &&
       Group(rogue, "host-race-chat-forged", forgedChatCases(honest_)) &&
       Group(rogue, "host-race-headers", headerCases()) &&
       Group(rogue, "host-race-player-data", playerDataCases(true)) &&
       Group(rogue, "host-race-sizes", sizeCases({0, 1, 2, 3, 5, 6, 9, 10, 11, 12, 13, 14, 19, 20, 99, 255})) &&
       Unwritten("in the race");
  // The host's own start and timed commands, cut short or with delays out
  // of range: a short body is no command, a long delay only a late one.
  std::vector<Case> timed;
  for (int32_t delay : {-1, INT_MIN, INT_MAX, 0})
    timed.push_back(raw("start-" + std::to_string(delay), message(GM_NET_ID_START, ints({delay}))));
  for (int32_t id : {int32_t(GM_NET_ID_START), GM_NET_ID_RACE_AGAIN, GM_NET_ID_BACK, GM_NET_ID_PAUSE})
    for (size_t size : {0, 1, 3, 7})
      timed.push_back(
          raw("timed" + std::to_string(id) + "-size" + std::to_string(size), message(id, filled(size, "\xff"))));
  ok = ok && Group(rogue, "host-race-timed", timed) && Unwritten("after the timed commands");
  if (!ok) return Finish(false);
  // The rogue ends the session: the game closes its race without a fault.
  rogue->Send("quit");
  rogue->Reap(kAnswerMs);
  client->Reap(60000);
  const auto r = drovak::testing::readMachineReport(client->home + "/report.txt");
  Log("client: status %d, phase %s, closed %s, rc %s", client->status,
      drovak::testing::reportValue(r, "phase").c_str(), drovak::testing::reportValue(r, "closed").c_str(),
      drovak::testing::reportValue(r, "rc").c_str());
  if (drovak::testing::reportValue(r, "rc") != "0" || WIFSIGNALED(client->status))
    ok = Fail("the game did not close cleanly");
  games_.clear();
  ok = Clean(client, "the end") && ok;
  return Finish(ok);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int runRogue(const std::string& program, const std::string& nettool, const std::string& scenario) {
  if (scenario != "client" && scenario != "host") return 2;
  // A tool that ended makes its pipe's write fail, not end the harness.
  signal(SIGPIPE, SIG_IGN);
  Suite suite(program, nettool, scenario);
  return scenario == "client" ? suite.Client() : suite.Host();
}

}  // namespace netrace

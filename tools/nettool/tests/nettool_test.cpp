// Tests of the network library as separate programs: drovak-nettool run as a
// host and three clients on 127.0.0.1 with ephemeral ports, fed commands on
// their standard input and read event by event from their standard output.
// Every wait has a deadline; every child is killed by its pid and reaped when
// a test ends, and its output (standard error included) is shown when the
// test fails. The tool's parsers are checked in-process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "services/net/net.h"
#include "testing/runprogram.h"
#include "testing/scratch.h"
#include "tools/nettool/nettool.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The longest any single wait may take; the lossy link's transfers get more.
constexpr int kWaitMs = 10000;
constexpr int kLossyWaitMs = 30000;

// ---- Event lines -----------------------------------------------------------

// The value of "key=" in a line ("" when absent); text= runs to the end.
std::string field(const std::string& line, const std::string& key) {
  const std::string k = " " + key + "=";
  const size_t p = line.find(k);
  if (p == std::string::npos) return "";
  const size_t v = p + k.size();
  if (key == "text") return line.substr(v);
  const size_t e = line.find(' ', v);
  return line.substr(v, e == std::string::npos ? std::string::npos : e - v);
}

bool starts(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

using Pred = std::function<bool(const std::string&)>;

Pred receiveFrom(const std::string& from, const std::string& text) {
  return [=](const std::string& l) {
    return starts(l, "event receive ") && field(l, "name") == from && field(l, "text") == text;
  };
}
Pred destroyOf(const std::string& name, int reason) {
  return [=](const std::string& l) {
    return starts(l, "event player-destroy ") && field(l, "name") == name &&
           field(l, "reason") == std::to_string(reason);
  };
}
Pred exactly(const std::string& text) {
  return [=](const std::string& l) { return l == text; };
}
Pred prefix(const std::string& text) {
  return [=](const std::string& l) { return starts(l, text); };
}

// ---- Children --------------------------------------------------------------

struct Child {
  std::string label;
  std::vector<std::string> args;
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
  int err = -1;  // its standard error: an anonymous file, read at the end
  std::string partial;
  std::vector<std::string> lines;  // everything it printed, line by line
  size_t next = 0;                 // the first line expect() has not passed
  bool reaped = false;
  int status = 0;
};

std::string program() { return DROVAK_NETTOOL_PROGRAM; }

// The children of one test. Every wait reads every child's output, so none
// blocks on a full pipe while the test watches another.
class Group {
 public:
  Group() { signal(SIGPIPE, SIG_IGN); }
  ~Group() {
    if (::testing::Test::HasFailure()) std::fputs(report().c_str(), stdout);
    killAll();
  }
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;

  Child& spawn(const std::string& label, const std::vector<std::string>& args) {
    auto c = std::make_unique<Child>();
    c->label = label;
    c->args = args;
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    if (pipe2(out, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    c->err = memfd_create("nettool-stderr", MFD_CLOEXEC);
    if (c->err < 0) ADD_FAILURE() << "memfd_create: " << std::strerror(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, c->err, 2);
    std::vector<char*> argv;
    const std::string path = program();
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : c->args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&c->pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    c->in = in[1];
    c->out = out[0];
    fcntl(c->out, F_SETFL, fcntl(c->out, F_GETFL) | O_NONBLOCK);
    fcntl(c->in, F_SETFL, fcntl(c->in, F_GETFL) | O_NONBLOCK);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << path << ": " << std::strerror(rc);
      c->pid = -1;
      c->reaped = true;
    }
    children_.push_back(std::move(c));
    return *children_.back();
  }

  // A command line to a child's standard input.
  void send(Child& c, const std::string& line) {
    const std::string l = line + "\n";
    size_t done = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (done < l.size() && Clock::now() < deadline) {
      const ssize_t n = write(c.in, l.data() + done, l.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        pump(10);  // its pipe is full: it reads once it has room to write
      } else if (n < 0 && errno != EINTR) {
        ADD_FAILURE() << c.label << ": cannot write \"" << line.substr(0, 60) << "\": " << std::strerror(errno);
        return;
      }
    }
    EXPECT_EQ(done, l.size()) << c.label << ": command not written in time";
  }

  void closeInput(Child& c) {
    if (c.in >= 0) close(c.in);
    c.in = -1;
  }

  // The index of the first line from `from` on that matches, waiting at
  // most `ms`.
  std::optional<size_t> find(Child& c, size_t from, const Pred& pred, int ms) {
    // After a failure the test only runs to its end: nothing waits any more.
    if (::testing::Test::HasFailure()) ms = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    size_t i = from;
    for (;;) {
      for (; i < c.lines.size(); ++i)
        if (pred(c.lines[i])) return i;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pump(static_cast<int>(std::min<long long>(left, 50)));
      if (c.out < 0) {
        // Its output ended: nothing more will come.
        for (; i < c.lines.size(); ++i)
          if (pred(c.lines[i])) return i;
        return std::nullopt;
      }
    }
  }

  // The next line matching, after the last one expect() returned.
  std::string expect(Child& c, const Pred& pred, const std::string& what, int ms = kWaitMs) {
    const std::optional<size_t> i = find(c, c.next, pred, ms);
    if (!i) {
      ADD_FAILURE() << c.label << ": no line " << what << " within " << ms << " ms";
      return "";
    }
    c.next = *i + 1;
    return c.lines[*i];
  }

  // The next `count` lines matching, in order, after the last expect().
  std::vector<std::string> collect(Child& c, const Pred& pred, size_t count, const std::string& what, int ms) {
    std::vector<std::string> got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      const std::optional<size_t> i = find(c, c.next, pred, static_cast<int>(std::max<long long>(left, 0)));
      if (!i) {
        ADD_FAILURE() << c.label << ": " << got.size() << " of " << count << " lines " << what << " within " << ms
                      << " ms";
        break;
      }
      got.push_back(c.lines[*i]);
      c.next = *i + 1;
    }
    return got;
  }

  // The exit code after the child ended by itself within `ms`, else -1.
  int waitExit(Child& c, int ms = kWaitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!c.reaped) {
      const pid_t r = waitpid(c.pid, &c.status, WNOHANG);
      if (r == c.pid) {
        c.reaped = true;
        break;
      }
      if (r < 0 && errno != EINTR) return -1;
      if (Clock::now() >= deadline) return -1;
      pump(10);
    }
    pump(0);
    return WIFEXITED(c.status) ? WEXITSTATUS(c.status) : -1;
  }

  // SIGKILL by its pid, then reaped.
  void kill9(Child& c) {
    if (c.reaped || c.pid <= 0) return;
    ::kill(c.pid, SIGKILL);
    while (waitpid(c.pid, &c.status, 0) < 0 && errno == EINTR) {
    }
    c.reaped = true;
  }

  // Each child's command line, output and standard error.
  std::string report() {
    pump(0);
    std::string r;
    for (const auto& c : children_) {
      r += "==== " + c->label + ":";
      for (const std::string& a : c->args) r += " " + a;
      r += "\n---- stdout (" + std::to_string(c->lines.size()) + " lines):\n";
      const size_t first = c->lines.size() > 300 ? c->lines.size() - 300 : 0;
      if (first) r += "[" + std::to_string(first) + " lines left out]\n";
      for (size_t i = first; i < c->lines.size(); ++i) r += c->lines[i] + "\n";
      if (!c->partial.empty()) r += c->partial + " [no newline]\n";
      r += "---- stderr:\n" + readErr(*c);
    }
    return r;
  }

  void killAll() {
    for (auto& c : children_) {
      kill9(*c);
      closeInput(*c);
      if (c->out >= 0) close(c->out);
      if (c->err >= 0) close(c->err);
      c->out = c->err = -1;
    }
  }

 private:
  static std::string readErr(const Child& c) {
    if (c.err < 0) return "";
    std::string s;
    char buf[4096];
    off_t at = 0;
    for (;;) {
      const ssize_t n = pread(c.err, buf, sizeof buf, at);
      if (n <= 0) break;
      s.append(buf, static_cast<size_t>(n));
      at += n;
      if (s.size() > (1u << 20)) {
        s += "\n[cut at 1 MiB]\n";
        break;
      }
    }
    return s;
  }

  // Reads what every child has written, waiting at most `ms` for the first
  // bytes. False when no child has output open any more.
  bool pump(int ms) {
    std::vector<pollfd> fds;
    std::vector<Child*> who;
    for (auto& c : children_)
      if (c->out >= 0) {
        fds.push_back({c->out, POLLIN, 0});
        who.push_back(c.get());
      }
    if (fds.empty()) return false;
    const int n = poll(fds.data(), fds.size(), ms);
    if (n <= 0) return true;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Child& c = *who[i];
      char buf[65536];
      for (;;) {
        const ssize_t got = read(c.out, buf, sizeof buf);
        if (got > 0) {
          take(c, buf, static_cast<size_t>(got));
          continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) {
          close(c.out);
          c.out = -1;
        }
        break;
      }
    }
    return true;
  }

  static void take(Child& c, const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (bytes[i] == '\n') {
        c.lines.push_back(c.partial);
        c.partial.clear();
      } else if (c.partial.size() < (1u << 16)) {
        c.partial += bytes[i];
      }
    }
  }

  std::vector<std::unique_ptr<Child>> children_;
};

// ---- Sessions --------------------------------------------------------------

// A host and three clients on 127.0.0.1, each knowing all four by name.
struct Session {
  Group g;
  Child* host = nullptr;
  Child* c[3] = {};
  std::string port;
  std::vector<Child*> all;

  // The knobs every peer gets; the seed differs from peer to peer.
  void start(const std::vector<std::string>& knobs, int ms = kWaitMs) {
    std::vector<std::string> args = {"host", "--port", "0", "--ephemeral", "--name", "host", "--seed", "11"};
    args.insert(args.end(), knobs.begin(), knobs.end());
    host = &g.spawn("host", args);
    const std::string listening = g.expect(*host, prefix("listening port="), "listening port=", ms);
    ASSERT_FALSE(::testing::Test::HasFailure());
    port = listening.substr(std::strlen("listening port="));
    ASSERT_NE(port, "0");
    all = {host};
    for (int i = 0; i < 3; ++i) {
      const std::string name = "c" + std::to_string(i + 1);
      std::vector<std::string> a = {"join",        "--host", "127.0.0.1", "--port", port,
                                    "--ephemeral", "--name", name,        "--seed", std::to_string(21 + i)};
      a.insert(a.end(), knobs.begin(), knobs.end());
      // One after the other, so the join order is known.
      c[i] = &g.spawn(name, a);
      g.expect(*c[i], exactly("event connect st=1"), "event connect st=1", ms);
      ASSERT_FALSE(::testing::Test::HasFailure());
      all.push_back(c[i]);
    }
    for (Child* p : all)
      for (const char* name : {"host", "c1", "c2", "c3"}) knownIndex(*p, name, ms);
    ASSERT_FALSE(::testing::Test::HasFailure());
  }

  // The index a peer gave a player, from the first line that names it.
  int knownIndex(Child& p, const std::string& name, int ms = kWaitMs) {
    const std::optional<size_t> i = g.find(
        p, 0,
        [&](const std::string& l) {
          return (starts(l, "event player-create ") || starts(l, "event player-info ")) &&
                 field(l, "name") == name;
        },
        ms);
    if (!i) {
      ADD_FAILURE() << p.label << " never named " << name;
      return -1;
    }
    return std::atoi(field(p.lines[*i], "id").c_str());
  }

  // Whether `p` printed a line matching between lines `from` and `to`.
  static bool printedBetween(const Child& p, size_t from, size_t to, const Pred& pred) {
    for (size_t i = from; i < to && i < p.lines.size(); ++i)
      if (pred(p.lines[i])) return true;
    return false;
  }
};

// ---- The parsers -----------------------------------------------------------

TEST(NettoolParse, CommandsAndTheirRefusals) {
  using nettool::Command;
  using nettool::Target;
  using nettool::Verb;
  struct Good {
    const char* line;
    Verb verb;
    Target::Kind target;
    uint32_t flags, count, size;
    const char* text;
  };
  const Good good[] = {
      {"send all 8 hello world", Verb::Send, Target::All, 8, 0, 0, "hello world"},
      {"send c2 0x28  two blanks", Verb::Send, Target::Name, 40, 0, 0, " two blanks"},
      {"send 3 0 x", Verb::Send, Target::Index, 0, 0, 0, "x"},
      {"sendseq all 8 200", Verb::SendSeq, Target::All, 8, 200, 0, ""},
      {"sendseq host 48 10 600", Verb::SendSeq, Target::Name, 48, 10, 600, ""},
      {"kill c2", Verb::Kill, Target::Name, 0, 0, 0, ""},
      {"latency 0", Verb::Latency, Target::Index, 0, 0, 0, ""},
      {"players", Verb::Players, Target::All, 0, 0, 0, ""},
      {"sendraw all 24 10ff00", Verb::SendRaw, Target::All, 24, 1, 0, ""},
      {"sendraw all 8 10ff00 2000", Verb::SendRaw, Target::All, 8, 2000, 0, ""},
      {"sendwire 0b00ff", Verb::SendWire, Target::All, 0, 0, 0, ""},
      {"setdata %s%n%x 0A0b", Verb::SetData, Target::All, 0, 0, 0, "%s%n%x"},
      {"sessiondata -", Verb::SessionData, Target::All, 0, 0, 0, ""},
      {"  quit  ", Verb::Quit, Target::All, 0, 0, 0, ""},
  };
  for (const Good& t : good) {
    Command c;
    std::string error;
    ASSERT_TRUE(nettool::parseCommand(t.line, &c, &error)) << t.line << ": " << error;
    EXPECT_EQ(c.verb, t.verb) << t.line;
    EXPECT_EQ(c.target.kind, t.target) << t.line;
    EXPECT_EQ(c.flags, t.flags) << t.line;
    EXPECT_EQ(c.count, t.count) << t.line;
    EXPECT_EQ(c.size, t.size) << t.line;
    EXPECT_EQ(c.text, t.text) << t.line;
  }
  // The bytes of the crafted-bytes verbs, digit pair by digit pair.
  nettool::Command raw;
  std::string rawError;
  ASSERT_TRUE(nettool::parseCommand("sendraw 2 8 10ff007A", &raw, &rawError)) << rawError;
  EXPECT_EQ(raw.bytes, (std::vector<uint8_t>{0x10, 0xff, 0x00, 0x7a}));
  ASSERT_TRUE(nettool::parseCommand("setdata n -", &raw, &rawError)) << rawError;
  EXPECT_TRUE(raw.bytes.empty());
  struct Bad {
    std::string line;
    const char* why;
  };
  const Bad bad[] = {
      {"fly all", "unknown command"},
      {"send", "needs a player"},
      {"send all", "flags"},
      {"send all 8", "needs a text"},
      {"send all 64 x", "flags"},
      {"send all -8 x", "flags"},
      {"send all 8x x", "flags"},
      {"send all 99999999999999999999 x", "flags"},
      {"send 1x 8 x", "not a player"},
      {"send bad/name 8 x", "not a player"},
      {"sendseq all 8 0", "count"},
      {"sendseq all 8 10001", "count"},
      {"sendseq all 8 10 1025", "size"},
      {"sendseq all 8 200 3", "too small"},
      {"sendseq all 8 2 10 more", "at most"},
      {"sendraw all 8 1", "hexadecimal"},
      {"sendraw all 8 -", "hexadecimal"},
      {"sendraw all 8 1g", "hexadecimal"},
      {"sendraw all 8 " + std::string(2 * nettool::kMaxRawBytes + 2, 'a'), "hexadecimal"},
      {"sendraw all 8 00 11 1", "at most a count"},
      {"sendraw all 8 00 0", "count must be"},
      {"sendraw all 8 00 10001", "count must be"},
      {"sendwire", "hexadecimal"},
      {"sendwire 0b 1", "nothing after"},
      {"setdata", "name"},
      {"setdata " + std::string(nettool::kMaxName + 1, 'n') + " 00", "name"},
      {"setdata x 0", "hexadecimal"},
      {"sessiondata 00 00", "nothing after"},
      {"kill all", "not all"},
      {"latency c1 c2", "one player"},
      {"players now", "nothing more"},
      {"send all 8 a\x01z", "control character"},
      {"send all 8 " + std::string(nettool::kMaxLine, 'x'), "too long"},
  };
  for (const Bad& t : bad) {
    Command c;
    std::string error;
    EXPECT_FALSE(nettool::parseCommand(t.line, &c, &error)) << t.line.substr(0, 60);
    EXPECT_NE(error.find(t.why), std::string::npos) << t.line.substr(0, 60) << ": " << error;
  }
  // Blank lines and comments are no commands and no errors.
  for (const char* quiet : {"", "   ", "# a note"}) {
    Command c;
    std::string error = "x";
    EXPECT_FALSE(nettool::parseCommand(quiet, &c, &error));
    EXPECT_EQ(error, "") << quiet;
  }
}

TEST(NettoolParse, SequenceMessagesAndEscapes) {
  EXPECT_EQ(nettool::seqMessage(7, 0), "seq 7");
  // Number, blank, then letters from ('a' + 7 * index) on.
  EXPECT_EQ(nettool::seqMessage(1, 12), "seq 1 hijklm");
  EXPECT_EQ(nettool::seqMessage(1234, 600).size(), 600u);
  EXPECT_NE(nettool::seqMessage(1, 600).substr(6), nettool::seqMessage(2, 600).substr(6));
  const char bytes[] = {'a', '\\', '\n', static_cast<char>(0xff), ' ', 'z'};
  EXPECT_EQ(nettool::escapeText(bytes, sizeof bytes), "a\\\\\\x0a\\xff z");
}

// ---- Bad arguments ---------------------------------------------------------

TEST(Nettool, BadArgumentsExitWithTwoAndSayWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* why;
  };
  const Case cases[] = {
      {{}, "no role"},
      {{"fly", "--port", "1"}, "unknown role"},
      {{"host"}, "needs --port"},
      {{"host", "--port", "70000"}, "--port must be"},
      {{"host", "--port", "12x"}, "--port must be"},
      {{"host", "--port", "-1"}, "--port must be"},
      {{"host", "--port", "1", "--host", "127.0.0.1"}, "no --host"},
      {{"join", "--port", "5"}, "needs --host"},
      {{"join", "--host", "127.0.0.1", "--port", "0", "--ephemeral"}, "not 0"},
      {{"find", "--port", "5", "--max", "4"}, "host's"},
      {{"host", "--port", "1", "--max", "9"}, "--max must be"},
      {{"host", "--port", "1", "--loss", "2"}, "--loss must be"},
      {{"host", "--port", "1", "--loss", "nan"}, "--loss must be"},
      {{"host", "--port", "1", "--broadcast", "300.1.1.1"}, "--broadcast"},
      {{"host", "--port", "1", "--guid", "1234"}, "--guid"},
      {{"host", "--port", "1", "--name", "9lives"}, "--name"},
      {{"host", "--port", "1", "--name", "all"}, "--name"},
      {{"host", "--port", "1", "--timeout-ms"}, "needs a value"},
      {{"host", "--port", "1", "--join-timeout-ms", "99"}, "--join-timeout-ms must be"},
      {{"host", "--port", "1", "--frobnicate", "1"}, "unknown option"},
      {{"host", "--port", "1", "stray"}, "unexpected argument"},
  };
  // A folder of this process's own: two copies of the test may run at once.
  const std::string scratch = drovak::testing::scratchDir("args-" + std::to_string(getpid()));
  for (const Case& t : cases) {
    const drovak::testing::ProgramResult r = drovak::testing::runProgram(program(), t.args, scratch);
    std::string line;
    for (const std::string& a : t.args) line += a + " ";
    EXPECT_EQ(r.exitCode, 2) << line << "\n" << r.err;
    // One line naming the program and the fault, then the usage.
    const std::string first = r.err.substr(0, r.err.find('\n'));
    EXPECT_TRUE(starts(first, "drovak-nettool: ")) << line << "\n" << r.err;
    EXPECT_NE(first.find(t.why), std::string::npos) << line << "\n" << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << line;
    EXPECT_EQ(r.out, "") << line;
  }
}

// ---- One host --------------------------------------------------------------

// Lines from standard input are checked before anything reaches the library;
// the library refuses what it must; the tool goes on.
TEST(Nettool, UntrustedLinesAreRefusedAndTheToolGoesOn) {
  Group g;
  Child& host = g.spawn("host", {"host", "--port", "0", "--ephemeral", "--name", "host"});
  g.expect(host, prefix("listening port="), "listening port=");
  g.expect(
      host, [](const std::string& l) { return starts(l, "event player-info ") && field(l, "name") == "host"; },
      "naming the host");
  struct Case {
    std::string line;
    const char* reply;
  };
  const Case cases[] = {
      {"fly away", "error unknown command \"fly\""},
      {"send all 999 x", "error send needs flags made of 8, 16 and 32"},
      {std::string(nettool::kMaxLine + 10, 'y'), "error line too long"},
      {"send all 8 a\x02z", "error control character in the line"},
      {"latency nobody", "error no such player"},
      {"kill 77", "error no such player"},
      // Above the library's 1024 bytes of user data.
      {"send all 8 " + std::string(1025, 'z'), "error send refused"},
      {"send all 8 " + std::string(1024, 'z'), "ok send"},
      {"players", "players count=1"},
  };
  for (const Case& t : cases) {
    g.send(host, t.line);
    const std::string got = g.expect(
        host, [](const std::string& l) { return !starts(l, "event ") && !starts(l, "player "); }, "replying");
    EXPECT_EQ(got, t.reply) << t.line.substr(0, 60);
  }
  // The host's own message of 1024 bytes came back whole, before or after
  // the replies that followed it.
  EXPECT_TRUE(g.find(host, 0, receiveFrom("host", std::string(1024, 'z')), kWaitMs).has_value());
  g.send(host, "quit");
  EXPECT_EQ(g.waitExit(host), 0);
  EXPECT_EQ(g.expect(host, prefix("bye"), "bye"), "bye code=0");
}

// A search of the local network, its broadcast target 127.0.0.1, finds the
// host; so does asking the host by name; another game's search does not.
TEST(Nettool, DiscoveryFindsTheHostsSession) {
  Group g;
  const std::string session = "disc-" + std::to_string(getpid());
  Child& host = g.spawn("host", {"host", "--port", "0", "--ephemeral", "--session", session, "--max", "4"});
  const std::string listening = g.expect(host, prefix("listening port="), "listening port=");
  const std::string port = listening.substr(std::strlen("listening port="));
  ASSERT_FALSE(port.empty());
  const Pred found = [&](const std::string& l) {
    return starts(l, "event session ") && field(l, "name") == session && field(l, "players") == "1/4";
  };
  Child& search = g.spawn("search", {"find", "--port", port, "--ephemeral", "--broadcast", "127.0.0.1"});
  const std::string seen = g.expect(search, found, "finding " + session);
  EXPECT_GE(std::atoi(field(seen, "latency").c_str()), 0) << seen;
  g.send(search, "quit");
  EXPECT_EQ(g.waitExit(search), 0);

  Child& asked =
      g.spawn("asked", {"find", "--host", "127.0.0.1", "--port", port, "--ephemeral", "--wait-ms", "1500"});
  g.expect(asked, found, "finding " + session + " at its address");
  g.expect(asked, exactly("find done found=1"), "ending the search");
  EXPECT_EQ(g.waitExit(asked), 0);

  Child& other = g.spawn("other", {"find", "--host", "127.0.0.1", "--port", port, "--ephemeral", "--wait-ms",
                                   "1500", "--guid", "00112233445566778899aabbccddeeff"});
  g.expect(other, exactly("find done found=0"), "another game's search ending empty");
  EXPECT_EQ(g.waitExit(other), 1);
  EXPECT_FALSE(Session::printedBetween(other, 0, other.lines.size(), prefix("event session ")));
}

// ---- A host and three clients ------------------------------------------------

TEST(Nettool, JoinOrderAndTheListOfPlayers) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(s.start({}));
  // Indices follow creation. A peer sees those who join after it created in
  // their order of joining; the members it finds on joining come in any order.
  for (Child* p : {s.host, s.c[0]}) {
    EXPECT_LT(s.knownIndex(*p, "c1"), s.knownIndex(*p, "c2")) << p->label;
    EXPECT_LT(s.knownIndex(*p, "c2"), s.knownIndex(*p, "c3")) << p->label;
  }
  for (const char* before : {"host", "c1", "c2"})
    EXPECT_LT(s.knownIndex(*s.c[1], before), s.knownIndex(*s.c[1], "c3")) << "c2: " << before;
  // Every peer lists the same four players once each, itself the only local
  // one, the host the only one hosting.
  for (Child* p : s.all) {
    s.g.send(*p, "players");
    std::map<std::string, std::string> listed;
    std::set<std::string> ids;
    for (;;) {
      const std::string l = s.g.expect(
          *p, [](const std::string& x) { return starts(x, "player"); }, "listing players");
      if (l.empty() || starts(l, "players ")) {
        EXPECT_EQ(l, "players count=4") << p->label;
        break;
      }
      EXPECT_TRUE(listed.emplace(field(l, "name"), l).second) << p->label << " lists twice: " << l;
      EXPECT_TRUE(ids.insert(field(l, "id")).second) << p->label << " gives two players one index: " << l;
    }
    ASSERT_EQ(listed.size(), 4u) << p->label;
    for (const auto& [name, l] : listed) {
      EXPECT_EQ(field(l, "local"), name == p->label ? "1" : "0") << p->label << ": " << l;
      EXPECT_EQ(field(l, "host"), name == "host" ? "1" : "0") << p->label << ": " << l;
    }
  }
  // A client that quits leaves normally; the host's quit ends the session for
  // the others.
  s.g.send(*s.c[2], "quit");
  EXPECT_EQ(s.g.waitExit(*s.c[2]), 0);
  for (Child* p : {s.host, s.c[0], s.c[1]}) s.g.expect(*p, destroyOf("c3", NET_DESTROY_NORMAL), "c3 leaving");
  s.g.send(*s.host, "quit");
  EXPECT_EQ(s.g.waitExit(*s.host), 0);
  for (Child* p : {s.c[0], s.c[1]}) {
    s.g.expect(*p, exactly("event terminated reason=2"), "the host ending the session");
    s.g.send(*p, "players");
    s.g.expect(*p, exactly("error no session"), "no session after the end");
  }
}

// 200 numbered guaranteed messages to all arrive at every peer, the sender's
// own copies included, each whole and in order.
TEST(Nettool, GuaranteedMessagesArriveInOrder) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(s.start({}));
  constexpr uint32_t kCount = 200;
  s.g.send(*s.c[0], "sendseq all 8 " + std::to_string(kCount));
  s.g.expect(*s.c[0], prefix("ok sendseq"), "the sends' result");
  const Pred fromC1 = [](const std::string& l) {
    return starts(l, "event receive ") && field(l, "name") == "c1" && starts(field(l, "text"), "seq ");
  };
  for (Child* p : s.all) {
    const std::vector<std::string> got = s.g.collect(*p, fromC1, kCount, "from c1", kWaitMs);
    ASSERT_EQ(got.size(), kCount) << p->label;
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(field(got[i], "text"), nettool::seqMessage(i, 0)) << p->label;
  }
}

// Sends to all reach the sender too unless it asks for no loopback; a send to
// one player reaches that one only.
TEST(Nettool, LoopbackAndSendsToOne) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(s.start({}));
  Child& c1 = *s.c[0];
  const size_t c1Start = c1.lines.size();
  s.g.send(c1, "send all 8 loop-all");
  for (Child* p : s.all) s.g.expect(*p, receiveFrom("c1", "loop-all"), "loop-all");

  // 40: guaranteed without loopback; 48: neither guaranteed nor in sequence,
  // without loopback (a lossless link delivers it anyway).
  // The second may overtake the first: each is looked for on its own.
  std::map<Child*, size_t> from;
  for (Child* p : s.all) from[p] = p->lines.size();
  s.g.send(c1, "send all 40 no-loop-guaranteed");
  s.g.send(c1, "send all 48 no-loop-state");
  for (Child* p : {s.host, s.c[1], s.c[2]})
    for (const char* text : {"no-loop-guaranteed", "no-loop-state"})
      EXPECT_TRUE(s.g.find(*p, from[p], receiveFrom("c1", text), kWaitMs).has_value()) << p->label << ": " << text;
  // A send to its own id loops back; its copy comes after any copy of the
  // sends above, which must not have come.
  s.g.send(c1, "send c1 8 to-myself");
  const std::optional<size_t> mine = s.g.find(c1, c1Start, receiveFrom("c1", "to-myself"), kWaitMs);
  ASSERT_TRUE(mine.has_value());
  for (const char* text : {"no-loop-guaranteed", "no-loop-state"})
    EXPECT_FALSE(Session::printedBetween(c1, c1Start, c1.lines.size(), receiveFrom("c1", text))) << text;

  // To c2 only: the others see the marker that follows it, not it.
  for (Child* p : s.all) from[p] = p->lines.size();
  s.g.send(c1, "send c2 8 only-for-c2");
  s.g.send(c1, "send all 8 marker");
  s.g.expect(*s.c[1], receiveFrom("c1", "only-for-c2"), "only-for-c2");
  for (Child* p : s.all) {
    const std::optional<size_t> marker = s.g.find(*p, from[p], receiveFrom("c1", "marker"), kWaitMs);
    ASSERT_TRUE(marker.has_value()) << p->label;
    if (p != s.c[1])
      EXPECT_FALSE(Session::printedBetween(*p, from[p], *marker, receiveFrom("c1", "only-for-c2"))) << p->label;
  }
  // The host relays; it also sends to one client directly.
  s.g.send(*s.host, "send c3 8 from-the-host");
  s.g.expect(*s.c[2], receiveFrom("host", "from-the-host"), "from-the-host");
}

// Crafted bytes go out as given, zeros and all; a player's crafted name and
// data reach the others as a change of its data.
TEST(Nettool, RawBytesAndCraftedPlayerData) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(s.start({}));
  s.g.send(*s.c[0], "sendraw all 8 00ff0a5c41");
  s.g.expect(*s.c[0], prefix("ok sendraw size=5"), "the send's result");
  for (Child* p : s.all) s.g.expect(*p, receiveFrom("c1", "\\x00\\xff\\x0a\\\\A"), "the raw bytes");
  const size_t from = s.host->lines.size();
  s.g.send(*s.c[1], "setdata %s%n 0102");
  s.g.expect(*s.c[1], prefix("ok setdata"), "the data's result");
  // The tool keeps the name it had: the crafted block has no name item of its own.
  EXPECT_TRUE(
      s.g.find(
             *s.host, from,
             [](const std::string& l) { return starts(l, "event player-info id=") && field(l, "name") == "c2"; },
             kWaitMs)
          .has_value());
}

// Only the host removes a player: the removed one's session ends with
// reason 4, the others see it destroyed with reason 1. A client killed by
// SIGKILL is lost (reason 3) after the short time-out; the session goes on.
TEST(Nettool, KillAndALostClient) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(s.start({"--timeout-ms", "2000"}));
  s.g.send(*s.c[0], "kill c3");
  EXPECT_EQ(s.g.expect(*s.c[0], prefix("error kill"), "a client's kill refused"), "error kill refused");

  s.g.send(*s.host, "kill c2");
  EXPECT_EQ(s.g.expect(*s.host, prefix("ok kill"), "the host's kill"), "ok kill");
  s.g.expect(*s.c[1], exactly("event terminated reason=4"), "c2's session ending as killed");
  for (Child* p : {s.host, s.c[0], s.c[2]}) s.g.expect(*p, destroyOf("c2", NET_DESTROY_KILLED), "c2 destroyed");
  s.g.send(*s.c[1], "players");
  s.g.expect(*s.c[1], exactly("error no session"), "c2 without a session");

  s.g.kill9(*s.c[2]);
  for (Child* p : {s.host, s.c[0]}) s.g.expect(*p, destroyOf("c3", NET_DESTROY_CONNLOST), "c3 lost");
  // The session goes on without them.
  s.g.send(*s.c[0], "send all 8 still-here");
  s.g.expect(*s.host, receiveFrom("c1", "still-here"), "still-here");
  s.g.send(*s.host, "players");
  s.g.expect(*s.host, exactly("players count=2"), "two players left");
}

// The latency probe at a player's creation already measures a link that
// delays every datagram by 20 ms each way.
TEST(Nettool, LatencyAboveZero) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(s.start({"--delay-ms", "20"}));
  const std::pair<Child*, const char*> pairs[] = {{s.host, "c1"}, {s.c[0], "host"}, {s.c[1], "c3"}};
  for (const auto& [p, other] : pairs) {
    int latency = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (latency <= 0 && Clock::now() < deadline) {
      s.g.send(*p, std::string("latency ") + other);
      const std::string l = s.g.expect(*p, prefix(std::string("latency ") + other + " "), "its latency");
      ASSERT_FALSE(l.empty());
      latency = std::atoi(l.substr(l.rfind(' ') + 1).c_str());
      if (latency <= 0) usleep(100 * 1000);
    }
    ASSERT_GT(latency, 0) << p->label << " to " << other;
    // Two delayed datagrams a round trip: half of it is 20 ms at least;
    // 10 leaves room for a simulator that rounds.
    EXPECT_GE(latency, 10) << p->label << " to " << other;
  }
}

// On a link that loses a tenth of the datagrams and delays each by 100 ms,
// guaranteed messages still arrive whole and in order: 60 of 600 bytes from
// a client to all (relayed by the host), then 60 from the host to one client.
// Each burst stays below the 64 KB a peer may hold waiting (see the disabled
// test below). On this link a join takes up to about 5 s, the host's default
// limit, and a silence of a few seconds is no loss: both limits are raised.
TEST(Nettool, GuaranteedMessagesSurviveALossyLink) {
  Session s;
  ASSERT_NO_FATAL_FAILURE(
      s.start({"--loss", "0.1", "--delay-ms", "100", "--join-timeout-ms", "20000", "--timeout-ms", "20000"},
              kLossyWaitMs));
  constexpr uint32_t kCount = 60, kSize = 600;
  const auto fromWith = [](const char* name) {
    return [name](const std::string& l) {
      return starts(l, "event receive ") && field(l, "name") == name && starts(field(l, "text"), "seq ");
    };
  };
  s.g.send(*s.c[0], "sendseq all 8 " + std::to_string(kCount) + " " + std::to_string(kSize));
  for (Child* p : s.all) {
    const std::vector<std::string> got = s.g.collect(*p, fromWith("c1"), kCount, "from c1", kLossyWaitMs);
    ASSERT_EQ(got.size(), kCount) << p->label;
    for (uint32_t i = 0; i < kCount; ++i) {
      ASSERT_EQ(field(got[i], "size"), std::to_string(kSize)) << p->label;
      ASSERT_EQ(field(got[i], "text"), nettool::seqMessage(i, kSize)) << p->label;
    }
  }
  // The host's messages to c2 alone: every one, in order, and no other peer's.
  s.g.send(*s.host, "sendseq c2 8 " + std::to_string(kCount) + " " + std::to_string(kSize));
  const std::vector<std::string> got =
      s.g.collect(*s.c[1], fromWith("host"), kCount, "from the host", kLossyWaitMs);
  ASSERT_EQ(got.size(), kCount);
  for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(field(got[i], "text"), nettool::seqMessage(i, kSize));
  for (Child* p : {s.host, s.c[0], s.c[2]})
    EXPECT_FALSE(Session::printedBetween(*p, 0, p->lines.size(), fromWith("host"))) << p->label;
}

// A burst above the 64 KB the peer layer lets a connection hold waiting: on
// a lossy link the messages behind a lost one are acknowledged and held
// until the limit fills, when even the lost one's resends would be refused.
// The connection is then dropped as lost, on both sides, instead of hanging
// until its time-out with the session still claiming the player.
TEST(Nettool, AGuaranteedBurstAboveTheWaitingLimitOnALossyLinkEndsAsLost) {
  Group g;
  const std::vector<std::string> knobs = {"--ephemeral", "--loss",       "0.1",  "--delay-ms",
                                          "100",         "--timeout-ms", "20000"};
  std::vector<std::string> args = {"host", "--port", "0", "--name", "host"};
  args.insert(args.end(), knobs.begin(), knobs.end());
  Child& host = g.spawn("host", args);
  const std::string listening = g.expect(host, prefix("listening port="), "listening port=", kLossyWaitMs);
  ASSERT_FALSE(listening.empty());
  args = {"join",   "--host", "127.0.0.1", "--port", listening.substr(std::strlen("listening port=")),
          "--name", "c1"};
  args.insert(args.end(), knobs.begin(), knobs.end());
  Child& c1 = g.spawn("c1", args);
  g.expect(c1, exactly("event connect st=1"), "event connect st=1", kLossyWaitMs);
  g.expect(
      host, [](const std::string& l) { return starts(l, "event player-info ") && field(l, "name") == "c1"; },
      "naming c1", kLossyWaitMs);
  constexpr uint32_t kCount = 200, kSize = 600;  // 120 KB
  g.send(host, "sendseq c1 8 " + std::to_string(kCount) + " " + std::to_string(kSize));
  // Well inside the 20 s after which the link's time-out alone would end it.
  constexpr int kStallWaitMs = 10000;
  g.expect(c1, exactly("event terminated reason=3"), "the session lost", kStallWaitMs);
  g.expect(
      host,
      [](const std::string& l) {
        return starts(l, "event player-destroy ") && field(l, "name") == "c1" && field(l, "reason") == "3";
      },
      "c1 lost", kStallWaitMs);
}

}  // namespace

// drovak-nettool: one network peer a process, driven through the network
// library's public calls exactly as the game drives it, for tests that run a
// host and several clients as separate programs. The options choose the role
// (host, find, join) and the test knobs of the peer; commands come from
// standard input one a line, events go to standard output one a line.
// Depends on services/net (the library) and the framework (log, memory).
// Errors: the parsers answer false with a one-line reason; nettoolRun answers
// the process's exit code (0 done, 1 the session could not be had, 2 bad
// arguments). Ownership: plain values. Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nettool {

// Bounds of what the options and the lines from standard input may hold.
constexpr uint32_t kMaxLine = 4096;       // bytes of a command line, its newline excluded
constexpr uint32_t kMaxName = 31;         // a player's name
constexpr uint32_t kMaxSessionName = 63;  // a session's name
constexpr uint32_t kMaxHostName = 127;    // a host to ask
constexpr uint32_t kMaxSeqCount = 10000;  // messages of one sendseq
constexpr uint32_t kMaxSeqSize = 1024;    // bytes of one of them
// The send flags a command may give: guaranteed, non-sequential, no loopback.
constexpr uint32_t kSendFlagsMask = 0x08 | 0x10 | 0x20;

enum class Role { Host, Find, Join };

struct Options {
  Role role = Role::Host;
  bool hasPort = false;
  uint16_t port = 0;
  std::string host;                 // find and join: the host to ask ("" searches the local network)
  std::string name;                 // the local player's name ("" the role's default)
  std::string session = "nettool";  // host: the session's name
  int32_t maxPlayers = 8;           // host
  bool hasGuid = false;
  uint8_t guid[16] = {};
  bool ephemeral = false;
  uint32_t timeoutMs = 0;      // 0: the peer's default
  uint32_t joinTimeoutMs = 0;  // host: how long a connection may take to join; 0: the peer's default
  float loss = 0.0f;
  uint32_t delayMs = 0;
  uint32_t seed = 1;
  std::string broadcast;    // "" every interface's broadcast address
  uint32_t waitMs = 10000;  // find: how long to search; join: how long to look for a session
  uint32_t retryMs = 250;   // enumeration's retry interval
  bool verbose = false;     // the library's trace on standard error
};

// argv[1] is the role, the rest its options. False with the reason.
bool parseOptions(int argc, const char* const* argv, Options* out, std::string* error);
const char* usage();

// sendraw: bytes given in hexadecimal, sent as they are (a crafted game
// packet), count times; sendwire: bytes sent as a message of the peers' own
// protocol (a crafted batch, a second join) on a client's connection;
// setdata: the local player's name and data replaced by crafted ones;
// sessiondata: the hosted session's application data replaced.
enum class Verb { Send, SendSeq, SendRaw, SendWire, SetData, SessionData, Kill, Latency, Players, Quit };

// A command's player: every player, a small index the tool gave, or a name.
struct Target {
  enum Kind { All, Index, Name } kind = All;
  uint32_t index = 0;
  std::string name;
};

struct Command {
  Verb verb = Verb::Players;
  Target target;
  uint32_t flags = 0;
  std::string text;            // send; setdata: the name
  std::vector<uint8_t> bytes;  // sendraw, setdata, sessiondata
  uint32_t count = 0;          // sendseq; sendraw (1 when not given)
  uint32_t size = 0;           // sendseq: bytes of each message, 0 just its number
};

// Most bytes of a sendraw, setdata or sessiondata: what the library carries
// in one message or data block.
constexpr uint32_t kMaxRawBytes = 1024;

// One line from standard input, without its newline. Blank lines and lines
// starting with '#' give false with an empty reason.
bool parseCommand(const std::string& line, Command* out, std::string* error);

// The bytes of message `index` of a sendseq of `size` bytes (0: "seq <index>"
// alone): its number, then a filler that depends on the number, so a message
// cut, joined or swapped with another is seen.
std::string seqMessage(uint32_t index, uint32_t size);

// A player's name as the tool accepts it: 1 to kMaxName letters, digits, '_',
// '-' or '.', starting with a letter (so it never reads as an index or "all").
bool validName(const std::string& name);

// Bytes shown on one line: printable ASCII as it is, '\' doubled, others \xHH.
std::string escapeText(const void* bytes, uint32_t size);

// The whole program after the framework started: the peer's life.
int run(const Options& options);

}  // namespace nettool

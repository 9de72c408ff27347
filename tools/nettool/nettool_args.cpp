// drovak-nettool's parsers: the options of the command line and the commands
// of standard input. Both are outside input: every number is checked whole
// and against its range, every text against its length and characters.
#include <arpa/inet.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/nettool/nettool.h"

namespace nettool {

// ---- Internal functions ----------------------------------------------------

namespace {

// A whole decimal (or 0x hexadecimal) number within [low, high].
bool parseU32(const std::string& text, uint32_t low, uint32_t high, uint32_t* out) {
  // strtoull would skip leading blanks and accept a sign, turning "-1" into a huge value, so those
  // starts are refused first. Twelve characters are enough for any 32-bit value: 4294967295 and
  // 0xFFFFFFFF take ten each.
  if (text.empty() || text.size() > 12 || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 takes the radix from the prefix: "0x20" reads as 32 and "010" as 8.
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  // A stop before the terminator means trailing characters, so "12x" is refused whole instead of
  // being read as 12.
  if (errno != 0 || end == text.c_str() || *end != 0) return false;
  // The range is checked on the wide value, before the cast: 4294967296 is refused here instead of
  // wrapping to 0.
  if (v < low || v > high) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

bool parseFloat(const std::string& text, float low, float high, float* out) {
  if (text.empty() || text.size() > 32) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod also reads "nan" and "inf". The finite test has to catch NaN because both range
  // comparisons below are false for it and would let it through.
  if (errno != 0 || end == text.c_str() || *end != 0 || !std::isfinite(v)) return false;
  if (v < low || v > high) return false;
  *out = static_cast<float>(v);
  return true;
}

// Gives 0 to 15, or -1 for any other character; callers must test the sign before they shift or
// combine the result.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 32 hexadecimal digits, dashes and braces between them ignored.
bool parseGuid(const std::string& text, uint8_t out[16]) {
  // The common form with four dashes and two braces is 38 characters long, so it fits.
  if (text.size() > 40) return false;
  int digits = 0;
  for (char c : text) {
    if (c == '-' || c == '{' || c == '}') continue;
    const int d = hexDigit(c);
    // The digit count is tested before the store, so a 33rd digit never writes past out[15].
    if (d < 0 || digits >= 32) return false;
    // An even digit assigns the high half and clears the low one, then the odd digit adds the low
    // half: "6e" gives 0x60, then 0x6e. Bytes are stored in the order they are written, with no
    // field swapped.
    out[digits / 2] = static_cast<uint8_t>((digits % 2) ? (out[digits / 2] | d) : (d << 4));
    ++digits;
  }
  return digits == 32;
}

// Blanks fail too, since the range starts at 0x21. Bytes from 0x80 up fail whether char is signed
// (below 0x21) or unsigned (above 0x7e). An empty text passes, so callers check for emptiness
// themselves.
bool printableText(const std::string& text) {
  for (char c : text)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

// Returns false so that a parser can set its reason and leave in one statement.
bool fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

// The next blank-separated word of a line from *pos; false at the end.
bool nextWord(const std::string& line, size_t* pos, std::string* word) {
  size_t p = *pos;
  while (p < line.size() && line[p] == ' ') ++p;
  // At the end neither *pos nor *word has changed, so a caller may ask again and get false again.
  if (p >= line.size()) return false;
  // *pos is left on the blank that ended the word, or at the line's end, and a found word is never
  // empty. parseCommand relies on both, for send's text and for reading verb[0].
  size_t e = p;
  while (e < line.size() && line[e] != ' ') ++e;
  *word = line.substr(p, e - p);
  *pos = e;
  return true;
}

// An even count of hexadecimal digits, 1 to kMaxRawBytes bytes ("-": none).
bool parseHex(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  // "-" succeeds with no bytes; commands that need at least one byte must also test for an empty
  // result.
  if (text == "-") return true;
  // The even length is what makes reading text[i + 1] below valid for the last pair.
  if (text.empty() || text.size() % 2 || text.size() / 2 > kMaxRawBytes) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

bool parseTarget(const std::string& word, Target* out) {
  if (word == "all") {
    out->kind = Target::All;
    return true;
  }
  // The first character decides between index and name without ambiguity, because validName
  // demands a letter there. The word must not be empty, which nextWord ensures.
  if (word[0] >= '0' && word[0] <= '9') {
    out->kind = Target::Index;
    return parseU32(word, 0, 1000000, &out->index);
  }
  out->kind = Target::Name;
  out->name = word;
  return validName(word);
}

}  // namespace

// ---- Public functions ------------------------------------------------------

const char* usage() {
  // The caller prints this as it is, so the text brings its own final newline. The limits and
  // option names are not derived from the parsers: a change there needs one here.
  return "usage: drovak-nettool host --port P [--name PLAYER] [--session NAME] [--max N] [knobs]\n"
         "       drovak-nettool find [--host H] --port P [knobs]\n"
         "       drovak-nettool join --host H --port P [--name PLAYER] [knobs]\n"
         "knobs: --guid HEX32 --ephemeral --timeout-ms N --join-timeout-ms N --loss F --delay-ms N --seed N\n"
         "       --broadcast IPV4 --wait-ms N --retry-ms N --verbose\n"
         "then commands from standard input, one a line:\n"
         "  send <player|all> <flags> <text>   sendseq <player|all> <flags> <count> [size]\n"
         "  sendraw <player|all> <flags> <hex> [count]   setdata <name> <hex|->   sessiondata <hex|->\n"
         "  sendwire <hex> (a message of the peers' own protocol, as it is, to the host)\n"
         "  kill <player>   latency <player>   players   quit\n"
         "a player is a name or the index the tool printed; flags: 8 guaranteed, 16 non-sequential,\n"
         "32 no loopback, added.\n";
}

// "all" starts with a letter and would pass the character rules, so it is excluded by name. The
// explicit ASCII ranges keep the answer independent of the locale.
bool validName(const std::string& name) {
  if (name.empty() || name.size() > kMaxName || name == "all") return false;
  if (!((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool parseOptions(int argc, const char* const* argv, Options* out, std::string* error) {
  // Everything is gathered in a local copy and handed over only at the end, so a failed parse
  // leaves *out as it was. When an option is repeated the last value wins.
  Options o;
  if (argc < 2 || !argv[1]) return fail(error, "no role given (host, find or join)");
  const std::string role = argv[1];
  if (role == "host") {
    o.role = Role::Host;
  } else if (role == "find") {
    o.role = Role::Find;
  } else if (role == "join") {
    o.role = Role::Join;
  } else {
    return fail(error, "unknown role \"" + role.substr(0, 40) + "\" (host, find or join)");
  }
  // These record that an option was given, which the values cannot show: "find --max 8" must be
  // refused although 8 is also the default.
  bool hasHost = false, hasSession = false, hasMax = false;
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i] ? argv[i] : "";
    // Flags without a value first.
    if (opt == "--ephemeral") {
      o.ephemeral = true;
      continue;
    }
    if (opt == "--verbose") {
      o.verbose = true;
      continue;
    }
    // rfind with position 0 is a test for the prefix only.
    if (opt.rfind("--", 0) != 0) return fail(error, "unexpected argument \"" + opt.substr(0, 40) + "\"");
    // This comes before the option's name is looked up, so an unknown option in last place is
    // reported as lacking a value.
    if (i + 1 >= argc || !argv[i + 1]) return fail(error, opt.substr(0, 40) + " needs a value");
    const std::string value = argv[++i];
    uint32_t n = 0;
    if (opt == "--port") {
      // 0 is in range here; whether it is usable depends on the role and on --ephemeral, which may
      // come later, so that is checked after the loop.
      if (!parseU32(value, 0, 65535, &n)) return fail(error, "--port must be a number from 0 to 65535");
      o.hasPort = true;
      o.port = static_cast<uint16_t>(n);
    } else if (opt == "--host") {
      if (value.empty() || value.size() > kMaxHostName || !printableText(value))
        return fail(error, "--host must be 1 to 127 printable characters without blanks");
      o.host = value;
      hasHost = true;
    } else if (opt == "--name") {
      if (!validName(value))
        return fail(error, "--name must be 1 to 31 letters, digits, '_', '-' or '.', starting with a letter");
      o.name = value;
    } else if (opt == "--session") {
      if (value.empty() || value.size() > kMaxSessionName || !printableText(value))
        return fail(error, "--session must be 1 to 63 printable characters without blanks");
      o.session = value;
      hasSession = true;
    } else if (opt == "--max") {
      if (!parseU32(value, 2, 8, &n)) return fail(error, "--max must be a number from 2 to 8");
      o.maxPlayers = static_cast<int32_t>(n);
      hasMax = true;
    } else if (opt == "--guid") {
      if (!parseGuid(value, o.guid)) return fail(error, "--guid must be 32 hexadecimal digits");
      o.hasGuid = true;
    } else if (opt == "--timeout-ms") {
      // The lower bound keeps a given value distinct from 0, which stands for the peer's default.
      if (!parseU32(value, 100, 600000, &o.timeoutMs))
        return fail(error, "--timeout-ms must be a number from 100 to 600000");
    } else if (opt == "--join-timeout-ms") {
      if (!parseU32(value, 100, 600000, &o.joinTimeoutMs))
        return fail(error, "--join-timeout-ms must be a number from 100 to 600000");
    } else if (opt == "--loss") {
      if (!parseFloat(value, 0.0f, 0.9f, &o.loss)) return fail(error, "--loss must be a number from 0 to 0.9");
    } else if (opt == "--delay-ms") {
      if (!parseU32(value, 0, 10000, &o.delayMs))
        return fail(error, "--delay-ms must be a number from 0 to 10000");
    } else if (opt == "--seed") {
      if (!parseU32(value, 0, 0xFFFFFFFFu, &o.seed)) return fail(error, "--seed must be a 32-bit number");
    } else if (opt == "--broadcast") {
      in_addr a{};
      if (value.size() > 15 || inet_pton(AF_INET, value.c_str(), &a) != 1)
        return fail(error, "--broadcast must be a dotted IPv4 address");
      o.broadcast = value;
    } else if (opt == "--wait-ms") {
      if (!parseU32(value, 1, 600000, &o.waitMs))
        return fail(error, "--wait-ms must be a number from 1 to 600000");
    } else if (opt == "--retry-ms") {
      if (!parseU32(value, 10, 60000, &o.retryMs))
        return fail(error, "--retry-ms must be a number from 10 to 60000");
    } else {
      return fail(error, "unknown option \"" + opt.substr(0, 40) + "\"");
    }
  }
  // Rules that join several options wait until all are read, so their order on the command line
  // does not matter.
  if (!o.hasPort) return fail(error, role + " needs --port");
  if (o.role == Role::Host && hasHost) return fail(error, "host takes no --host");
  if (o.role != Role::Host && (hasSession || hasMax)) return fail(error, "--session and --max are the host's");
  if (o.role == Role::Join && !hasHost) return fail(error, "join needs --host");
  // --name refuses an empty value, so a non-empty name here proves the option was given. The
  // default name must therefore be filled in after this test.
  if (o.role == Role::Find && !o.name.empty()) return fail(error, "find takes no --name");
  // Port 0 asks at the game's fixed port; with ephemeral ports it would name no host's port.
  if (o.port == 0 && o.role != Role::Host && o.ephemeral)
    return fail(error, role + " needs the host's port, not 0");
  if (o.name.empty()) o.name = o.role == Role::Host ? "host" : "client";
  *out = o;
  return true;
}

bool parseCommand(const std::string& line, Command* out, std::string* error) {
  // An empty reason with a false result tells the caller to skip the line silently, so an old
  // reason must not remain.
  error->clear();
  if (line.size() > kMaxLine) return fail(error, "line too long");
  // Tabs are refused as well, as words are split at blanks only. The cast lets bytes from 0x80 up
  // through, so send can carry UTF-8 text; a signed char would compare as below 0x20.
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return fail(error, "control character in the line");
  size_t pos = 0;
  std::string verb;
  if (!nextWord(line, &pos, &verb) || verb[0] == '#') return false;
  Command c;
  std::string word;
  if (verb == "players" || verb == "quit") {
    c.verb = verb == "quit" ? Verb::Quit : Verb::Players;
    if (nextWord(line, &pos, &word)) return fail(error, verb + " takes nothing more");
    *out = c;
    return true;
  }
  if (verb == "sendwire") {
    c.verb = Verb::SendWire;
    if (!nextWord(line, &pos, &word) || !parseHex(word, &c.bytes) || c.bytes.empty())
      return fail(error, "sendwire needs its bytes in hexadecimal, 1 to 1024");
    if (nextWord(line, &pos, &word)) return fail(error, "sendwire takes nothing after the bytes");
    *out = c;
    return true;
  }
  if (verb == "setdata" || verb == "sessiondata") {
    c.verb = verb == "setdata" ? Verb::SetData : Verb::SessionData;
    // setdata's name: any printable word, '%' and all (a peer must take it as text).
    if (c.verb == Verb::SetData &&
        (!nextWord(line, &pos, &c.text) || c.text.size() > kMaxName || !printableText(c.text)))
      return fail(error, "setdata needs a name of 1 to 31 printable characters");
    if (!nextWord(line, &pos, &word) || !parseHex(word, &c.bytes))
      return fail(error, verb + " needs its bytes in hexadecimal (\"-\": none), at most 1024");
    if (nextWord(line, &pos, &word)) return fail(error, verb + " takes nothing after the bytes");
    *out = c;
    return true;
  }
  // Unknown verbs stop here, so that the code after the branches below can take whatever remains
  // as sendseq.
  if (verb != "send" && verb != "sendseq" && verb != "sendraw" && verb != "kill" && verb != "latency")
    return fail(error, "unknown command \"" + verb.substr(0, 20) + "\"");
  if (!nextWord(line, &pos, &word)) return fail(error, verb + " needs a player");
  if (!parseTarget(word, &c.target)) return fail(error, "not a player: \"" + word.substr(0, 40) + "\"");
  if (verb == "kill" || verb == "latency") {
    c.verb = verb == "kill" ? Verb::Kill : Verb::Latency;
    // The latency command reads the resolved player's entry, and for "all" there is none.
    if (c.target.kind == Target::All) return fail(error, verb + " needs one player, not all");
    if (nextWord(line, &pos, &word)) return fail(error, verb + " takes one player");
    *out = c;
    return true;
  }
  if (!nextWord(line, &pos, &word) || !parseU32(word, 0, 0xFFFFFFFFu, &c.flags) || (c.flags & ~kSendFlagsMask))
    return fail(error, verb + " needs flags made of 8, 16 and 32");
  if (verb == "send") {
    c.verb = Verb::Send;
    // The text is the rest of the line after one blank, blanks kept.
    if (pos >= line.size() || pos + 1 >= line.size()) return fail(error, "send needs a text");
    // pos is on the blank after the flags, so "send all 8  hi" with two blanks sends " hi".
    c.text = line.substr(pos + 1);
    *out = c;
    return true;
  }
  if (verb == "sendraw") {
    c.verb = Verb::SendRaw;
    if (!nextWord(line, &pos, &word) || !parseHex(word, &c.bytes) || c.bytes.empty())
      return fail(error, "sendraw needs its bytes in hexadecimal, 1 to 1024");
    // Set before the optional word is read, so it stands when the line ends after the bytes.
    c.count = 1;
    if (nextWord(line, &pos, &word) && !parseU32(word, 1, kMaxSeqCount, &c.count))
      return fail(error, "sendraw's count must be from 1 to 10000");
    if (nextWord(line, &pos, &word)) return fail(error, "sendraw takes at most a count after the bytes");
    *out = c;
    return true;
  }
  c.verb = Verb::SendSeq;
  if (!nextWord(line, &pos, &word) || !parseU32(word, 1, kMaxSeqCount, &c.count))
    return fail(error, "sendseq needs a count from 1 to 10000");
  if (nextWord(line, &pos, &word)) {
    if (!parseU32(word, 0, kMaxSeqSize, &c.size)) return fail(error, "sendseq's size must be from 0 to 1024");
    // The last message has the longest number. For a count of 1000 it is "seq 999", so the size
    // must be 0 or at least 7; anything smaller would cut digits off and make messages look alike.
    if (c.size != 0 && c.size < seqMessage(c.count - 1, 0).size())
      return fail(error, "sendseq's size is too small for the messages' numbers");
  }
  if (nextWord(line, &pos, &word)) return fail(error, "sendseq takes at most a size after the count");
  *out = c;
  return true;
}

std::string seqMessage(uint32_t index, uint32_t size) {
  std::string m = "seq " + std::to_string(index);
  if (size == 0) return m;
  m += ' ';
  // The filler starts 7 letters further on for each index: message 3 of 10 bytes is "seq 3 vwxy",
  // as 21 is 'v'.
  for (uint32_t k = 0; m.size() < size; ++k) m += static_cast<char>('a' + (index * 7u + k) % 26u);
  // Cuts only when the size equals the length of the number part, where the blank added above is
  // one byte too many.
  m.resize(size);
  return m;
}

std::string escapeText(const void* bytes, uint32_t size) {
  static const char kHex[] = "0123456789abcdef";
  const auto* b = static_cast<const uint8_t*>(bytes);
  std::string s;
  s.reserve(size);
  for (uint32_t i = 0; i < size; ++i) {
    const uint8_t c = b[i];
    // Doubling the backslash keeps a literal "\x0a" in the data distinct from an escaped newline
    // byte. Escaping the newline keeps an event on its one line.
    if (c == '\\') {
      s += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      s += static_cast<char>(c);
    } else {
      s += "\\x";
      s += kHex[c >> 4];
      s += kHex[c & 15];
    }
  }
  return s;
}

}  // namespace nettool

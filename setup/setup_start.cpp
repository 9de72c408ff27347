// The setup program's start: the job from the command line, the settings
// file beside the program, the folders (the install folder of the registry
// store or the program's own; the game's files by the game's configuration
// code) and the single instance over an abstract UNIX socket, which leaves
// no stale file behind a crash.
// Depends on: the framework's command line, game/config, platform/win.
#include "setup/setup.h"

#include "core/framework/vekapp.h"
#include "game/config/gm_config.h"
#include "game/player/gm_player.h"
#include "platform/win/winpath.h"
#include "platform/win/winregistry.h"
#include "race/race.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// ---- types -----------------------------------------------------------------

namespace {

struct OptionRow {
  const char* name;  // without the '-'
  int32_t state;
};
// Tested in this order: the first found wins.
const OptionRow kOptions[] = {
    {"help", SETUP_DOCS},         {"install", SETUP_GRAPHICS},
    {"uninstall", SETUP_REMOVAL}, {"installall", SETUP_REMOVE_ALL},
    {"startup", SETUP_LAUNCHER},  {"config", SETUP_CONFIG},
};

constexpr int kAnswerWaitMs = 2000;  // a first instance that hangs is not waited on longer

// ---- state -----------------------------------------------------------------

int g_listen = -1;
std::thread g_server;  // answers askers while a dialog runs modally
std::atomic<bool> g_stop{false};
constexpr int kServeStepMs = 100;

// ---- internal functions ----------------------------------------------------

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string withoutTrailingDelims(std::string s) {
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

// FNV-1a of a text: a short stable tag of the per-user folder.
uint32_t tagOf(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

// The abstract address: a leading zero byte, then the class and the uid,
// and a tag of the per-user folder (one a user, unless DROVAK_CONFIG_HOME
// gives a process a store of its own, as each test has).
socklen_t addressOf(const char* name, sockaddr_un* a) {
  std::memset(a, 0, sizeof *a);
  a->sun_family = AF_UNIX;
  const int n = std::snprintf(a->sun_path + 1, sizeof a->sun_path - 1, "%s.%u.%08x", name, unsigned(getuid()),
                              unsigned(tagOf(winConfigHome())));
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size_t(n));
}

bool sendAll(int fd, const void* data, size_t size) {
  return ::send(fd, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

// Exactly four bytes within the wait, else false.
bool receiveState(int fd, int32_t* value) {
  uint8_t b[4];
  size_t got = 0;
  while (got < sizeof b) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kAnswerWaitMs) <= 0) return false;
    const ssize_t n = ::recv(fd, b + got, sizeof b - got, 0);
    if (n <= 0) return false;
    got += size_t(n);
  }
  *value = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  return true;
}

bool sendState(int fd, int32_t value) {
  const uint32_t v = uint32_t(value);
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return sendAll(fd, b, sizeof b);
}

// Whether the process at the other end of a connected socket runs as this
// user: an abstract name is anyone's to bind, so only our own user's word
// counts.
bool peerIsOurs(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
  if (peer.uid == ::getuid()) return true;
  std::fprintf(stderr, "dksetup: the instance socket's peer runs as user %u, not as this user; ignored\n",
               unsigned(peer.uid));
  return false;
}

// Asks a listening instance; its answer, or 0 when none of ours answers.
int32_t ask(const char* name, int32_t state) {
  sockaddr_un a;
  const socklen_t len = addressOf(name, &a);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  int32_t answer = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), len) == 0 && peerIsOurs(fd) && sendState(fd, state) &&
      receiveState(fd, &answer))
    answer = answer == 1 ? 1 : 0;
  else answer = 0;
  ::close(fd);
  return answer;
}

bool withinAny(const std::string& folder, const std::vector<std::string>& tops) {
  for (const std::string& top : tops)
    if (setupFolderWithin(folder, top)) return true;
  return false;
}

// The folders of a path type that are the user's: within a home, within no
// kept folder. Folders that are not there yet hold nothing to remove.
void addFolders(const char* type, const setupGAMEFILES& files, std::vector<std::string>* out) {
  for (int32_t n = 0;; ++n) {
    const char* folder = gmPathGet(type, n, 0);
    if (!folder) break;
    bool seen = false;
    for (const std::string& f : *out) seen = seen || f == folder;
    if (seen || !winIsDirectory(folder)) continue;
    if (!withinAny(folder, files.homes) || withinAny(folder, files.keep)) {
      std::fprintf(stderr, "dksetup: %s (%s) is not a folder of saved data; nothing is removed there\n", folder,
                   type);
      continue;
    }
    out->push_back(folder);
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t setupStateOf(const VEKCommandLine* commandLine) {
  if (!commandLine) return SETUP_NONE;
  for (const OptionRow& row : kOptions)
    if (commandLine->FindOption('-', row.name) >= 0) return row.state;
  return SETUP_NONE;
}

setupINI setupParseIni(const std::string& text) {
  setupINI ini;
  bool inSection = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      inSection =
          close != std::string::npos && strcasecmp(line.substr(1, close - 1).c_str(), SETUP_INI_SECTION) == 0;
      continue;
    }
    const size_t eq = line.find('=');
    if (!inSection || eq == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, eq));
    const std::string value = trimmed(line.substr(eq + 1));
    if (strcasecmp(key.c_str(), SETUP_INI_LANGUAGE) == 0) ini.language = value.substr(0, SETUP_LANGUAGE_MAX - 1);
    else if (strcasecmp(key.c_str(), SETUP_INI_BUILD) == 0) ini.build = value.substr(0, SETUP_BUILD_MAX - 1);
  }
  return ini;
}

setupINI setupReadIni(const std::string& programFolder) {
  std::string text;
  if (programFolder.empty() || !setupReadFile(programFolder + "/" SETUP_INI_FILE, &text)) return setupINI{};
  return setupParseIni(text);
}

std::string setupInstallFolder(const std::string& programFolder) {
  std::string folder;
  if (!winRegGetText(SETUP_REG_KEY, SETUP_REG_INSTALL, &folder) || folder.empty()) folder = programFolder;
  folder = withoutTrailingDelims(folder);
  if (folder.empty() || folder.size() >= SETUP_PATH_MAX) return "";
  // Only a folder the game is delivered in counts: play starts it from there.
  const std::string game = winResolvePath((folder + "/" SETUP_GAME_PROGRAM).c_str());
  struct stat st;
  if (::stat(game.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(game.c_str(), X_OK) != 0) return "";
  return folder;
}

bool setupReadFile(const std::string& path, std::string* out) {
  FILE* f = winFopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  out->clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool setupFolderWithin(const std::string& folder, const std::string& top) {
  if (folder.empty() || top.empty()) return false;
  char a[PATH_MAX], b[PATH_MAX];
  if (!::realpath(winResolvePath(folder.c_str()).c_str(), a) ||
      !::realpath(winResolvePath(top.c_str()).c_str(), b))
    return false;
  const size_t n = std::strlen(b);
  return std::strncmp(a, b, n) == 0 && (a[n] == '\0' || a[n] == '/' || (n == 1 && b[0] == '/'));
}

setupGAMEFILES setupFindGameFiles(const std::vector<std::string>& keep) {
  setupGAMEFILES files;
  // The game's data and its program are never the user's saved data.
  files.keep.push_back(gmcDataFolder());
  for (const std::string& k : keep)
    if (!k.empty()) files.keep.push_back(k);
  char fallback[GM_PATH_MAX];
  gmGetProgramFilesDir(fallback, sizeof fallback);
  for (const std::string& home : {std::string(gmcConfigFolder()), std::string(fallback)}) {
    if (home.empty() || std::find(files.homes.begin(), files.homes.end(), home) != files.homes.end()) continue;
    if (withinAny(home, files.keep)) {
      std::fprintf(stderr, "dksetup: %s lies in the game's own folders; nothing is removed there\n", home.c_str());
      continue;
    }
    files.homes.push_back(home);
  }
  gmPathTerm();
  gmPathInit();
  // A script with a faulty line still names the folders before it.
  if (gmcReadConfigScript() || gmPathCount() > 0) {
    addFolders(GM_PATH_PLAYER, files, &files.players);
    addFolders(RACE_PATH_GHOSTS, files, &files.ghosts);
    addFolders(GM_PATH_FACES, files, &files.faces);
  }
  gmPathTerm();
  return files;
}

bool setupInstanceClaim(int32_t state, const char* name) {
  setupInstanceRelease();
  if (ask(name, state) == 1) return true;
  sockaddr_un a;
  const socklen_t len = addressOf(name, &a);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // A name in use belongs to an instance of another job: this one runs beside it.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return false;
  }
  g_listen = fd;
  return false;
}

void setupInstancePoll(int32_t state, void (*raise)()) {
  if (g_listen < 0) return;
  for (;;) {
    const int fd = ::accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    int32_t asked = 0;
    // Another user's asker, or anything but four bytes, is dropped unanswered.
    if (peerIsOurs(fd) && receiveState(fd, &asked)) {
      const bool same = asked == state;
      if (same && raise) raise();
      sendState(fd, same ? 1 : 0);
    }
    ::close(fd);
  }
}

void setupInstanceServe(int32_t state, void (*raise)()) {
  if (g_listen < 0 || g_server.joinable()) return;
  g_stop = false;
  g_server = std::thread([state, raise] {
    while (!g_stop) {
      pollfd p{g_listen, POLLIN, 0};
      if (::poll(&p, 1, kServeStepMs) > 0) setupInstancePoll(state, raise);
    }
  });
}

void setupInstanceRelease() {
  if (g_server.joinable()) {
    g_stop = true;
    g_server.join();
  }
  if (g_listen >= 0) ::close(g_listen);
  g_listen = -1;
}

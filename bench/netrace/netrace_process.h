// One machine of the race harness: the game in this process, headless, as a
// player starts it (the intro, then the menus over the first start's
// profile), which then goes through the lobby as the network screens do
// (netrace_lobby.h): it hosts a session with the lobby's session block, or
// finds and joins one on 127.0.0.1 and is ready; the host starts once every
// player of the race is in and ready, and the lobby's start protocol gives
// each machine its race address number and loads the track's map at
// "NetEntry" on all (the host as server, the others as clients). It then
// synchronises, starts with the others, drives a closed loop round the laps
// and stays until every car still in the race has finished (the host: until
// the clients have gone too). It writes what it saw to its report file: its
// phase as it goes, its race address number, then its finish, its upstream
// (ENet's counters plus 28 bytes a datagram, the host's relays apart) over
// the race and the race table as it last saw it, with each car's hold.
// Depends on the game rig (testing/gamerig.h), the closed-loop driver, the
// lobby, the game's network layer and race, the network library and its
// test face.
// Errors: a run that does not finish within its bound closes the game and
// says so in the report (ok 0).
// Threads: main thread only; one run a process.
#pragma once

#include <cstdint>
#include <string>

namespace netrace {

struct ProcessOptions {
  bool host = false;
  int32_t slot = 0;  // the launch order: the host 0, clients 1..players-1 (not the race address number)
  int32_t players = 2;
  int32_t room = 0;   // host: places in the session beyond the race's players (for a rogue peer)
  int32_t track = 0;  // the beach
  int32_t laps = 1;
  int32_t bpsLevel = 2;
  int32_t port = 0;
  float loss = 0.0f;  // the link simulator's, on every datagram this machine receives
  int32_t delayMs = 0;
  int32_t jitterMs = 0;   // delayMs +- this
  int32_t chatLines = 0;  // chat lines this machine posts early in its race
  // A file the launcher writes to cut one client's link mid-race: that
  // client's port (netrace_launch.cpp); the host and that client then drop
  // each other's datagrams. Empty: none.
  std::string cutFile;
  // Races run: after the first every car finished, the host's finish screen
  // button races again (everyone follows it), and so on.
  int32_t races = 1;
  int32_t seconds = 90;  // the bound of the whole run
  std::string home;      // this process's scratch and configuration folder
  std::string report;    // the report file
};

// Runs the machine; the process's exit code (0: it finished its race, or
// its link was cut and it lost its session).
int runProcess(const ProcessOptions& options);

// Chat line n of the machine of a slot as it posts it (the receivers see its
// lobby name and '>' before it): a full line, so that a cut one shows.
std::string chatText(int32_t slot, int32_t n);
// The lobby name of the machine of a slot.
std::string machineName(int32_t slot);

// The report's phases, in order.
#define NETRACE_PHASE_MENUS "menus"
#define NETRACE_PHASE_SESSION "session"
#define NETRACE_PHASE_LOADING "loading"
#define NETRACE_PHASE_RACING "racing"
#define NETRACE_PHASE_FINISHED "finished"
#define NETRACE_PHASE_DONE "done"

}  // namespace netrace

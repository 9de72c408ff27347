// The rogue-peer suite of the race harness: a raw peer (drovak-nettool and
// its crafted-bytes commands) against headless games of this program on
// 127.0.0.1, in the lobby and in the race. Scenario "client": the rogue joins
// a game that hosts, beside an honest game client, sends its cases in the
// lobby, leaves, and the lobby must still start; a second rogue joins the
// running race, sends its cases, and both games must still finish. Scenario
// "host": the rogue hosts a session (a name holding '%', crafted session and
// player data), a game joins as a client, takes the lobby cases, is led into
// the race by the rogue's own start protocol and takes the race cases.
// Every case is logged; after each one the games must still run, and after
// each group no sanitizer report may be in their output, no player may have
// left, and nothing may have been written to their configuration, profile
// and ghost folders.
// Depends on the harness's machines (netrace_process.h), the network
// library's data block writer and the lobby's and game's message ids.
// Errors: the first failed check ends the scenario with the case that
// preceded it; every wait is bounded.
// Threads: main thread only.
#pragma once

#include <string>

namespace netrace {

// Runs the scenario ("client" or "host") with this program's machines and
// the tool; 0 when every case held, 1 when one failed, 2 for bad arguments.
int runRogue(const std::string& program, const std::string& nettool, const std::string& scenario);

}  // namespace netrace

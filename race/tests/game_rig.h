// The game program in-process and headless on the demo data, for the race's
// end-to-end tests and the race benchmark: a configuration folder of its own
// with a fixed frame step, the program's classes installed, a scripted
// keyboard whose state read is the hook of every frame, and the whole run
// from the start-up to the end of the program.
// Depends on the game manager (start-up, configuration, log), the input
// services' system factory and the platform input and window layers.
// Errors: the run's result is the program's; the log is handed back.
// Ownership: the rig owns the input system it hands the game. Threads: main
// thread only; one run at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class inp8Script;

namespace drovak::testing {

struct GameRigOptions {
  std::string scratch;  // sub-folder of the scratch root for the configuration
  std::string map;      // -map, a file of the data's model folder
  int32_t stepMs = 20;  // the framework's fixed step
  int32_t debugLevel = 5;
};

// Runs once a frame, when the game reads the keyboard; the keyboard is the
// scripted one the game reads.
using GameFrame = std::function<void(inp8Script& keyboard)>;

struct GameRun {
  int rc = -1;  // gmcInitPreset's result
  std::string config;
  std::string log;  // the game's log file
};

// Starts the game with -dev -ini <config> -map <map>, runs it until it ends
// and terms the framework.
GameRun runGame(const GameRigOptions& options, const GameFrame& frame);

// The window's close: the map unloads, then the program ends. Quitting with
// a map loaded is not used: the close is the path the player takes.
void closeGame();

// Whether the game is starting up or loading a map.
bool gameBusy();

}  // namespace drovak::testing

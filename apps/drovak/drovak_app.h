// The game program's installer: before the start-up it hands the layers above
// the game manager to the game's tables (class handlers, race services, the
// tables of calls up). The program's entry calls it, and so do the tests and
// benchmarks that run the game in-process.
// Every table is promised whole: each entry of the network table a network
// module's (the game's, the lobby's, the cars' or the world's); each
// entry of the interface's, the world's and the cars' tables the module's
// own, none left at the game's default.
// Errors: none; a table entry a module leaves out keeps its stand-in.
// Ownership: nothing is allocated; the tables are copied by the game manager.
// Threads: main thread, before the message framework starts.
#pragma once

void gmInstallProgramClasses();

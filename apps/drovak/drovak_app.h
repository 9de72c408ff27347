// The game program's installer: before the start-up it hands the layers above
// the game manager to the game's tables (class handlers, race services, the
// tables of calls up). The program's entry calls it, and so do the tests and
// benchmarks that run the game in-process.
// The network table is promised whole: every entry a network module or, until
// it lands, its stand-in (game/standins/network.cpp).
// Errors: none; a table entry a module leaves out keeps its stand-in.
// Ownership: nothing is allocated; the tables are copied by the game manager.
// Threads: main thread, before the message framework starts.
#pragma once

void gmInstallProgramClasses();

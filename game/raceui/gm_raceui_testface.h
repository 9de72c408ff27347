// Test face of the game's race interface: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to read the dialog its set-up pushed. They are defined in the module's sources because
// they reach its statics; product code never includes this file
// (scripts/check-includes.sh keeps it so).
#pragma once

struct gmpDIALOG;

// The root dialog the set-up pushed, or null.
gmpDIALOG* _gmRaceRootDialog();

// Test face of the lobby: calls only tests (tests/, testing/, bench/, fuzz/)
// make. Each machine of an in-process test keeps its own lobby (state and
// blocks), chosen together with its network library system and network
// layer. Defined in the module's sources because they reach its state;
// product code never includes this file.
#pragma once

struct GmRaceNet;

// A fresh lobby, deleted with its blocks; Use makes one current (null: the
// process's own) and answers the previous one.
GmRaceNet* _gmRaceNetStateNew();
void _gmRaceNetStateDelete(GmRaceNet* state);
GmRaceNet* _gmRaceNetStateUse(GmRaceNet* state);

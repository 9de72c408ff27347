// The lobby's own: its state record, shared by its sources (the state and
// callback, the blocks, the start protocol). No other module includes it.
#pragma once

#include "ui/lobby/ui_lobby.h"

struct gmRaceNet_STATE {
  int32_t mapCode;
  int32_t nLaps;
  int32_t carEnabled[GM_RACENET_CAR_TYPES];
  int32_t carMaxUpgrade[GM_RACENET_CAR_TYPES];
  int32_t maxLag;
  int32_t maxPlayersNum;  // 0 until read: a client takes the session's maximum
  int32_t bpsLevel;
  int32_t waitSync;
  int32_t raceStarted;
  gmRaceNet_PLAYER players[GM_RACENET_MAX_PLAYERS];
  int32_t count;
  // The start protocol: a JOIN came before every number was known; the host
  // waits for every locked flag; the host sent its JOIN.
  int32_t joinReceived;
  int32_t lockWait;
  int32_t joinSent;
};

gmRaceNet_STATE& _gmRaceNetState();
// The blocks (null outside their life).
NetDataBlock* _gmRaceNetSessionBlock();
NetDataBlock* _gmRaceNetPlayerBlock();
// The state's session values from a block that was read (only the items it
// held), and a player record's values likewise.
void _gmRaceNetTakeSession(const gmRaceNet_SESSIONBLOCK& block);
void _gmRaceNetTakePlayer(const gmRaceNet_PLAYERBLOCK& block, gmRaceNet_PLAYER* record);
// The player block filled from a record; 0 when it does not fit.
int32_t _gmRaceNetFillPlayerBlock(NetDataBlock* block, const gmRaceNet_PLAYER& record);
int32_t _gmRaceNetFillSessionBlock(NetDataBlock* block, const gmRaceNet_STATE& state);

// Test face of the network library: calls that only tests (tests/, testing/,
// bench/, fuzz/) make, to put a scripted peer in and read what the current
// system holds. They are defined in the module's sources because they reach
// its NetSystem; product code never includes this file
// (scripts/check-testface.sh keeps it so).
#pragma once

#include "platform/play8/play8.h"
#include "services/net/net.h"

#include <cstdint>

// The maker of the peer every later netSystemInit creates; null restores the
// ENet peer (p8CreatePeer). Answers the previous one.
using netPEERFACTORY = p8Result (*)(const p8PeerOptions* options, p8Peer** out);
netPEERFACTORY _netSystemSetPeerFactory(netPEERFACTORY factory);

// The current system's peer (null before netSystemInit and after
// netSystemTerm) and its generation (bumped by each Initialize).
p8Peer* _netSystemPeer();
uint32_t _netSystemGeneration();
// Addresses the current system holds: its device address, the duplicates of
// its sessions and those of host-found records still queued.
int32_t _netSystemAddressesHeld();
// The player record at an index of a session (null for a bad handle or index).
netPLAYER* _netSessionPlayer(netSESSION* session, int32_t index);
// A player's information as the library holds it (null for a bad handle).
const p8PlayerInfo* _netPlayerInfo(netPLAYER* player);
// The current system's found session at an enumeration slot (null when empty).
netSESSION* _netEnumFound(int32_t slot);

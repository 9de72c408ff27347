// The body of the host's timed commands of a network race (race again and
// back, game net messages 15 and 18): {delay in milliseconds, value}, two
// little-endian 32-bit integers, read by the race HUD and the in-race menu.
// Depends on the game's network record (gmnRECV_REC) and host query.
// Errors: a refused body answers -1 and changes nothing.
// Ownership: the record and its bytes stay the network layer's.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "game/gm_messages.h"

struct gmnRECV_REC;

constexpr int32_t UI_NET_TIMED_BODY = 8;  // bytes at least
constexpr int32_t UI_NET_DELAY_MAX_MS = GM_NET_DELAY_MAX_MS;
constexpr float UI_NET_DELAY_SECONDS = 0.001f;  // per millisecond of the body

// The delay of a body (clamped to 0..UI_NET_DELAY_MAX_MS), or -1 for null or
// fewer than UI_NET_TIMED_BODY bytes.
int32_t gmrNetReadTimedDelay(const uint8_t* body, int32_t size);
// The same for a received record, which must come from the session's host;
// -1 for another sender.
int32_t gmrNetHostDelay(const gmnRECV_REC* received);

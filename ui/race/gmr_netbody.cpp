// The body of the host's timed commands: its delay read and clamped, and
// its sender checked, since any player could send a restart or a delay of
// hours.
// Depends on the game's network record and host query (stand-ins until the
// network layer lands).
#include "ui/race/ui_netbody.h"

#include "game/gm.h"

// ---- public functions ------------------------------------------------------

int32_t gmrNetReadTimedDelay(const uint8_t* body, int32_t size) {
  if (!body || size < UI_NET_TIMED_BODY) return -1;
  const uint32_t raw = body[0] | uint32_t(body[1]) << 8 | uint32_t(body[2]) << 16 | uint32_t(body[3]) << 24;
  const auto ms = static_cast<int32_t>(raw);
  if (ms < 0) return 0;
  return ms > UI_NET_DELAY_MAX_MS ? UI_NET_DELAY_MAX_MS : ms;
}

int32_t gmrNetHostDelay(const gmnRECV_REC* received) {
  if (!received || !gmnPlayerIsHost(received->player)) return -1;
  return gmrNetReadTimedDelay(received->payload, received->size);
}

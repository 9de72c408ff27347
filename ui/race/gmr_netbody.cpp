// The body of the host's timed commands: its delay read and clamped, and
// its sender checked, since any player could send a restart or a delay of
// hours.
// Depends on the game's network record and the network table's host query.
#include "ui/race/ui_netbody.h"

#include "game/gm.h"

// ---- public functions ------------------------------------------------------

int32_t gmrNetReadTimedDelay(const uint8_t* body, int32_t size) {
  if (!body || size < UI_NET_TIMED_BODY) return -1;
  const uint32_t ms = body[0] | uint32_t(body[1]) << 8 | uint32_t(body[2]) << 16 | uint32_t(body[3]) << 24;
  return ms > uint32_t(UI_NET_DELAY_MAX_MS) ? UI_NET_DELAY_MAX_MS : static_cast<int32_t>(ms);
}

int32_t gmrNetHostDelay(const gmnRECV_REC* received) {
  if (!received || !gmNet().gmnPlayerIsHost(received->player)) return -1;
  return gmrNetReadTimedDelay(received->payload, received->size);
}

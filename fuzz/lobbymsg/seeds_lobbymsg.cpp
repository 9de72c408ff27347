// Writes the seed corpus of the lobby messages fuzzer into argv[1]: runs of
// [head, length, body] (head: bit 7 this machine hosts, bits 0-2 the sender,
// bits 3-4 the id: JOIN, SETA, lock, unlock): a client's whole start in two
// orders, the host's own, and rogue runs (a client's JOIN, numbers out of
// range or taken, bodies of other sizes).
#include <vector>

#include "core/le.h"
#include "testing/seedfiles.h"
#include "ui/lobby/ui_lobby.h"

namespace {

enum : uint8_t { JOIN = 0, SETA = 1 << 3, LOCK = 2 << 3, UNLOCK = 3 << 3, HOST = 0x80 };

void add(std::vector<uint8_t>& run, uint8_t head, const std::vector<uint8_t>& body = {}) {
  run.push_back(head);
  run.push_back(static_cast<uint8_t>(body.size()));
  run.insert(run.end(), body.begin(), body.end());
}
std::vector<uint8_t> seta(int32_t kind, int32_t number) {
  std::vector<uint8_t> b(GM_RACENET_SETA_SIZE);
  lePutI32(b.data(), kind);
  lePutI32(b.data() + 4, number);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<std::vector<uint8_t>> seeds;
  // A client (player 0) with the host as player 1: JOIN first, then last.
  for (bool joinFirst : {true, false}) {
    std::vector<uint8_t> run;
    if (joinFirst) add(run, JOIN | 1);
    add(run, SETA | 1, seta(GM_RACENET_ADDR_SELF, 1));
    add(run, SETA | 1, seta(GM_RACENET_ADDR_ENEMY, 0));
    add(run, SETA | 0, seta(GM_RACENET_ADDR_ENEMY, 1));
    add(run, SETA | 2, seta(GM_RACENET_ADDR_ENEMY, 2));
    add(run, SETA | 3, seta(GM_RACENET_ADDR_ENEMY, 3));
    if (!joinFirst) add(run, JOIN | 1);
    add(run, UNLOCK | 1);
    seeds.push_back(run);
  }
  // The host's own messages by loopback.
  std::vector<uint8_t> host;
  add(host, HOST | LOCK | 0);
  add(host, HOST | SETA | 0, seta(GM_RACENET_ADDR_SELF, 0));
  for (uint8_t p = 0; p < 4; ++p) add(host, HOST | SETA | p, seta(GM_RACENET_ADDR_ENEMY, p));
  add(host, HOST | JOIN | 0);
  seeds.push_back(host);
  // Rogues.
  std::vector<uint8_t> rogue;
  add(rogue, JOIN | 2);
  add(rogue, SETA | 2, seta(GM_RACENET_ADDR_SELF, 0));
  add(rogue, LOCK | 3);
  add(rogue, SETA | 2, seta(GM_RACENET_ADDR_ENEMY, 6));
  add(rogue, SETA | 2, seta(GM_RACENET_ADDR_ENEMY, -1));
  add(rogue, SETA | 1, seta(GM_RACENET_ADDR_ENEMY, 0));
  add(rogue, SETA | 2, seta(GM_RACENET_ADDR_ENEMY, 0));
  add(rogue, SETA | 4, seta(GM_RACENET_ADDR_ENEMY, 2));
  add(rogue, SETA | 2, {1, 0, 0, 0, 2, 0, 0});
  add(rogue, JOIN | 1, {0});
  seeds.push_back(rogue);
  return drovak::testing::writeSeeds(argv[1], seeds);
}

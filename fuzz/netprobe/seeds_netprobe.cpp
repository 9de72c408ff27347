// Writes the seed corpus of the network fuzzer into argv[1]: probe requests
// and answers, a message of the probe's length with another tag, data of
// every size around the limits, strangers, hosts' answers (a long name, the
// same host twice, no name), more records than the pool holds, and ticks.
#include <vector>

#include "fuzz/netprobe/netprobe_steps.h"
#include "services/net/net.h"
#include "testing/seedfiles.h"

namespace {

std::vector<uint8_t> word(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

std::vector<uint8_t> probe(uint32_t tag, uint32_t flags, uint32_t time) {
  std::vector<uint8_t> out = word(tag);
  for (uint32_t v : {flags, time})
    for (uint8_t b : word(v)) out.push_back(b);
  return out;
}

std::vector<uint8_t> hostAnswer(uint8_t instance, uint8_t units, size_t dataSize) {
  std::vector<uint8_t> out(16, 0);
  out[0] = instance;
  out.push_back(units);
  for (uint8_t i = 0; i < units; i++) {
    out.push_back(uint8_t('a' + i % 26));
    out.push_back(0);
  }
  out.insert(out.end(), dataSize, 0x5A);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using namespace netprobe;
  std::vector<std::vector<uint8_t>> seeds(7);
  addStep(seeds[0], kReceive, 2, probe(NET_PROBE_TAG, NET_PROBE_REQUEST, 777));
  addStep(seeds[0], kDispatch, 0, {});
  addStep(seeds[1], kReceive, 3, probe(NET_PROBE_TAG, NET_PROBE_ANSWER, 99000));
  addStep(seeds[1], kReceive, 3, probe(NET_PROBE_TAG, 0, 5));
  addStep(seeds[1], kDispatch, 0, {});
  addStep(seeds[2], kReceive, 2, {'h', 'e', 'l', 'l', 'o'});
  addStep(seeds[2], kReceive, 4, probe('_SYM', NET_PROBE_REQUEST, 1));
  std::vector<uint8_t> eleven = probe(NET_PROBE_TAG, NET_PROBE_REQUEST, 1);
  eleven.pop_back();
  addStep(seeds[2], kReceive, 4, eleven);
  addStep(seeds[2], kDispatch, 0, {});
  addStep(seeds[3], kHostFound, 8, hostAnswer(1, 70, 10));
  addStep(seeds[3], kHostFound, 9, hostAnswer(1, 3, 64));
  addStep(seeds[3], kHostFound, 4, hostAnswer(2, 0, 65));
  addStep(seeds[3], kDispatch, 0, {});
  for (uint8_t i = 0; i < 24; i++) addStep(seeds[4], kReceive, uint8_t(2 + i % 3), {i, uint8_t(i + 1)});
  addStep(seeds[4], kDispatch, 0, {});
  addStep(seeds[5], kTick, 100, {});
  addStep(seeds[5], kTick, 1, {});
  addStep(seeds[5], kDispatch, 0, {});
  addStep(seeds[6], kReceive, 2, std::vector<uint8_t>(64, 1));
  addStep(seeds[6], kReceive, 2, std::vector<uint8_t>(65, 2));
  addStep(seeds[6], kReceive, 3, {});
  addStep(seeds[6], kReceive, 5, {1, 2, 3});
  addStep(seeds[6], kReceive, 0, {4, 5, 6});
  return drovak::testing::writeSeeds(argv[1], seeds);
}

// Writes the seed corpus of the control-message fuzzer into argv[1]: one
// message of each kind from the codec's own encoder, with names, data and
// member lists filled, and two batches.
#include <string>
#include <vector>

#include "platform/play8/play8_wire.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using namespace p8wire;
  Info info;
  info.flags = P8_INFO_NAME | P8_INFO_DATA;
  info.name = u"player";
  info.data = {1, 2, 3, 4};
  Desc desc;
  desc.instance = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  desc.application = {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};
  desc.maxPlayers = 6;
  desc.name = u"race";
  desc.data = {'s', 'e', 't'};
  const uint8_t payload[37] = {'_', 'S', 'Y', 'N', 1};
  std::vector<Message> msgs(11);
  msgs[0].kind = KIND_JOIN_REQ;
  msgs[0].magic = kMagic;
  msgs[0].version = kVersion;
  msgs[0].application = desc.application;
  msgs[0].instance = desc.instance;
  msgs[0].info = info;
  msgs[1].kind = KIND_JOIN_ACK;
  msgs[1].id = 3;
  msgs[1].hostId = 1;
  msgs[1].desc = desc;
  msgs[1].members = {1, 2};
  msgs[2].kind = KIND_JOIN_REJECT;
  msgs[2].reason = static_cast<uint32_t>(P8_ERR_HOSTREJECTEDCONNECTION);
  msgs[3].kind = KIND_PLAYER_ADD;
  msgs[3].id = 4;
  msgs[3].info = info;
  msgs[4].kind = KIND_PLAYER_REMOVE;
  msgs[4].id = 4;
  msgs[4].reason = P8_DESTROY_HOSTDESTROYEDPLAYER;
  msgs[5].kind = KIND_INFO_SET;
  msgs[5].info = info;
  msgs[6].kind = KIND_INFO;
  msgs[6].id = 2;
  msgs[6].info = info;
  msgs[7].kind = KIND_APP_DESC;
  msgs[7].desc = desc;
  msgs[8].kind = KIND_DATA;
  msgs[8].from = 2;
  msgs[8].sendFlags = P8_SEND_NONSEQUENTIAL | P8_SEND_NOLOOPBACK;
  msgs[8].payload = payload;
  msgs[8].payloadSize = sizeof payload;
  msgs[9].kind = KIND_TERMINATE;
  msgs[9].reason = P8_DESTROY_HOSTDESTROYEDPLAYER;
  msgs[9].bytes = {'K', 'I', 'L', 'L'};
  msgs[10].kind = KIND_JOIN_REQ;  // another version
  msgs[10].magic = kMagic;
  msgs[10].version = kVersion + 1;
  // Batches as the peers write them: a client's to the host (items by
  // target) and the host's to a client (items by sender), the numbers at
  // their length changes.
  const std::vector<uint8_t> big(200, 0x5A);
  Message toHost;
  toHost.kind = KIND_BATCH;
  toHost.sendFlags = P8_SEND_NONSEQUENTIAL;
  toHost.items = {Item{P8_ID_ALL_PLAYERS, payload, sizeof payload}, Item{1, payload, 4},
                  Item{300, big.data(), 200}};
  Message fromHost;
  fromHost.kind = KIND_BATCH;
  fromHost.sendFlags = P8_SEND_GUARANTEED;
  fromHost.items = {Item{2, payload, sizeof payload}, Item{3, nullptr, 0}, Item{0xFFFFFFFFu, payload, 1}};
  msgs.push_back(toHost);
  msgs.push_back(fromHost);
  std::vector<std::vector<uint8_t>> seeds;
  for (const Message& m : msgs) seeds.push_back(encode(m));
  seeds[10].resize(7);
  return drovak::testing::writeSeeds(argv[1], seeds);
}

// Writes the seed corpus of the enumeration fuzzer into argv[1]: a query, a
// small reply and the largest reply, from the codec's own encoders.
#include <string>
#include <vector>

#include "platform/play8/play8_wire.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using namespace p8wire;
  EnumQuery q;
  q.application = {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};
  q.handle = 3;
  q.time = 123456;
  EnumReply small;
  small.handle = 3;
  small.time = 123456;
  small.currentPlayers = 2;
  small.desc.application = q.application;
  small.desc.maxPlayers = 6;
  small.desc.name = u"race";
  EnumReply large = small;
  large.desc.name = std::u16string(kMaxNameUnits, u'x');
  large.desc.data.assign(P8_MAX_USER_DATA, 0x5A);
  const std::vector<std::vector<uint8_t>> seeds = {encodeEnumQuery(q), encodeEnumReply(small),
                                                   encodeEnumReply(large)};
  return drovak::testing::writeSeeds(argv[1], seeds);
}

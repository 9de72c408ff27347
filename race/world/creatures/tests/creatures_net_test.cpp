// The characters' codec (people, dogs, guards): the payload as bytes at the
// quantisers' limits, the payloads refused, the mix that slides or jumps,
// and a state shown on its scene object.
#include "race/tests/netanim_fixture.h"

#include "math/r3d.h"
#include "race/world/creatures/creatures.h"

using namespace netanim_rig;

namespace {

// ---- characters ----

TEST(NetCodecs, CharacterPayloadAsBytes) {
  netCHARSTATE s{};
  s.position = {200.0f, -200.0f, 0.0f};
  s.orientation[0] = 1.0f;  // the identity
  s.seq = 3;
  s.seqTime = 5.0f;
  uint8_t out[NET_CHAR_PAYLOAD];
  netCharEncode(&s, out);
  // x +200: 0xFFFF, y -200: 0, z 0: 32767.5 rounded up; the quaternion's
  // vector word (no length; the direction of nothing: yaw 0, code 512 =
  // 0x200, pitch -90, code 0) and w = 1 as (1 + 1.5) / 3 x 65535 = 54612.5
  // -> 0xD555; sequence 3; 5 s: 0xFF.
  const Bytes golden{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x00, 0x02, 0x00, 0x00, 0x55, 0xD5, 0x03, 0xFF};
  EXPECT_EQ(Bytes(out, out + NET_CHAR_PAYLOAD), golden);
  EXPECT_EQ(Bytes(out + 4, out + 6), code16(0.0f, NET_POS_RANGE));
  netCHARSTATE back{};
  ASSERT_EQ(netCharDecode(out, NET_CHAR_PAYLOAD, 4, &back), 1);
  EXPECT_EQ(back.position.x, 200.0f);
  EXPECT_EQ(back.position.y, -200.0f);
  EXPECT_NEAR(back.position.z, 0.0f, 200.0f / 65535.0f);
  EXPECT_NEAR(back.orientation[0], 1.0f, 1e-6f);
  EXPECT_EQ(back.seq, 3);
  EXPECT_EQ(back.seqTime, 5.0f);
  // The time's 8 bits over 0..5: the ends kept, 2.5 s to 127.5 rounded up.
  const struct {
    float time;
    uint8_t code;
  } times[] = {{0.0f, 0x00}, {5.0f, 0xFF}, {2.5f, 0x80}, {7.0f, 0xFF}, {-1.0f, 0x00}};
  for (const auto& c : times) {
    s.seqTime = c.time;
    netCharEncode(&s, out);
    EXPECT_EQ(out[13], c.code) << c.time;
  }
  // No sequence, or one past what a byte names: 255, read back as none.
  for (int32_t seq : {-1, 255, 300}) {
    s.seq = seq;
    netCharEncode(&s, out);
    EXPECT_EQ(out[12], NET_SEQ_NONE) << seq;
    ASSERT_EQ(netCharDecode(out, NET_CHAR_PAYLOAD, 0, &back), 1);
    EXPECT_EQ(back.seq, -1);
  }
}

TEST(NetCodecs, CharacterPayloadsThatAreRefused) {
  netCHARSTATE s{};
  s.orientation[0] = 1.0f;
  s.seq = 2;
  uint8_t out[NET_CHAR_PAYLOAD + 1] = {};
  netCharEncode(&s, out);
  netCHARSTATE back{};
  back.seq = 77;
  EXPECT_EQ(netCharDecode(out, NET_CHAR_PAYLOAD, 2, &back), 0);  // the object has sequences 0 and 1
  EXPECT_EQ(netCharDecode(out, NET_CHAR_PAYLOAD - 1, 3, &back), 0);
  EXPECT_EQ(netCharDecode(out, NET_CHAR_PAYLOAD + 1, 3, &back), 0);
  EXPECT_EQ(netCharDecode(nullptr, NET_CHAR_PAYLOAD, 3, &back), 0);
  EXPECT_EQ(back.seq, 77);
  EXPECT_EQ(netCharDecode(out, NET_CHAR_PAYLOAD, 3, &back), 1);
  EXPECT_EQ(back.seq, 2);
}

TEST(NetCodecs, CharacterMixSlidesOrJumps) {
  netCHARSTATE a{}, b{};
  a.orientation[0] = b.orientation[0] = 1.0f;
  a.seq = 1;
  a.seqTime = 0.5f;
  b.seq = 2;
  b.seqTime = 1.5f;
  b.position = {0.6f, 0.0f, 0.0f};
  netCHARSTATE m{};
  netCharMix(&a, &b, 0.5f, &m);
  EXPECT_NEAR(m.position.x, 0.3f, 1e-6f);
  EXPECT_EQ(m.seq, 2);  // the sequence is always the newer one's
  EXPECT_EQ(m.seqTime, 1.5f);
  b.position = {0.0f, 0.0f, NET_CHAR_JUMP};  // a metre apart: the newer whole
  netCharMix(&a, &b, 0.5f, &m);
  EXPECT_EQ(m.position.z, NET_CHAR_JUMP);
}

// A character's state shown on its scene object: placement, the sequence
// started when another plays, the animation moved on by the step.
TEST(NetCodecs, CharacterShownOnItsObject) {
  scnSEQUENCE seqs[3] = {};
  for (scnSEQUENCE& q : seqs) {
    q.length = 10.0f;
    q.speed = 1.0f;
    q.mode = 2;  // wrap
    q.winEnd = 10.0f;
  }
  scnINSTANCE object{};
  object.magic = SCN_INST_MAGIC;
  object.seqCount = 3;
  object.seqs = seqs;
  object.seq = 0;
  object.placement = r3dMIdentity;
  netANIMSTATE state{};
  ASSERT_EQ(netSnapRingCreate(&state.ring, NET_SNAP_HEADER + NET_CHAR_STATE, NET_SNAP_HEADER + NET_CHAR_PAYLOAD,
                              NET_CHAR_DEPTH, 0.0f),
            1);
  netCHARSTATE s{};
  s.position = {5.0f, 1.0f, -3.0f};
  const r3dV up{0.0f, 1.0f, 0.0f};
  r3dQ q;
  r3dQFromAxisAngle(90.0f, &up, &q);
  s.orientation[0] = q.w;
  s.orientation[1] = q.x;
  s.orientation[2] = q.y;
  s.orientation[3] = q.z;
  s.seq = 2;
  s.seqTime = 1.0f;
  uint8_t item[NET_SNAP_HEADER + NET_CHAR_STATE] = {};
  const float t = 3.0f;
  std::memcpy(item, &t, sizeof t);
  std::memcpy(item + NET_SNAP_HEADER, &s, sizeof s);
  ASSERT_EQ(netSnapRingPush(&state.ring, item), 1);
  netCharAfter(&object, &state, 0.0f);  // no step: nothing shown
  EXPECT_EQ(object.seq, 0);
  netCharAfter(&object, &state, 0.25f);
  r3dV at;
  r3dMGetPos(&object.placement, &at);
  EXPECT_EQ(at.x, 5.0f);
  EXPECT_EQ(at.z, -3.0f);
  r3dQ shown;
  r3dMToPosQuat(&object.placement, nullptr, &shown);
  EXPECT_NEAR(std::fabs(shown.w * q.w + shown.x * q.x + shown.y * q.y + shown.z * q.z), 1.0f, 1e-5f);
  EXPECT_EQ(object.seq, 2);
  EXPECT_NEAR(object.time, 1.25f, 1e-5f);
  netSnapRingFree(&state.ring);
}

}  // namespace

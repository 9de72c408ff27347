// Round trips of trees holding every built kind, and the chunk forms the
// kinds write: which chunks go out when, in which order.
#include <cstring>
#include <string>

#include "modeldb/kinds/tests/kindtest.h"

using namespace drovak::modtest;
using namespace drovak::kindtest;

namespace {

class KindRoundTrip : public ModelTest {};

TEST_F(KindRoundTrip, EveryKindComesBackNodeByNode) {
  modOBJECT* root = everyKind();
  modOBJECT* back = roundTrip(root);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(reports.errors.empty());
  EXPECT_TRUE(reports.warnings.empty()) << reports.warnings.front();

  // Fields the comparison sees only through the writer's bytes, checked once
  // directly.
  modOBJECT* model = modFindObject(back, MOD_MODEL);
  ASSERT_NE(model, nullptr);
  EXPECT_STREQ(as<modMODEL>(model)->extFile, "cars\\body.qv");
  EXPECT_EQ(as<modMODEL>(model)->initSequence, 2);
  modOBJECT* anim = modFindObject(back, MOD_ANIMATION);
  EXPECT_STREQ(anim->name, "run");
  EXPECT_EQ(as<modANIM>(anim)->entryCount, 2);
  EXPECT_STREQ(as<modANIM>(anim)->entries[1].name, "second");
  const r3dSpline* s = as<modSPLINE>(modFindObject(anim, MOD_SPLINE))->spline;
  ASSERT_EQ(s->kind, R3D_SPL_HERMITE);
  EXPECT_EQ(s->keyCount, 3);
  EXPECT_EQ(std::memcmp(s->keys, as<modSPLINE>(modFindObject(root, MOD_SPLINE))->spline->keys, 60), 0);
  const modOBJECT* noKeys = modFindName(back, "no keys", MOD_SPLINE, 0);
  ASSERT_NE(noKeys, nullptr);
  EXPECT_EQ(as<const modSPLINE>(const_cast<modOBJECT*>(noKeys))->spline->kind, R3D_SPL_STEP);
  EXPECT_EQ(as<const modSPLINE>(const_cast<modOBJECT*>(noKeys))->spline->value, -3);
  const modSCRIPT* scri = as<modSCRIPT>(modFindObject(back, MOD_SCRIPT));
  EXPECT_EQ(std::string(scri->text, scri->length), "Section Keys Car\n  Speed = 2.5\nEnd\n");
  const modSOUND* so = as<modSOUND>(modFindObject(back, MOD_SOUND));
  ASSERT_EQ(so->nameCount, 3);
  EXPECT_STREQ(so->names[1], "click2.wav");
  EXPECT_STREQ(so->names[2], "");
  EXPECT_STREQ(modFindObject(back, MOD_CONSTRAINT)->name, "Constraint");
  EXPECT_STREQ(modFindObject(back, MOD_DESCR)->name, "Vekstan QV Game file");
  modDestroy(back);
  modDestroy(root);
}

TEST_F(KindRoundTrip, ScrambledScriptTextIsNotInTheFile) {
  modOBJECT* root = everyKind();
  std::vector<uint8_t> bytes = saveQV(root);
  const std::string file(bytes.begin(), bytes.end());
  EXPECT_EQ(file.find("Speed"), std::string::npos);
  modOBJECT* scri = modFindObject(root, MOD_SCRIPT);
  scri->exState = 0;
  bytes = saveQV(root);
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("Speed"), std::string::npos);
  modDestroy(root);
}

using Ids = std::vector<std::pair<uint16_t, uint32_t>>;

// The top-level chunk ids a node's kind writes, in order, with their extra
// fields (kind bytes begin at offset 0, so chunk ends are offsets in them).
Ids chunkIds(modOBJECT* node) {
  const std::vector<uint8_t> b = kindBytes(node);
  Ids ids;
  size_t at = 0;
  while (at + 6 <= b.size()) {
    const uint16_t id = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
    uint32_t end = 0, extra = 0;
    std::memcpy(&end, &b[at + 2], 4);
    if (tiohbHasExtra(id)) std::memcpy(&extra, &b[at + 6], 4);
    ids.emplace_back(id, extra);
    if (end <= at) break;
    at = end;
  }
  return ids;
}

TEST_F(KindRoundTrip, ChunksWrittenPerKindInOrder) {
  struct Case {
    uint32_t code;
    Ids ids;
  };
  const Case cases[] = {
      {MOD_DESCR, {{0x3054, 0}}},
      {MOD_FOLDER, {{0x307B, 0}}},
      {MOD_EMPTY, {}},
      {MOD_MODEL, {{0x404D, 0}, {0x404B, 0}, {0x3049, 0}, {0x504A, 0}, {0x404C, 0}}},
      {MOD_INSTANCE, {{0x4072, 0}, {0x4074, 0}}},
      {MOD_MARKER, {}},
      {MOD_DYNAMIC, {{0x70B1, 0}, {0x70B2, 0}, {0x40B3, 0}}},
      {MOD_LIGHT, {{0x708A, 0}, {0x708C, 0}, {0x548B, 15}}},
      {MOD_CAMERA, {{0x7080, 0}, {0x7081, 0}, {0x5082, 0}, {0x5083, 0}, {0x5084, 0}, {0x5085, 0}, {0x5086, 0}, {0x5087, 0}}},
      {MOD_SEQUENCE, {{0x3050, 0}, {0x3051, 0}, {0x5052, 0}, {0x3055, 0}, {0x3056, 0}}},
      {MOD_ANIMATION, {{0x5410, 9}}},
      {MOD_SPLINE, {{0x3057, 0}, {0x305E, 0}, {0x3058, 0}, {0x3059, 0}}},
      {MOD_CONSTRAINT, {{0x50A1, 0}, {0x50A0, 0}, {0x70A7, 0}, {0x06A2, 0}}},
      {MOD_SCRIPT, {{0x807E, 0}}},
      {MOD_SOUND, {{0x30EA, 0}, {0x30EC, 0}, {0x40ED, 0}, {0x30E7, 0}, {0x30E6, 0}}},
      {MOD_SNDCHANNEL, {{0x50E0, 0}, {0x50E1, 0}, {0x40E2, 0}}},
  };
  for (const Case& c : cases) {
    modOBJECT* n = modCreate(c.code);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(chunkIds(n), c.ids) << std::hex << c.code;
    modDestroy(n);
  }
}

TEST_F(KindRoundTrip, OptionalChunksFollowTheirFields) {
  modOBJECT* model = modCreate(MOD_MODEL);
  model->exState = MOD_MOD_STX_NOINIT;
  as<modMODEL>(model)->extFile = vekStrDup("body.qv");
  EXPECT_EQ(chunkIds(model), (Ids{{0x404D, 0}, {0x404B, 0}, {0x4048, 0}, {0x404C, 0}}));
  modOBJECT* back = roundTrip(model);
  EXPECT_EQ(as<modMODEL>(back)->initSequence, -1);
  modDestroy(back);

  modOBJECT* sond = modCreate(MOD_SOUND);
  modSOUND* so = as<modSOUND>(sond);
  so->nameCount = 3;
  so->names = static_cast<char**>(vekCalloc(3, sizeof(char*)));
  for (int i = 0; i < 3; ++i) so->names[i] = vekStrDup("a");
  so->text = vekStrDup("t");
  EXPECT_EQ(chunkIds(sond),
            (Ids{{0x44E8, 3}, {0x30EA, 0}, {0x30EC, 0}, {0x40ED, 0}, {0x30E7, 0}, {0x30E6, 0}, {0x40E9, 0}}));

  modOBJECT* anim = modCreate(MOD_ANIMATION);
  as<modANIM>(anim)->entryCount = 1;
  as<modANIM>(anim)->entries = static_cast<modANIMENTRY*>(vekCalloc(1, sizeof(modANIMENTRY)));
  EXPECT_EQ(chunkIds(anim), (Ids{{0x5410, 9}, {0x8611, 1}}));

  modOBJECT* spl = modCreate(MOD_SPLINE);
  r3dSplDestroy(as<modSPLINE>(spl)->spline);
  as<modSPLINE>(spl)->spline = hermite(2);
  EXPECT_EQ(chunkIds(spl), (Ids{{0x3057, 0}, {0x305E, 0}, {0x3058, 0}, {0x3059, 0}, {0x305D, 0}, {0x865D, 2}}));

  modOBJECT* fold = modCreate(MOD_FOLDER);
  as<modFOLDER>(fold)->text = vekStrDup("");
  EXPECT_EQ(chunkIds(fold), (Ids{{0x307B, 0}, {0x407C, 0}}));
  modOBJECT* desc = modCreate(MOD_DESCR);
  setText(as<modDESC>(desc)->text, "x");
  EXPECT_EQ(chunkIds(desc), (Ids{{0x3054, 0}, {0x4100, 0}}));
  for (modOBJECT* n : {model, sond, anim, spl, fold, desc}) modDestroy(n);
}

TEST_F(KindRoundTrip, SoundWithEmptyTextHasNoText) {
  const auto bytes = oneEntry(MOD_SOUND, [](ChunkBytes& e) { e.chString(0x40E9, ""); });
  modOBJECT* n = loadQV(bytes);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(as<modSOUND>(n)->text, nullptr);
  EXPECT_EQ(chunkIds(n).size(), 5u);
  modDestroy(n);
}

TEST_F(KindRoundTrip, CreationDefaults) {
  modOBJECT* light = modCreate(MOD_LIGHT);
  const modLIGHT* l = as<modLIGHT>(light);
  EXPECT_EQ(l->colourB[2], 1.0f);
  EXPECT_EQ(l->params[4], 30.0f);
  EXPECT_EQ(l->params[11], 0.5235988f);
  modOBJECT* cam = modCreate(MOD_CAMERA);
  EXPECT_EQ(as<modCAMERA>(cam)->pos.z, -1.0f);
  EXPECT_EQ(as<modCAMERA>(cam)->params[5], 1.3333334f);
  modOBJECT* inst = modCreate(MOD_INSTANCE);
  EXPECT_EQ(modGetTRS(inst)->flags, 0x03u);
  modOBJECT* cnst = modCreate(MOD_CONSTRAINT);
  EXPECT_TRUE(cnst->state & MOD_ST_AUTONAME);
  EXPECT_STREQ(cnst->name, "Constraint");
  EXPECT_EQ(as<modCONSTRAINT>(cnst)->radius, -1.0f);
  modOBJECT* spl = modCreate(MOD_SPLINE);
  ASSERT_NE(as<modSPLINE>(spl)->spline, nullptr);
  EXPECT_EQ(as<modSPLINE>(spl)->spline->kind, 0);
  modOBJECT* desc = modCreate(MOD_DESCR);
  EXPECT_EQ(as<modDESC>(desc)->value, 0x10000u);
  modOBJECT* fold = modCreate(MOD_FOLDER);
  EXPECT_EQ(as<modFOLDER>(fold)->code, MOD_ALL);
  for (modOBJECT* n : {light, cam, inst, cnst, spl, desc, fold}) modDestroy(n);
}

}  // namespace

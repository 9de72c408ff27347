/*
 * Takes tio variables through filling, casting, copying and release, then through binary memory
 * streams, variable lists and the table of registered types. Outside a list a variable belongs to
 * the test that created it, so each body ends by destroying its own. In the stream tests the
 * reader picks the variable's type before it reads, so variables must be read back in the order
 * they were written. The fixture starts the library before each body and ends it afterwards; the
 * reports it records are not looked at here, only return values and the variables themselves.
 */
#include <cstring>
#include <string>
#include <vector>

#include "core/dataio/tests/tio_fixture.h"
#include "testing/chunkbytes.h"

namespace {

using Vars = TioTest;

// The value goes in as a double, the form a float variable is filled from. The caller owns the
// result and must destroy it.
tioVAR* makeFloat(float f) {
  tioVAR* v = tioCreateVar(TIO_T_FLOAT);
  tioFillVar(v, static_cast<double>(f));
  return v;
}

TEST_F(Vars, CastAndGet) {
  struct Case {
    float value;
    int32_t asInt;
  };
  // The cast drops the fraction towards zero, so -2.7 gives -2 and not -3. 1e20 lies beyond the
  // int32 range and ends at INT32_MAX instead of wrapping.
  for (Case c : {Case{2.7f, 2}, Case{-2.7f, -2}, Case{3.9f, 3}, Case{1e20f, INT32_MAX}}) {
    tioVAR* v = makeFloat(c.value);
    EXPECT_EQ(_tioGetVarInt(v), c.asInt) << c.value;
    EXPECT_EQ(v->type, TIO_T_FLOAT);  // get casts a copy
    EXPECT_EQ(tioCastVar(v, TIO_T_INT), 1);
    EXPECT_EQ(v->type, TIO_T_INT);
    EXPECT_EQ(v->value.i, c.asInt);
    tioDestroyVar(v);
  }
  tioVAR* i = tioCreateVar(TIO_T_INT);
  tioFillVar(i, 5);
  EXPECT_EQ(_tioGetVarFloat(i), 5.0f);
  EXPECT_EQ(tioCastVar(i, TIO_T_FLOAT), 1);
  EXPECT_EQ(i->value.f, 5.0f);
  tioDestroyVar(i);
  tioVAR* s = tioCreateVar(TIO_T_STRING);
  tioFillVar(s, "12");
  // Text does not cast to a number even when it is all digits. The refused cast must leave both
  // type and text as they were, and the int getter answers 0.
  EXPECT_EQ(tioCastVar(s, TIO_T_INT), 0);
  EXPECT_EQ(s->type, TIO_T_STRING);
  EXPECT_STREQ(s->value.s, "12");
  EXPECT_EQ(_tioGetVarInt(s), 0);
  // Room for one character and the terminator: "12" arrives as "1", and the cut copy still counts
  // as success.
  char out[2];
  EXPECT_EQ(tioGetVarValue(s, TIO_T_STRING, static_cast<int>(sizeof(out)), out), 1);
  EXPECT_STREQ(out, "1");
  tioDestroyVar(s);
  // A float without a value gives nothing.
  tioVAR* unset = tioCreateVar(TIO_T_FLOAT);
  unset->flags = TIO_VAR_NOVALUE;
  // A marker value: it must survive the failed get, which shows that the output is left untouched.
  float f = 9.0f;
  EXPECT_EQ(tioGetVarValue(unset, TIO_T_FLOAT, &f), 0);
  EXPECT_EQ(f, 9.0f);
  tioDestroyVar(unset);
  // Neither number is a registered type, so creation gives null.
  EXPECT_EQ(tioCreateVar(99), nullptr);
  EXPECT_EQ(tioCreateVar(0), nullptr);
}

TEST_F(Vars, ArraysCopyAndGet) {
  const int32_t three[3] = {1, 2, 3};
  tioVAR* a = tioCreateVar(TIO_T_INTARRAY);
  EXPECT_EQ(tioFillVar(a, 3, three), 1);
  tioVAR* b = tioDuplicateVar(a);
  ASSERT_NE(b, nullptr);
  // The duplicate needs its own element storage, because both variables are emptied or destroyed
  // separately below.
  EXPECT_NE(b->value.p, a->value.p);
  int32_t got[4] = {};
  // The result is the number of elements copied, the smaller of the room given and the count held:
  // room for 4 gives 3, room for 2 gives 2.
  EXPECT_EQ(tioGetVarValue(b, TIO_T_INTARRAY, 4, got), 3);
  EXPECT_EQ(got[2], 3);
  EXPECT_EQ(tioGetVarValue(b, TIO_T_INTARRAY, 2, got), 2);
  // A room of 101 is refused with -1 rather than reduced to the 3 elements held.
  EXPECT_EQ(tioGetVarValue(b, TIO_T_INTARRAY, 101, got), -1);
  EXPECT_EQ(tioFillVar(a, -1, three), 0);
  tioEmptyVar(a);
  EXPECT_EQ(a->count, 0);
  tioEmptyVar(a);  // twice is harmless
  tioDestroyVar(a);
  tioDestroyVar(b);
  tioVAR* v3 = tioCreateVar(TIO_T_R3DVARRAY);
  float pts[3];
  // The two array types without a getter answer differently, -1 here and 0 for the word array
  // below, so a caller has to treat both as failure.
  EXPECT_EQ(tioGetVarValue(v3, TIO_T_R3DVARRAY, 1, pts), -1);
  tioDestroyVar(v3);
  tioVAR* w = tioCreateVar(TIO_T_WORDARRAY);
  EXPECT_EQ(tioFillVar(w, 3, three), 1);
  EXPECT_EQ(tioGetVarValue(w, TIO_T_WORDARRAY, 3, got), 0);
  tioDestroyVar(w);
}

TEST_F(Vars, BinaryFormsRoundTrip) {
  const float v2[2] = {1.5f, -2}, v3[3] = {1, 2, 3};
  // -1 sets every bit and 70000 needs more than 16, so a wrong width or byte order shows in the
  // comparison.
  const int32_t elements[3] = {-1, 0, 70000};
  std::vector<tioVAR*> vars;
  // Returns the new variable so that it can be filled in the same statement; the vector keeps it
  // for both byte orders, until the last loop destroys it.
  auto add = [&](uint32_t type) {
    vars.push_back(tioCreateVar(type));
    return vars.back();
  };
  tioFillVar(add(TIO_T_INT), -42);
  tioFillVar(add(TIO_T_FLOAT), 0.25);
  tioFillVar(add(TIO_T_DWORD), 0xFFFFFFFFu);
  tioFillVar(add(TIO_T_STRING), "text");
  add(TIO_T_STRING);  // no text reads back as an empty one
  // Strings around the reader's first buffer (256) and the 1024 bytes it
  // once cut at: read whole.
  for (size_t length : {255u, 256u, 1023u, 1024u, 5000u})
    tioFillVar(add(TIO_T_STRING), std::string(length, 's').c_str());
  tioFillVar(add(TIO_T_R2DV), v2);
  tioFillVar(add(TIO_T_R3DV), v3);
  tioFillVar(add(TIO_T_INTARRAY), 3, elements);
  tioFillVar(add(TIO_T_INTARRAY), 0, nullptr);
  for (uint32_t order : {0u, TIO_BIGENDIAN}) {
    tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY | order);
    for (tioVAR* v : vars) EXPECT_EQ(tiohWriteBinVar(w, v), 1) << v->type;
    // The bytes are copied out while the handle that gave the pointer is still open.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(tiohGetMemoryPtr(w)),
                               static_cast<const uint8_t*>(tiohGetMemoryPtr(w)) + tiohGetFileSize(w));
    tiohTermHandle(w);
    tioHANDLE* r = tioInitMemory(bytes.data(), static_cast<int32_t>(bytes.size()), TIO_READ | TIO_BINARY | order);
    for (tioVAR* v : vars) {
      tioVAR* back = tioCreateVar(v->type);
      EXPECT_EQ(tiohReadBinVar(r, back), 1) << v->type;
      switch (v->type) {
        case TIO_T_STRING: EXPECT_STREQ(back->value.s, v->value.s ? v->value.s : ""); break;
        case TIO_T_INTARRAY:
          ASSERT_EQ(back->count, v->count);
          // An empty array may have no storage, and memcmp must not be given a null pointer even
          // for zero bytes.
          if (v->count) {
            EXPECT_EQ(0, std::memcmp(back->value.p, v->value.p, 4 * v->count));
          }
          break;
        // Compares all bytes of the value, so those the type leaves unused have to match too.
        default: EXPECT_EQ(0, std::memcmp(&back->value, &v->value, sizeof(v->value))) << v->type;
      }
      tioDestroyVar(back);
    }
    // The reader must end exactly at the last byte written; a form that took too few or too many
    // would shift every variable after it.
    EXPECT_EQ(tiohbTell(r), static_cast<int32_t>(bytes.size()));
    tiohTermHandle(r);
  }
  for (tioVAR* v : vars) tioDestroyVar(v);
  // Types without a binary form say so.
  tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  for (uint32_t type : {TIO_T_RECORD, TIO_T_FLOATARRAY, TIO_T_R2DVARRAY, TIO_T_R3DVARRAY, TIO_T_WORDARRAY}) {
    tioVAR* v = tioCreateVar(type);
    EXPECT_EQ(tiohWriteBinVar(w, v), 0) << type;
    tioDestroyVar(v);
  }
  EXPECT_EQ(tiohWriteBinVar(w, nullptr), 0);
  tiohTermHandle(w);
}

// A string the stream's end cuts off before its terminator is damage,
// wherever the cut falls against the reader's buffer.
TEST_F(Vars, StringsCutByTheEndAreRefused) {
  for (size_t length : {1u, 254u, 255u, 256u, 5000u}) {
    const std::string bytes(length, 's');
    tioHANDLE* r = tioInitMemory(bytes.data(), static_cast<int32_t>(bytes.size()), TIO_READ | TIO_BINARY);
    tioVAR* v = tioCreateVar(TIO_T_STRING);
    EXPECT_EQ(tiohReadBinVar(r, v), 0) << length;
    // No partial text is left behind: the value stays null and the handle keeps the error.
    EXPECT_EQ(v->value.s, nullptr) << length;
    EXPECT_TRUE(tiohGetErrorState(r)) << length;
    tioDestroyVar(v);
    tiohTermHandle(r);
  }
}

TEST_F(Vars, ArrayCountsFromAStreamAreChecked) {
  struct Case {
    uint32_t count;
    size_t elements;
  };
  // The first count is -1 when taken as signed, the second promises 4000 bytes where 8 follow, and
  // the third is one past the limit.
  for (Case c : {Case{0xFFFFFFFFu, 0}, Case{1000, 2}, Case{TIO_ARRAY_MAX + 1u, 0}}) {
    drovak::testing::ChunkBytes b;
    b.u32(c.count);
    for (size_t i = 0; i < c.elements; ++i) b.u32(7);
    tioHANDLE* r = tioInitMemory(b.bytes().data(), static_cast<int32_t>(b.size()), TIO_READ | TIO_BINARY);
    tioVAR* v = tioCreateVar(TIO_T_INTARRAY);
    EXPECT_EQ(tiohReadBinVar(r, v), 0) << c.count;
    EXPECT_EQ(v->count, 0);
    tioDestroyVar(v);
    tiohTermHandle(r);
  }
}

TEST_F(Vars, ListsFindReplaceAndReuseSlots) {
  tioVLIST* list = tioVListCreate();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(_tioVListAddVar(list, "Speed", TIO_T_FLOAT, 0, 1.0), 1);
  EXPECT_EQ(_tioVListAddVar(list, "Gear", TIO_T_INT, 0, 3), 1);
  int32_t slot = -1;
  tioVAR* speed = makeFloat(2.0f);
  vekStrCopy(speed->name, sizeof(speed->name), "speed");
  EXPECT_EQ(tioVListAddVarNmb(list, speed, &slot), 1);
  EXPECT_EQ(slot, 0);  // same name without case, same type: replaced in place
  EXPECT_EQ(list->count, 2);
  EXPECT_EQ(_tioVListAddVar(list, "SPEED", TIO_T_INT, 0, 7), 1);
  EXPECT_EQ(list->count, 3);  // another type: a slot of its own
  float f = 0;
  EXPECT_EQ(_tioVListGetVar(list, "speed", TIO_T_FLOAT, &f), 1);
  EXPECT_EQ(f, 2.0f);
  int32_t g = 0;
  EXPECT_EQ(_tioVListGetVar(list, "gear", TIO_T_INT, &g), 1);
  EXPECT_EQ(g, 3);
  EXPECT_EQ(_tioVListGetVar(list, "missing", TIO_T_INT, &g), -1);
  // Two entries now share this name, the float 2 and the int 7, and the type asked for decides
  // between them.
  EXPECT_EQ(tioVListFindVar(list, "speed", TIO_T_INT)->value.i, 7);
  EXPECT_EQ(_tioVListFindVar(list, nullptr, TIO_ANYTYPE), -1);

  EXPECT_EQ(_tioVListDeleteVar(list, "gear", TIO_ANYTYPE), 1);
  // The count is of slots, not of live variables: a delete leaves a hole, so the entries behind it
  // keep their indexes.
  EXPECT_EQ(list->count, 3);
  tioVLIST* copy = tioVListDuplicate(list);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 2);  // the empty slot is left out
  EXPECT_EQ(_tioVListAddVar(list, "Brake", TIO_T_INT, 0, 1), 1);
  EXPECT_EQ(_tioVListFindVar(list, "brake", TIO_ANYTYPE), 1);  // the freed slot
  EXPECT_EQ(tioVListDeleteVar(list, speed), 1);
  // The first delete removed the matching entry, so the second finds none. The variable itself is
  // still the test's to destroy.
  EXPECT_EQ(tioVListDeleteVar(list, speed), 0);
  tioDestroyVar(speed);

  // A zeroed list that did not come from tioVListCreate is refused by both calls.
  tioVLIST bad{};
  EXPECT_EQ(tioVListAddVarNmb(&bad, tioVListFindVar(copy, "speed", TIO_ANYTYPE), nullptr), -1);
  EXPECT_EQ(tioVListDuplicate(&bad), nullptr);
  tioVListDestroy(copy);
  tioVListDestroy(list);
}

// Agrees to initialisation only, so a variable of the type can be created while every other
// operation, copying included, reports failure.
int32_t customHandler(tioVAR*, uint32_t op, void*) { return op == TIO_VOP_INIT ? 1 : 0; }

TEST_F(Vars, RegistryHoldsThirtyTypes) {
  EXPECT_NE(tioFindType(TIO_T_WORDARRAY), nullptr);
  // Twelve built-ins; eighteen slots are left.
  for (uint32_t t = 100; t < 130; ++t) tioRegisterType(t, 1, customHandler);
  // Types 100 to 117 take the eighteen free slots, 12 + 18 = 30; 118 is the first to find the
  // table full.
  EXPECT_NE(tioFindType(117), nullptr);
  EXPECT_EQ(tioFindType(118), nullptr);
  tioVAR* v = tioCreateVar(100);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(tioDuplicateVar(v), nullptr);  // its handler copies nothing
  tioDestroyVar(v);
}

}  // namespace

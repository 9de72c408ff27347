// Node keys and the registered keys of kinds.
#include <string>

#include "testing/qvtest.h"

namespace {

using drovak::testing::ModelTest;

class Keys : public ModelTest {};

// Lists the keys by index until modGetKey returns 0, so the text shows order and count together. A
// key without value prints as "-", for example "Flag=-;".
std::string names(const modOBJECT* n) {
  std::string s;
  modKEY k;
  for (int32_t i = 0; modGetKey(n, i, &k); ++i) s += std::string(k.name) + "=" + (k.value ? k.value : "-") + ";";
  return s;
}

TEST_F(Keys, AddReplacesWithoutCaseUnderTheFirstSpelling) {
  modOBJECT* n = modCreate(MOD_EMPTY);
  EXPECT_EQ(modAddKey(n, "TexPath", "a"), 1);
  // The same name in other case counts as the same key: the value changes from a to b, and no
  // second key appears.
  EXPECT_EQ(modAddKey(n, "texpath", "b"), 1);
  EXPECT_EQ(names(n), "TexPath=b;");
  EXPECT_EQ(modAddKey(n, "Flag", nullptr), 1);
  int found = 0;
  // Null comes back both for a key without value and for a missing one, so found is what tells
  // them apart.
  EXPECT_EQ(modFindKey(n, "FLAG", &found), nullptr);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(modFindKey(n, "missing", &found), nullptr);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(modAddKey(n, nullptr, "x"), 0);
  EXPECT_EQ(modAddKey(nullptr, "x", "x"), 0);
  std::string longName(80, 'k');
  EXPECT_EQ(modAddKey(n, longName.c_str(), "v"), 1);
  modKEY k;
  // The long name is the third key, after TexPath and Flag. Its 80 characters are cut to 63.
  ASSERT_EQ(modGetKey(n, 2, &k), 1);
  EXPECT_EQ(std::string(k.name), std::string(63, 'k'));
  EXPECT_EQ(k.value, n->keys[2].value);  // shared, not copied
  EXPECT_EQ(modGetKey(n, 3, &k), 0);
  EXPECT_EQ(modGetKey(n, -1, &k), 0);
  modDestroy(n);
}

TEST_F(Keys, DeleteMovesTheRestForward) {
  struct Case {
    const char* remove;
    const char* expect;
  };
  // The cases remove the last key, the first one in other case, the middle one and a name that is
  // not there.
  for (const Case& c :
       {Case{"c", "a=1;b=2;"}, Case{"A", "b=2;c=3;"}, Case{"b", "a=1;c=3;"}, Case{"z", "a=1;b=2;c=3;"}}) {
    modOBJECT* n = modCreate(MOD_EMPTY);
    modAddKey(n, "a", "1");
    modAddKey(n, "b", "2");
    modAddKey(n, "c", "3");
    EXPECT_EQ(modDeleteKey(n, c.remove), std::string(c.remove) == "z" ? 0 : 1);
    EXPECT_EQ(names(n), c.expect) << c.remove;
    modDestroy(n);
  }
}

TEST_F(Keys, RegisteredKeysOfKinds) {
  EXPECT_EQ(_modRegAddKey(MOD_SPLINE, "Name 0x54524E58", "Move X"), 1);
  EXPECT_EQ(_modRegAddKey('NONE', "a", "b"), 0);
  // The refused add above leaves this count at 1.
  EXPECT_EQ(_modRegGetKeyCount(MOD_SPLINE), 1);
  EXPECT_STREQ(_modRegFindKey(MOD_SPLINE, "name 0x54524e58", nullptr), "Move X");
  modKEY k;
  EXPECT_EQ(_modRegGetKey(MOD_SPLINE, 0, &k), 1);
  EXPECT_STREQ(k.value, "Move X");
  EXPECT_EQ(_modRegDeleteKey(MOD_SPLINE, "Name 0x54524E58"), 1);
  EXPECT_EQ(_modRegGetKeyCount(MOD_SPLINE), 0);
  EXPECT_EQ(_modKeyIndex(nullptr, 0, nullptr), -1);
  _modRegAddKey(MOD_SPLINE, "left", "for modTerm to free");
}

}  // namespace

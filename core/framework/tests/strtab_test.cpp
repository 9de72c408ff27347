#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "platform/win/windialog.h"
#include "platform/win/winpath.h"
#include "testing/scratch.h"
#include "tools/strtab_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The entries are out of order, so the sort check after loading has something to prove. Id 12
// comes twice to tell sub-ids apart, id 7 has an empty text that must not pass for a missing one,
// and 0xFFFFFFF0 becomes -16 as a signed lookup argument.
const std::vector<StrTabEntry> kEntries = {
    {30, 0, "Thirty"}, {12, 3, "Twelve three"}, {12, 0, "Twelve"},           {1, 0, "Caption"},
    {7, 0, ""},        {40, 0, "Ten chars!"},   {0xFFFFFFF0u, 0, "high id"},
};

// Owns one table and frees it on leaving the scope, also when an ASSERT returns early. Copying is
// deleted because two owners would free the same table twice.
struct TablePtr {
  vekSTRTABLE* t;
  explicit TablePtr(vekSTRTABLE* table) : t(table) {}
  ~TablePtr() { vekFreeTable(t); }
  TablePtr(const TablePtr&) = delete;
  TablePtr& operator=(const TablePtr&) = delete;
};

// The image is often a temporary that dies with the calling statement, so a table read later must
// not point into it.
vekSTRTABLE* load(const std::vector<uint8_t>& image) { return _vekLoadTableMemory(image.data(), image.size()); }

// Builds the start of a data chunk by hand: a count, then one record of id, sub-id and text
// length, 4 + 10 = 14 bytes. These fields stay plain and callers append the text themselves, so a
// count or length can promise more than the bytes hold.
std::vector<uint8_t> entryHead(uint32_t count, uint32_t id, uint32_t sub, uint16_t len) {
  std::vector<uint8_t> p;
  strtabPut32(&p, count);
  strtabPut32(&p, id);
  strtabPut32(&p, sub);
  strtabPut16(&p, len);
  return p;
}

}  // namespace

TEST(StringTables, WrittenTablesReadBackWithAndWithoutSubIds) {
  struct Case {
    uint32_t version, seed, step;
  };
  for (const Case& c : {Case{0x20000, 0x12345678, 0x9E3779B9}, Case{0x10000, 0xA5, 3}, Case{0x30001, 0, 0}}) {
    SCOPED_TRACE(c.version);
    TablePtr t(load(StrTabWriter::build(c.version, "English", c.seed, c.step, kEntries)));
    ASSERT_NE(t.t, nullptr);
    // The upper 16 bits decide: 0x20000 gives 2 and 0x30001 gives 3, both with sub-ids, while
    // 0x10000 gives 1, without them.
    bool subIds = (c.version >> 16) != 1;
    EXPECT_STREQ(t.t->language, "English");
    EXPECT_EQ(t.t->keySeed, c.seed);
    EXPECT_EQ(t.t->keyStep, c.step);
    ASSERT_EQ(t.t->count, kEntries.size());
    for (uint32_t i = 1; i < t.t->count; ++i) {
      const vekSTRENTRY& a = t.t->entries[i - 1];
      const vekSTRENTRY& b = t.t->entries[i];
      // Equal pairs must pass, because the table without sub-ids holds (12, 0) twice.
      EXPECT_TRUE(a.id < b.id || (a.id == b.id && a.subId <= b.subId));
    }
    EXPECT_STREQ(_vekGetString(t.t, 30), "Thirty");
    EXPECT_STREQ(_vekGetString(t.t, 7), "");
    EXPECT_STREQ(_vekGetString(t.t, static_cast<int32_t>(0xFFFFFFF0u)), "high id");
    EXPECT_STREQ(_vekGetString(t.t, 31), "???");
    // Without sub-ids both entries of id 12 have sub-id 0; (12, 3) is not there.
    EXPECT_STREQ(_vekGetExString(t.t, 12, 3), subIds ? "Twelve three" : "???");
  }
}

TEST(StringTables, CopyingLookupCutsAndReportsTheFullLength) {
  TablePtr t(load(StrTabWriter::build(0x20000, "Deutsch", 1, 1, kEntries)));
  ASSERT_NE(t.t, nullptr);
  char buf[4];
  // "Ten chars!" is 10 characters plus the terminator, so 11 comes back although buf holds only 3
  // characters and a terminator.
  EXPECT_EQ(vekGetString(t.t, 40, buf, sizeof buf), 11);
  EXPECT_STREQ(buf, "Ten");
  char big[64];
  EXPECT_EQ(vekGetExString(t.t, 12, 3, big, sizeof big), 13);
  EXPECT_STREQ(big, "Twelve three");
  EXPECT_EQ(vekGetString(t.t, 99, big, sizeof big), 0);
  EXPECT_EQ(vekGetString(t.t, 40, big, 0), 0);
  EXPECT_EQ(vekGetString(t.t, 40, nullptr, 10), 0);
  EXPECT_EQ(vekGetString(nullptr, 40, big, sizeof big), 0);  // no current table
  EXPECT_STREQ(_vekGetString(nullptr, 40), "???");
}

TEST(StringTables, ConvertPtrResolvesIdsAndReferences) {
  TablePtr t(load(StrTabWriter::build(0x20000, "English", 77, 5, kEntries)));
  ASSERT_NE(t.t, nullptr);
  vekCurTable = t.t;
  struct Case {
    const char* reference;
    const char* expected;  // null: the reference itself
  };
  const Case cases[] = {
      {"#12", "Twelve"}, {"#12@3", "Twelve three"}, {"#12@0", "Twelve"},
      {"#12x", nullptr}, {"#x", nullptr},           {"#", nullptr},
      {"#12@", nullptr}, {"#12@3z", nullptr},       {"plain", nullptr},
      {"#99", "???"},    {"#99999999999", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    const char* got = vekConvertPtr(c.reference);
    // The null cases compare addresses, not text: vekConvertPtr must hand back the very pointer it
    // was given.
    if (c.expected) EXPECT_STREQ(got, c.expected);
    else EXPECT_EQ(got, c.reference);
  }
  // A pointer whose value is a small number is taken as the id itself. Null reads as 0, and the
  // table has no id 0.
  EXPECT_STREQ(vekConvertPtr(reinterpret_cast<const char*>(static_cast<uintptr_t>(12))), "Twelve");
  EXPECT_STREQ(vekConvertPtr(nullptr), "???");
  vekFreeTable(t.t);  // freeing the current table clears it
  t.t = nullptr;
  EXPECT_EQ(vekCurTable, nullptr);
  EXPECT_STREQ(vekConvertPtr("#12"), "???");
}

// Every lookup of an absent id counts once a call; the ids are kept once
// each, in the order first missed; found texts, the question and a call
// without a buffer count nothing; the clear starts afresh.
TEST(StringTables, MissesAreCountedAndTheirIdsKept) {
  TablePtr t(load(StrTabWriter::build(0x20000, "English", 9, 4, kEntries)));
  ASSERT_NE(t.t, nullptr);
  // Earlier tests in the same process may have missed ids too, so the count has to start from zero
  // here.
  vekClearStringMisses();
  char buf[16];
  EXPECT_STREQ(_vekGetString(t.t, 30), "Thirty");
  EXPECT_EQ(vekGetExString(t.t, 12, 3, buf, sizeof buf), 13);
  EXPECT_TRUE(vekHasString(t.t, 7, 0));
  EXPECT_FALSE(vekHasString(t.t, 31, 0));
  EXPECT_EQ(vekGetString(t.t, 31, nullptr, 4), 0);
  EXPECT_EQ(vekStringMisses(nullptr, 0), 0);

  EXPECT_STREQ(_vekGetString(t.t, 31), "???");
  EXPECT_EQ(vekGetString(t.t, 99, buf, sizeof buf), 0);
  // Id 30 exists, but not with sub-id 2; the miss is listed under the plain id 30.
  EXPECT_STREQ(_vekGetExString(t.t, 30, 2), "???");
  EXPECT_STREQ(_vekGetString(t.t, 31), "???");
  vekCurTable = nullptr;
  EXPECT_STREQ(vekConvertPtr("#5"), "???");  // no table: every lookup misses
  int32_t ids[8] = {};
  // The misses are 31, 99, 30, 31 and 5: five calls but four listed ids, as the second 31 is not
  // listed again.
  EXPECT_EQ(vekStringMisses(ids, 8), 5);
  EXPECT_EQ(ids[0], 31);
  EXPECT_EQ(ids[1], 99);
  EXPECT_EQ(ids[2], 30);
  EXPECT_EQ(ids[3], 5);
  EXPECT_EQ(ids[4], 0);  // four distinct ids: the fifth word untouched
  int32_t one[1] = {};
  EXPECT_EQ(vekStringMisses(one, 1), 5);  // only as many as asked for
  EXPECT_EQ(one[0], 31);

  vekClearStringMisses();
  EXPECT_EQ(vekStringMisses(ids, 8), 0);
  // Past the kept ids the count goes on and the list stays full.
  for (int32_t i = 0; i < VEKSTR_MISSES_KEPT + 5; ++i) _vekGetString(t.t, 1000 + i);
  // The five spare slots hold -1, so a write past the kept ids would show.
  std::vector<int32_t> kept(VEKSTR_MISSES_KEPT + 5, -1);
  EXPECT_EQ(vekStringMisses(kept.data(), static_cast<int32_t>(kept.size())), VEKSTR_MISSES_KEPT + 5);
  EXPECT_EQ(kept[VEKSTR_MISSES_KEPT - 1], 1000 + VEKSTR_MISSES_KEPT - 1);
  EXPECT_EQ(kept[VEKSTR_MISSES_KEPT], -1);
  vekClearStringMisses();
}

TEST(StringTables, BadTablesDoNotLoad) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases;
  {
    StrTabWriter w;  // no language
    w.header(0x20000);
    w.key(1, 2);
    w.data(kEntries);
    cases.push_back({"no language", w.bytes()});
  }
  {
    StrTabWriter w;  // count 0
    w.header(0x20000);
    w.key(1, 2);
    w.language("English");
    w.data({});
    cases.push_back({"count 0", w.bytes()});
  }
  {
    StrTabWriter w;  // no header
    w.key(1, 2);
    w.language("English");
    w.data(kEntries);
    cases.push_back({"no header", w.bytes()});
  }
  {
    StrTabWriter w;  // data before the key
    w.header(0x20000);
    w.data(kEntries);
    cases.push_back({"no key", w.bytes()});
  }
  {
    StrTabWriter w;  // a text running past the text block
    w.header(0x20000);
    w.key(1, 2);
    w.language("English");
    std::vector<uint8_t> p = entryHead(1, 5, 0, 50);
    std::vector<uint8_t> text = w.scramble({'a', 'b', 0});
    p.insert(p.end(), text.begin(), text.end());
    w.chunk('VEKD', p);
    cases.push_back({"text past its block", w.bytes()});
  }
  {
    StrTabWriter w;  // a count whose records would need far more than the chunk
    w.header(0x20000);
    w.key(1, 2);
    w.language("English");
    w.chunk('VEKD', entryHead(0xFFFFFFFFu, 5, 0, 1));
    cases.push_back({"huge count", w.bytes()});
  }
  {
    StrTabWriter w;  // 0x1999999A x 10 wraps to 4 in 32 bits
    w.header(0x20000);
    w.key(1, 2);
    w.language("English");
    // Only 4 + 10 + 1 bytes are present. A size worked out in 32 bits would come to 4 and seem to
    // fit; only a wider product or a division shows that the records cannot.
    std::vector<uint8_t> p = entryHead(0x1999999Au, 5, 0, 1);
    p.push_back(0);
    w.chunk('VEKD', p);
    cases.push_back({"count that wraps in 32 bits", w.bytes()});
  }
  {
    StrTabWriter w;  // a text whose last byte is not 0
    w.header(0x20000);
    w.key(9, 4);
    w.language("English");
    std::vector<uint8_t> p = entryHead(1, 5, 0, 2);
    // The stated length of 2 matches the bytes present, so the missing terminator is all that can
    // reject this image.
    std::vector<uint8_t> text = w.scramble({'a', 'b'});
    p.insert(p.end(), text.begin(), text.end());
    w.chunk('VEKD', p);
    cases.push_back({"unterminated text", w.bytes()});
  }
  {
    StrTabWriter w;  // language chunk longer than 72
    w.header(0x20000);
    w.key(1, 2);
    w.language(std::string(70, 'L'));
    w.data(kEntries);
    cases.push_back({"language too long", w.bytes()});
  }
  {
    std::vector<uint8_t> img = StrTabWriter::build(0x20000, "English", 3, 4, kEntries);
    img.resize(img.size() - 3);
    cases.push_back({"cut short", img});
  }
  {
    std::vector<uint8_t> img = StrTabWriter::build(0x20000, "English", 3, 4, kEntries);
    // Byte 4 comes right after the four-character tag and is the low byte of the chunk length.
    img[4] = 4;  // header chunk shorter than its own tag and length
    cases.push_back({"chunk length below 8", img});
  }
  {
    StrTabWriter w;  // two data chunks
    w.header(0x20000);
    w.key(1, 2);
    w.language("English");
    w.data(kEntries);
    w.data(kEntries);
    cases.push_back({"second data chunk", w.bytes()});
  }
  cases.push_back({"empty", {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vekSTRTABLE* t = load(c.image);
    EXPECT_EQ(t, nullptr);
    vekFreeTable(t);
  }
}

TEST(StringTables, UnknownChunksAreSkippedAndTheKeyRunsAcrossChunks) {
  StrTabWriter w;
  w.chunk('XTRA', {1, 2, 3});
  w.header(0x20000);
  w.key(0xFFFFFFF0u, 0x11);
  // The literal is split because a hex escape takes every hex digit that follows, and the a after
  // \xE7 would be read as one.
  w.language(
      "Fran\xE7"
      "ais");
  w.chunk('JUNK', {});
  w.data(kEntries);
  std::vector<uint8_t> image = w.bytes();
  image.push_back(0xEE);  // a trailing scrap shorter than a chunk header ends the file
  TablePtr t(load(image));
  ASSERT_NE(t.t, nullptr);
  EXPECT_STREQ(t.t->language,
               "Fran\xE7"
               "ais");
  EXPECT_STREQ(_vekGetString(t.t, 1), "Caption");

  std::string path = drovak::testing::scratchPath("Lang/English.TBL");
  winMkdirs((path.substr(0, path.rfind('/'))).c_str());
  ASSERT_TRUE(w.save(path.c_str()));
  TablePtr fromFile(vekLoadTable(path.c_str()));
  ASSERT_NE(fromFile.t, nullptr);
  EXPECT_STREQ(_vekGetString(fromFile.t, 30), "Thirty");
  EXPECT_EQ(vekLoadTable((path + ".none").c_str()), nullptr);
  EXPECT_EQ(vekLoadTable(nullptr), nullptr);
}

TEST(StringTables, DialogStringsSetCaptionAndControlsById) {
  TablePtr t(load(StrTabWriter::build(0x20000, "English", 5, 6, kEntries)));
  ASSERT_NE(t.t, nullptr);
  winDIALOG* d = winDialogCreate("old caption");
  winDialogAddControl(d, 12, WIN_CTL_TEXT, "old 12");
  winDialogAddControl(d, 13, WIN_CTL_BUTTON, "keeps");
  winDialogAddControl(d, 30, WIN_CTL_CHECK, "old 30");
  vekSetDialogStrings(d, nullptr);  // no table: nothing changes
  std::string text;
  winGetItemText(d, 12, &text);
  EXPECT_EQ(text, "old 12");
  vekSetDialogStrings(d, t.t);
  // Item 0 reads the dialog's caption, whose new text comes from table id 1.
  winGetItemText(d, 0, &text);
  EXPECT_EQ(text, "Caption");
  winGetItemText(d, 12, &text);
  EXPECT_EQ(text, "Twelve");
  winGetItemText(d, 13, &text);
  EXPECT_EQ(text, "keeps");
  winGetItemText(d, 30, &text);
  EXPECT_EQ(text, "Thirty");
  winDialogDestroy(d);
}

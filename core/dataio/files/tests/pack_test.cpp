// Tests of pack files written with the pack writer and read back, of damaged
// packs being refused, and of file search over packs and disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/dataio/files/tiofiles.h"
#include "core/dataio/text/tiotext.h"
#include "core/framework/vek.h"
#include "platform/win/winpath.h"
#include "testing/scratch.h"

namespace {

// One entry to be written by writePack. The tests brace-initialise it, so the field order of name,
// contents and flags has to stay.
struct PackFile {
  std::string name;
  std::string data;
  uint32_t flags;
};

// Collects errors and warnings alike, in the order they arrive. It lives outside the fixture
// because the callbacks are lambdas without captures and could not reach a member. SetUp clears
// it, so front() is the first message of the running test and back() the latest.
std::vector<std::string> g_errors;

// Fixture that gives each test an initialised library, an empty message list and the scratch path.
// Tests write a pack with writePack, may patch its bytes through load and save, register it with
// tioPackLoadRoot, and then look at it through ordinary file names with readByName.
class Packs : public ::testing::Test {
 protected:
  std::string dir_;
  void SetUp() override {
    ASSERT_EQ(tioInit(), 1);
    g_errors.clear();
    // Both callbacks only record the text, so a test that provokes errors on purpose can go on and
    // inspect the wording.
    tioSetErrorCB([](const char* t) {
      g_errors.push_back(t);
      return 1;
    });
    tioSetWarningCB([](const char* t) {
      g_errors.push_back(t);
      return 1;
    });
    dir_ = drovak::testing::scratchPath("packs");
    // Creates data and data/textures in one call. The first test later puts a loose file into the
    // deeper folder.
    winMkdirs((dir_ + "/data/textures").c_str());
  }
  void TearDown() override {
    // Packs are released before the tioTerm that balances the tioInit in SetUp. A test that calls
    // tioInit or tioTerm itself must leave exactly one tioInit open for this call.
    tioPackFreeRoot(nullptr);
    tioTerm(0);
  }
  // Follows the order the writer asks for: declare every entry, store the header, store the
  // contents by ascending index, close. Returns false at the first step that fails. The
  // description is always "test pack", a text that StoredPasswordReplacesTheGivenOne relies on.
  bool writePack(const std::string& path, const char* password, const std::vector<PackFile>& files) {
    tioPACK* p = tioPackInitFile(path.c_str(), password, "test pack");
    if (!p) return false;
    // Only names and flags are given here. The sizes become known later, when each entry's bytes
    // are stored.
    for (const auto& f : files)
      if (tioPackAddFile(p, f.name.c_str(), f.flags) < 0) return false;
    if (tioPackStoreHeader(p) != 1) return false;
    for (size_t i = 0; i < files.size(); ++i) {
      // The store call takes a writable pointer, so it gets a copy. Comparing that copy afterwards
      // shows whether scrambling was done in the caller's buffer.
      std::string copy = files[i].data;
      if (tioPackStoreFile(p, static_cast<int>(i), copy.data(), static_cast<int>(copy.size())) != 1) return false;
      if (copy != files[i].data) return false;  // the caller's bytes stay as they were
    }
    return tioPackCloseFile(p) == 1;
  }
  std::string readByName(const std::string& name, int mode = 5) {
    tioHANDLE* h = tioInitFile(name.c_str(), mode);
    if (!h) return "<none>";
    std::string out;
    // An int rather than a char, so that a data byte of 0xFF stays distinct from the negative
    // value that ends the loop.
    int c;
    while ((c = tiohbReadByte(h)) >= 0) out.push_back(static_cast<char>(c));
    tiohTermHandle(h);
    return out;
  }
  // Fetches the raw bytes of a file, for searching or patching a pack as it is stored. The loaded
  // block is released with vekFree once it has been copied into the vector.
  std::vector<unsigned char> load(const std::string& path) {
    int size = 0;
    unsigned char* d = static_cast<unsigned char*>(tiobLoadMemory(path.c_str(), &size));
    std::vector<unsigned char> v(d, d + size);
    vekFree(d);
    return v;
  }
  // An ASSERT inside a helper leaves only the helper. After a failed save the calling test is
  // marked as failed but keeps running.
  void save(const std::string& path, const std::vector<unsigned char>& v) {
    ASSERT_EQ(tiobSaveMemory(path.c_str(), v.data(), static_cast<int>(v.size())), 1);
  }
};

}  // namespace

// Covers the normal round trip with a password: one plain entry, one scrambled and one empty, then
// the choice between packed and loose files.
TEST_F(Packs, WrittenAndReadBackPlainAndScrambled) {
  std::string pak = dir_ + "/data/main.pak";
  std::string secret = "scrambled text that must not appear in clear";
  ASSERT_TRUE(writePack(pak, "Secret",
                        {{"textures\\a.pxa", "plain bytes", 0},
                         {"textures/Deep/b.txt", secret, TIO_PACK_SCRAMBLED},
                         {"empty.txt", "", 0}}));
  std::vector<unsigned char> raw = load(pak);
  // std::search returns the end iterator when nothing matches, so equality with raw.end() means
  // the clear text is absent from the file.
  EXPECT_EQ(std::search(raw.begin(), raw.end(), secret.begin(), secret.end()), raw.end());
  EXPECT_EQ(std::search(raw.begin(), raw.end(), std::begin("Secret"), std::end("Secret") - 1), raw.end());

  ASSERT_NE(tioPackLoadRoot(pak.c_str(), "Secret"), nullptr) << (g_errors.empty() ? "" : g_errors.back());
  // The pack was written with "textures\\a.pxa". Asking for "textures/A.PXA" shows that neither
  // letter case nor the kind of slash matters in the lookup, and the next line does the same for
  // the folder part of the path.
  EXPECT_EQ(readByName(dir_ + "/data/textures/A.PXA"), "plain bytes");
  EXPECT_EQ(readByName(dir_ + "\\DATA\\textures\\deep\\B.txt"), secret);
  EXPECT_EQ(readByName(dir_ + "/data/empty.txt"), "");
  EXPECT_EQ(readByName(dir_ + "/data/textures/none.pxa"), "<none>");
  EXPECT_EQ(readByName(dir_ + "/datax/textures/a.pxa"), "<none>");  // not below the pack's folder

  // A packed file is preferred to a loose one unless packs are bypassed.
  std::string loose = dir_ + "/data/textures/a.pxa";
  // The loose file has the same path as the packed entry but different contents, so the text read
  // back tells which of the two was opened.
  ASSERT_EQ(tiobSaveMemory(loose.c_str(), "loose", 5), 1);
  EXPECT_EQ(readByName(loose), "plain bytes");
  EXPECT_EQ(readByName(loose, 5 | 0x80000), "loose");
  EXPECT_EQ(tioPackFreeRoot(nullptr), 1);
  EXPECT_EQ(readByName(loose), "loose");
}

// Counts the users of the library. SetUp makes one and the extra tioInit a second; the first
// tioTerm leaves one, so the pack still answers, and the second leaves none, which closes it. The
// last tioInit brings the count back to one for TearDown.
TEST_F(Packs, LastTermClosesEveryPack) {
  std::string pak = dir_ + "/term.pak";
  ASSERT_TRUE(writePack(pak, nullptr, {{"t.txt", "packed", 0}}));
  ASSERT_NE(tioPackLoadRoot(pak.c_str(), nullptr), nullptr);
  ASSERT_EQ(tioInit(), 1);  // a second user: packs stay
  tioTerm(0);
  EXPECT_EQ(readByName(dir_ + "/t.txt"), "packed");
  tioTerm(0);
  ASSERT_EQ(tioInit(), 1);
  EXPECT_EQ(readByName(dir_ + "/t.txt"), "<none>");
}

// With a null password the scrambled flag leaves the bytes unchanged. The text must therefore be
// found in the raw file and still read back correctly through the pack.
TEST_F(Packs, EmptyPasswordStoresFlaggedEntriesClear) {
  std::string pak = dir_ + "/clear.pak";
  ASSERT_TRUE(writePack(pak, nullptr, {{"x.txt", "same bytes", TIO_PACK_SCRAMBLED}}));
  std::vector<unsigned char> raw = load(pak);
  std::string same = "same bytes";
  EXPECT_NE(std::search(raw.begin(), raw.end(), same.begin(), same.end()), raw.end());
  ASSERT_NE(tioPackLoadRoot(pak.c_str(), nullptr), nullptr);
  EXPECT_EQ(readByName(dir_ + "/x.txt"), "same bytes");
}

// Contents must be stored in the order the entries were added. A refused call returns 0 and leaves
// the writer usable, so the missing entries can still be supplied.
TEST_F(Packs, WriterRefusesOutOfOrderStores) {
  tioPACK* p = tioPackInitFile((dir_ + "/order.pak").c_str(), nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  // The return value is the index of the new entry, counted from 0. The store calls below use
  // these numbers.
  ASSERT_EQ(tioPackAddFile(p, "a", 0), 0);
  ASSERT_EQ(tioPackAddFile(p, "b", 0), 1);
  ASSERT_EQ(tioPackAddFile(p, "c", 0), 2);
  ASSERT_EQ(tioPackStoreHeader(p), 1);
  char byte = 'x';
  EXPECT_EQ(tioPackStoreFile(p, 0, &byte, 1), 1);
  // Entry 1 is next, so index 2 is refused. The following call with index 1 succeeds, which shows
  // that the refusal did not disturb the sequence.
  EXPECT_EQ(tioPackStoreFile(p, 2, &byte, 1), 0);
  EXPECT_EQ(tioPackStoreFile(p, 1, &byte, 1), 1);
  EXPECT_EQ(tioPackCloseFile(p), 0);  // one entry missing
  // The failed close did not release the writer: the same pointer takes the last entry and then
  // closes with 1.
  EXPECT_EQ(tioPackStoreFile(p, 2, &byte, 1), 1);
  EXPECT_EQ(tioPackCloseFile(p), 1);
}

// Loading one file repeatedly takes a new slot each time, which fills the table without writing
// many packs.
TEST_F(Packs, TableHoldsTwentyPacks) {
  std::string pak = dir_ + "/one.pak";
  ASSERT_TRUE(writePack(pak, nullptr, {{"one.txt", "1", 0}}));
  std::vector<tioPACK*> open;
  for (int i = 0; i < TIO_PACK_MAX; ++i) open.push_back(tioPackLoadRoot(pak.c_str(), nullptr));
  for (tioPACK* p : open) EXPECT_NE(p, nullptr);
  // With TIO_PACK_MAX packs open, one more load must return null, while the packs already loaded
  // go on serving files.
  EXPECT_EQ(tioPackLoadRoot(pak.c_str(), nullptr), nullptr);
  EXPECT_EQ(readByName(dir_ + "/one.txt"), "1");
  EXPECT_EQ(tioPackFreeRoot(open[3]), 1);
  // The slot was emptied by the call before, so freeing the same pack again finds nothing and
  // returns 0.
  EXPECT_EQ(tioPackFreeRoot(open[3]), 0);
}

// Takes one good pack, breaks a single property per case and expects the load to fail. The last
// part damages only one entry's data, which must not stop the pack from loading.
TEST_F(Packs, DamagedPacksAreRefused) {
  std::string good = dir_ + "/good.pak";
  ASSERT_TRUE(writePack(good, nullptr, {{"dir\\file.txt", "0123456789", 0}, {"two.txt", "ab", 0}}));
  const std::vector<unsigned char> base = load(good);
  // Finds the first place where a 16-bit id is stored low byte first: 0x3012 is looked for as the
  // bytes 12 30. Returns base.size() when there is none.
  auto find16 = [&](uint16_t id) {
    for (size_t i = 0; i + 1 < base.size(); ++i)
      if (base[i] == (id & 0xFF) && base[i + 1] == (id >> 8)) return i;
    return base.size();
  };
  // Overwrites four bytes, low byte first, so 0x40000000 becomes 00 00 00 40. The caller must make
  // sure that at + 3 lies inside the vector.
  auto put32 = [](std::vector<unsigned char>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + static_cast<size_t>(i)] = static_cast<unsigned char>(x >> (8 * i));
  };
  // These are positions of chunk headers. A header is a 2-byte id and a 4-byte field, so the
  // payload starts 6 bytes further on, hence the "+ 6" in the cases. As the first match counts,
  // size and offset belong to the first entry.
  size_t namesSize = find16(0x3012), dir = find16(0x0613), size = find16(0x3022), offset = find16(0x3023);
  ASSERT_LT(offset, base.size());
  struct Case {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> damage;
  } cases[] = {
      {"wrong root id", [](auto& v) { v[0] = 0x11; }},
      {"truncated", [](auto& v) { v.resize(v.size() / 2); }},
      {"root end past the file", [&](auto& v) { put32(v, 2, static_cast<uint32_t>(v.size() + 100)); }},
      {"entry size past the file", [&](auto& v) { put32(v, size + 6, 0xFFFFFFFFu); }},
      {"entry offset past the file", [&](auto& v) { put32(v, offset + 6, static_cast<uint32_t>(v.size())); }},
      {"names larger than declared", [&](auto& v) { put32(v, namesSize + 6, 3); }},
      {"directory before names size",
       [&](auto& v) {
         // Turns the id 0x3012 into 0x3999, so the reader meets the directory without having seen
         // a names size.
         v[namesSize] = 0x99;
         v[namesSize + 1] = 0x39;
       }},
      {"entry count too large", [&](auto& v) { put32(v, dir + 6, 0x40000000); }},
      {"empty", [](auto& v) { v.clear(); }},
  };
  for (const auto& c : cases) {
    // Each case starts from the undamaged bytes, so damage does not add up and a failure points to
    // one cause.
    std::vector<unsigned char> bad = base;
    c.damage(bad);
    std::string path = dir_ + "/bad.pak";
    save(path, bad);
    tioPACK* p = tioPackLoadRoot(path.c_str(), nullptr);
    EXPECT_EQ(p, nullptr) << c.what;
    if (p) tioPackFreeRoot(p);
  }
  // An entry whose data chunk header was damaged is skipped; the disk is tried instead.
  std::vector<unsigned char> bad = base;
  // Rebuilds the 32-bit file position of the first entry's data, low byte first. The top byte is
  // widened to unsigned before the shift so that it cannot run into the sign bit of an int.
  uint32_t dataAt = static_cast<uint32_t>(bad[offset + 6] | bad[offset + 7] << 8 | bad[offset + 8] << 16 |
                                          static_cast<uint32_t>(bad[offset + 9]) << 24);
  // XOR with 0xFF flips all eight bits, so the id differs from the right one whatever its value
  // was.
  bad[dataAt] ^= 0xFF;
  save(dir_ + "/bad.pak", bad);
  ASSERT_NE(tioPackLoadRoot((dir_ + "/bad.pak").c_str(), nullptr), nullptr);
  // No such file exists on disk either, so the fallback finds nothing. The second entry's data was
  // not touched and must still be readable.
  EXPECT_EQ(readByName(dir_ + "/dir/file.txt"), "<none>");
  EXPECT_EQ(readByName(dir_ + "/two.txt"), "ab");
}

// writePack is given "test pack" as password as well as description. Changing the id of the
// description chunk therefore gives the pack a stored password that matches its scrambling, and
// loading with "wrong" must still yield the clear text.
TEST_F(Packs, StoredPasswordReplacesTheGivenOne) {
  std::string pak = dir_ + "/stored.pak";
  ASSERT_TRUE(writePack(pak, "test pack", {{"s.txt", "hidden words", TIO_PACK_SCRAMBLED}}));
  std::vector<unsigned char> v = load(pak);
  // The root header takes 2 + 4 bytes and the version is a 4-byte float, so the next chunk's id
  // starts at byte 10.
  ASSERT_EQ(v[10], 0x11);  // the description chunk follows the root header and version
  ASSERT_EQ(v[11], 0x40);
  v[10] = 0x14;  // ... and becomes a password chunk holding the same text
  save(pak, v);
  ASSERT_NE(tioPackLoadRoot(pak.c_str(), "wrong"), nullptr);
  EXPECT_EQ(readByName(dir_ + "/s.txt"), "hidden words");
}

// An unexpected chunk inside the directory is reported but does not make the load fail. Only the
// entries from that point on are lost.
TEST_F(Packs, ForeignChunkEndsTheDirectory) {
  std::string pak = dir_ + "/foreign.pak";
  ASSERT_TRUE(writePack(pak, nullptr, {{"one.txt", "1", 0}, {"two.txt", "2", 0}}));
  std::vector<unsigned char> v = load(pak);
  size_t dir = 0;
  while (dir + 1 < v.size() && !(v[dir] == 0x13 && v[dir + 1] == 0x06)) ++dir;
  // The directory has a 6-byte chunk header followed by a 4-byte entry count, which puts the first
  // entry's id at dir + 10. It reads 20 02, that is 0x0220.
  ASSERT_EQ(v[dir + 10], 0x20);  // the first entry chunk follows the directory header
  ASSERT_EQ(v[dir + 11], 0x02);
  // Changes the id to 0x0221, the value the message is expected to name.
  v[dir + 10] = 0x21;
  save(pak, v);
  ASSERT_NE(tioPackLoadRoot(pak.c_str(), nullptr), nullptr);
  ASSERT_FALSE(g_errors.empty());
  EXPECT_NE(g_errors.front().find("Wrong chunk ID 0x00000221: 0x00000220 expected"), std::string::npos)
      << g_errors.front();
  // Reading stops at the foreign chunk: the entries after it are not read.
  EXPECT_EQ(readByName(dir_ + "/two.txt"), "<none>");
}

TEST_F(Packs, SecondDirectoryIsRefused) {
  // Built chunk by chunk: root, names size, an empty directory, optionally a second one.
  auto build = [&](const std::string& path, bool twice) {
    // The file is written with the plain chunk functions because the pack writer offers no way to
    // produce two directories.
    tioHANDLE* w = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY | TIO_NOPACK);
    ASSERT_NE(w, nullptr);
    tiohbCHUNK root, d1, d2;
    tiohbWriteChunk(w, &root, 0x5210, 0);
    tiohbWriteFloat(w, 1.0f);
    tiohbChWriteDWord(w, 0x3012, 0);
    tiohbWriteChunk(w, &d1, 0x0613, 0);
    // A chunk is updated after its contents have been written, the inner ones first and the root
    // last, since the root encloses them all.
    tiohbUpdateChunk(w, &d1);
    if (twice) {
      tiohbWriteChunk(w, &d2, 0x0613, 0);
      tiohbUpdateChunk(w, &d2);
    }
    tiohbUpdateChunk(w, &root);
    ASSERT_EQ(tiohTermHandle(w), 1);
  };
  build(dir_ + "/once.pak", false);
  build(dir_ + "/twice.pak", true);
  // The control case: a pack with a single empty directory loads. The refusal of the other file
  // can then only come from its second directory.
  tioPACK* once = tioPackLoadRoot((dir_ + "/once.pak").c_str(), nullptr);
  EXPECT_NE(once, nullptr);
  EXPECT_EQ(tioPackLoadRoot((dir_ + "/twice.pak").c_str(), nullptr), nullptr);
  ASSERT_FALSE(g_errors.empty());
  EXPECT_NE(g_errors.back().find("misplaced directory"), std::string::npos) << g_errors.back();
  tioPackFreeRoot(once);
}

// Sets up a folder that holds both a loaded pack and loose files, then checks which names a mask
// finds, in what order and with which flags.
TEST_F(Packs, SearchListsPackEntriesThenDisk) {
  std::string folder = dir_ + "/search";
  winMkdirs((folder + "/sub").c_str());
  ASSERT_TRUE(writePack(
      folder + "/s.pak", nullptr,
      {{"p1.dat", "1", 0}, {"other.txt", "2", 0}, {"P2.DAT", "3", TIO_PACK_SCRAMBLED}, {"sub\\p3.dat", "4", 0}}));
  ASSERT_EQ(tiobSaveMemory((folder + "/disk.dat").c_str(), "d", 1), 1);
  ASSERT_EQ(tiobSaveMemory((folder + "/.hidden.dat").c_str(), "h", 1), 1);
  // A folder whose name fits the mask, to show that directories are listed too and carry their own
  // flag.
  winMkdirs((folder + "/folder.dat").c_str());
  ASSERT_NE(tioPackLoadRoot((folder + "/s.pak").c_str(), nullptr), nullptr);

  tioFINDDATA fd;
  tioFINDSEARCH* s = tioFindFirstFile((folder + "/*.dat").c_str(), &fd);
  ASSERT_NE(s, nullptr);
  std::vector<std::pair<std::string, uint32_t>> got;
  // tioFindFirstFile has already filled fd with the first match, so it is recorded before the
  // first call for the next one.
  do got.emplace_back(fd.name, fd.flags);
  while (tioFindNextFile(s, &fd));
  EXPECT_EQ(tioFindClose(s), 1);
  // Pack entries come first, in the order they were added and with their stored spelling.
  // other.txt does not fit the mask, and sub\p3.dat lies one folder deeper, so neither is listed.
  std::vector<std::pair<std::string, uint32_t>> expect = {{"p1.dat", 0},
                                                          {"P2.DAT", TIO_PACK_SCRAMBLED},
                                                          {".hidden.dat", TIO_FA_HIDDEN},
                                                          {"disk.dat", 0},
                                                          {"folder.dat", TIO_FA_DIRECTORY}};
  EXPECT_EQ(got, expect);

  EXPECT_EQ(tioFindFirstFile((folder + "/*.none").c_str(), &fd), nullptr);
  EXPECT_EQ(tioFindFirstFile((folder + "/*.da").c_str(), &fd), nullptr);  // whole names only
  s = tioFindFirstFile((folder + "/*k.DAT").c_str(), &fd);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(fd.name, "disk.dat");
  tioFindClose(s);
  // The folder part of a mask is matched without case as well: SUB finds the packed sub\p3.dat.
  // The folder on disk is empty, so there is no second match.
  s = tioFindFirstFile((folder + "/SUB/*.DAT").c_str(), &fd);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(fd.name, "p3.dat");
  EXPECT_EQ(tioFindNextFile(s, &fd), 0);
  tioFindClose(s);
  EXPECT_EQ(tioFindClose(nullptr), 0);

  // A plain name (no wildcard) finds its one file without case, as on disk.
  struct Plain {
    const char* mask;
    const char* name;  // nullptr: nothing found
    uint32_t flags;
  };
  // The rows that must fail are a name cut short, a folder that does not exist, and the entries
  // "." and "..".
  for (const Plain& c : {Plain{"/DISK.dat", "disk.dat", 0}, Plain{"/Folder.DAT", "folder.dat", TIO_FA_DIRECTORY},
                         Plain{"/.HIDDEN.dat", ".hidden.dat", TIO_FA_HIDDEN}, Plain{"/s.pak", "s.pak", 0},
                         Plain{"/disk.da", nullptr, 0}, Plain{"/none/disk.dat", nullptr, 0},
                         Plain{"/.", nullptr, 0}, Plain{"/..", nullptr, 0}}) {
    s = tioFindFirstFile((folder + c.mask).c_str(), &fd);
    if (!c.name) {
      EXPECT_EQ(s, nullptr) << c.mask;
      continue;
    }
    ASSERT_NE(s, nullptr) << c.mask;
    EXPECT_STREQ(fd.name, c.name);
    EXPECT_EQ(fd.flags, c.flags) << c.mask;
    // A name without a wildcard gives exactly one result, so the search must end here.
    EXPECT_EQ(tioFindNextFile(s, &fd), 0) << c.mask;
    tioFindClose(s);
  }
}

// An include named with a forward slash and small letters must reach the entry stored as
// parts\Inner.txt, even though a loose file of that name exists.
TEST_F(Packs, IncludesAreFoundInPacksFirst) {
  std::string folder = dir_ + "/inc";
  winMkdirs((folder + "/parts").c_str());
  ASSERT_TRUE(writePack(folder + "/parts.pak", nullptr, {{"parts\\Inner.txt", "packed\n", 0}}));
  ASSERT_EQ(tiobSaveMemory((folder + "/parts/inner.txt").c_str(), "loose\n", 6), 1);
  std::string main = "#include \"parts/inner.txt\"\nlast\n";
  ASSERT_EQ(tiobSaveMemory((folder + "/main.txt").c_str(), main.data(), static_cast<int>(main.size())), 1);
  ASSERT_NE(tioPackLoadRoot((folder + "/parts.pak").c_str(), nullptr), nullptr);
  tioHANDLE* h = tioInitFile((folder + "/main.txt").c_str(), 0x1001);
  ASSERT_NE(h, nullptr);
  tiohSetCStyle(h);
  // Takes the first word of each line. "packed" shows where the include came from, and "last" that
  // reading goes on in the outer file after the included one ends.
  std::vector<std::string> words;
  while (tiohReadLine(h)) words.push_back(tiohReadWord(h, nullptr));
  tiohTermHandle(h);
  EXPECT_EQ(words, (std::vector<std::string>{"packed", "last"}));
}

#include "core/framework/vekcfg.h"
#include "platform/win/winbox.h"
#include "platform/win/winpath.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string scratch(const char* name) { return drovak::testing::scratchDir("cfg") + "/" + name; }

std::vector<uint8_t> readAll(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = winFopen(path.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return out;
}

void writeAll(const std::string& path, const std::vector<uint8_t>& data) {
  ASSERT_TRUE(winWriteFileAtomic(path.c_str(), data.data(), data.size()));
}

// The permission bits of a file, -1 when it cannot be stat'ed.
int modeOf(const std::string& path) {
  struct stat st;
  return winStat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

size_t find(const std::vector<uint8_t>& hay, const std::string& needle) {
  std::vector<uint8_t> bytes(needle.begin(), needle.end());
  auto it = std::search(hay.begin(), hay.end(), bytes.begin(), bytes.end());
  EXPECT_NE(it, hay.end()) << needle;
  return it == hay.end() ? 0 : static_cast<size_t>(it - hay.begin());
}

struct Missing {
  vekPtrInt kind;
  std::string section, key;
};
std::vector<Missing> g_missing;
void missingCB(vekPtrInt kind, const char* section, const char* key) {
  g_missing.push_back({kind, section ? section : "(null)", key ? key : "(null)"});
}

std::vector<std::string> g_warnings;
int warningCB(const char* t) {
  g_warnings.emplace_back(t ? t : "");
  return 1;
}

// Some warning names every one of the texts.
bool warned(std::initializer_list<std::string> texts) {
  for (const std::string& w : g_warnings) {
    bool all = true;
    for (const std::string& t : texts) all = all && w.find(t) != std::string::npos;
    if (all) return true;
  }
  return false;
}

struct Call {
  std::string name;
  int32_t op;
  vekPtrInt data;
};
std::vector<Call> g_calls;
int32_t g_getAnswer = 0;
int32_t valueCB(vekCFGVALUE* v, int32_t op, vekPtrInt data) {
  g_calls.push_back({v->name, op, data});
  if (op == VEKCFG_OP_GET && g_getAnswer) {
    *reinterpret_cast<int32_t*>(data) = g_getAnswer;
    return 1;
  }
  return 0;
}

// One value of each type in section "Video" (and one in "Sound").
void fillStore(vekPtrInt kind) {
  ASSERT_EQ(vekCfgAddSection(kind, "Video"), 1);
  ASSERT_EQ(vekCfgAddSection(kind, "Sound"), 1);
  vekCFGVALUE* v = vekCfgAddInt(kind, "Video", "Width");
  ASSERT_NE(v, nullptr);
  vekCfgSetValueInfo(v, 7, 9, 0x0100, nullptr);
  vekCfgSetDefault(v, 640);
  vekCfgSetInt(kind, "Video", "Width", -1024);
  vekCfgSetDefault(vekCfgAddFloat(kind, "Video", "Gamma"), 1.25);
  vekCfgAddString(kind, "Video", "Driver", 40);
  vekCfgSetString(kind, "Video", "Driver", "OpenGL \xE9t\xE9");
  vekCfgAddString(kind, "Video", "Empty", 10);  // a string without text
  vekCfgAddBinary(kind, "Video", "Blob", 8);
  const uint8_t blob[5] = {0, 1, 2, 0xFF, 0};
  vekCfgSetBinary(kind, "Video", "Blob", blob, 5);
  // Vector values only come from files; make them as the reader would.
  for (auto [name, type, n] : {std::tuple{"Pos2", VEKCFG_VEC2, 2}, std::tuple{"Pos3", VEKCFG_VEC3, 3}}) {
    vekCFGVALUE* vec = vekCfgFindValue(vekCfgFindSection(kind, "Video"), name, 1);
    vec->type = type;
    vec->size = static_cast<uint16_t>(n * 4);
    vec->data.block = vekMalloc(vec->size);
    const float f[3] = {1.5f, -2.0f, 1e30f};
    std::memcpy(vec->data.block, f, vec->size);
  }
  vekCfgAddInt(kind, "Sound", "Volume");
  vekCfgSetInt(kind, "Sound", "Volume", 80);
}

void expectFilled(vekPtrInt kind) {
  int32_t i = 0;
  EXPECT_EQ(vekCfgGetInt(kind, "video", "WIDTH", &i), 1);
  EXPECT_EQ(i, -1024);
  float f = 0;
  EXPECT_EQ(vekCfgGetFloat(kind, "Video", "Gamma", &f), 1);
  EXPECT_EQ(f, 1.25f);
  char text[64];
  EXPECT_EQ(vekCfgGetString(kind, "Video", "Driver", text, sizeof text), 1);
  EXPECT_STREQ(text, "OpenGL \xE9t\xE9");
  EXPECT_EQ(vekCfgGetString(kind, "Video", "Empty", text, sizeof text), 1);
  EXPECT_STREQ(text, "");
  uint8_t blob[16];
  int32_t size = sizeof blob;
  EXPECT_EQ(vekCfgGetBinary(kind, "Video", "Blob", blob, &size), 1);
  ASSERT_EQ(size, 5);
  EXPECT_EQ(blob[3], 0xFF);
  vekCFGSECTION* sec = vekCfgFindSection(kind, "Video");
  vekCFGVALUE* p3 = vekCfgFindValue(sec, "Pos3", 0);
  ASSERT_NE(p3, nullptr);
  ASSERT_EQ(p3->type, VEKCFG_VEC3);
  ASSERT_EQ(p3->size, 12);
  float v3[3];
  std::memcpy(v3, p3->data.block, 12);
  EXPECT_EQ(v3[2], 1e30f);
  vekCFGVALUE* width = vekCfgFindValue(sec, "Width", 0);
  EXPECT_EQ(width->maximum, 0);
  EXPECT_EQ(width->attributeA, 7);
  EXPECT_EQ(width->flags & VEKCFG_NOT_LOADED, 0);  // it came from the file
  EXPECT_EQ(vekCfgFindValue(sec, "Blob", 0)->maximum, 8);
  EXPECT_EQ(vekCfgGetInt(kind, "Sound", "Volume", &i), 1);
  EXPECT_EQ(i, 80);
}

std::vector<std::string> valueOrder(vekPtrInt kind, const char* section) {
  std::vector<std::string> names;
  uint32_t type;
  for (int32_t k = 0; vekCFGVALUE* v = vekCfgGetValueAt(kind, section, k, &type); ++k) names.push_back(v->name);
  return names;
}

class Stores : public ::testing::Test {
 protected:
  void SetUp() override {
    winSetHeadless(1);
    vekSetStartupFlags(0);
    vekSetAppTitle("Store Test");
    ASSERT_EQ(vekInit(nullptr), 1);
    g_missing.clear();
    g_warnings.clear();
    g_calls.clear();
    g_getAnswer = 0;
    vekCfgSetMissingCB(missingCB);
    vekSetWarningCB(warningCB);
  }
  void TearDown() override {
    vekCfgSetMissingCB(nullptr);
    vekSetWarningCB(nullptr);
    vekTerm();
    vekSetAppTitle("Vekstan Studio");
  }
};

}  // namespace

TEST_F(Stores, EveryTypeSurvivesARoundTripAndTwoReadsRestoreTheOrder) {
  fillStore(VEKCFG_SESSION);
  std::string path = scratch("roundtrip.vek");
  ASSERT_EQ(_veksWriteFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  std::vector<uint8_t> first = readAll(path);
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "CKEV");
  std::vector<std::string> written = valueOrder(VEKCFG_SESSION, "Video");

  ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  EXPECT_TRUE(g_warnings.empty());
  expectFilled(VEKCFG_SESSION);
  std::vector<std::string> reversed(written.rbegin(), written.rend());
  EXPECT_EQ(valueOrder(VEKCFG_SESSION, "Video"), reversed);

  ASSERT_EQ(_veksWriteFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  EXPECT_EQ(valueOrder(VEKCFG_SESSION, "Video"), written);
  ASSERT_EQ(_veksWriteFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  EXPECT_EQ(readAll(path), first);
  EXPECT_TRUE(g_missing.empty());
}

TEST_F(Stores, LongNamesAndTextsAreCut) {
  std::string longName(40, 'n');
  ASSERT_EQ(vekCfgAddSection(VEKCFG_SESSION, longName.c_str()), 1);
  vekCFGSECTION* sec = vekCfgFindSection(VEKCFG_SESSION, longName.c_str());
  ASSERT_NE(sec, nullptr);
  EXPECT_EQ(std::strlen(sec->name), 31u);
  vekCFGSTORE* store = vekCfgGetStore(VEKCFG_SESSION);
  std::memset(store->title, 't', sizeof store->title - 1);
  std::string path = scratch("long.vek");
  ASSERT_EQ(_veksWriteFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 1), 1);
  EXPECT_EQ(std::strlen(store->title), 127u);
  EXPECT_NE(vekCfgFindSection(VEKCFG_SESSION, longName.substr(0, 31).c_str()), nullptr);
}

// Damaged store files, each made from a good image; the ".bak" beside them is good.
TEST_F(Stores, DamagedFileFallsBackToItsBackupAndIsRestored) {
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>*);
  };
  const Case cases[] = {
      {"header magic", [](std::vector<uint8_t>* b) { (*b)[0] = 'X'; }},
      {"cut short", [](std::vector<uint8_t>* b) { b->resize(b->size() / 2); }},
      {"empty file", [](std::vector<uint8_t>* b) { b->clear(); }},
      {"text too long", [](std::vector<uint8_t>* b) { (*b)[9] = 0x08; }},  // title length 2048+
      {"int of size 2",
       [](std::vector<uint8_t>* b) {
         size_t at = find(*b, std::string("Width", 6));
         (*b)[at + 6 + 2] = 2;
       }},
      {"int of size 2, the rest in step",
       [](std::vector<uint8_t>* b) {
         size_t at = find(*b, std::string("Width", 6));
         (*b)[at + 6 + 2] = 2;
         b->erase(b->begin() + static_cast<std::ptrdiff_t>(at + 6 + 8 + 2),
                  b->begin() + static_cast<std::ptrdiff_t>(at + 6 + 8 + 4));
       }},
      {"unknown type",
       [](std::vector<uint8_t>* b) {
         size_t at = find(*b, std::string("Width", 6));
         (*b)[at + 6] = 9;
       }},
      {"text without zero",
       [](std::vector<uint8_t>* b) {
         size_t at = find(*b, std::string("\xE9t\xE9", 4));
         (*b)[at + 3] = 'x';
       }},
      {"vector of size 4",
       [](std::vector<uint8_t>* b) {
         size_t at = find(*b, std::string("Pos3", 5));
         (*b)[at + 5 + 2] = 4;
       }},
      {"value magic",
       [](std::vector<uint8_t>* b) {
         size_t at = find(*b, std::string("Gamma", 6));
         (*b)[at - 8] = 'Q';
       }},
  };
  fillStore(VEKCFG_SESSION);
  std::string path = scratch("damaged.vek");
  ASSERT_EQ(_veksWriteFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  const std::vector<uint8_t> good = readAll(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bad = good;
    c.damage(&bad);
    writeAll(path, bad);
    writeAll(path + ".bak", good);
    winRemove((path + ".damaged").c_str());
    g_warnings.clear();
    ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 0), 1);
    expectFilled(VEKCFG_SESSION);
    EXPECT_FALSE(g_warnings.empty());
    // The damaged file is kept aside, byte for byte, and the warning says where.
    EXPECT_TRUE(winExists((path + ".damaged").c_str()));
    EXPECT_EQ(readAll(path + ".damaged"), bad);
    EXPECT_TRUE(warned({path + " ", path + ".damaged"}));
    // Nothing of the damaged read is mixed in: one section of each name.
    int videos = 0;
    for (vekCFGSECTION* s = vekCfgGetStore(VEKCFG_SESSION)->sections; s; s = s->next)
      videos += std::strcmp(s->name, "Video") == 0;
    EXPECT_EQ(videos, 1);
    // The caller's file was rewritten from the backup and reads well on its own.
    winRemove((path + ".bak").c_str());
    ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 1), 1);
    expectFilled(VEKCFG_SESSION);
  }
}

TEST_F(Stores, BothDamagedStartsAnewWithDefaultsAndAWarning) {
  std::string path = scratch("both.vek");
  const std::vector<uint8_t> bad = {'C', 'K', 'E', 'V', 0, 0};
  writeAll(path, bad);
  writeAll(path + ".bak", {'n', 'o', 'p', 'e'});
  // A read-only damaged file: the new store must not take over its mode.
  ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
  winRemove((path + ".damaged").c_str());
  vekCfgAddSection(VEKCFG_SESSION, "Old");
  ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 1), 1);
  EXPECT_FALSE(g_warnings.empty());
  EXPECT_TRUE(warned({path + " ", path + ".damaged"}));
  EXPECT_EQ(readAll(path + ".damaged"), bad);
  EXPECT_EQ(readAll(path + ".bak"), (std::vector<uint8_t>{'n', 'o', 'p', 'e'}));
  EXPECT_EQ(modeOf(path) & 0600, 0600);
  vekCFGSTORE* store = vekCfgGetStore(VEKCFG_SESSION);
  EXPECT_EQ(store->magic, VEKCFG_MAGIC);
  EXPECT_STREQ(store->title, "Store Test");
  EXPECT_STREQ(store->description, "Vekstan Studio configuration");
  EXPECT_EQ(store->sections, nullptr);
  // The new file is whole.
  g_warnings.clear();
  ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  EXPECT_TRUE(g_warnings.empty());
  EXPECT_STREQ(store->description, "Vekstan Studio configuration");
}

TEST_F(Stores, MissingFileIsCreatedQuietlyOrWithAWarningButNeverFatal) {
  for (int32_t quiet : {1, 0}) {
    std::string path = scratch(quiet ? "sub/missing-q.vek" : "sub/missing.vek");
    winRemove(path.c_str());
    g_warnings.clear();
    ASSERT_EQ(_veksReadFile(VEKCFG_COMMON, path.c_str(), quiet), 1);
    EXPECT_EQ(g_warnings.empty(), quiet == 1);
    EXPECT_TRUE(winExists(path.c_str()));
    EXPECT_EQ(modeOf(path) & 0600, 0600);  // the owner may read and write it
    EXPECT_FALSE(winExists((path + ".damaged").c_str()));
    EXPECT_EQ(vekCfgGetStore(VEKCFG_COMMON)->sections, nullptr);
  }
  EXPECT_EQ(_veksReadFile(VEKCFG_COMMON, nullptr, 1), 0);
  EXPECT_EQ(_veksReadFile(77, "x", 1), 0);
}

TEST_F(Stores, PreviousDamagedCopyIsReplacedByTheNewOne) {
  std::string path = scratch("again.vek");
  winRemove((path + ".bak").c_str());
  writeAll(path + ".damaged", {'o', 'l', 'd'});
  writeAll(path, {'V', 'E', 'K'});
  ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 1), 1);
  EXPECT_EQ(readAll(path + ".damaged"), (std::vector<uint8_t>{'V', 'E', 'K'}));
  EXPECT_TRUE(warned({path + " ", path + ".damaged"}));
  // The fresh store was written and reads back without a word.
  g_warnings.clear();
  ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  EXPECT_TRUE(g_warnings.empty());
}

namespace {

// A file that exists but cannot be read stays as it is: the defaults live in
// memory only, nothing is renamed, the ".bak" beside it is not used, and the
// store is never written over it. Leaves the store read from a good file.
void expectLeftAlone(const std::string& path, const char* reason, const std::string& goodPath) {
  int mode = modeOf(path);
  bool folder = winIsDirectory(path.c_str());
  g_warnings.clear();
  ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 1), 1);
  EXPECT_TRUE(warned({path, reason}));
  vekCFGSTORE* store = vekCfgGetStore(VEKCFG_SESSION);
  EXPECT_EQ(store->magic, VEKCFG_MAGIC);
  EXPECT_STREQ(store->title, "Store Test");
  EXPECT_EQ(store->sections, nullptr);
  EXPECT_FALSE(winExists((path + ".damaged").c_str()));
  vekCfgAddSection(VEKCFG_SESSION, "New");
  EXPECT_EQ(_veksWriteFile(VEKCFG_SESSION, path.c_str(), 1), 0);
  EXPECT_EQ(modeOf(path), mode);
  EXPECT_EQ(winIsDirectory(path.c_str()), folder);
  // Another name is still written; a read that succeeds frees the name again.
  EXPECT_EQ(_veksWriteFile(VEKCFG_SESSION, goodPath.c_str(), 0), 1);
  ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, goodPath.c_str(), 1), 1);
}

class UnreadableStores : public Stores {
 protected:
  void SetUp() override {
    Stores::SetUp();
    fillStore(VEKCFG_SESSION);
    goodPath = scratch("unreadable-good.vek");
    ASSERT_EQ(_veksWriteFile(VEKCFG_SESSION, goodPath.c_str(), 0), 1);
    good = readAll(goodPath);
  }
  // A path with a good ".bak" beside it and no ".damaged".
  std::string prepare(const char* name) {
    std::string path = scratch(name);
    winRemove((path + ".damaged").c_str());
    writeAll(path + ".bak", good);
    return path;
  }
  std::string goodPath;
  std::vector<uint8_t> good;
};

}  // namespace

TEST_F(UnreadableStores, AFolderInThePlaceOfTheFileIsLeftAlone) {
  std::string path = prepare("folder.vek");
  winRemove(path.c_str());
  ASSERT_EQ(winMkdirs(path.c_str()), 0);
  ASSERT_TRUE(winIsDirectory(path.c_str()));
  expectLeftAlone(path, "folder", goodPath);
}

namespace {

// The calling thread without the capabilities that let root past a file's
// permissions, as a user runs; restored when it goes. A user has none to
// drop, and the thread stays what it was.
class AsAUser {
 public:
  AsAUser() {
    ok_ = syscall(SYS_capget, &header_, saved_) == 0;
    if (!ok_) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ok_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~AsAUser() {
    if (ok_) syscall(SYS_capset, &header_, saved_);
  }
  AsAUser(const AsAUser&) = delete;
  AsAUser& operator=(const AsAUser&) = delete;
  bool ok() const { return ok_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool ok_ = false;
};

}  // namespace

TEST_F(UnreadableStores, AFileWithoutPermissionIsLeftAlone) {
  std::string path = prepare("locked.vek");
  ::chmod(path.c_str(), 0600);
  writeAll(path, good);
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  {
    // Root reads any file; here the store reads as a user, root or not.
    AsAUser user;
    ASSERT_TRUE(user.ok()) << std::strerror(errno);
    FILE* f = winFopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    ASSERT_EQ(f, nullptr) << "a file without permissions is readable";
    expectLeftAlone(path, "Permission denied", goodPath);
  }
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(readAll(path), good);
  ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 1), 1);
  expectFilled(VEKCFG_SESSION);
  EXPECT_EQ(_veksWriteFile(VEKCFG_SESSION, path.c_str(), 1), 1);
}

TEST_F(Stores, BackupCopyIsTheFormerFile) {
  std::string path = scratch("backup.vek");
  vekCfgAddSection(VEKCFG_SESSION, "First");
  ASSERT_EQ(_veksWriteFile(VEKCFG_SESSION, path.c_str(), 1), 1);
  std::vector<uint8_t> firstImage = readAll(path);
  vekCfgAddSection(VEKCFG_SESSION, "Second");
  ASSERT_EQ(_veksWriteFile(VEKCFG_SESSION, path.c_str(), 1), 1);
  EXPECT_EQ(readAll(path + ".bak"), firstImage);
  EXPECT_NE(readAll(path), firstImage);
  // A cleared store is not written.
  _veksClear(VEKCFG_SESSION);
  EXPECT_EQ(_veksWriteFile(VEKCFG_SESSION, path.c_str(), 0), 0);
  EXPECT_EQ(_veksWriteFile(VEKCFG_APP, nullptr, 0), 0);
}

TEST_F(Stores, MissingKeysGoToTheCallbackAndTheDefaultSectionAnswersForMissingSections) {
  vekCfgAddSection(VEKCFG_APP, "Net");
  vekCfgAddInt(VEKCFG_APP, nullptr, "Shared");
  vekCfgSetInt(VEKCFG_APP, nullptr, "Shared", 5);
  vekCfgAddString(VEKCFG_APP, "Net", "Name", 20);
  int32_t i = 0;
  // Found in the default section because "Nowhere" does not exist...
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Nowhere", "shared", &i), 1);
  EXPECT_EQ(i, 5);
  EXPECT_TRUE(g_missing.empty());
  // ...but an existing section is not left for the default one.
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Net", "Shared", &i), 0);
  char buf[8];
  float f;
  EXPECT_EQ(vekCfgGetFloat(VEKCFG_APP, "Net", "Name", &f), 0);       // wrong type
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Net", "Name", &i), 0);         // a text has no int
  EXPECT_EQ(vekCfgGetString(VEKCFG_APP, "Net", "Name", buf, 0), 0);  // no room: refused
  vekCfgSetInt(VEKCFG_APP, "Net", "Nothing", 1);
  ASSERT_EQ(g_missing.size(), 4u);
  EXPECT_EQ(g_missing[0].key, "Shared");
  EXPECT_EQ(g_missing[0].section, "Net");
  EXPECT_EQ(g_missing[3].key, "Nothing");
  EXPECT_EQ(g_missing[3].kind, VEKCFG_APP);
  // Kinds 0 and 2 are the same store; unknown small kinds are none.
  EXPECT_EQ(vekCfgGetStore(VEKCFG_APP), vekCfgGetStore(VEKCFG_APP2));
  EXPECT_EQ(vekCfgGetStore(9), nullptr);
  EXPECT_EQ(vekCfgGetStore(-1), nullptr);
  EXPECT_EQ(vekCfgGetInt(9, nullptr, "Shared", &i), 0);  // no store, no default section
  EXPECT_EQ(g_missing.size(), 5u);
  EXPECT_EQ(vekCfgAddSection(VEKCFG_APP, nullptr), 0);
  EXPECT_EQ(vekCfgAddInt(VEKCFG_APP, "NoSuchSection", "k"), nullptr);
  EXPECT_EQ(vekCfgFindValue(nullptr, nullptr, 1), nullptr);
}

// The getters and setters find a setting again by the caller's texts: a
// buffer that names another setting reads that one, and a value freed since
// is never read again.
TEST_F(Stores, RepeatedReadsFollowTheTextsAndForgetFreedValues) {
  const struct {
    const char* section;
    const char* key;
    int32_t value;
  } settings[] = {{"Video", "A", 1}, {"Video", "B", 2}, {"Sound", "A", 3}};
  for (const auto& s : settings) {
    vekCfgAddSection(VEKCFG_APP, s.section);
    vekCfgAddInt(VEKCFG_APP, s.section, s.key);
    vekCfgSetInt(VEKCFG_APP, s.section, s.key, s.value);
  }
  char section[16], key[16];
  int32_t i = 0;
  for (int round = 0; round < 2; ++round)  // the second round finds what the first left behind
    for (const auto& s : settings) {
      std::strcpy(section, s.section);
      std::strcpy(key, s.key);
      EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, section, key, &i), 1);
      EXPECT_EQ(i, s.value) << s.section << "/" << s.key << " round " << round;
    }
  vekCfgSetInt(VEKCFG_APP, section, key, 4);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Sound", "A", &i), 1);
  EXPECT_EQ(i, 4);
  EXPECT_TRUE(g_missing.empty());
  // Cleared: "Sound" is gone, and the default section has no "A".
  _veksClear(VEKCFG_APP);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, section, key, &i), 0);
  EXPECT_EQ(g_missing.size(), 1u);
  vekCfgAddSection(VEKCFG_APP, "Sound");
  vekCfgAddInt(VEKCFG_APP, "Sound", "A");
  vekCfgSetInt(VEKCFG_APP, "Sound", "A", 9);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, section, key, &i), 1);
  EXPECT_EQ(i, 9);
}

TEST_F(Stores, DefaultsLoseAgainstTheFileButRecordIntDefaults) {
  vekCfgAddSection(VEKCFG_SESSION, "S");
  vekCfgSetInt(VEKCFG_SESSION, "S", "Loaded", 0);  // missing yet
  vekCFGVALUE* loaded = vekCfgAddInt(VEKCFG_SESSION, "S", "Loaded");
  vekCFGVALUE* text = vekCfgAddString(VEKCFG_SESSION, "S", "Text", 30);
  vekCfgSetInt(VEKCFG_SESSION, "S", "Loaded", 3);
  vekCfgSetString(VEKCFG_SESSION, "S", "Text", "from file");
  std::string path = scratch("defaults.vek");
  ASSERT_EQ(_veksWriteFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  loaded = vekCfgAddInt(VEKCFG_SESSION, "S", "Loaded");
  text = vekCfgAddString(VEKCFG_SESSION, "S", "Text", 30);
  vekCFGVALUE* fresh = vekCfgAddInt(VEKCFG_SESSION, "S", "Fresh");
  ASSERT_TRUE(loaded && text && fresh);

  EXPECT_EQ(vekCfgSetDefaultInt(loaded, 99), 1);
  EXPECT_EQ(loaded->data.i, 3);
  EXPECT_EQ(loaded->defaultInt, 99);
  EXPECT_TRUE(loaded->flags & VEKCFG_HAS_DEFAULT);
  vekCfgSetDefault(text, "program");
  char buf[32];
  vekCfgGetString(VEKCFG_SESSION, "S", "Text", buf, sizeof buf);
  EXPECT_STREQ(buf, "from file");

  vekCfgSetDefaultInt(fresh, 10);
  EXPECT_EQ(fresh->data.i, 10);
  vekCfgSetInt(VEKCFG_SESSION, "S", "Fresh", 11);
  vekCfgSetDefaultInt(fresh, 12);  // the setter did not make it "loaded"
  EXPECT_EQ(fresh->data.i, 12);
  EXPECT_EQ(vekCfgSetDefaultFloat(fresh, 1.0), 0);  // not a float
  EXPECT_EQ(vekCfgSetDefaultInt(nullptr, 1), 0);
}

TEST_F(Stores, CallbacksSeeRegisterSetGetAndSave) {
  vekCfgAddSection(VEKCFG_SESSION, "S");
  vekCFGVALUE* v = vekCfgAddInt(VEKCFG_SESSION, "S", "Live");
  vekCfgSetValueInfo(v, 0, 0, 0, valueCB);
  vekCfgSetDefaultInt(v, 4);
  vekCfgSetInt(VEKCFG_SESSION, "S", "Live", 6);
  int32_t out = 0;
  g_getAnswer = 77;
  EXPECT_EQ(vekCfgGetInt(VEKCFG_SESSION, "S", "Live", &out), 1);
  EXPECT_EQ(out, 77);  // supplied by the callback
  g_getAnswer = 0;
  EXPECT_EQ(vekCfgGetInt(VEKCFG_SESSION, "S", "Live", &out), 1);
  EXPECT_EQ(out, 6);
  std::string path = scratch("callbacks.vek");
  ASSERT_EQ(_veksWriteFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  std::vector<int32_t> ops;
  for (const Call& c : g_calls) ops.push_back(c.op);
  EXPECT_EQ(ops, (std::vector<int32_t>{1, 2, 2, 3, 3, 6}));
  EXPECT_EQ(g_calls[1].data, 4);
  EXPECT_EQ(g_calls[2].data, 6);

  // A value that came from a file is announced with its current value.
  ASSERT_EQ(_veksReadFile(VEKCFG_SESSION, path.c_str(), 0), 1);
  g_calls.clear();
  vekCfgSetValueInfo(vekCfgAddInt(VEKCFG_SESSION, "S", "Live"), 1, 2, 0, valueCB);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].op, VEKCFG_OP_SET);
  EXPECT_EQ(g_calls[1].data, 6);
}

TEST_F(Stores, GettersAndSettersCutToTheirRoom) {
  vekCfgAddSection(VEKCFG_SESSION, "S");
  vekCfgAddString(VEKCFG_SESSION, "S", "Long", 5);
  vekCfgSetString(VEKCFG_SESSION, "S", "Long", "abcdefghijklmnopqrst");  // maximum not enforced
  char buf[8];
  ASSERT_EQ(vekCfgGetString(VEKCFG_SESSION, "S", "Long", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "abcdefg");
  vekCfgSetString(VEKCFG_SESSION, "S", "Long", nullptr);
  ASSERT_EQ(vekCfgGetString(VEKCFG_SESSION, "S", "Long", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "");

  vekCfgAddBinary(VEKCFG_SESSION, "S", "Bin", 3);
  const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  vekCfgSetBinary(VEKCFG_SESSION, "S", "Bin", data, 6);
  uint8_t out[6] = {};
  int32_t size = 2;
  ASSERT_EQ(vekCfgGetBinary(VEKCFG_SESSION, "S", "Bin", out, &size), 1);
  EXPECT_EQ(size, 2);
  size = 6;
  ASSERT_EQ(vekCfgGetBinary(VEKCFG_SESSION, "S", "Bin", out, &size), 1);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(vekCfgGetValueAt(VEKCFG_SESSION, "S", -1, nullptr), nullptr);
  EXPECT_EQ(vekCfgGetValueAt(VEKCFG_SESSION, "S", 2, nullptr), nullptr);
  EXPECT_EQ(vekCfgGetValueAt(VEKCFG_SESSION, "Gone", 0, nullptr), nullptr);
  uint32_t type = 0;
  ASSERT_NE(vekCfgGetValueAt(VEKCFG_SESSION, "S", 0, &type), nullptr);
  EXPECT_EQ(type, VEKCFG_BINARY);  // newest first
}

// The file layout, byte by byte: what the writer puts out, and a hand-made
// image with extra bytes after the header, a section and a value.
namespace {

struct Image {
  std::vector<uint8_t> b;
  Image& u16(uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  Image& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Image& text(const char* t) {
    u32(static_cast<uint32_t>(std::strlen(t) + 1));
    b.insert(b.end(), t, t + std::strlen(t) + 1);
    return *this;
  }
  Image& raw(std::vector<uint8_t> bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
};

}  // namespace

TEST_F(Stores, FileLayoutIsWrittenAndReadFieldByField) {
  vekCFGSTORE* store = vekCfgGetStore(VEKCFG_SESSION);
  vekStrCopy(store->title, sizeof store->title, "T");
  vekStrCopy(store->description, sizeof store->description, "Desc");
  vekCfgAddSection(VEKCFG_SESSION, "Sec");
  vekCfgSetValueInfo(vekCfgAddInt(VEKCFG_SESSION, "Sec", "I"), 7, 8, 0, nullptr);
  vekCfgSetInt(VEKCFG_SESSION, "Sec", "I", 0x01020304);
  vekCfgAddString(VEKCFG_SESSION, "Sec", "Str", 9);
  vekCfgSetString(VEKCFG_SESSION, "Sec", "Str", "ab");
  std::vector<uint8_t> written;
  ASSERT_EQ(_veksWriteMemory(VEKCFG_SESSION, &written), 1);
  Image want;
  want.u32('VEKC').u32(0x20000).text("T").text("Desc").u32(1).u32(0);
  want.u32('VEKC').text("Sec").u32(2).u32(0);
  // Newest value first; attribute B is not saved.
  want.u32('VEKC').text("Str").u16(2).u16(3).u16(9).u16(0).raw({'a', 'b', 0}).u32(0);
  want.u32('VEKC').text("I").u16(1).u16(4).u16(0).u16(7).u32(0x01020304).u32(0);
  EXPECT_EQ(written, want.b);

  Image in;
  in.u32('VEKC').u32(0x12345).text("Title").text("D").u32(2).u32(3).raw({9, 9, 9});
  in.u32('VEKC').text("First").u32(2).u32(2).raw({8, 8});
  in.u32('VEKC').text("F").u16(4).u16(4).u16(0).u16(5).raw({0, 0, 0xC0, 0x3F}).u32(1).raw({7});
  in.u32('VEKC').text("Bin").u16(3).u16(0).u16(6).u16(0).u32(0);
  in.u32('VEKC').text("Second").u32(1).u32(0);
  in.u32('VEKC').text("V").u16(5).u16(8).u16(0).u16(0).raw({0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}).u32(0);
  _veksClear(VEKCFG_SESSION);
  ASSERT_EQ(_veksReadMemory(VEKCFG_SESSION, in.b.data(), in.b.size()), 1);
  EXPECT_STREQ(store->title, "Title");
  EXPECT_STREQ(store->description, "D");
  // Lists run in the reverse of the file order.
  ASSERT_NE(store->sections, nullptr);
  EXPECT_STREQ(store->sections->name, "Second");
  EXPECT_EQ(valueOrder(VEKCFG_SESSION, "First"), (std::vector<std::string>{"Bin", "F"}));
  float f = 0;
  EXPECT_EQ(vekCfgGetFloat(VEKCFG_SESSION, "First", "F", &f), 1);
  EXPECT_EQ(f, 1.5f);
  vekCFGVALUE* bin = vekCfgFindValue(vekCfgFindSection(VEKCFG_SESSION, "First"), "Bin", 0);
  ASSERT_NE(bin, nullptr);
  EXPECT_EQ(bin->size, 0);
  EXPECT_EQ(bin->maximum, 6);
  EXPECT_EQ(bin->data.block, nullptr);
  EXPECT_EQ(bin->flags, 0);
  vekCFGVALUE* v = vekCfgFindValue(vekCfgFindSection(VEKCFG_SESSION, "Second"), "V", 0);
  ASSERT_NE(v, nullptr);
  float v2[2];
  std::memcpy(v2, v->data.block, 8);
  EXPECT_EQ(v2[0], 1.0f);
  EXPECT_EQ(v2[1], 2.0f);
}

// Finds answer what a walk along the list answers: the first record of the
// name, letters without case, the name cut like a stored one. Lists run in
// the reverse of the file order, so of two sections or values of one name
// in a file the later one is found.
TEST_F(Stores, ASectionOrValueNamedTwiceInAFileIsFoundAsTheLaterOne) {
  auto intValue = [](Image& im, const char* name, uint32_t v) {
    im.u32('VEKC').text(name).u16(VEKCFG_INT).u16(4).u16(0).u16(0).u32(v).u32(0);
  };
  Image in;
  in.u32('VEKC').u32(0x20000).text("T").text("D").u32(3).u32(0);
  in.u32('VEKC').text("Dup").u32(1).u32(0);
  intValue(in, "x", 1);
  in.u32('VEKC').text("dUP").u32(2).u32(0);
  intValue(in, "x", 2);
  intValue(in, "X", 3);
  in.u32('VEKC').text("Other").u32(1).u32(0);
  intValue(in, "x", 4);
  ASSERT_EQ(_veksReadMemory(VEKCFG_SESSION, in.b.data(), in.b.size()), 1);
  vekCFGSECTION* second = vekCfgGetStore(VEKCFG_SESSION)->sections->next;
  ASSERT_STREQ(second->name, "dUP");
  EXPECT_EQ(vekCfgFindSection(VEKCFG_SESSION, "DUP"), second);
  int32_t i = 0;
  EXPECT_EQ(vekCfgGetInt(VEKCFG_SESSION, "dup", "x", &i), 1);
  EXPECT_EQ(i, 3);  // "X", the file's last value of the later section
  EXPECT_EQ(vekCfgGetInt(VEKCFG_SESSION, "other", "X", &i), 1);
  EXPECT_EQ(i, 4);
  // Adding a name that is there adds nothing.
  EXPECT_EQ(vekCfgAddSection(VEKCFG_SESSION, "Dup"), 1);
  EXPECT_EQ(vekCfgGetStore(VEKCFG_SESSION)->sections->next, second);
  // Read again over the same store: only the new file's records are found.
  Image again;
  again.u32('VEKC').u32(0x20000).text("T").text("D").u32(1).u32(0);
  again.u32('VEKC').text("Other").u32(1).u32(0);
  intValue(again, "y", 5);
  _veksClear(VEKCFG_SESSION);
  ASSERT_EQ(_veksReadMemory(VEKCFG_SESSION, again.b.data(), again.b.size()), 1);
  EXPECT_EQ(vekCfgFindSection(VEKCFG_SESSION, "Dup"), nullptr);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_SESSION, "Other", "x", &i), 0);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_SESSION, "Other", "Y", &i), 1);
  EXPECT_EQ(i, 5);
}

namespace {

// The list's answer, walked as the stores were first searched.
bool sameName(const char* a, const char* b) {
  std::string x(a), y(b);
  if (y.size() > 31) y.resize(31);
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  return lower(x) == lower(y);
}
vekCFGSECTION* walkSection(vekPtrInt kind, const char* name) {
  for (vekCFGSECTION* s = vekCfgGetStore(kind)->sections; s; s = s->next)
    if (sameName(s->name, name)) return s;
  return nullptr;
}
vekCFGVALUE* walkValue(vekCFGSECTION* sec, const char* name) {
  for (vekCFGVALUE* v = sec->values; v; v = v->next)
    if (sameName(v->name, name)) return v;
  return nullptr;
}

}  // namespace

// Thousands of settings over the three stores and the default section, asked
// for in other cases, cut, and missing, before and after a store is cleared.
TEST_F(Stores, ManySettingsAreFoundAsAWalkAlongTheListFindsThem) {
  const vekPtrInt kinds[] = {VEKCFG_APP, VEKCFG_COMMON, VEKCFG_SESSION};
  const std::string longKey = "AKeyLongerThanThirtyOneCharacters_";
  std::vector<std::string> sections, keys;
  for (int s = 0; s < 12; ++s) sections.push_back("Section" + std::to_string(s));
  for (int k = 0; k < 150; ++k) keys.push_back((k % 3 ? "Key" : "kEY_") + std::to_string(k));
  keys.push_back(longKey + "1");  // cut, the same name as ...2
  keys.push_back(longKey + "2");
  int32_t n = 0;
  for (vekPtrInt kind : kinds)
    for (const std::string& sec : sections) {
      ASSERT_EQ(vekCfgAddSection(kind, sec.c_str()), 1);
      for (const std::string& key : keys) {
        ASSERT_NE(vekCfgAddInt(kind, sec.c_str(), key.c_str()), nullptr);
        vekCfgSetInt(kind, sec.c_str(), key.c_str(), ++n);
      }
    }
  for (int k = 0; k < 600; ++k) vekCfgAddInt(VEKCFG_APP, nullptr, ("Shared" + std::to_string(k)).c_str());
  ASSERT_EQ(n, 3 * 12 * 152);
  // Two longs names cut alike are one value: 151 values a section.
  EXPECT_EQ(valueOrder(VEKCFG_SESSION, "Section3").size(), 151u);

  auto check = [&](vekPtrInt kind) {
    std::vector<std::string> asked = sections;
    asked.push_back("SECTION7");
    asked.push_back("nosuch");
    for (const std::string& name : asked) {
      vekCFGSECTION* sec = vekCfgFindSection(kind, name.c_str());
      ASSERT_EQ(sec, walkSection(kind, name.c_str())) << name;
      if (!sec) continue;
      std::vector<std::string> keysAsked = keys;
      keysAsked.push_back("KEY5");
      keysAsked.push_back("key_9");
      keysAsked.push_back(longKey + "other");
      keysAsked.push_back("Key150");
      for (const std::string& key : keysAsked)
        ASSERT_EQ(vekCfgFindValue(sec, key.c_str(), 0), walkValue(sec, key.c_str())) << name << "/" << key;
    }
    vekCFGSECTION* def = vekCfgGetDefaultSection();
    for (const char* key : {"Shared0", "SHARED599", "shared600", "Key1"})
      EXPECT_EQ(vekCfgFindValue(def, key, 0), walkValue(def, key)) << key;
  };
  for (vekPtrInt kind : kinds) check(kind);
  int32_t i = 0;
  // Section 4 of the common store is its fifth: 4 * 152 ints before it, and
  // "Key1" is its second.
  EXPECT_EQ(vekCfgGetInt(VEKCFG_COMMON, "section4", "KEY1", &i), 1);
  EXPECT_EQ(i, 12 * 152 + 4 * 152 + 2);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Section0", (longKey + "3").c_str(), &i), 1);
  EXPECT_EQ(i, 152);  // the cut name's last set

  _veksClear(VEKCFG_COMMON);
  EXPECT_EQ(vekCfgFindSection(VEKCFG_COMMON, "Section4"), nullptr);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_COMMON, "Section4", "Key1", &i), 0);
  for (vekPtrInt kind : kinds) check(kind);
  ASSERT_EQ(vekCfgAddSection(VEKCFG_COMMON, "Section4"), 1);
  vekCfgAddInt(VEKCFG_COMMON, "Section4", "Key1");
  vekCfgSetInt(VEKCFG_COMMON, "Section4", "Key1", -1);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_COMMON, "Section4", "key1", &i), 1);
  EXPECT_EQ(i, -1);
}

// The change count moves on with every section or value added or freed, and
// stays while values are only read or set.
TEST_F(Stores, TheChangeCountMovesOnWithEveryAddAndFree) {
  const uint32_t start = vekCfgChangeCount();
  vekCfgAddSection(VEKCFG_APP, "Net");
  const uint32_t afterSection = vekCfgChangeCount();
  EXPECT_NE(afterSection, start);
  vekCfgAddInt(VEKCFG_APP, "Net", "Port");
  const uint32_t afterValue = vekCfgChangeCount();
  EXPECT_NE(afterValue, afterSection);
  int32_t i = 0;
  vekCfgSetInt(VEKCFG_APP, "Net", "Port", 80);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Net", "Port", &i), 1);
  vekCfgAddInt(VEKCFG_APP, "Net", "port");  // there already
  vekCfgAddSection(VEKCFG_APP, "NET");
  EXPECT_EQ(vekCfgChangeCount(), afterValue);
  _veksClear(VEKCFG_APP);
  EXPECT_NE(vekCfgChangeCount(), afterValue);
}

// Reads without a section name, or naming one that is not there, find the
// default section's values again by the caller's texts too: a buffer reused
// for another name reads that one, and a section made under a name that fell
// back to the default is read.
TEST_F(Stores, RepeatedDefaultSectionReadsFollowTheTexts) {
  for (const char* key : {"A", "B"}) vekCfgAddInt(VEKCFG_APP, nullptr, key);
  vekCfgAddSection(VEKCFG_APP, "Real");
  vekCfgAddInt(VEKCFG_APP, "Real", "B");
  vekCfgSetInt(VEKCFG_APP, "Real", "B", 3);
  vekCfgSetInt(VEKCFG_APP, nullptr, "A", 1);
  vekCfgSetInt(VEKCFG_APP, nullptr, "B", 2);
  char key[8], section[8];
  int32_t i = 0;
  for (int round = 0; round < 2; ++round) {
    std::strcpy(key, "a");
    EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, key, &i), 1);
    EXPECT_EQ(i, 1) << round;
    std::strcpy(key, "B");
    EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, key, &i), 1);
    EXPECT_EQ(i, 2) << round;
  }
  vekCfgSetInt(VEKCFG_APP, nullptr, key, 5);  // "B" through the buffer
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, "B", &i), 1);
  EXPECT_EQ(i, 5);
  // "Late" does not exist: the default section answers, until it does.
  std::strcpy(section, "Late");
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, section, key, &i), 1);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, section, key, &i), 1);
  EXPECT_EQ(i, 5);
  std::strcpy(section, "real");  // the same buffer names a section that is there
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, section, key, &i), 1);
  EXPECT_EQ(i, 3);
  std::strcpy(section, "Late");
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, section, key, &i), 1);
  EXPECT_EQ(i, 5);
  vekCfgAddSection(VEKCFG_APP, "Late");
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, section, key, &i), 0);  // the section has no "B"
  vekCfgAddInt(VEKCFG_APP, "Late", "B");
  vekCfgSetInt(VEKCFG_APP, "Late", "B", 7);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, section, key, &i), 1);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, nullptr, key, &i), 1);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(g_missing.size(), 1u);
}

// A kept read answers as the plain read after every way a value can be
// written: the store's setters and defaults, a file read over the store, a
// clear and a new value, a write straight into the record, a type changed
// under it. Between writes it keeps its record.
TEST_F(Stores, AKeptReadSeesEveryWrite) {
  vekCfgAddSection(VEKCFG_SESSION, "Car");
  vekCFGVALUE* mass = vekCfgAddInt(VEKCFG_SESSION, "Car", "Mass");
  vekCFGKEPT kept{};
  int32_t i = 0, plain = 0;
  auto read = [&](int32_t want, const char* what) {
    const int got = vekCfgGetIntKept(&kept, VEKCFG_SESSION, "Car", "Mass", &i);
    EXPECT_EQ(got, vekCfgGetInt(VEKCFG_SESSION, "Car", "Mass", &plain)) << what;
    EXPECT_EQ(got, 1) << what;
    EXPECT_EQ(i, want) << what;
    EXPECT_EQ(plain, want) << what;
  };
  read(0, "made");
  vekCfgSetDefault(mass, 150);  // not loaded yet: the default is its value
  read(150, "default");
  EXPECT_EQ(kept.value, mass);
  EXPECT_EQ(kept.count, vekCfgChangeCount());
  vekCfgSetInt(VEKCFG_SESSION, "Car", "Mass", 151);
  read(151, "setter");
  mass->data.i = 152;  // as a slider list writes its values
  read(152, "record");
  EXPECT_EQ(kept.value, mass);  // kept all along: nothing was added or freed

  std::vector<uint8_t> file;
  vekCfgSetInt(VEKCFG_SESSION, "Car", "Mass", 153);
  ASSERT_EQ(_veksWriteMemory(VEKCFG_SESSION, &file), 1);
  vekCfgSetInt(VEKCFG_SESSION, "Car", "Mass", 1);
  read(1, "before the file");
  ASSERT_EQ(_veksReadMemory(VEKCFG_SESSION, file.data(), file.size()), 1);
  read(153, "file");
  EXPECT_NE(kept.value, mass);  // the file's records replaced the old ones

  _veksClear(VEKCFG_SESSION);
  vekCfgAddSection(VEKCFG_SESSION, "Car");
  vekCfgAddInt(VEKCFG_SESSION, "Car", "Mass");
  vekCfgSetInt(VEKCFG_SESSION, "Car", "Mass", 154);
  read(154, "cleared and made again");

  // A float answers its raw word; a text has no int: both ways tell the
  // missing-key callback each time.
  vekCFGVALUE* now = vekCfgAddFloat(VEKCFG_SESSION, "Car", "Mass");
  vekCfgSetDefault(now, 2.0);
  read(0x40000000, "float");
  now->type = VEKCFG_STRING;
  g_missing.clear();
  for (int round = 0; round < 2; ++round)
    EXPECT_EQ(vekCfgGetIntKept(&kept, VEKCFG_SESSION, "Car", "Mass", &i), 0) << round;
  EXPECT_EQ(g_missing.size(), 2u);
  now->type = VEKCFG_INT;
  now->data.i = 155;
  read(155, "an int again");
}

// A value with a callback is asked each read, also when the callback came
// after the value was kept; a missing key is told to the missing-key callback
// each read and found once it is made.
TEST_F(Stores, AQuietKeptReadTellsNoOneOfAnAbsentKey) {
  vekCfgAddSection(VEKCFG_APP, "Video");
  vekCfgAddInt(VEKCFG_APP, nullptr, "Haze");  // in the default section only
  vekCfgSetInt(VEKCFG_APP, nullptr, "Haze", 4);
  vekCFGKEPT kept{};
  g_missing.clear();
  int32_t i = -7;
  // Absent from its named section: no answer and no missing-key call, where
  // the plain read would fall back to the default section.
  for (int round = 0; round < 2; ++round)
    EXPECT_EQ(vekCfgGetIntKeptQuiet(&kept, VEKCFG_APP, "Video", "Haze", &i), 0);
  EXPECT_EQ(vekCfgGetIntKeptQuiet(&kept, VEKCFG_APP, "Sound", "Haze", &i), 0);
  EXPECT_EQ(i, -7);
  EXPECT_TRUE(g_missing.empty());
  vekCFGKEPT fallback{};
  ASSERT_EQ(vekCfgGetIntKeptQuiet(&fallback, VEKCFG_APP, nullptr, "Haze", &i), 1);
  EXPECT_EQ(i, 4);
  // Made, it is read and kept; set, the kept read sees it; freed, it is absent again.
  vekCfgAddInt(VEKCFG_APP, "Video", "Haze");
  vekCfgSetInt(VEKCFG_APP, "Video", "Haze", 9);
  ASSERT_EQ(vekCfgGetIntKeptQuiet(&kept, VEKCFG_APP, "Video", "Haze", &i), 1);
  EXPECT_EQ(i, 9);
  vekCfgSetInt(VEKCFG_APP, "Video", "Haze", 10);
  ASSERT_EQ(vekCfgGetIntKeptQuiet(&kept, VEKCFG_APP, "Video", "Haze", &i), 1);
  EXPECT_EQ(i, 10);
  _veksClear(VEKCFG_APP);
  i = -7;
  EXPECT_EQ(vekCfgGetIntKeptQuiet(&kept, VEKCFG_APP, "Video", "Haze", &i), 0);
  EXPECT_EQ(i, -7);
  EXPECT_TRUE(g_missing.empty());
}

// A key that may be absent: read when its named section (the default one for
// null) holds it, else no answer, the output kept and no missing-key call; a
// present key of another type is a fault as in the plain read.
TEST_F(Stores, AGetIfPresentReadsOnlyAKeyItsSectionHolds) {
  vekCfgAddSection(VEKCFG_SESSION, "Layout");
  vekCfgAddInt(VEKCFG_SESSION, "Layout", "x0");
  vekCfgSetInt(VEKCFG_SESSION, "Layout", "x0", 12);
  vekCFGVALUE* scale = vekCfgAddFloat(VEKCFG_SESSION, "Layout", "Scale");
  vekCfgSetDefault(scale, 1.5);
  vekCfgAddInt(VEKCFG_SESSION, nullptr, "y0");  // in the default section only
  vekCfgSetInt(VEKCFG_SESSION, nullptr, "y0", 34);
  vekCfgAddString(VEKCFG_SESSION, "Layout", "Name", 16);
  vekCfgSetString(VEKCFG_SESSION, "Layout", "Name", "left");
  struct Case {
    const char* section;
    const char* key;
    int present, intAnswer, value, missingCalls;
  };
  const Case cases[] = {
      {"Layout", "x0", 1, 1, 12, 0}, {"Layout", "y0", 0, 0, -7, 0},  // the default section is not looked at
      {nullptr, "y0", 1, 1, 34, 0},  {"Nowhere", "x0", 0, 0, -7, 0},  {"Layout", nullptr, 0, 0, -7, 0},
      {"layout", "X0", 1, 1, 12, 0}, {"Layout", "Name", 1, 0, -7, 1},  // a text has no int
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.section ? c.section : "(default)") + "/" + (c.key ? c.key : "(null)");
    g_missing.clear();
    int32_t i = -7;
    EXPECT_EQ(vekCfgHasKey(VEKCFG_SESSION, c.section, c.key), c.present) << what;
    EXPECT_EQ(vekCfgGetIntIfPresent(VEKCFG_SESSION, c.section, c.key, &i), c.intAnswer) << what;
    EXPECT_EQ(i, c.value) << what;
    EXPECT_EQ(g_missing.size(), static_cast<size_t>(c.missingCalls)) << what;
  }
  g_missing.clear();
  float f = -1.0f;
  EXPECT_EQ(vekCfgGetFloatIfPresent(VEKCFG_SESSION, "Layout", "Scale", &f), 1);
  EXPECT_EQ(f, 1.5f);
  f = -1.0f;
  EXPECT_EQ(vekCfgGetFloatIfPresent(VEKCFG_SESSION, "Layout", "Width", &f), 0);
  EXPECT_EQ(f, -1.0f);
  // Either number type as a float; a text counts as absent, unreported.
  f = -1.0f;
  EXPECT_EQ(vekCfgGetNumberIfPresent(VEKCFG_SESSION, "Layout", "x0", &f), 1);
  EXPECT_EQ(f, 12.0f);
  EXPECT_EQ(vekCfgGetNumberIfPresent(VEKCFG_SESSION, "Layout", "Scale", &f), 1);
  EXPECT_EQ(f, 1.5f);
  f = -1.0f;
  EXPECT_EQ(vekCfgGetNumberIfPresent(VEKCFG_SESSION, "Layout", "Name", &f), 0);
  EXPECT_EQ(vekCfgGetNumberIfPresent(VEKCFG_SESSION, "Layout", "Width", &f), 0);
  EXPECT_EQ(f, -1.0f);
  // Another store is another answer.
  EXPECT_EQ(vekCfgHasKey(VEKCFG_APP, "Layout", "x0"), 0);
  EXPECT_TRUE(g_missing.empty());
  // Read with a default: the present key's value, else the default (a text
  // has no int: reported as the getter reports it, and the default).
  EXPECT_EQ(vekCfgIntOr(VEKCFG_SESSION, "Layout", "x0", -7), 12);
  EXPECT_EQ(vekCfgIntOr(VEKCFG_SESSION, "Layout", "Width", -7), -7);
  EXPECT_EQ(vekCfgIntOr(VEKCFG_SESSION, "Nowhere", "x0", 3), 3);
  EXPECT_TRUE(g_missing.empty());
  EXPECT_EQ(vekCfgIntOr(VEKCFG_SESSION, "Layout", "Name", -7), -7);
  EXPECT_EQ(g_missing.size(), 1u);
  EXPECT_EQ(vekCfgFloatOr(VEKCFG_SESSION, "Layout", "Scale", -1.0f), 1.5f);
  EXPECT_EQ(vekCfgFloatOr(VEKCFG_SESSION, "Layout", "Width", -1.0f), -1.0f);
}

TEST_F(Stores, AKeptReadAsksCallbacksEachTime) {
  vekCfgAddSection(VEKCFG_APP, "Video");
  vekCFGVALUE* v = vekCfgAddInt(VEKCFG_APP, "Video", "Fog");
  vekCfgSetInt(VEKCFG_APP, "Video", "Fog", 3);
  vekCFGKEPT kept{};
  int32_t i = 0;
  ASSERT_EQ(vekCfgGetIntKept(&kept, VEKCFG_APP, "Video", "Fog", &i), 1);
  EXPECT_EQ(i, 3);
  vekCfgSetValueInfo(v, 0, 0, 0, valueCB);
  g_calls.clear();
  for (int32_t answer : {0, 40, 41, 0}) {
    g_getAnswer = answer;
    ASSERT_EQ(vekCfgGetIntKept(&kept, VEKCFG_APP, "Video", "Fog", &i), 1);
    EXPECT_EQ(i, answer ? answer : 3);
  }
  ASSERT_EQ(g_calls.size(), 4u);
  for (const Call& c : g_calls) EXPECT_EQ(c.op, VEKCFG_OP_GET);

  vekCFGKEPT missing{};
  g_missing.clear();
  for (int round = 0; round < 3; ++round) {
    i = -7;
    EXPECT_EQ(vekCfgGetIntKept(&missing, VEKCFG_APP, "Video", "Haze", &i), 0);
    EXPECT_EQ(i, -7);
  }
  ASSERT_EQ(g_missing.size(), 3u);
  EXPECT_EQ(g_missing[2].section, "Video");
  EXPECT_EQ(g_missing[2].key, "Haze");
  vekCfgAddInt(VEKCFG_APP, "Video", "Haze");
  vekCfgSetInt(VEKCFG_APP, "Video", "Haze", 8);
  EXPECT_EQ(vekCfgGetIntKept(&missing, VEKCFG_APP, "Video", "Haze", &i), 1);
  EXPECT_EQ(i, 8);
  EXPECT_EQ(g_missing.size(), 3u);
}

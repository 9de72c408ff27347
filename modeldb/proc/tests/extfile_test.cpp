// External model files: search folders, loading once, references, dropping
// and reloading, image mode, and names from data that are refused.
#include <cctype>
#include <string>
#include <vector>

#include "modeldb/proc/modp.h"
#include "modeldb/proc/tests/proctest.h"
#include "testing/chunkbytes.h"
#include "testing/qvtest.h"
#include "testing/scratch.h"

using namespace drovak::testing;
using drovak::proctest::add;
using drovak::testing::scratchDir;

namespace {

// Writes small model files into scratch folders, registers those folders as search paths and
// checks how names turn into paths, table indices and loaded trees. A test usually calls folder,
// addPath and writeLevel, then the lookup and load functions; reference builds nodes that point
// into such files. The search folders and the table of loaded files outlive a single call and are
// shared by all tests, so SetUp starts the table in plain mode, and TearDown closes it and removes
// the folders that addPath recorded. A test of image mode calls modInitExtFiles(1) before it loads
// anything.
class ProcExtFile : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    modInitExtFiles(0);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's own name keeps its files apart from those of other tests. It has to be set before
    // the first call of folder.
    base = std::string("ext/") + info->name();
  }
  void TearDown() override {
    modTermExtFiles();
    // The list can hold paths that a test has already removed, or that name the same folder twice,
    // so a removal here may find nothing to do.
    for (const std::string& p : added) modDelExtPath(p.c_str());
    ModelTest::TearDown();
  }
  // A search folder below the test's scratch folder.
  std::string folder(const std::string& sub) { return scratchDir(base + "/" + sub); }
  void addPath(const std::string& dir) {
    modAddExtPath(dir.c_str());
    // Recorded even when the call above took no slot, so TearDown also covers a folder that gets
    // its slot later in the test.
    added.push_back(dir);
  }
  std::string base;
  std::vector<std::string> added;
};

// A level file: the models "track" (with a mesh) and "props".
void writeLevel(const std::string& path, const char* meshName = "ground") {
  modOBJECT* root = add(MOD_FOLDER, nullptr, "level");
  modOBJECT* track = add(MOD_MODEL, root, "track");
  // In image mode this mesh is the part that stays in the file, so its presence shows whether the
  // model was unfolded.
  add(MOD_MESH, track, meshName);
  add(MOD_MODEL, root, "props");
  const std::vector<uint8_t> bytes = saveQV(root);
  // In a helper this leaves only the helper: the calling test goes on and then fails at its
  // lookup.
  ASSERT_FALSE(bytes.empty());
  writeBytes(path, bytes);
  // The tree served only to make the bytes. What a test finds later must come from the file.
  modDestroy(root);
}

// Makes a model node that stands for the model `name` in the file `file`. With a null file it is
// an ordinary model. The caller destroys the node; the model it resolves to belongs to the loaded
// file.
modOBJECT* reference(const char* name, const char* file) {
  modOBJECT* n = modCreate(MOD_MODEL);
  modSetName(n, name);
  reinterpret_cast<modMODEL*>(n)->extFile = file ? vekStrDup(file) : nullptr;
  return n;
}

}  // namespace

// Both folders hold a level.qv, and b is added first, so b must win although a sorts before it.
TEST_F(ProcExtFile, SearchFoldersInSlotOrder) {
  const std::string a = folder("a"), b = folder("b");
  writeLevel(a + "/level.qv", "fromA");
  writeLevel(b + "/level.qv", "fromB");
  addPath(b);
  addPath(a);
  const char* found = _modFindExtFile_Path("level");
  ASSERT_NE(found, nullptr);
  // Compared as text because the function returns a plain character pointer. The path is the
  // folder, a slash, the name and ".qv".
  EXPECT_EQ(std::string(found), b + "/level.qv");
  EXPECT_EQ(_modFindExtFile_Path("missing"), nullptr);
  modDelExtPath(b.c_str());
  // With b gone, the same name falls through to the next folder.
  EXPECT_EQ(std::string(_modFindExtFile_Path("level")), a + "/level.qv");
  // Names in data may use backslashes.
  const std::string sub = folder("a/tracks");
  writeLevel(sub + "/oval.qv");
  ASSERT_NE(_modFindExtFile_Path("tracks\\oval"), nullptr);
  // Folder a is still registered, so its subfolder is reached through the name, and the backslash
  // comes back as a forward slash.
  EXPECT_EQ(std::string(_modFindExtFile_Path("tracks\\oval")), sub + "/oval.qv");
}

// The count is 1 for first, 8 for f0 to f7 and 1 for tenth, which makes ten. If the upper-case
// spelling took a slot too, tenth would be left out and "ten" would not be found.
TEST_F(ProcExtFile, SameFolderOnceAndTenSlots) {
  const std::string first = folder("first");
  addPath(first);
  std::string upper = first;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  addPath(upper);  // the same folder in other letter case: no second slot
  for (int i = 0; i < 8; ++i) addPath(folder("f" + std::to_string(i)));
  const std::string tenth = folder("tenth"), eleventh = folder("eleventh");
  addPath(tenth);
  addPath(eleventh);  // no slot left
  writeLevel(tenth + "/ten.qv");
  writeLevel(eleventh + "/eleven.qv");
  EXPECT_NE(_modFindExtFile_Path("ten"), nullptr);
  EXPECT_EQ(_modFindExtFile_Path("eleven"), nullptr);
  modDelExtPath(upper.c_str());  // frees the first slot, letter case ignored
  // Called directly because the earlier addPath has already put this folder on the list for
  // TearDown.
  modAddExtPath(eleventh.c_str());
  EXPECT_NE(_modFindExtFile_Path("eleven"), nullptr);
}

TEST_F(ProcExtFile, OnlyFilesOfTheCurrentFormatAreFound) {
  const std::string dir = folder("d");
  addPath(dir);
  drovak::testing::ChunkBytes old;
  old.chDWord(MODB_SIGNATURE_OLD, 0x00010000);
  writeBytes(dir + "/old.qv", old.bytes());
  writeBytes(dir + "/junk.qv", {1, 2, 3, 4, 5});
  writeLevel(dir + "/good.qv");
  EXPECT_EQ(_modFindExtFile_Path("old"), nullptr);
  EXPECT_EQ(_modFindExtFile_Path("junk"), nullptr);
  EXPECT_NE(_modFindExtFile_Path("good"), nullptr);
  // Loading refuses what the search refuses, and reports it as -1 instead of an index.
  EXPECT_EQ(modLoadExtFile("old"), -1);
}

TEST_F(ProcExtFile, LoadOnceDropAndReload) {
  const std::string dir = folder("d");
  addPath(dir);
  writeLevel(dir + "/level.qv");
  writeLevel(dir + "/other.qv");
  const int32_t index = modLoadExtFile("level");
  ASSERT_GE(index, 0);
  modOBJECT* root = _modGetExtFile(index);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->name, "level");
  EXPECT_EQ(modLoadExtFile("LEVEL"), index);  // the same file: read once
  EXPECT_EQ(_modGetExtFile(index), root);
  EXPECT_EQ(_modFindExtFile_Nmb("level"), index);
  // A loaded file can be looked up by its bare name as well as by its full path.
  EXPECT_EQ(_modFindExtFile_Nmb((dir + "/level.qv").c_str()), index);
  const int32_t other = modLoadExtFile("other");
  // Records are filled in order, so the second file gets the next index.
  EXPECT_EQ(other, index + 1);
  EXPECT_EQ(_modGetExtFile(-1), nullptr);
  EXPECT_EQ(_modGetExtFile(other + 1), nullptr);

  // An index of -1 means every file. In plain mode the trees go even without force, so root must
  // not be used after this.
  modDropExtFiles(-1, 0);
  EXPECT_EQ(_modGetExtFile(index), nullptr);
  EXPECT_EQ(_modGetExtFile(other), nullptr);
  EXPECT_EQ(_modFindExtFile_Nmb("level"), -1);
  // The dropped record is free: the same file loads again into it.
  EXPECT_EQ(modLoadExtFile("level"), index);
  ASSERT_NE(_modGetExtFile(index), nullptr);
  EXPECT_STREQ(_modGetExtFile(index)->name, "level");
  modDropExtFiles(other + 5, 0);  // outside the table: nothing
  modDropExtFiles(index, 0);
  EXPECT_EQ(_modGetExtFile(index), nullptr);
  EXPECT_EQ(modLoadExtFile(nullptr), -1);
  EXPECT_EQ(modLoadExtFile("missing"), -1);
}

TEST_F(ProcExtFile, ReferencesResolveToTheirModel) {
  const std::string dir = folder("d");
  addPath(dir);
  writeLevel(dir + "/level.qv");
  modOBJECT* ref = reference("TRACK", "level");  // model names ignore letter case
  modOBJECT* model = modLoadExtModel(ref);
  ASSERT_NE(model, nullptr);
  EXPECT_NE(model, ref);
  EXPECT_STREQ(model->name, "track");
  // The result is a node inside the loaded tree and not a copy, which is why the test destroys
  // only its own reference nodes.
  EXPECT_EQ(modFindRoot(model, MOD_FOLDER), _modGetExtFile(0));
  ASSERT_NE(model->child, nullptr);
  EXPECT_STREQ(model->child->name, "ground");

  // Reloading the level after its files were dropped finds the model again.
  modDropExtFiles(-1, 0);
  // The drop freed the tree that model pointed into, so the reference has to be resolved afresh.
  modOBJECT* again = modLoadExtModel(ref);
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again->name, "track");

  // First the file exists but the model does not, then the other way round. Both give null, not
  // the reference itself.
  modOBJECT* missing = reference("nothing", "level");
  EXPECT_EQ(modLoadExtModel(missing), nullptr);
  modOBJECT* noFile = reference("track", "absent");
  EXPECT_EQ(modLoadExtModel(noFile), nullptr);
  // This reference has just resolved twice, so the null can only come from the state bit.
  ref->state |= 0x80000000u;
  EXPECT_EQ(modLoadExtModel(ref), nullptr);
  for (modOBJECT* n : {ref, missing, noFile}) modDestroy(n);
}

TEST_F(ProcExtFile, NodesThatAreNoReference) {
  struct Case {
    const char* file;
  };
  // A null, an empty or a space-led file name means that the node is no reference and is returned
  // as it is. The space is not trimmed: level.qv exists, yet " level" does not load it.
  const Case cases[] = {{nullptr}, {""}, {" level"}};
  const std::string dir = folder("d");
  addPath(dir);
  writeLevel(dir + "/level.qv");
  for (const Case& c : cases) {
    modOBJECT* n = reference("track", c.file);
    // The fallback text keeps a null pointer out of the message stream.
    EXPECT_EQ(modLoadExtModel(n), n) << (c.file ? c.file : "null");
    modDestroy(n);
  }
  modOBJECT* marker = modCreate(MOD_MARKER);
  EXPECT_EQ(modLoadExtModel(marker), marker);
  modDestroy(marker);
  EXPECT_EQ(modLoadExtModel(nullptr), nullptr);
  EXPECT_EQ(_modGetExtFile(0), nullptr);  // nothing was loaded
}

TEST_F(ProcExtFile, ImageModeUnfoldsOnDemand) {
  modInitExtFiles(1);
  const std::string dir = folder("d");
  addPath(dir);
  writeLevel(dir + "/level.qv");
  const int32_t index = modLoadExtFile("level");
  ASSERT_GE(index, 0);
  modOBJECT* root = _modGetExtFile(index);
  modOBJECT* image = modFindName(root, "track", MOD_MODEL, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->state & MOD_ST_IMAGE);
  EXPECT_EQ(modFindObject(image, MOD_MESH), nullptr);  // still in the file

  modOBJECT* ref = reference("track", "level");
  // Unfolding reads from the file again, so the caller's current handle must be back in place
  // afterwards.
  tioHANDLE* before = tioGetHandle();
  modOBJECT* model = modLoadExtModel(ref);
  EXPECT_EQ(tioGetHandle(), before);
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(model->state & MOD_ST_IMAGE);
  EXPECT_EQ(model->parent, root);
  EXPECT_EQ(root->child->prev, model);  // the last child: the image is gone
  // These are "props" and the unfolded "track". Had the image stayed beside its model, the count
  // would be 3.
  EXPECT_EQ(modGetNObjects(root, MOD_MODEL), 2);
  ASSERT_NE(modFindObject(model, MOD_MESH), nullptr);
  EXPECT_STREQ(modFindObject(model, MOD_MESH)->name, "ground");

  // Dropping without force flushes to the skeleton; the model unfolds again.
  modDropExtFiles(-1, 0);
  // Unlike in plain mode, the record and its root survive a drop without force; only the contents
  // go.
  ASSERT_EQ(_modGetExtFile(index), root);
  EXPECT_EQ(modFindObject(root, MOD_MESH), nullptr);
  model = modLoadExtModel(ref);
  ASSERT_NE(model, nullptr);
  EXPECT_NE(modFindObject(model, MOD_MESH), nullptr);
  // With force the tree and the stream go.
  modDropExtFiles(index, 1);
  EXPECT_EQ(_modGetExtFile(index), nullptr);
  EXPECT_EQ(tioGetHandle(), before);
  modDestroy(ref);
}

// The file secret.qv really exists, so a null result shows that the name was refused and not that
// the file was missing.
TEST_F(ProcExtFile, NamesFromDataAreRefused) {
  // A file one folder above the search folder, reachable only through "..".
  const std::string outside = folder("outside");
  const std::string dir = folder("outside/inner");
  addPath(dir);
  writeLevel(outside + "/secret.qv");
  writeLevel(dir + "/fine.qv");
  struct Case {
    std::string name;
    int safe;
  };
  const Case cases[] = {
      {"fine", 1},
      {"tracks/oval", 1},
      {"tracks\\oval", 1},
      {"../secret", 0},
      {"..\\secret", 0},
      {"tracks/../../secret", 0},
      {outside + "/secret", 0},
      {"\\server\\secret", 0},
      {"C:\\secret", 0},
      {"c:secret", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    // Only the text is judged: "tracks/oval" passes although no such file exists here.
    EXPECT_EQ(modpIsSafeName(c.name.c_str()), c.safe) << c.name;
    if (!c.safe) {
      EXPECT_EQ(_modFindExtFile_Path(c.name.c_str()), nullptr) << c.name;
      EXPECT_EQ(modLoadExtFile(c.name.c_str()), -1) << c.name;
    }
  }
  EXPECT_EQ(modpIsSafeName(nullptr), 0);
  EXPECT_NE(_modFindExtFile_Path("fine"), nullptr);
  modOBJECT* ref = reference("track", "../secret");
  // The same refusal holds for a name that arrives through a node. The node counts as a reference,
  // so the result is null and not the node.
  EXPECT_EQ(modLoadExtModel(ref), nullptr);
  modDestroy(ref);
  EXPECT_EQ(_modGetExtFile(0), nullptr);
}

TEST_F(ProcExtFile, DescriptorPathKeys) {
  modOBJECT* desc = modCreate(MOD_DESCR);
  modAddKey(desc, "TexPath", "textures\\cars");
  modAddKey(desc, "DBPath", "..\\..\\etc");
  EXPECT_STREQ(modpDescGetPath(desc, "TexPath"), "textures\\cars");
  EXPECT_EQ(modpDescGetPath(desc, "DBPath"), nullptr);
  modAddKey(desc, "DBPath", "/etc");
  EXPECT_EQ(modpDescGetPath(desc, "DBPath"), nullptr);
  // A missing key and a refused value look the same to the caller: both are null.
  EXPECT_EQ(modpDescGetPath(desc, "App"), nullptr);
  // The value would be accepted, so the null comes from the node's kind. The variable hides the
  // fixture's folder method from here on.
  modOBJECT* folder = modCreate(MOD_FOLDER);
  modAddKey(folder, "TexPath", "textures");
  EXPECT_EQ(modpDescGetPath(folder, "TexPath"), nullptr);
  modDestroy(folder);
  modDestroy(desc);
}

TEST_F(ProcExtFile, ImageModeWithAModelOrALeafAsRoot) {
  modInitExtFiles(1);
  const std::string dir = folder("d");
  addPath(dir);
  // The file's root is the model itself: unfolding replaces the table's root.
  modOBJECT* track = add(MOD_MODEL, nullptr, "track");
  add(MOD_MESH, track, "ground");
  writeBytes(dir + "/solo.qv", saveQV(track));
  modDestroy(track);
  // A root of a kind that holds no skeleton.
  modOBJECT* marker = add(MOD_MARKER, nullptr, "spot");
  add(MOD_MODEL, marker, "inner");
  writeBytes(dir + "/leaf.qv", saveQV(marker));
  modDestroy(marker);

  modOBJECT* ref = reference("track", "solo");
  modOBJECT* model = modLoadExtModel(ref);
  ASSERT_NE(model, nullptr);
  const int32_t solo = _modFindExtFile_Nmb("solo");
  ASSERT_GE(solo, 0);
  // The table must take over the unfolded model as its root, or it would keep pointing at the
  // image that was replaced.
  EXPECT_EQ(_modGetExtFile(solo), model);
  EXPECT_NE(modFindObject(model, MOD_MESH), nullptr);

  const int32_t leaf = modLoadExtFile("leaf");
  ASSERT_GE(leaf, 0);
  modDropExtFiles(-1, 0);
  EXPECT_EQ(_modGetExtFile(solo), model);  // flushed to its skeleton
  EXPECT_EQ(modFindObject(model, MOD_MESH), nullptr);
  EXPECT_EQ(_modGetExtFile(leaf), nullptr);  // no skeleton: dropped whole
  EXPECT_EQ(modLoadExtFile("leaf"), leaf);   // and free to load again
  EXPECT_NE(_modGetExtFile(leaf), nullptr);
  modDestroy(ref);
}

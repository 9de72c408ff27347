// Helpers of the model database tests: database fixture, report capture,
// QV round trips through memory streams, loads through files, and tree
// comparison.
#include "testing/qvtest.h"

#include <cstdio>
#include <cstring>

#include "testing/scratch.h"

namespace drovak::testing {

namespace {

// Opens a memory stream over a copy of the bytes and makes it current.
tioHANDLE* _openBytes(const std::vector<uint8_t>& bytes, const char* name) {
  tioHANDLE* h = tioInitMemory(bytes.data(), static_cast<int32_t>(bytes.size()), TIO_READ | TIO_BINARY);
  // Returns before the current handle is touched, so a caller that gets null can leave at once
  // with nothing to restore.
  if (!h) return nullptr;
  tiohChangeFileName(h, name);
  tioSetHandle(h);
  return h;
}

}  // namespace

// ---- Fixture ----------------------------------------------------------------------------

void ModelTest::SetUp() {
  // A fatal failure here makes gtest skip the test body, but TearDown still runs.
  ASSERT_TRUE(framework.start(
      {.parts = Parts::kData | Parts::kModels, .reports = Channels::kTioErrors | Channels::kTioWarnings}))
      << framework.failure();
}

void ModelTest::TearDown() {
  // The models part stops on its own first, so the registry can be checked before the second stop
  // ends whatever still runs.
  EXPECT_TRUE(framework.stop(Parts::kModels));
  EXPECT_EQ(_modGetKind(0), nullptr);
  framework.stop();
}

// ---- Round trips ----------------------------------------------------------------------------

std::vector<uint8_t> saveQV(modOBJECT* root, const modOBJECT* header, const char* name) {
  std::vector<uint8_t> out;
  // modbSaveFile is given no stream: it writes to the current one. The handle that was current is
  // therefore kept here and put back at the end.
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  if (!h) return out;
  tioSetHandle(h);
  if (modbSaveFile(name, root, header)) {
    // The bytes are copied out while the stream is open, since the pointer is into the stream's
    // own memory. After a failed save the copy is skipped and the result stays empty.
    const uint8_t* p = static_cast<const uint8_t*>(tiohGetMemoryPtr(h));
    out.assign(p, p + tiohGetFileSize(h));
  }
  tiohTermHandle(h);
  tioSetHandle(previous);
  return out;
}

modOBJECT* loadQV(const std::vector<uint8_t>& bytes, modOBJECT** header, const char* name) {
  // Must be read before _openBytes, which replaces the current handle.
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = _openBytes(bytes, name);
  if (!h) return nullptr;
  modOBJECT* root = modbLoadFile(nullptr, 0, nullptr, nullptr, header);
  tiohTermHandle(h);
  tioSetHandle(previous);
  return root;
}

std::string viaFilePath() { return drovak::testing::scratchPath("via_file.qv"); }

modOBJECT* loadViaFile(const std::vector<uint8_t>& bytes, uint32_t mode) {
  const std::string path = viaFilePath();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return nullptr;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
  // Closing flushes the stdio buffer, so the stream opened next on the same path finds all the
  // bytes.
  std::fclose(out);
  tioHANDLE* h = tioInitFile(path.c_str(), mode);
  if (!h) return nullptr;
  tioSetHandle(h);
  modOBJECT* root = modbLoadFile(nullptr, 0, nullptr, nullptr, nullptr);
  tiohTermHandle(h);
  std::remove(path.c_str());
  return root;
}

modOBJECT* loadImageQV(const std::vector<uint8_t>& bytes, tioHANDLE** stream) {
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = _openBytes(bytes, "image.qv");
  *stream = h;
  if (!h) return nullptr;
  modOBJECT* root = modbLoadImage(nullptr, 0, nullptr, nullptr, nullptr);
  // Only the current handle is put back; unlike in loadQV the stream is not ended, and that is
  // left to the caller who got it through `stream`.
  tioSetHandle(previous);
  return root;
}

std::vector<uint8_t> kindBytes(modOBJECT* node) {
  std::vector<uint8_t> out;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  if (!h) return out;
  tioSetHandle(h);
  if (_modCallCBFunc(nullptr, node, MOD_MSG_SAVE, 0)) {
    const uint8_t* p = static_cast<const uint8_t*>(tiohGetMemoryPtr(h));
    out.assign(p, p + tiohGetFileSize(h));
  } else {
    out.assign({0xBA, 0xD0});  // a failed save never compares equal to a good one
  }
  tiohTermHandle(h);
  tioSetHandle(previous);
  return out;
}

// The trace lasts for one call, so a failure names the node at fault and not its ancestors. The
// ASSERTs end the check of this node only; expectSameTree still goes on to its children.
static void _expectSameNode(modOBJECT* a, modOBJECT* b) {
  SCOPED_TRACE(std::string("node \"") + a->name + "\"");
  EXPECT_EQ(a->kind, b->kind);
  EXPECT_EQ(a->id, b->id);
  EXPECT_EQ(a->hierId, b->hierId);
  // The image bit is masked on both sides, so nodes that differ in nothing else count as equal.
  EXPECT_EQ(a->state & ~MOD_ST_IMAGE, b->state & ~MOD_ST_IMAGE);
  EXPECT_EQ(a->exState, b->exState);
  EXPECT_EQ(a->usrState, b->usrState);
  EXPECT_STREQ(a->name, b->name);
  // Fatal because the loop below indexes both key arrays by a's count.
  ASSERT_EQ(a->keyCount, b->keyCount);
  for (int32_t i = 0; i < a->keyCount; ++i) {
    EXPECT_STREQ(a->keys[i].name, b->keys[i].name);
    EXPECT_STREQ(a->keys[i].value ? a->keys[i].value : "(none)", b->keys[i].value ? b->keys[i].value : "(none)");
  }
  const modTRS* ta = modGetTRS(a);
  const modTRS* tb = modGetTRS(b);
  // Both nodes have a transform or neither does; past this line a non-null ta means tb can be read
  // too.
  ASSERT_EQ(ta == nullptr, tb == nullptr);
  if (ta) {
    EXPECT_EQ(ta->flags, tb->flags);
    // Compared by bits, not by value: 0.0 and -0.0 differ, and a NaN equals the same NaN.
    EXPECT_EQ(0, std::memcmp(&ta->pos, &tb->pos, sizeof(r3dV)));
    EXPECT_EQ(0, std::memcmp(&ta->scale, &tb->scale, sizeof(r3dV)));
    EXPECT_EQ(0, std::memcmp(&ta->rot, &tb->rot, sizeof(r3dV)));
  }
  EXPECT_EQ(kindBytes(a), kindBytes(b));
}

void expectSameTree(modOBJECT* a, modOBJECT* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  _expectSameNode(a, b);
  modOBJECT* ca = a->child;
  modOBJECT* cb = b->child;
  while (ca && cb) {
    expectSameTree(ca, cb);
    ca = modGetNextChild(a, ca);
    cb = modGetNextChild(b, cb);
  }
  // The loop stops at the shorter list. With three children against two, two pairs are compared,
  // then ca is set and cb null, which fails here.
  EXPECT_EQ(ca == nullptr, cb == nullptr) << "child counts differ below \"" << a->name << "\"";
}

modOBJECT* namedNode(uint32_t kind, const char* name, modOBJECT* parent) {
  modOBJECT* n = modCreate(kind);
  if (!n) return nullptr;
  modSetName(n, name);
  if (parent) modAttach(n, parent);
  return n;
}

modOBJECT* roundTrip(modOBJECT* root) {
  std::vector<uint8_t> bytes = saveQV(root);
  // EXPECT, since gtest's ASSERT cannot be used in a function that returns a value. The run goes
  // on after a failure, hence the null check before the comparison.
  EXPECT_FALSE(bytes.empty());
  modOBJECT* back = loadQV(bytes);
  EXPECT_NE(back, nullptr);
  if (back) expectSameTree(root, back);
  return back;
}

}  // namespace drovak::testing

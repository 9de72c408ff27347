// External model files: search folders, the table of loaded files, 'MODL'
// references resolved into them, and dropping them again.
#include <strings.h>

#include <cstring>

#include "core/dataio/tfs.h"
#include "modeldb/proc/proc_local.h"

// ---- Types ------------------------------------------------------------------------

namespace {

struct ExtFile {
  char name[MOD_EXT_PATH_MAX];  // as requested; empty once dropped
  char path[MOD_EXT_PATH_MAX];
  modOBJECT* root;    // null once dropped: the record is free again
  tioHANDLE* stream;  // image mode only
  uint32_t keep;      // non-zero: dropping leaves the tree alone
};

// ---- State ------------------------------------------------------------------------

char g_paths[MOD_EXT_PATHS][MOD_EXT_PATH_MAX];
int g_imageMode = 0;
ExtFile* g_files = nullptr;
int32_t g_fileCount = 0;
char g_foundPath[MOD_EXT_PATH_MAX];

// ---- Internal functions ---------------------------------------------------------

bool _same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

bool _fits(const char* text) { return std::strlen(text) < MOD_EXT_PATH_MAX; }

// Frees a record's stream and (unless kept) its tree; the record stays with
// its path and counts as free.
void _release(ExtFile& f) {
  if (f.stream) tiohTermHandle(f.stream);
  if (f.root && !f.keep) modDestroy(f.root);
  f.stream = nullptr;
  f.root = nullptr;
  f.name[0] = 0;
}

void _drop(ExtFile& f, bool force) {
  if (!f.root) return;
  // A root that is no container would not survive as a skeleton: drop it whole.
  const bool container = f.root->kindRec && (f.root->kindRec->flags & MODK_CONTAINER);
  if (force || !g_imageMode || !container) {
    _release(f);
  } else if (!f.keep) {
    modbFlushImage(f.root);
  }
}

// Reads the file at path; the root (and in image mode the open stream).
modOBJECT* _read(const char* path, tioHANDLE** stream) {
  *stream = nullptr;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(path, TIO_READ | TIO_BINARY);
  if (!h) {
    tioSetHandle(previous);
    return nullptr;
  }
  tioSetHandle(h);
  modOBJECT* root = g_imageMode ? modbLoadImage(nullptr, 0, nullptr, nullptr, nullptr)
                                : modbLoadFile(nullptr, 0, nullptr, nullptr, nullptr);
  tioSetHandle(previous);
  if (root && g_imageMode) *stream = h;
  else tiohTermHandle(h);
  return root;
}

// Reads an image node's entry in full from its file's stream and puts it in
// the image node's place; null when the entry cannot be read.
modOBJECT* _unfold(ExtFile& f, modOBJECT* image) {
  if (!f.stream) return nullptr;
  tioHANDLE* previous = tioGetHandle();
  tioSetHandle(f.stream);
  tiohSetErrorState(nullptr, 0);
  modOBJECT* loaded = nullptr;
  if (tiohbSeek(nullptr, image->fileOffset, 0) == image->fileOffset) loaded = _modbLoadEntry();
  tioSetHandle(previous);
  if (!loaded) return nullptr;
  if (image->parent) {
    modAttach(loaded, image->parent);
  }
  if (image == f.root) f.root = loaded;
  modDestroy(image);
  return loaded;
}

}  // namespace

// ---- Public functions: names ----------------------------------------------------------

int modpIsSafeName(const char* name) {
  if (!name || !name[0]) return 0;
  if (name[0] == '/' || name[0] == '\\') return 0;
  if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':') return 0;
  return std::strstr(name, "..") ? 0 : 1;
}

const char* modpDescGetPath(const modOBJECT* descriptor, const char* key) {
  if (!_modpIs(descriptor, MOD_DESCR) || !key) return nullptr;
  const char* value = modFindKey(descriptor, key, nullptr);
  return modpIsSafeName(value) ? value : nullptr;
}

// ---- Public functions: search folders ------------------------------------------------

int modInitExtFiles(int imageMode) {
  modTermExtFiles();
  g_imageMode = imageMode;
  return 1;
}

void modTermExtFiles() {
  for (int32_t i = 0; i < g_fileCount; ++i) _release(g_files[i]);
  vekFree(g_files);
  g_files = nullptr;
  g_fileCount = 0;
}

void modAddExtPath(const char* directory) {
  if (!directory) return;
  for (const char* slot : g_paths)
    if (slot[0] && _same(slot, directory)) return;
  for (char* slot : g_paths) {
    if (!slot[0]) {
      vekStrCopy(slot, MOD_EXT_PATH_MAX, directory);
      return;
    }
  }
}

void modDelExtPath(const char* directory) {
  if (!directory) return;
  for (char* slot : g_paths) {
    if (slot[0] && _same(slot, directory)) {
      slot[0] = 0;
      return;
    }
  }
}

const char* _modFindExtFile_Path(const char* name) {
  if (!modpIsSafeName(name) || !_fits(name)) return nullptr;
  for (const char* slot : g_paths) {
    if (!slot[0]) continue;
    // Names in data may use either slash; the folder's own decides.
    char local[MOD_EXT_PATH_MAX];
    vekStrCopy(local, sizeof(local), tfsReplaceDelim(name, tfsDetectPathDelim(slot)));
    const char* full = tfsMakeFullName(slot, local, "qv");
    if (!_fits(full)) continue;  // cut short it would name another file
    char path[MOD_EXT_PATH_MAX];
    vekStrCopy(path, sizeof(path), full);
    const int32_t type = modCheckFile(path);
    if (type == MODB_FILE_QV_EARLY || type == MODB_FILE_QV) {
      vekStrCopy(g_foundPath, sizeof(g_foundPath), path);
      return g_foundPath;
    }
  }
  return nullptr;
}

// ---- Public functions: the file table ---------------------------------------------------

int32_t _modFindExtFile_Nmb(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < g_fileCount; ++i) {
    const ExtFile& f = g_files[i];
    if (f.root && (_same(f.name, name) || _same(f.path, name))) return i;
  }
  return -1;
}

modOBJECT* _modGetExtFile(int32_t index) {
  return index >= 0 && index < g_fileCount ? g_files[index].root : nullptr;
}

int32_t modLoadExtFile(const char* name) {
  if (!name || !_fits(name)) return -1;
  const char* found = _modFindExtFile_Path(name);
  if (!found) return -1;
  char path[MOD_EXT_PATH_MAX];
  vekStrCopy(path, sizeof(path), found);
  int32_t index = _modFindExtFile_Nmb(name);
  if (index < 0) index = _modFindExtFile_Nmb(path);
  if (index >= 0) return index;

  tioHANDLE* stream;
  modOBJECT* root = _read(path, &stream);
  if (!root) return -1;
  // A record whose tree was dropped is free: the same file first, else any.
  index = -1;
  for (int32_t i = 0; i < g_fileCount && index < 0; ++i)
    if (!g_files[i].root && _same(g_files[i].path, path)) index = i;
  for (int32_t i = 0; i < g_fileCount && index < 0; ++i)
    if (!g_files[i].root) index = i;
  if (index < 0) {
    auto* grown =
        static_cast<ExtFile*>(vekRealloc(g_files, sizeof(ExtFile) * (static_cast<size_t>(g_fileCount) + 1)));
    if (!grown) {
      // The loaded files stay as they are; only the new one is given up.
      if (stream) tiohTermHandle(stream);
      modDestroy(root);
      return -1;
    }
    g_files = grown;
    index = g_fileCount++;
  }
  ExtFile& f = g_files[index];
  vekStrCopy(f.name, sizeof(f.name), name);
  vekStrCopy(f.path, sizeof(f.path), path);
  f.root = root;
  f.stream = stream;
  f.keep = 0;
  return index;
}

modOBJECT* modLoadExtModel(modOBJECT* node) {
  if (!_modpIs(node, MOD_MODEL)) return node;
  const char* ext = reinterpret_cast<const modMODEL*>(node)->extFile;
  if (!ext || !ext[0] || ext[0] == ' ') return node;
  if (node->state & 0x80000000u) return nullptr;
  const int32_t index = modLoadExtFile(ext);
  if (index < 0) return nullptr;
  ExtFile& f = g_files[index];
  modOBJECT* model = modFindName(f.root, node->name, MOD_MODEL, 0);
  if (!model) return nullptr;
  if (!(model->state & MOD_ST_IMAGE)) return model;
  return _unfold(f, model);
}

void modDropExtFiles(int32_t index, int force) {
  tioHANDLE* previous = tioGetHandle();
  if (index == -1) {
    for (int32_t i = 0; i < g_fileCount; ++i) _drop(g_files[i], force != 0);
  } else if (index >= 0 && index < g_fileCount) {
    _drop(g_files[index], force != 0);
  }
  tioSetHandle(previous);
}

// The kinds that give a model file its structure and its placed things: the
// file descriptor, folders, empty nodes (notes and options as keys), models,
// instances, markers, dynamic objects, lights and cameras.
#include <cstring>
#include <iterator>

#include "modeldb/kinds/kind_local.h"

// ---- State ------------------------------------------------------------------------

namespace {

// Header text of the 'DESC' header entry. Process-wide: it waits for the next
// 'DESC' node created (the first 'DESC' entry of the file being read).
char s_headerText[MOD_TEXT_MAX];

// _modDescProc compares header entry ids with this one; any other id falls through to _kProc.
constexpr uint32_t kDescHeaderText = 0x4900;
constexpr uint32_t kTrsPlaced = 0x03;  // placements take position and direction

// ---- Internal functions -----------------------------------------------------------

int _addKey(modOBJECT* node, const char* name, const char* value) {
  // Turns the result of modAddKey into the 1 that the load hooks return for success, so they can
  // return this call directly. Lack of memory is reported here and nowhere else.
  return modAddKey(node, name, value) ? 1 : _kError("Not enough memory");
}

struct _NAMED {
  // Filled from four-character literals such as 'M3DS'. Their numeric value is left to the
  // compiler by the language, so a port must check that they still equal the dwords read from a
  // file.
  uint32_t code;
  const char* text;
};

// A linear search in which the first match wins. An unlisted code gives nullptr, which the two
// callers in _descLoad treat differently: one adds no key, the other uses a fallback text.
const char* _lookup(const _NAMED* table, size_t n, uint32_t code) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].code == code) return table[i].text;
  return nullptr;
}

// ---- 'DESC' ----

constexpr const char* kQvFile = "Vekstan QV file";
// A listed 'M___' yields the text "Unknown", while a code missing from the table yields no "App"
// key at all.
constexpr _NAMED kFileTypes[] = {
    {'M3DS', "3DS file"}, {'MHRC', "Softimage HRC file"}, {'M_QV', kQvFile}, {'M___', "Unknown"}};
constexpr _NAMED kQvKinds[] = {{'A000', kQvFile},
                               {'AGAM', "Vekstan QV Game file"},
                               {'ALYP', "Vekstan QV Lipsync old file"},
                               {'A_HH', "Vekstan QV Hide/hiding file"},
                               {'M_TM', "Vekstan QV Tovrinmark old file"}};

// The _KF_READ rows name no member of modDESC, so nothing in the node holds what those ids carry.
const _kFIELD kDescFields[] = {
    _KF(modDESC, value, 0x3054, _KF_DWORD, _KS_ALWAYS),
    _KF(modDESC, text, 0x4100, _KF_TEXT, _KS_PRESENT),
    _KF_READ(0x3050, _KF_SKIP),
    _KF_READ(0x3051, _KF_SKIP),
    _KF_READ(0x3069, _KF_SKIP),
    _KF_READ(0x306A, _KF_SKIP),
    _KF_READ(0x306B, _KF_SKIP),
    _KF_READ(0x4068, _KF_SKIP),
    _KF_READ(0x506E, _KF_SKIP),
};

// Returns 1 when the chunk is dealt with, 0 when reading or adding a key fails, and -1 for an id
// it doesn't handle. The order of chunks matters: 0x3053 refines the "App" key that 0x3052 adds,
// so it has no effect if it comes first.
int _descLoad(modOBJECT* node, const tiohbCHUNK* c) {
  uint32_t code = 0;
  switch (c->id) {
    case 0x3052: {
      if (!_modbReadDWord(node, c, &code)) return 0;
      const char* app = _lookup(kFileTypes, std::size(kFileTypes), code);
      // An unlisted code is no error. The node merely goes without an "App" key, and
      // MOD_MSG_RESTORE_NAME then falls back to its own text.
      return app ? _addKey(node, "App", app) : 1;
    }
    case 0x3053: {
      // The value is read before the key is checked, so it is consumed even when it turns out not
      // to matter.
      if (!_modbReadDWord(node, c, &code)) return 0;
      const char* app = modFindKey(node, "App", nullptr);
      // The check is on the text itself, which is why the table and this line share kQvFile. With
      // 'M_QV' followed by 'AGAM', the key found is "Vekstan QV file" and the text added is
      // "Vekstan QV Game file". After '3DS file' the second code is ignored.
      if (!app || std::strcmp(app, kQvFile) != 0) return 1;
      const char* kind = _lookup(kQvKinds, std::size(kQvKinds), code);
      return _addKey(node, "App", kind ? kind : "Vekstan QV Unknown file");
    }
    case 0x406F:
    case 0x4070: {
      char path[256];
      if (!_modbReadString(node, c, path, sizeof(path))) return 0;
      // An empty path counts as handled but leaves no key behind.
      return path[0] ? _addKey(node, c->id == 0x406F ? "TexPath" : "DBPath", path) : 1;
    }
    default: return -1;
  }
}

const _kKIND kDesc{
    .code = MOD_DESCR, .fields = kDescFields, .fieldCount = std::size(kDescFields), .load = _descLoad};

// ---- 'FOLD' ----

const _kFIELD kFoldFields[] = {
    _KF(modFOLDER, code, 0x307B, _KF_DWORD, _KS_ALWAYS),
    _KF_S(modFOLDER, text, 0x407C, _KS_PRESENT, 1024),
};
const _kKIND kFold{.code = MOD_FOLDER, .fields = kFoldFields, .fieldCount = std::size(kFoldFields)};

// ---- 'EMPT' ----

constexpr uint32_t kOptVarEntry = 0x80DE;  // MODB_OPT_VARENTRY

// Stores four numbers as keys numbered from 1, so the prefix "OptInteger" gives OptInteger1 to
// OptInteger4. A chunk with another count is reported and yields no keys, yet returns 1, so this
// function doesn't itself fail the load.
int _emptNumbers(modOBJECT* node, const tiohbCHUNK* c, const char* prefix, bool floats) {
  if (c->extra != 4) {
    _modWrongChunkLen(node, c, 4);
    return 1;
  }
  if (!_modbCheckCount(node, c, 4, 4)) return 0;
  for (int i = 1; i <= 4; ++i) {
    char name[32], value[64];
    // The same 32 bits serve both formats: 0x3F800000 is 1.0 as a float and 1065353216 as an
    // integer. Copying the bits with memcpy avoids a pointer cast that would break the aliasing
    // rules.
    const uint32_t v = tiohbReadDWord(nullptr);
    float f;
    std::memcpy(&f, &v, sizeof(f));
    vekFormat(name, sizeof(name), "%s%i", prefix, i);
    if (floats) vekFormat(value, sizeof(value), "%f", static_cast<double>(f));
    else vekFormat(value, sizeof(value), "%i", static_cast<int32_t>(v));
    // The read returns the value and not a status, so the error state must be checked before the
    // key is added. A failure at the third number leaves the first two keys on the node.
    if (tiohGetErrorState(nullptr) || !_addKey(node, name, value)) return 0;
  }
  return 1;
}

int _emptText(modOBJECT* node, const tiohbCHUNK* c, const char* key) {
  char* text = _modbReadStringDup(node, c, 1024);
  if (!text) return 0;
  // The result is kept so that the text is freed whether or not the key could be added.
  const int ok = _addKey(node, key, text);
  vekFree(text);
  return ok;
}

// One option entry: a name, a type and a value of that type.
int _emptOption(modOBJECT* node, const tiohbCHUNK* e) {
  char name[MOD_NAME_MAX];
  uint32_t type = 0;
  // Name, type and value are read in sequence from the stream, so this order can't change.
  if (!_modbReadString(node, e, name, sizeof(name)) || !_modbReadDWord(node, e, &type)) return 0;
  // Large enough for the longest case, type 7: a float printed with %f takes at most 47
  // characters, so three of them and two separators make 145.
  char value[256];
  float f[3];
  uint32_t i = 0;
  switch (type) {
    case 1:
    case 3:
      if (!_modbReadDWord(node, e, &i)) return 0;
      vekFormat(value, sizeof(value), "%i", static_cast<int32_t>(i));
      break;
    case 2:
      if (!_kReadFloats(node, e, f, 1)) return 0;
      vekFormat(value, sizeof(value), "%f", static_cast<double>(f[0]));
      break;
    // Text goes its own way because it is read with a limit of 1024, which the value buffer here
    // couldn't hold.
    case 5: return _emptText(node, e, name);
    case 6:
      if (!_kReadFloats(node, e, f, 2)) return 0;
      vekFormat(value, sizeof(value), "%f, %f", static_cast<double>(f[0]), static_cast<double>(f[1]));
      break;
    case 7:
      if (!_kReadFloats(node, e, f, 3)) return 0;
      vekFormat(value, sizeof(value), "%f, %f, %f", static_cast<double>(f[0]), static_cast<double>(f[1]),
                static_cast<double>(f[2]));
      break;
    // An unknown type is warned about and its value left unread. Returning 1 keeps one strange
    // option from counting as a failure.
    default: tioWarning("Can't load variable MOD_OPTIONS block %s", name); return 1;
  }
  return _addKey(node, name, value);
}

int _emptLoad(modOBJECT* node, const tiohbCHUNK* c) {
  switch (c->id) {
    case 0x34E0: return _emptNumbers(node, c, "OptInteger", false);
    case 0x54E1: return _emptNumbers(node, c, "OptFloat", true);
    case 0x4060: return _emptText(node, c, "NoteData");
    case 0x4061: return _emptText(node, c, "NoteComments");
    case 0x40E2: return _emptText(node, c, "OptString");
    case 0x84DF:
      // The entry count comes from the file, so it is checked before the first entry is read.
      if (!_modbCheckCount(node, c, c->extra, 6)) return 0;
      // The comparison folds the result into 1 or 0. A negative result handed on as it is could be
      // mistaken for the -1 that means an id this hook doesn't handle.
      return _kReadEntries(node, c, kOptVarEntry, "Wrong ChunkID: 0x%04X (MODB_OPT_VARENTRY expected)",
                           [&](int32_t, const tiohbCHUNK* e) { return _emptOption(node, e); }) >= 0;
    default: return -1;
  }
}

// There is no field table and no save hook: what _emptLoad reads lives on only as keys of the
// node.
const _kKIND kEmpt{.code = MOD_EMPTY, .load = _emptLoad};

// ---- 'MODL' ----

const _kFIELD kModlFields[] = {
    _KF(modMODEL, className, 0x404D, _KF_TEXT, _KS_ALWAYS),
    _KF(modMODEL, name2, 0x404B, _KF_TEXT, _KS_ALWAYS),
    _KF_S(modMODEL, extFile, 0x4048, _KS_PRESENT, 256),
    _KF_X(modMODEL, initSequence, 0x3049, _KF_DWORD, _KS_ALWAYS, MOD_MOD_STX_NOINIT),
    _KF_X(modMODEL, initTime, 0x504A, _KF_FLOAT, _KS_ALWAYS, MOD_MOD_STX_NOINIT),
    _KF(modMODEL, name3, 0x404C, _KF_TEXT, _KS_ALWAYS),
};
const _kKIND kModl{.code = MOD_MODEL, .fields = kModlFields, .fieldCount = std::size(kModlFields)};

// ---- Placed things ----

const _kFIELD kInstFields[] = {
    _KF(modINSTANCE, name1, 0x4072, _KF_TEXT, _KS_ALWAYS),
    _KF(modINSTANCE, name2, 0x4074, _KF_TEXT, _KS_ALWAYS),
    _KF_READ(0x7070, _KF_TRS_POS),
    _KF_READ(0x5073, _KF_TRS_SCALE),
    _KF_READ(0x7071, _KF_TRS_DIR),
};
// The three _KF_READ rows name no member of modINSTANCE; they concern the node's transform.
const _kKIND kInst{.code = MOD_INSTANCE, .fields = kInstFields, .fieldCount = std::size(kInstFields)};

// Unlike instances and dynamic objects, markers have no scale row.
const _kFIELD kMarkFields[] = {_KF_READ(0x7070, _KF_TRS_POS), _KF_READ(0x7071, _KF_TRS_DIR)};
const _kKIND kMark{.code = MOD_MARKER, .fields = kMarkFields, .fieldCount = std::size(kMarkFields)};

const _kFIELD kDynmFields[] = {
    _KF(modDYNAMIC, p, 0x70B1, _KF_POINT, _KS_ALWAYS),
    _KF(modDYNAMIC, q, 0x70B2, _KF_POINT, _KS_ALWAYS),
    _KF(modDYNAMIC, text, 0x40B3, _KF_TEXT, _KS_ALWAYS),
    _KF_READ(0x30B0, _KF_SKIP),
    _KF_READ(0x7070, _KF_TRS_POS),
    _KF_READ(0x5073, _KF_TRS_SCALE),
    _KF_READ(0x7071, _KF_TRS_DIR),
};
const _kKIND kDynm{.code = MOD_DYNAMIC, .fields = kDynmFields, .fieldCount = std::size(kDynmFields)};

// A placed node starts taking its position and direction from its transform.
int32_t _placedProc(const _kKIND& kind, modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  // An INIT with a node is answered here and doesn't reach _kProc; without a node it is passed on.
  if (message == MOD_MSG_INIT && node) {
    // The bits are added to the flags already set. A node without a transform is left alone and
    // still reports success.
    if (modTRS* trs = modGetTRS(node)) trs->flags |= kTrsPlaced;
    return 1;
  }
  return _kProc(kind, node, message, parameter);
}

// ---- 'LITD' ----

constexpr uint32_t kLightParams = 0x548B;
// The order is that of modLIGHT::params. Entries 11 and 12 equal pi/6 and pi/36, which are 30 and
// 5 degrees in radians.
constexpr float kLightDefaults[MOD_LIGHT_PARAMS] = {
    0.0f, 0.0f, 1.0f, 1.0f, 30.0f, 10.0f, 400.0f, 400.0f, 1.0f, 1.0f, 2.0f, 0.5235988f, 0.08726646f, 0.75f, 0.5f};

const _kFIELD kLitdFields[] = {
    _KF(modLIGHT, colourA, 0x708A, _KF_POINT, _KS_ALWAYS),
    _KF(modLIGHT, colourB, 0x708C, _KF_POINT, _KS_ALWAYS),
    _KF_READ(0x7088, _KF_TRS_POS),
    _KF_READ(0x7089, _KF_TRS_DIR),
};
// Older files hold 9 or 11 parameters; other lengths take the first 9.
int _litdLoad(modOBJECT* node, const tiohbCHUNK* c) {
  if (c->id != kLightParams) return -1;
  if (c->extra < 9) {
    _modWrongChunkLen(node, c, 9);
    return 1;
  }
  // Limiting the count to these three values keeps a larger number in the file from running past
  // params. Entries that aren't read keep what INIT put there: with 11 parameters, params[11] to
  // params[14] stay 0.5235988, 0.08726646, 0.75 and 0.5.
  const int n = c->extra == 11 ? 11 : c->extra == 15 ? 15 : 9;
  return _kReadFloats(node, c, reinterpret_cast<modLIGHT*>(node)->params, n);
}

// Writes the full set whatever length was loaded, so a light read with 9 parameters is saved with
// the defaults filled in. The first failed write ends the chunk with 0.
int _litdSave(const modOBJECT* node) {
  return _kWriteChunk(kLightParams, MOD_LIGHT_PARAMS, [&] {
    for (float p : reinterpret_cast<const modLIGHT*>(node)->params)
      if (!tiohbWriteFloat(nullptr, p)) return 0;
    return 1;
  });
}

// The parameters go through hooks instead of the field table because their number varies between
// files.
const _kKIND kLitd{.code = MOD_LIGHT,
                   .fields = kLitdFields,
                   .fieldCount = std::size(kLitdFields),
                   .load = _litdLoad,
                   .saveAfter = _litdSave};

// ---- 'CAMR' ----

constexpr float kCameraDefaults[MOD_CAMERA_PARAMS] = {0.0f, 0.7f, 1.0f, 50000.0f, 65.0f, 1.3333334f};

// Each camera parameter has a chunk id of its own, unlike the light's single block. A new
// parameter needs a row here and a value at the same index in kCameraDefaults.
const _kFIELD kCamrFields[] = {
    _KF(modCAMERA, pos, 0x7080, _KF_POINT, _KS_ALWAYS),
    _KF(modCAMERA, dir, 0x7081, _KF_POINT, _KS_ALWAYS),
    _KF(modCAMERA, params[0], 0x5082, _KF_FLOAT, _KS_ALWAYS),
    _KF(modCAMERA, params[1], 0x5083, _KF_FLOAT, _KS_ALWAYS),
    _KF(modCAMERA, params[2], 0x5084, _KF_FLOAT, _KS_ALWAYS),
    _KF(modCAMERA, params[3], 0x5085, _KF_FLOAT, _KS_ALWAYS),
    _KF(modCAMERA, params[4], 0x5086, _KF_FLOAT, _KS_ALWAYS),
    _KF(modCAMERA, params[5], 0x5087, _KF_FLOAT, _KS_ALWAYS),
};
const _kKIND kCamr{.code = MOD_CAMERA, .fields = kCamrFields, .fieldCount = std::size(kCamrFields)};

}  // namespace

// ---- Public functions: handlers ---------------------------------------------------------

int32_t _modDescProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  // The cast doesn't touch the node, and the header cases below use only s_headerText.
  modDESC* d = reinterpret_cast<modDESC*>(node);
  switch (message) {
    case MOD_MSG_INIT:
      d->value = 0x10000;
      // The waiting text is handed over and then cleared, so a second 'DESC' node starts with an
      // empty text.
      vekStrCopy(d->text, sizeof(d->text), s_headerText);
      s_headerText[0] = 0;
      return 1;
    case MOD_MSG_SAVE_HEADER:
    // Clearing here keeps a text that no node took up from reaching the 'DESC' node of the next
    // file.
    case MOD_MSG_BEFORE_LOAD: s_headerText[0] = 0; return 1;
    case MOD_MSG_LOAD_HEADER: {
      const tiohbCHUNK c = _kHeaderChunk(parameter);
      // The text is read into the static buffer with no node given, and waits there until INIT
      // collects it.
      if (c.id == kDescHeaderText) return _modbReadString(nullptr, &c, s_headerText, sizeof(s_headerText));
      break;
    }
    case MOD_MSG_RESTORE_NAME: {
      // The node's name is derived from the "App" key, so this has to run after _descLoad has seen
      // the type chunks.
      const char* app = modFindKey(node, "App", nullptr);
      vekStrCopy(node->name, sizeof(node->name), app ? app : "Unknown scene type");
      return 1;
    }
    default: break;
  }
  return _kProc(kDesc, node, message, parameter);
}

int32_t _modFoldProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  if (message == MOD_MSG_INIT) {
    // A new folder starts with MOD_ALL; the 0x307B row of kFoldFields covers the same member.
    reinterpret_cast<modFOLDER*>(node)->code = MOD_ALL;
    return 1;
  }
  return _kProc(kFold, node, message, parameter);
}

int32_t _modEmptProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  return _kProc(kEmpt, node, message, parameter);
}

int32_t _modModlProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  if (message == MOD_MSG_INIT) {
    // INIT ends here and isn't passed to _kProc, so further starting values belong in this branch.
    reinterpret_cast<modMODEL*>(node)->initSequence = -1;
    return 1;
  }
  return _kProc(kModl, node, message, parameter);
}

int32_t _modInstProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  return _placedProc(kInst, node, message, parameter);
}

int32_t _modMarkProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  return _placedProc(kMark, node, message, parameter);
}

int32_t _modDynmProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  return _placedProc(kDynm, node, message, parameter);
}

int32_t _modLitdProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  if (message == MOD_MSG_INIT) {
    modLIGHT* light = reinterpret_cast<modLIGHT*>(node);
    for (int i = 0; i < 3; ++i) light->colourA[i] = light->colourB[i] = 1.0f;
    // The defaults must be in place before _litdLoad runs, since it may overwrite only the first 9
    // or 11 of them.
    std::memcpy(light->params, kLightDefaults, sizeof(light->params));
    return 1;
  }
  return _kProc(kLitd, node, message, parameter);
}

int32_t _modCamrProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  if (message == MOD_MSG_INIT) {
    modCAMERA* cam = reinterpret_cast<modCAMERA*>(node);
    cam->pos = {0.0f, 0.0f, -1.0f};
    // The table is copied by index, so its order must match the params rows of kCamrFields: 65.0
    // at index 4 is the default for chunk 0x5086.
    std::memcpy(cam->params, kCameraDefaults, sizeof(cam->params));
    return 1;
  }
  return _kProc(kCamr, node, message, parameter);
}

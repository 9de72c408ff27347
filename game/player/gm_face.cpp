// Player faces: the TGA face pictures of the "FacesPath" folders, loaded once
// at start-up into textures that keep them, the default face, and the six
// textures through which the interface draws the current player's and the
// opponents' faces.
// Depends on the data path table, the file search (packs first), the TGA and
// picture code and the texture manager, which owns every texture made here.
#include "game/gm_local.h"

#include "core/dataio/files/tiofiles.h"
#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "engine/txm/txm.h"
#include "modeldb/pictures/tga.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>

// ---- types -----------------------------------------------------------------

namespace {

struct Face {
  std::string path;  // the file's full name
  txmTEXTURE* texture = nullptr;
};

// The list's textures hold the pictures the face calls hand out: never
// loaded to the hardware (which would drop the picture).
constexpr uint32_t LIST_CREATE_FLAGS = TXM_LF_EXCLUDED | TXM_LF_KEEP_SOURCE;
// The slot textures load only when a face is given to them.
constexpr uint32_t SLOT_STATE_FLAGS = 3;
constexpr uint32_t SLOT_CREATE_FLAGS = TXM_LF_EXCLUDED;
constexpr const char* SLOT_PLAYER = "*DefaultPlayer";
constexpr const char* SLOT_OPPONENT = "*AIPlayer%i";

// ---- state -----------------------------------------------------------------

Face g_faces[GM_FACE_MAX];
int32_t g_count = 0;

// ---- internal functions ----------------------------------------------------

// The name part of a path (either delimiter).
const char* fileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return path.c_str() + (cut == std::string::npos ? 0 : cut + 1);
}

const pxaPICTURE* pictureOf(const Face& face) { return face.texture ? face.texture->source : nullptr; }

const pxaPICTURE* findPicture(const char* fileName) {
  for (int32_t i = 0; i < g_count; ++i)
    if (strcasecmp(fileNameOf(g_faces[i].path), fileName) == 0) return pictureOf(g_faces[i]);
  return nullptr;
}

pxaPICTURE* handOut(const pxaPICTURE* picture, int32_t copy) {
  if (!picture) return nullptr;
  return copy ? pxaDuplicateImage(picture) : const_cast<pxaPICTURE*>(picture);
}

std::string slotName(int32_t slot) {
  if (slot == 0) return SLOT_PLAYER;
  char name[TXM_NAME_SIZE];
  std::snprintf(name, sizeof name, SLOT_OPPONENT, static_cast<int>(slot));
  return name;
}

// A face file as a picture: null unless it is a readable TGA of the face size.
pxaPICTURE* readFace(const char* path) {
  tgaHEADER header{};
  if (!tgaLoadHeader(path, &header) || header.width != GM_FACE_WIDTH || header.height != GM_FACE_HEIGHT)
    return nullptr;
  imIMAGE* image = tgaLoadImage(path, &header);
  if (!image) return nullptr;
  pxaPICTURE* picture = pxaImage2PXA(image, nullptr);
  imDestroyImage(image);
  return picture;
}

// Appends a face file to the list; unusable files are skipped quietly.
void addFace(const std::string& path) {
  pxaPICTURE* picture = readFace(path.c_str());
  if (!picture) return;
  char name[TXM_NAME_SIZE];
  std::snprintf(name, sizeof name, "**%i", static_cast<int>(g_count));
  const txmCREATE create{name, 0, LIST_CREATE_FLAGS};
  txmTEXTURE* texture = txmCreateTexture(&create);
  if (texture && txmSetTextureImage(texture, picture, 1)) {
    g_faces[g_count].path = path;
    g_faces[g_count].texture = texture;
    ++g_count;
  }
  pxaDestroyImage(picture);
}

// Every "*.tga" of one folder, packs first, while the list has room.
void addFolder(const char* folder) {
  const std::string mask = std::string(folder) + "\\*.tga";
  tioFINDDATA found{};
  tioFINDSEARCH* search = tioFindFirstFile(mask.c_str(), &found);
  for (bool more = search != nullptr; more && g_count < GM_FACE_MAX; more = tioFindNextFile(search, &found)) {
    if (found.flags & TIO_FA_DIRECTORY) continue;
    const std::string name = fileNameOf(found.name);
    if (!name.empty()) addFace(std::string(folder) + "\\" + name);
  }
  if (search) tioFindClose(search);
}

// "face1.tga", then "face2.tga", then the rest by file name without case.
int32_t sortRank(const Face& face) {
  const char* name = fileNameOf(face.path);
  if (strcasecmp(name, GM_FACE_DEFAULT_FILE) == 0) return 0;
  return strcasecmp(name, "face2.tga") == 0 ? 1 : 2;
}

bool sortsBefore(const Face& a, const Face& b) {
  const int32_t ra = sortRank(a), rb = sortRank(b);
  if (ra != rb) return ra < rb;
  return strcasecmp(fileNameOf(a.path), fileNameOf(b.path)) < 0;
}

txmTEXTURE* makeSlot(int32_t slot, const pxaPICTURE* picture) {
  const std::string name = slotName(slot);
  const txmCREATE create{name.c_str(), SLOT_STATE_FLAGS, SLOT_CREATE_FLAGS};
  txmTEXTURE* texture = txmCreateTexture(&create);
  if (!texture || !txmSetTextureImage(texture, picture, 1)) return nullptr;
  return texture;
}

// The slot texture takes a copy of the picture (none: left empty) and, with
// one, goes to the hardware.
int32_t setSlot(txmTEXTURE* texture, const pxaPICTURE* picture) {
  if (!texture) return 0;
  txmDeleteHW(texture);
  texture->loadFlags |= TXM_LF_EXCLUDED;
  if (!picture) return txmSetTextureImage(texture, nullptr, 0);
  if (!txmSetTextureImage(texture, picture, 1)) return 0;
  texture->loadFlags &= ~TXM_LF_EXCLUDED;
  return txmLoadTexture(texture, nullptr) ? 1 : 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int gmFaceLoadAll() {
  for (int32_t n = 0; g_count < GM_FACE_MAX; ++n) {
    const char* folder = gmPathGet(GM_PATH_FACES, n, 0);
    if (!folder) break;
    addFolder(folder);
  }
  pxaPICTURE* fallback = gmFaceGetDefault(1);
  if (!fallback) {
    vekError(GM_FACE_DEFAULT_FILE " file can't be found");
    vekErrorBox("%s", gmcBoxText(DROVAK_TEXT_NO_DEFAULT_FACE));
    return 0;
  }
  bool ok = makeSlot(0, fallback) != nullptr;
  std::stable_sort(g_faces, g_faces + g_count, sortsBefore);
  for (int32_t slot = 1; ok && slot < GM_FACE_SLOTS; ++slot) ok = makeSlot(slot, fallback) != nullptr;
  pxaDestroyImage(fallback);
  return ok ? 1 : 0;
}

void gmFaceReset() {
  for (Face& face : g_faces) face = Face{};
  g_count = 0;
}

pxaPICTURE* gmFaceGetDefault(int32_t copy) {
  if (g_count == 0) return nullptr;
  const pxaPICTURE* picture = findPicture(GM_FACE_DEFAULT_FILE);
  return handOut(picture ? picture : pictureOf(g_faces[0]), copy);
}

pxaPICTURE* gmFaceFind(const char* fileName, int32_t copy) {
  return fileName ? handOut(findPicture(fileName), copy) : nullptr;
}

int32_t gmFaceGetCount() { return g_count; }

pxaPICTURE* gmFaceGet(int32_t index, char* name, size_t size) {
  if (index < 0 || index >= g_count) return nullptr;
  pxaPICTURE* picture = handOut(pictureOf(g_faces[index]), 1);
  if (picture && name && size) vekStrCopy(name, size, fileNameOf(g_faces[index].path));
  return picture;
}

txmTEXTURE* gmFaceGetTexture(int32_t slot) {
  return slot >= 0 && slot < GM_FACE_SLOTS ? txmFind(slotName(slot).c_str()) : nullptr;
}

int32_t gmFaceSetPlayerTexture(const gmPLAYER* player) {
  txmTEXTURE* texture = gmFaceGetTexture(0);
  if (!player) {
    if (texture) {
      txmDeleteHW(texture);
      texture->loadFlags |= TXM_LF_EXCLUDED;
    }
    return 1;
  }
  if (!player->face) return 0;
  return setSlot(texture, player->face);
}

int32_t gmFaceSetTexture(int32_t slot, const pxaPICTURE* picture) {
  if (slot < 1 || slot >= GM_FACE_SLOTS) return 0;
  return setSlot(gmFaceGetTexture(slot), picture);
}

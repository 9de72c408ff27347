// File search over the open packs first, then the disk, with one wildcard
// matcher for both (tfsCompareMask: whole name, without case). The disk part lists one folder through the platform
// path layer and reports names in byte order, so results do not depend on the order the file system happens to
// keep.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/dataio/files/tiofiles.h"
#include "core/dataio/tfs.h"
#include "core/framework/vek.h"
#include "platform/win/winpath.h"

// ---- Types -----------------------------------------------------------------

struct tioFINDSEARCH {
  uint32_t magic;       // 'TXIO'
  int32_t packCounter;  // pack matches returned so far; -1 once the disk search began
  char mask[260];
  std::vector<winDIRENTRY> disk;
  size_t diskNext;
};

// ---- Internal functions -----------------------------------------------------

static bool _searchValid(const tioFINDSEARCH* s) { return s && s->magic == 'TXIO'; }

static void _startDisk(tioFINDSEARCH* s) {
  s->disk.clear();
  s->diskNext = 0;
  std::string mask = s->mask;
  size_t cut = mask.find_last_of("/\\");
  std::string folder = cut == std::string::npos ? "." : mask.substr(0, cut);
  if (folder.empty()) folder = "/";
  std::string pattern = cut == std::string::npos ? mask : mask.substr(cut + 1);
  // A plain name matches one file at most: look it up instead of listing
  // (and stating) the whole folder; texture and sound searches are mostly so.
  if (!pattern.empty() && pattern.find_first_of("*?") == std::string::npos) {
    winDIRENTRY one;
    if (winStatEntry(mask.c_str(), &one) && tfsCompareMask(one.name.c_str(), pattern.c_str()) == -1)
      s->disk.push_back(std::move(one));
    return;
  }
  std::vector<winDIRENTRY> all;
  if (!winListDir(folder.c_str(), &all)) return;
  for (auto& e : all)
    if (tfsCompareMask(e.name.c_str(), pattern.c_str()) == -1) s->disk.push_back(std::move(e));
  std::sort(s->disk.begin(), s->disk.end(),
            [](const winDIRENTRY& a, const winDIRENTRY& b) { return a.name < b.name; });
}

static void _fillDisk(const winDIRENTRY& e, tioFINDDATA* out) {
  std::memset(out->name, 0, sizeof out->name);
  vekStrCopy(out->name, sizeof out->name, e.name.c_str());
  out->flags = 0;
  if (e.readOnly) out->flags |= TIO_FA_READONLY;
  if (e.hidden) out->flags |= TIO_FA_HIDDEN;
  if (e.directory) out->flags |= TIO_FA_DIRECTORY;
}

// ---- Public functions -------------------------------------------------------

tioFINDSEARCH* tioFindFirstFile(const char* mask, tioFINDDATA* out) {
  if (!mask || !*mask || !out || std::strlen(mask) >= sizeof(tioFINDSEARCH::mask)) return nullptr;
  tioFINDSEARCH* s = new (std::nothrow) tioFINDSEARCH();
  if (!s) return nullptr;
  s->magic = 'TXIO';
  vekStrCopy(s->mask, sizeof s->mask, mask);
  if (!tioFindNextFile(s, out)) {
    tioFindClose(s);
    return nullptr;
  }
  return s;
}

int tioFindNextFile(tioFINDSEARCH* search, tioFINDDATA* out) {
  if (!_searchValid(search) || !out) return 0;
  if (search->packCounter != -1) {
    if (_tioPackFindMask(search->mask, search->packCounter, out)) {
      ++search->packCounter;
      return 1;
    }
    _startDisk(search);
    if (search->disk.empty()) return 0;
    search->packCounter = -1;
  }
  if (search->diskNext >= search->disk.size()) return 0;
  _fillDisk(search->disk[search->diskNext++], out);
  return 1;
}

int tioFindClose(tioFINDSEARCH* search) {
  if (!_searchValid(search)) return 0;
  search->magic = 0;
  delete search;
  return 1;
}

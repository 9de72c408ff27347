// Whole-file load and save, and the block swap file: byte chains kept in
// fixed-size blocks of a scratch file, in groups of a 256-entry u16 link table
// followed by 256 blocks. Works on files directly (no stream handles), through
// the platform path layer; every read and write of the swap file is checked.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vek.h"
#include "platform/win/winpath.h"

// ---- Types -----------------------------------------------------------------

struct tiobBlkFile {
  // Set by tiobBlkOpenFile and cleared by tiobBlkCloseFile; the public calls check it through
  // _blkValid before they touch the stream.
  uint32_t magic;  // 'SWAP'
  FILE* stream;
  char name[256];
  // Payload bytes per block, 1 to 0x100000. Links live in the group's table, so a block holds data
  // only.
  int32_t blockSize;
  // Groups completely written so far. Block ids run from 0 to groups * 256 - 1, so this count is
  // also what _idValid checks against.
  int32_t groups;
};

// ---- State -----------------------------------------------------------------

static constexpr int32_t _kGroupBlocks = 256;
// Keeps the highest id at 254 * 256 - 1 = 0xFDFF, so no id can equal 0xFFFF, the table entry that
// marks a free block.
static constexpr int32_t _kMaxGroups = 254;
static constexpr long _kLoadPiece = 0x2000000;

// ---- Internal functions -----------------------------------------------------

static bool _blkValid(const tiobBlkFile* f) { return f && f->magic == 'SWAP' && f->stream; }

// A group takes 256 two-byte links plus 256 blocks, hence blockSize + 2 per entry. With 1024-byte
// blocks group 1 starts at 1026 * 256 = 262656.
static long _groupStart(const tiobBlkFile* f, int32_t g) {
  return static_cast<long>(f->blockSize + 2) * _kGroupBlocks * g;
}

static bool _idValid(const tiobBlkFile* f, uint32_t id) {
  return id < static_cast<uint32_t>(f->groups) * _kGroupBlocks;
}

// Links are stored low byte first whatever the host order. Id 258 is entry 2 of group 1, so its
// link lies 4 bytes into that group's table.
static bool _readLink(tiobBlkFile* f, uint32_t id, uint16_t* out) {
  if (!_idValid(f, id)) return false;
  unsigned char b[2];
  long at = _groupStart(f, static_cast<int32_t>(id / _kGroupBlocks)) + 2L * (id % _kGroupBlocks);
  if (std::fseek(f->stream, at, SEEK_SET) != 0 || std::fread(b, 1, 2, f->stream) != 2) return false;
  *out = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

static bool _writeLink(tiobBlkFile* f, uint32_t id, uint16_t value) {
  if (!_idValid(f, id)) return false;
  unsigned char b[2] = {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
  long at = _groupStart(f, static_cast<int32_t>(id / _kGroupBlocks)) + 2L * (id % _kGroupBlocks);
  return std::fseek(f->stream, at, SEEK_SET) == 0 && std::fwrite(b, 1, 2, f->stream) == 2;
}

// Appends one group: a table of 0xFF bytes (every block free), then 256 zeroed blocks. The count
// rises only after the flush succeeds, so a group that failed halfway stays invisible and the next
// attempt writes over the same place.
static bool _writeGroup(tiobBlkFile* f) {
  if (f->groups >= _kMaxGroups) return false;
  if (std::fseek(f->stream, _groupStart(f, f->groups), SEEK_SET) != 0) return false;
  std::vector<unsigned char> block(static_cast<size_t>(2 * _kGroupBlocks), 0xFF);
  if (std::fwrite(block.data(), 1, block.size(), f->stream) != block.size()) return false;
  block.assign(static_cast<size_t>(f->blockSize), 0);
  for (int i = 0; i < _kGroupBlocks; ++i)
    if (std::fwrite(block.data(), 1, block.size(), f->stream) != block.size()) return false;
  if (std::fflush(f->stream) != 0) return false;
  ++f->groups;
  return true;
}

// Rounds up, and gives one block even for zero or negative sizes, so a chain is never empty: with
// 1024-byte blocks, 0 gives 1 and 1025 gives 2. The sum is 64-bit because bytes may be close to
// the int limit.
static int _blocksFor(const tiobBlkFile* f, int bytes) {
  if (bytes <= 0) return 1;
  return static_cast<int>((static_cast<int64_t>(bytes) + f->blockSize - 1) / f->blockSize);
}

// Walks at most every block once, so a damaged (cyclic) chain cannot hang.
static int _chainLimit(const tiobBlkFile* f) { return f->groups * _kGroupBlocks; }

// ---- Public functions: whole files -----------------------------------------

void* tiobLoadMemory(const char* name, int* size) {
  if (!name || !size) return nullptr;
  FILE* fp = winFopen(name, "rb");
  if (!fp) return nullptr;
  long length = -1;
  if (std::fseek(fp, 0, SEEK_END) == 0) length = std::ftell(fp);
  // The size is reported through an int, so longer files are refused. *size is written only on
  // success.
  if (length < 0 || length > 0x7FFFFFFF || std::fseek(fp, 0, SEEK_SET) != 0) {
    std::fclose(fp);
    return nullptr;
  }
  // One byte more than the file, so an empty file still asks for a non-zero size. The caller takes
  // over the buffer; the extra byte is not set here.
  unsigned char* data = static_cast<unsigned char*>(vekMalloc(static_cast<size_t>(length) + 1));
  if (!data) {
    std::fclose(fp);
    return nullptr;
  }
  for (long done = 0; done < length;) {
    long piece = length - done < _kLoadPiece ? length - done : _kLoadPiece;
    if (std::fread(data + done, 1, static_cast<size_t>(piece), fp) != static_cast<size_t>(piece)) {
      vekFree(data);
      std::fclose(fp);
      return nullptr;
    }
    done += piece;
  }
  std::fclose(fp);
  *size = static_cast<int>(length);
  return data;
}

int tiobSaveMemory(const char* name, const void* data, int size) {
  if (!name || !data || size < 0) return 0;
  return winWriteFileAtomic(name, data, static_cast<size_t>(size)) ? 1 : 0;
}

// ---- Public functions: swap file --------------------------------------------

tiobBlkFile* tiobBlkOpenFile(const char* name, int blockSize) {
  if (!name || blockSize <= 0 || blockSize > 0x100000) return nullptr;
  tiobBlkFile* f = static_cast<tiobBlkFile*>(vekCalloc(1, sizeof(tiobBlkFile)));
  if (!f) return nullptr;
  f->magic = 'SWAP';
  vekStrCopy(f->name, sizeof f->name, name);
  f->blockSize = blockSize;
  // This mode empties an existing file of that name, so chains never survive from an earlier
  // session.
  f->stream = winFopen(name, "wb+");
  if (!f->stream || !_writeGroup(f)) {
    if (f->stream) std::fclose(f->stream);
    vekFree(f);
    return nullptr;
  }
  return f;
}

int tiobBlkCloseFile(tiobBlkFile* file) {
  if (!_blkValid(file)) return 0;
  std::fclose(file->stream);
  file->magic = 0;
  vekFree(file);
  return 1;
}

// Takes the first free entry, lowest group first, and adds a group only when all are full. Only
// links are written: a reused block keeps its old bytes.
uint16_t tiobBlkAlloc(tiobBlkFile* file, int bytes) {
  if (!_blkValid(file)) return TIOB_BLK_FREE;
  int needed = _blocksFor(file, bytes);
  uint16_t first = TIOB_BLK_FREE, prev = TIOB_BLK_FREE;
  int32_t group = 0;
  unsigned char table[2 * _kGroupBlocks];
  while (needed > 0) {
    if (group == file->groups && !_writeGroup(file)) break;
    // Read again for every block, since the link written in the previous round has changed the
    // table.
    if (std::fseek(file->stream, _groupStart(file, group), SEEK_SET) != 0 ||
        std::fread(table, 1, sizeof table, file->stream) != sizeof table)
      break;
    int b = 0;
    while (b < _kGroupBlocks && (table[2 * b] != 0xFF || table[2 * b + 1] != 0xFF)) ++b;
    if (b == _kGroupBlocks) {
      ++group;
      continue;
    }
    uint16_t id = static_cast<uint16_t>(group * _kGroupBlocks + b);
    // The new block is marked as last before its predecessor points to it, so the chain built so
    // far always has an end and can be freed if a later step fails.
    if (!_writeLink(file, id, TIOB_BLK_LAST)) break;
    if (prev != TIOB_BLK_FREE && !_writeLink(file, prev, id)) break;
    if (first == TIOB_BLK_FREE) first = id;
    prev = id;
    --needed;
  }
  if (needed > 0) {  // out of room or an I/O failure: give back what was taken
    if (first != TIOB_BLK_FREE) tiobBlkFree(file, first);
    return TIOB_BLK_FREE;
  }
  std::fflush(file->stream);
  return first;
}

int tiobBlkFree(tiobBlkFile* file, uint16_t id) {
  if (!_blkValid(file)) return 0;
  for (int steps = 0; steps < _chainLimit(file) && _idValid(file, id); ++steps) {
    uint16_t next;
    // The link must be read before it is overwritten, or the rest of the chain would be lost. An
    // id that is already free ends the walk after one step.
    if (!_readLink(file, id, &next) || !_writeLink(file, id, TIOB_BLK_FREE)) return 0;
    if (next == TIOB_BLK_LAST || next == TIOB_BLK_FREE) break;
    id = next;
  }
  std::fflush(file->stream);
  return 1;
}

// Resizes a chain while keeping its first id. Shrinking frees the tail and marks the new end;
// growing allocates a second chain and hangs it on the old end. From 3 blocks to 5, the walk stops
// at have = 3 and asks for 2 more.
int tiobBlkReAlloc(tiobBlkFile* file, uint16_t id, int bytes) {
  if (!_blkValid(file) || !_idValid(file, id)) return 0;
  int needed = _blocksFor(file, bytes);
  uint16_t cur = id;
  for (int have = 1; have <= _chainLimit(file); ++have) {
    uint16_t next;
    if (!_readLink(file, cur, &next)) return 0;
    bool ends = next == TIOB_BLK_LAST || next == TIOB_BLK_FREE || !_idValid(file, next);
    if (have == needed) {
      if (!ends && !tiobBlkFree(file, next)) return 0;
      return _writeLink(file, cur, TIOB_BLK_LAST) ? 1 : 0;
    }
    if (ends) {
      // Passed as bytes, because tiobBlkAlloc converts back to blocks; a whole multiple of
      // blockSize yields exactly needed - have. If this fails, the old chain is unchanged.
      uint16_t more = tiobBlkAlloc(file, static_cast<int>(std::min<int64_t>(
                                             0x7FFFFFFF, static_cast<int64_t>(needed - have) * file->blockSize)));
      if (more == TIOB_BLK_FREE) return 0;
      return _writeLink(file, cur, more) ? 1 : 0;
    }
    cur = next;
  }
  return 0;
}

// Moves count bytes between buffer and chain, starting offset bytes into it; a non-zero write
// means towards the file. With 1024-byte blocks, offset 2500 skips two links and starts at byte
// 452 of the third block.
int _tiobBlkExchange(tiobBlkFile* file, uint16_t id, int offset, int count, void* buffer, int write) {
  if (!_blkValid(file) || !_idValid(file, id) || offset < 0 || count < 0 || (!buffer && count > 0)) return -1;
  uint16_t cur = id;
  int steps = 0;
  while (offset >= file->blockSize) {  // whole blocks first
    uint16_t next;
    // An offset at or beyond the chain's end is an error, unlike a count that runs past it, which
    // ends the transfer below with 0.
    if (!_readLink(file, cur, &next) || !_idValid(file, next) || ++steps > _chainLimit(file)) return -1;
    cur = next;
    offset -= file->blockSize;
  }
  unsigned char* p = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    int piece = file->blockSize - offset;
    if (piece > count) piece = count;
    // Skips the group's 512-byte link table, then the blocks before this one.
    long at = _groupStart(file, cur / _kGroupBlocks) + 2L * _kGroupBlocks +
              static_cast<long>(cur % _kGroupBlocks) * file->blockSize + offset;
    // Needed for each piece: reading a link moves the file position, and a C update stream
    // requires a seek between reading and writing.
    if (std::fseek(file->stream, at, SEEK_SET) != 0) return -1;
    size_t moved = write ? std::fwrite(p, 1, static_cast<size_t>(piece), file->stream)
                         : std::fread(p, 1, static_cast<size_t>(piece), file->stream);
    if (moved != static_cast<size_t>(piece)) return -1;
    p += piece;
    count -= piece;
    offset = 0;
    // Leaves before the link is read, so a transfer ending exactly on a block boundary needs no
    // further block.
    if (count == 0) break;
    uint16_t next;
    if (!_readLink(file, cur, &next)) return -1;
    if (!_idValid(file, next) || ++steps > _chainLimit(file)) break;  // the chain ends
    cur = next;
  }
  if (write) std::fflush(file->stream);
  return 0;
}

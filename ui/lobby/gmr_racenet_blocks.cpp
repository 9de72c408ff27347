// The lobby's two data blocks: built from the state, and read back from the
// bytes another machine published, every item checked before any is taken.
// Depends on the network library's tagged blocks.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/framework/vek.h"
#include "core/le.h"
#include "services/net/net.h"
#include "ui/lobby/ui_lobby_local.h"

// ---- types -------------------------------------------------------------------

namespace {

constexpr uint32_t kValue = 4;  // every item but NAME
// The smallest size copyBlock takes. A block is this header followed by its items, each with 8
// bytes of tag and length ahead of its value, so 12 bytes is a block with no items.
constexpr uint32_t kBlockHeader = 12;

// An item: its tag, its bit in the record's present mask, the range of its
// value and where it goes.
struct SessionItem {
  int32_t tag;
  int32_t bit;
  int32_t low, high;
  // Null for the CAR and DET items, whose target is an array element: the reader then picks the
  // array by the item's bit and the element by index.
  int32_t gmRaceNet_SESSIONBLOCK::*field;
  int32_t index;  // for the arrays: the car type; -1 for a plain field
};

// Session items in their order of publication.
constexpr int32_t kMaxLag = 0x7FFFFFFF;
// The ranges include both ends and are checked on reading only. CAR2 and CAR3 use the CAR1 bit
// shifted by 1 and 2, and DET likewise; _gmRaceNetTakeSession finds the bits by the same shift, so
// the order of the car types must stay the same in both.
const SessionItem kSession[] = {
    {'NLAP', GM_RACENET_ITEM_NLAP, 0, GM_RACENET_LAPS_MAX, &gmRaceNet_SESSIONBLOCK::nLaps, -1},
    {'TRID', GM_RACENET_ITEM_TRID, 0, GM_RACENET_TRACKS - 1, &gmRaceNet_SESSIONBLOCK::mapCode, -1},
    {'CAR1', GM_RACENET_ITEM_CAR1, 0, 1, nullptr, 0},
    {'DET1', GM_RACENET_ITEM_DET1, 0, GM_RACENET_LEVEL_MAX, nullptr, 0},
    {'CAR2', GM_RACENET_ITEM_CAR1 << 1, 0, 1, nullptr, 1},
    {'DET2', GM_RACENET_ITEM_DET1 << 1, 0, GM_RACENET_LEVEL_MAX, nullptr, 1},
    {'CAR3', GM_RACENET_ITEM_CAR1 << 2, 0, 1, nullptr, 2},
    {'DET3', GM_RACENET_ITEM_DET1 << 2, 0, GM_RACENET_LEVEL_MAX, nullptr, 2},
    {'WAIT', GM_RACENET_ITEM_WAIT, 0, 1, &gmRaceNet_SESSIONBLOCK::raceStarted, -1},
    {'BPSL', GM_RACENET_ITEM_BPSL, 0, GM_RACENET_BPS_MAX, &gmRaceNet_SESSIONBLOCK::bpsLevel, -1},
    {'MLAG', GM_RACENET_ITEM_MLAG, 0, kMaxLag, &gmRaceNet_SESSIONBLOCK::maxLag, -1},
};

// The same without an index, since each player item goes to a plain field.
struct PlayerItem {
  int32_t tag;
  int32_t bit;
  int32_t low, high;
  int32_t gmRaceNet_PLAYERBLOCK::*field;
};
// Kept out of the table below because it is text of a fixed size, not a 4-byte value;
// ReadPlayerBlock handles it after the loop.
constexpr int32_t kNameTag = 'NAME';
// _RDY accepts any value here: its unwanted bits are masked off after the loop instead of making
// the block fail.
const PlayerItem kPlayer[] = {
    {'_CAR', GM_RACENET_ITEM_CAR, 0, GM_RACENET_CAR_TYPES - 1, &gmRaceNet_PLAYERBLOCK::car},
    {'COLR', GM_RACENET_ITEM_COLR, 0, GM_RACENET_COLOURS - 1, &gmRaceNet_PLAYERBLOCK::colour},
    {'_BST', GM_RACENET_ITEM_BST, 0, GM_RACENET_LEVEL_MAX, &gmRaceNet_PLAYERBLOCK::boost},
    {'_RES', GM_RACENET_ITEM_RES, 0, GM_RACENET_LEVEL_MAX, &gmRaceNet_PLAYERBLOCK::resonator},
    {'TYRE', GM_RACENET_ITEM_TYRE, 0, GM_RACENET_LEVEL_MAX, &gmRaceNet_PLAYERBLOCK::tires},
    {'SKIN', GM_RACENET_ITEM_SKIN, 0, GM_RACENET_LEVEL_MAX, &gmRaceNet_PLAYERBLOCK::skin},
    {'_RDY', GM_RACENET_ITEM_RDY, INT32_MIN, INT32_MAX, &gmRaceNet_PLAYERBLOCK::flags},
};
// The flag bits that travel between machines. The mask is applied when writing, when reading and
// when merging into a player, so other bits, such as the kick mark, neither leave this machine nor
// get changed from outside.
constexpr int32_t kRemoteFlags = GM_RACENET_READY | GM_RACENET_SYNCED | GM_RACENET_LOCKED;

// ---- internal functions --------------------------------------------------------

void why(char* reason, const char* format, ...) VEK_PRINTF(2, 3);
// Cuts the text to the size of gmRaceNet_ANSWER::reason, so a caller's buffer must be at least
// that large. A null reason means that the caller does not want the text.
void why(char* reason, const char* format, ...) {
  if (!reason) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason, sizeof(gmRaceNet_ANSWER::reason), format, args);
  va_end(args);
}

// The tag as its four characters, for a log line.
const char* tagText(int32_t tag, char (&out)[5]) {
  // The highest byte comes first: for 'NLAP' the shifts are 24, 16, 8 and 0, giving N, L, A, P.
  // Bytes that do not print become '?' so that they cannot garble the log.
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((static_cast<uint32_t>(tag) >> (8 * (3 - i))) & 0xFF);
    out[i] = c >= 0x20 && c < 0x7F ? c : '?';
  }
  out[4] = 0;
  return out;
}

// The received bytes as a block of our own (the library marks a block it
// takes over, so it works on a copy). Null when the bytes are no block.
NetDataBlock* copyBlock(const void* bytes, uint32_t size, uint8_t (&room)[GM_RACENET_BLOCK_SIZE], char* reason) {
  // Has to come before the copy: room holds GM_RACENET_BLOCK_SIZE bytes, and a larger size would
  // write past it.
  if (!bytes || size < kBlockHeader || size > GM_RACENET_BLOCK_SIZE) {
    why(reason, "a block of %u bytes (%u..%u)", static_cast<unsigned>(size), static_cast<unsigned>(kBlockHeader),
        static_cast<unsigned>(GM_RACENET_BLOCK_SIZE));
    return nullptr;
  }
  std::memcpy(room, bytes, size);
  // The block is laid over the caller's room, so room must live as long as the block is read.
  NetDataBlock* block = netDataBlockFromBuffer(room, size);
  if (!block) why(reason, "a block whose used size does not match its %u bytes", static_cast<unsigned>(size));
  return block;
}

// An item of 4 bytes: 1 and its value, 0 when absent, -1 (reason set) for
// another length or a value outside low..high.
int32_t readValue(const NetDataBlock* block, int32_t tag, int32_t low, int32_t high, int32_t* value,
                  char* reason) {
  // As large as a whole block, so an item of the wrong length still fits and its real length can
  // be reported.
  uint8_t bytes[GM_RACENET_BLOCK_SIZE];
  uint32_t length = 0;
  char text[5];
  // Absence is no error: value and reason stay untouched, and the caller leaves the item's present
  // bit clear.
  if (!netDataBlockGet(block, tag, bytes, sizeof bytes, &length)) return 0;
  if (length != kValue) {
    why(reason, "item %s of %u bytes, not %u", tagText(tag, text), static_cast<unsigned>(length),
        static_cast<unsigned>(kValue));
    return -1;
  }
  const int32_t v = leGetI32(bytes);
  // Both ends are allowed. With 0..2 for _CAR, 2 passes while 7 and -1 are refused.
  if (v < low || v > high) {
    why(reason, "item %s holds %d, outside %d..%d", tagText(tag, text), static_cast<int>(v), static_cast<int>(low),
        static_cast<int>(high));
    return -1;
  }
  *value = v;
  return 1;
}

int32_t addValue(NetDataBlock* block, int32_t tag, int32_t value) {
  uint8_t bytes[kValue];
  lePutI32(bytes, value);
  return netDataBlockAdd(block, tag, bytes, kValue);
}

}  // namespace

// ---- public functions ------------------------------------------------------------

int32_t gmRaceNet_ReadSessionBlock(const void* bytes, uint32_t size, gmRaceNet_SESSIONBLOCK* out, char* reason) {
  // Emptied first, so that after a success the caller finds an empty text and not one from an
  // earlier call.
  if (reason) reason[0] = 0;
  if (!out) return 0;
  *out = gmRaceNet_SESSIONBLOCK{};
  uint8_t room[GM_RACENET_BLOCK_SIZE];
  const NetDataBlock* block = copyBlock(bytes, size, room, reason);
  if (!block) return 0;
  // Items are gathered here and copied to out only after the last one passed. With NLAP 3 and TRID
  // 10, NLAP is read, TRID fails, and out still holds the zeros set above.
  gmRaceNet_SESSIONBLOCK read{};
  for (const SessionItem& item : kSession) {
    int32_t value = 0;
    const int32_t got = readValue(block, item.tag, item.low, item.high, &value, reason);
    if (got < 0) return 0;
    if (!got) continue;
    read.present |= item.bit;
    // CAR1 * 7 is CAR1 + CAR1 * 2 + CAR1 * 4, the bits of CAR1, CAR2 and CAR3 together. An item
    // without a field that is not among them is a DET item.
    if (item.field) read.*item.field = value;
    else if (item.bit & (GM_RACENET_ITEM_CAR1 * 7)) read.carEnabled[item.index] = value;
    else read.carMaxUpgrade[item.index] = value;
  }
  *out = read;
  return 1;
}

// Works as gmRaceNet_ReadSessionBlock does, all or nothing, with two steps after the loop: the
// flags are masked and NAME is checked by hand.
int32_t gmRaceNet_ReadPlayerBlock(const void* bytes, uint32_t size, gmRaceNet_PLAYERBLOCK* out, char* reason) {
  if (reason) reason[0] = 0;
  if (!out) return 0;
  *out = gmRaceNet_PLAYERBLOCK{};
  uint8_t room[GM_RACENET_BLOCK_SIZE];
  const NetDataBlock* block = copyBlock(bytes, size, room, reason);
  if (!block) return 0;
  gmRaceNet_PLAYERBLOCK read{};
  for (const PlayerItem& item : kPlayer) {
    int32_t value = 0;
    const int32_t got = readValue(block, item.tag, item.low, item.high, &value, reason);
    if (got < 0) return 0;
    if (!got) continue;
    read.present |= item.bit;
    read.*item.field = value;
  }
  read.flags &= kRemoteFlags;
  uint8_t name[GM_RACENET_BLOCK_SIZE];
  uint32_t length = 0;
  if (netDataBlockGet(block, kNameTag, name, sizeof name, &length)) {
    // The length must match to the byte, even if a shorter item holds a properly ended name.
    if (length != GM_RACENET_NAME_SIZE) {
      why(reason, "item NAME of %u bytes, not %d", static_cast<unsigned>(length),
          static_cast<int>(GM_RACENET_NAME_SIZE));
      return 0;
    }
    // The zero must lie in the first GM_RACENET_NAME_CHARS + 1 bytes. A name of 10 characters has
    // it at index 10 and passes. This also bounds the strlen below, which would otherwise run on
    // past the item.
    if (!std::memchr(name, 0, GM_RACENET_NAME_CHARS + 1)) {
      why(reason, "item NAME not ended within %d characters", static_cast<int>(GM_RACENET_NAME_CHARS));
      return 0;
    }
    // Only the text: what follows its end stays zero.
    std::memcpy(read.name, name, std::strlen(reinterpret_cast<const char*>(name)));
    read.present |= GM_RACENET_ITEM_NAME;
  }
  *out = read;
  return 1;
}

// Writes every session item whatever v->present says, and does not check the ranges: a value
// outside them is refused by the machine that reads it.
int32_t gmRaceNet_WriteSessionBlock(NetDataBlock* block, const gmRaceNet_SESSIONBLOCK* v) {
  if (!block || !v) return 0;
  // Drops the items of an earlier fill, so one block can be written again and again.
  netDataBlockReset(block);
  // Joined with & and not &&, so the remaining adds are still made after one fails; a single 0
  // makes the whole result 0.
  int32_t ok = addValue(block, 'NLAP', v->nLaps) & addValue(block, 'TRID', v->mapCode);
  // Indexed by car type, so both lists need GM_RACENET_CAR_TYPES entries.
  static constexpr int32_t kCar[] = {'CAR1', 'CAR2', 'CAR3'};
  static constexpr int32_t kDet[] = {'DET1', 'DET2', 'DET3'};
  for (int32_t t = 0; t < GM_RACENET_CAR_TYPES; ++t)
    ok &= addValue(block, kCar[t], v->carEnabled[t]) & addValue(block, kDet[t], v->carMaxUpgrade[t]);
  ok &= addValue(block, 'WAIT', v->raceStarted) & addValue(block, 'BPSL', v->bpsLevel) &
        addValue(block, 'MLAG', v->maxLag);
  return ok;
}

int32_t gmRaceNet_WritePlayerBlock(NetDataBlock* block, const gmRaceNet_PLAYER* p) {
  if (!block || !p) return 0;
  netDataBlockReset(block);
  // The zeroed array gives the name its end and a clean tail, and its full size is sent because
  // the reader accepts no other length.
  char name[GM_RACENET_NAME_SIZE] = {};
  std::memcpy(name, p->name, GM_RACENET_NAME_CHARS);  // at most 10 characters, the rest zero
  return addValue(block, '_CAR', p->car) & addValue(block, 'COLR', p->colour) & addValue(block, '_BST', p->boost) &
         addValue(block, '_RES', p->resonator) & addValue(block, 'TYRE', p->tires) &
         addValue(block, 'SKIN', p->skin) & addValue(block, '_RDY', p->flags & kRemoteFlags) &
         netDataBlockAdd(block, kNameTag, name, sizeof name);
}

// Copies the shared settings into a record and lets the public writer do the encoding, so there is
// one place that knows the tags.
int32_t _gmRaceNetFillSessionBlock(NetDataBlock* block, const gmRaceNet_STATE& s) {
  gmRaceNet_SESSIONBLOCK v{};
  v.present = GM_RACENET_SESSION_ITEMS;
  v.nLaps = s.nLaps;
  v.mapCode = s.mapCode;
  for (int32_t t = 0; t < GM_RACENET_CAR_TYPES; ++t) {
    v.carEnabled[t] = s.carEnabled[t];
    v.carMaxUpgrade[t] = s.carMaxUpgrade[t];
  }
  v.raceStarted = s.raceStarted;
  v.bpsLevel = s.bpsLevel;
  v.maxLag = s.maxLag;
  return gmRaceNet_WriteSessionBlock(block, &v);
}

int32_t _gmRaceNetFillPlayerBlock(NetDataBlock* block, const gmRaceNet_PLAYER& p) {
  return gmRaceNet_WritePlayerBlock(block, &p);
}

// Changes only the settings whose present bit is set; the others keep their value. No range is
// checked here, so b should come from gmRaceNet_ReadSessionBlock.
void _gmRaceNetTakeSession(const gmRaceNet_SESSIONBLOCK& b) {
  gmRaceNet_STATE& s = _gmRaceNetState();
  if (b.present & GM_RACENET_ITEM_NLAP) s.nLaps = b.nLaps;
  if (b.present & GM_RACENET_ITEM_TRID) s.mapCode = b.mapCode;
  for (int32_t t = 0; t < GM_RACENET_CAR_TYPES; ++t) {
    if (b.present & (GM_RACENET_ITEM_CAR1 << t)) s.carEnabled[t] = b.carEnabled[t];
    if (b.present & (GM_RACENET_ITEM_DET1 << t)) s.carMaxUpgrade[t] = b.carMaxUpgrade[t];
  }
  if (b.present & GM_RACENET_ITEM_WAIT) s.raceStarted = b.raceStarted;
  if (b.present & GM_RACENET_ITEM_BPSL) s.bpsLevel = b.bpsLevel;
  if (b.present & GM_RACENET_ITEM_MLAG) s.maxLag = b.maxLag;
}

// Merges in the same way into one listed player; a null player is ignored.
void _gmRaceNetTakePlayer(const gmRaceNet_PLAYERBLOCK& b, gmRaceNet_PLAYER* p) {
  if (!p) return;
  if (b.present & GM_RACENET_ITEM_CAR) p->car = b.car;
  if (b.present & GM_RACENET_ITEM_COLR) p->colour = b.colour;
  if (b.present & GM_RACENET_ITEM_BST) p->boost = b.boost;
  if (b.present & GM_RACENET_ITEM_RES) p->resonator = b.resonator;
  if (b.present & GM_RACENET_ITEM_TYRE) p->tires = b.tires;
  if (b.present & GM_RACENET_ITEM_SKIN) p->skin = b.skin;
  // Replaces the travelling bits and keeps the local ones: a player with KICKED and READY who
  // publishes LOCKED alone ends with KICKED and LOCKED. b.flags is not masked again, as the reader
  // has done it.
  if (b.present & GM_RACENET_ITEM_RDY) p->flags = (p->flags & ~kRemoteFlags) | b.flags;
  if (b.present & GM_RACENET_ITEM_NAME) {
    // Cleared first, so a shorter name leaves no letters of the old one, and the byte after the
    // copied characters stays zero.
    std::memset(p->name, 0, sizeof p->name);
    std::memcpy(p->name, b.name, GM_RACENET_NAME_CHARS);
  }
}

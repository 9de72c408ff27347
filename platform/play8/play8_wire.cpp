// play8 wire: encoders and checked decoders of the connection messages and
// the enumeration datagrams (see play8_wire.h). The reader stops at the first
// field that does not fit and marks itself failed; a decode succeeds only when
// every byte was read.
#include "platform/play8/play8_wire.h"

#include <cstring>

namespace p8wire {

namespace {

// Turns a Message or an enumeration record into bytes and back. The encode functions append fields
// to a Writer and move its vector out; the decode functions walk a Reader over the caller's buffer
// in the same field order, so a write helper and its read twin must change together. Names, user
// data, member lists and batches over their limits are clipped when written but refused when read.
// A decoded DATA payload and batch items point into the input buffer, which must outlive the
// Message; names, info and description data are copied.
class Writer {
 public:
  // Keeps the low eight bits only, so callers clip or mask counts, sizes and flags first.
  void u8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void guid(const p8Guid& g) { out_.insert(out_.end(), g.b, g.b + 16); }
  // Seven bits a byte, lowest first, the top bit meaning that more follow: 300 becomes AC 02 (0x2C
  // | 0x80, then 300 >> 7 = 2).
  void varint(uint32_t v) {
    while (v >= 0x80) {
      u8((v & 0x7F) | 0x80);
      v >>= 7;
    }
    u8(v);
  }
  void raw(const uint8_t* p, size_t n) {
    if (n) out_.insert(out_.end(), p, p + n);
  }
  void name(const std::u16string& s) {
    const size_t n = s.size() < kMaxNameUnits ? s.size() : kMaxNameUnits;
    u8(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; i++) u16(s[i]);
  }
  void data(const std::vector<uint8_t>& d) {
    const size_t n = d.size() < P8_MAX_USER_DATA ? d.size() : P8_MAX_USER_DATA;
    u16(static_cast<uint32_t>(n));
    raw(d.data(), n);
  }
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  std::vector<uint8_t> out_;
};

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool ok() const { return ok_; }
  bool done() const { return ok_ && at_ == n_; }
  size_t left() const { return ok_ ? n_ - at_ : 0; }
  const uint8_t* here() const { return p_ + at_; }
  bool take(size_t n) {
    // at_ never passes n_, so the subtraction cannot wrap, while at_ + n could for a huge n. The
    // failure sticks: every later take fails too and the position stays put.
    if (!ok_ || n > n_ - at_) return ok_ = false;
    at_ += n;
    return true;
  }
  // take has already moved past the byte, hence at_ - 1. A failed read gives 0, which looks like a
  // real zero, so callers have to consult ok() or done() before trusting the value.
  uint32_t u8() { return take(1) ? p_[at_ - 1] : 0; }
  uint32_t u16() {
    if (!take(2)) return 0;
    return p_[at_ - 2] | (p_[at_ - 1] << 8);
  }
  uint32_t u32() {
    // Two statements fix the order of the reads; inside one expression the compiler could evaluate
    // the high half first.
    const uint32_t lo = u16();
    const uint32_t hi = u16();
    return lo | (hi << 16);
  }
  void guid(p8Guid* g) {
    if (take(16)) std::memcpy(g->b, p_ + at_ - 16, 16);
  }
  // Unsigned LEB128 of at most 32 bits in its shortest form.
  uint32_t varint() {
    uint32_t v = 0;
    for (int i = 0; i < 5; i++) {
      const uint32_t b = u8();
      if (!ok_) return 0;
      // The fifth byte lands at shift 28, where only four bits remain. The test also catches a set
      // continuation bit, so a sixth byte is never read.
      if (i == 4 && b > 0x0F) break;  // past 32 bits
      v |= (b & 0x7F) << (7 * i);
      if (!(b & 0x80)) {
        // A final zero byte adds nothing: 80 00 would be a second spelling of 0. Refusing it
        // leaves each number exactly one encoding, the one varintSize counts.
        if (b == 0 && i > 0) break;  // a longer form than needed
        return v;
      }
    }
    ok_ = false;
    return 0;
  }
  void name(std::u16string* s) {
    const uint32_t n = u8();
    if (n > kMaxNameUnits) ok_ = false;
    s->clear();
    for (uint32_t i = 0; ok_ && i < n; i++) s->push_back(static_cast<char16_t>(u16()));
  }
  void data(std::vector<uint8_t>* d) {
    const uint32_t n = u16();
    // Marking the failure here makes take fail below, so an over-long length leaves d empty even
    // if the bytes are there.
    if (n > P8_MAX_USER_DATA) ok_ = false;
    d->clear();
    if (take(n)) d->assign(p_ + at_ - n, p_ + at_);
  }
  void fail() { ok_ = false; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
  bool ok_ = true;
};

constexpr uint32_t kInfoFlags = P8_INFO_NAME | P8_INFO_DATA;
constexpr uint32_t kSendFlagsOnWire = P8_SEND_GUARANTEED | P8_SEND_NONSEQUENTIAL | P8_SEND_NOLOOPBACK;

void writeInfo(Writer& w, const Info& info) {
  w.u8(info.flags & kInfoFlags);
  if (info.flags & P8_INFO_NAME) w.name(info.name);
  if (info.flags & P8_INFO_DATA) w.data(info.data);
}

void readInfo(Reader& r, Info* info) {
  info->flags = r.u8();
  // After fail() the reads below consume nothing, so unknown flag bits need no early return.
  if (info->flags & ~kInfoFlags) r.fail();
  info->name.clear();
  info->data.clear();
  if (info->flags & P8_INFO_NAME) r.name(&info->name);
  if (info->flags & P8_INFO_DATA) r.data(&info->data);
}

// The largest output of this function is the bracketed part of kEnumReplyMax; a field added here
// must be added there and in readDesc.
void writeDesc(Writer& w, const Desc& d) {
  w.u32(d.flags);
  w.guid(d.instance);
  w.guid(d.application);
  w.u8(d.maxPlayers);
  w.name(d.name);
  w.data(d.data);
}

void readDesc(Reader& r, Desc* d) {
  d->flags = r.u32();
  r.guid(&d->instance);
  r.guid(&d->application);
  d->maxPlayers = r.u8();
  if (d->maxPlayers < 1 || d->maxPlayers > P8_MAX_PLAYERS) r.fail();
  r.name(&d->name);
  r.data(&d->data);
}

// A plain range test: it relies on the destroy reasons lying between these two values without
// gaps.
bool validReason(uint32_t reason) {
  return reason >= P8_DESTROY_NORMAL && reason <= P8_DESTROY_HOSTDESTROYEDPLAYER;
}

// Counts the bytes Writer::varint would write: 1 for 127, 2 for 128 or 300. The two loops must
// stay in step or itemSize goes wrong.
size_t varintSize(uint32_t v) {
  size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    n++;
  }
  return n;
}

void writeBatch(Writer& w, const Message& m) {
  // The count travels in one byte. Items past kMaxBatchItems are not written, so a larger set has
  // to be split by the caller.
  const size_t n = m.items.size() < kMaxBatchItems ? m.items.size() : kMaxBatchItems;
  w.u8(m.sendFlags & kBatchClassFlags);
  w.u8(static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; i++) {
    const Item& it = m.items[i];
    const uint32_t size = it.size < P8_MAX_USER_DATA ? it.size : P8_MAX_USER_DATA;
    w.varint(it.id);
    w.varint(size);
    w.raw(it.data, size);
  }
}

// May return false with some items already added; decode clears them.
bool readBatch(Reader& r, Message* m) {
  m->sendFlags = r.u8();
  const uint32_t n = r.u8();
  if (!r.ok() || (m->sendFlags & ~kBatchClassFlags) || n < 1) return false;
  m->items.reserve(n);
  for (uint32_t i = 0; i < n; i++) {
    Item it;
    it.id = r.varint();
    it.size = r.varint();
    // An empty item is no message: one batch of them would be hundreds of
    // notices for nothing.
    if (!r.ok() || it.size == 0 || it.size > P8_MAX_USER_DATA) return false;
    // The pointer is taken before take moves the position past the item's bytes.
    it.data = r.here();
    if (!r.take(it.size)) return false;
    m->items.push_back(it);
  }
  return true;
}

}  // namespace

// For id 5 and size 300 this gives 1 + 2 + 300 = 303; kBatchHeader is not included.
size_t itemSize(uint32_t id, uint32_t size) { return varintSize(id) + varintSize(size) + size; }

uint8_t channelOf(uint32_t sendFlags) {
  if (sendFlags & P8_SEND_GUARANTEED) return kChannelReliable;
  return (sendFlags & P8_SEND_NONSEQUENTIAL) ? kChannelUnsequenced : kChannelSequenced;
}

void encodeDataHeader(uint8_t* out, uint32_t from, uint32_t to, uint32_t sendFlags) {
  out[0] = KIND_DATA;
  for (int i = 0; i < 4; i++) {
    out[1 + i] = static_cast<uint8_t>(from >> (8 * i));
    out[5 + i] = static_cast<uint8_t>(to >> (8 * i));
  }
  out[9] = static_cast<uint8_t>(sendFlags & kSendFlagsOnWire);
}

std::vector<uint8_t> encode(const Message& m) {
  Writer w;
  w.u8(m.kind);
  switch (m.kind) {
    case KIND_JOIN_REQ:
      w.u32(m.magic);
      w.u16(m.version);
      w.guid(m.application);
      w.guid(m.instance);
      writeInfo(w, m.info);
      break;
    case KIND_JOIN_ACK: {
      w.u32(m.id);
      w.u32(m.hostId);
      writeDesc(w, m.desc);
      const size_t n = m.members.size() < P8_MAX_PLAYERS ? m.members.size() : P8_MAX_PLAYERS;
      w.u8(static_cast<uint32_t>(n));
      for (size_t i = 0; i < n; i++) w.u32(m.members[i]);
      break;
    }
    case KIND_JOIN_REJECT: w.u32(m.reason); break;
    case KIND_PLAYER_ADD:
    case KIND_INFO:
      w.u32(m.id);
      writeInfo(w, m.info);
      break;
    case KIND_PLAYER_REMOVE:
      w.u32(m.id);
      w.u32(m.reason);
      break;
    case KIND_INFO_SET: writeInfo(w, m.info); break;
    case KIND_APP_DESC: writeDesc(w, m.desc); break;
    case KIND_DATA: {
      std::vector<uint8_t>& out = w.bytes();
      // Growing the vector keeps the kind byte already written; encodeDataHeader then writes it
      // again along with the rest. data() is fetched after the resize because growing may move the
      // storage.
      out.resize(kDataHeader);
      encodeDataHeader(out.data(), m.from, m.to, m.sendFlags);
      w.raw(m.payload, m.payloadSize);
      break;
    }
    case KIND_TERMINATE:
      w.u32(m.reason);
      w.data(m.bytes);
      break;
    case KIND_BATCH: writeBatch(w, m); break;
  }
  return std::move(w.bytes());
}

bool decode(const uint8_t* bytes, size_t size, Message* out) {
  Reader r(bytes, size);
  Message& m = *out;
  m = Message();
  // Empty input reads as kind 0, which no case matches, so it ends in the default refusal.
  m.kind = static_cast<Kind>(r.u8());
  switch (m.kind) {
    case KIND_JOIN_REQ:
      m.magic = r.u32();
      if (m.magic != kMagic) return false;
      m.version = static_cast<uint16_t>(r.u16());
      // A request cut off inside the version reads as version 0 and would otherwise be accepted
      // below as one of another version.
      if (!r.ok()) return false;
      if (m.version != kVersion) return true;  // the rest is another version's
      r.guid(&m.application);
      r.guid(&m.instance);
      readInfo(r, &m.info);
      break;
    case KIND_JOIN_ACK: {
      m.id = r.u32();
      m.hostId = r.u32();
      readDesc(r, &m.desc);
      const uint32_t n = r.u8();
      // A failed count read gives 0 and is refused here as well.
      if (n < 1 || n >= P8_MAX_PLAYERS) return false;  // the host at least, the joiner not among them
      for (uint32_t i = 0; i < n && r.ok(); i++) m.members.push_back(r.u32());
      if (m.id == 0 || m.hostId == 0 || m.id == m.hostId) return false;
      break;
    }
    case KIND_JOIN_REJECT: m.reason = r.u32(); break;
    case KIND_PLAYER_ADD:
    case KIND_INFO:
      m.id = r.u32();
      readInfo(r, &m.info);
      if (m.id == 0) return false;
      break;
    case KIND_PLAYER_REMOVE:
      m.id = r.u32();
      m.reason = r.u32();
      if (m.id == 0 || !validReason(m.reason)) return false;
      break;
    case KIND_INFO_SET: readInfo(r, &m.info); break;
    case KIND_APP_DESC: readDesc(r, &m.desc); break;
    case KIND_DATA:
      m.from = r.u32();
      m.to = r.u32();
      m.sendFlags = r.u8();
      if (m.sendFlags & ~kSendFlagsOnWire) return false;
      // Capped at one past the limit before narrowing to 32 bits: a huge remainder cannot wrap to
      // a small size, yet still shows as too large on the next line.
      m.payloadSize = static_cast<uint32_t>(r.left() < P8_MAX_USER_DATA + 1 ? r.left() : P8_MAX_USER_DATA + 1);
      if (m.payloadSize == 0 || m.payloadSize > P8_MAX_USER_DATA) return false;
      m.payload = r.here();
      // Consumes the payload so that done() holds at the end.
      r.take(m.payloadSize);
      break;
    case KIND_TERMINATE:
      m.reason = r.u32();
      r.data(&m.bytes);
      if (m.reason != P8_DESTROY_SESSIONTERMINATED && m.reason != P8_DESTROY_HOSTDESTROYEDPLAYER) return false;
      break;
    case KIND_BATCH:
      // done() is asked here, not only at the end, so that trailing bytes also clear the items.
      if (!readBatch(r, &m) || !r.done()) {
        m.items.clear();
        return false;
      }
      break;
    default: return false;
  }
  return r.done();
}

// ---- Enumeration datagrams --------------------------------------------------

uint32_t datagramMagic(const uint8_t* bytes, size_t size) {
  if (size < 4) return 0;
  // The top byte is widened to unsigned first, as shifting a promoted int by 24 could reach the
  // sign bit. FF FF 51 38 gives 0x3851FFFF.
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

std::vector<uint8_t> encodeEnumQuery(const EnumQuery& q) {
  Writer w;
  w.u32(kEnumQueryMagic);
  w.u16(kVersion);
  w.guid(q.application);
  w.u32(q.handle);
  w.u32(q.time);
  // Fills the rest with zeros up to the fixed size; decodeEnumQuery insists on both the size and
  // the zeros.
  w.bytes().resize(kEnumQuerySize, 0);
  return std::move(w.bytes());
}

bool decodeEnumQuery(const uint8_t* bytes, size_t size, EnumQuery* out) {
  if (size != kEnumQuerySize) return false;
  Reader r(bytes, size);
  if (r.u32() != kEnumQueryMagic || r.u16() != kVersion) return false;
  r.guid(&out->application);
  out->handle = r.u32();
  out->time = r.u32();
  if (!r.ok()) return false;
  for (const uint8_t* p = r.here(); p < bytes + size; p++)
    if (*p) return false;
  return true;
}

std::vector<uint8_t> encodeEnumReply(const EnumReply& reply) {
  Writer w;
  w.u32(kEnumReplyMagic);
  w.u16(kVersion);
  w.u32(reply.handle);
  w.u32(reply.time);
  w.u8(reply.currentPlayers);
  writeDesc(w, reply.desc);
  return std::move(w.bytes());
}

bool decodeEnumReply(const uint8_t* bytes, size_t size, EnumReply* out) {
  Reader r(bytes, size);
  if (r.u32() != kEnumReplyMagic || r.u16() != kVersion) return false;
  out->handle = r.u32();
  out->time = r.u32();
  out->currentPlayers = r.u8();
  readDesc(r, &out->desc);
  // Checked after readDesc because the upper bound is the description's own maxPlayers. On a
  // refusal, out may already be partly filled.
  if (out->currentPlayers < 1 || out->currentPlayers > out->desc.maxPlayers) return false;
  return r.done();
}

}  // namespace p8wire

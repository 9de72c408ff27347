// play8 wire: the bytes peers exchange, as pure functions (no socket, no
// state), so that the decoders can be fuzzed and the tests can forge
// messages. Two families: the messages of a connection (one ENet packet each,
// a kind byte first; the users' messages of one flush packed into a batch)
// and the enumeration datagrams sent beside ENet on the same socket.
// Everything is little-endian and read field by field; every count and
// length is checked against its limit and the bytes left.
// Depends on play8.h for the GUID record and the limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/play8/play8.h"

namespace p8wire {

// The protocol's identity: a join carries both; ENet's connect carries the
// magic as its data word.
constexpr uint32_t kMagic = 0x54454E50;  // "PNET"
// 2: the users' messages travel in batches, and every datagram may be
// compressed with ENet's range coder (a raw client must set it up too).
constexpr uint16_t kVersion = 2;
// ENet's disconnect data word: a leave on purpose (a silent loss gives 0).
constexpr uint32_t kLeave = 0x5641454C;  // "LEAV"

// ENet channels. Every guaranteed message travels on the control channel in
// order: ENet has no reliable unordered delivery, and keeping it behind the
// control messages keeps a player's CREATE_PLAYER ahead of its data.
constexpr uint8_t kChannelReliable = 0;     // control, GUARANTEED (with or without NONSEQUENTIAL)
constexpr uint8_t kChannelUnsequenced = 1;  // NONSEQUENTIAL alone: ENet's unsequenced packets
constexpr uint8_t kChannelSequenced = 2;    // neither: unreliable, late ones dropped
constexpr uint8_t kChannelCount = 3;
uint8_t channelOf(uint32_t sendFlags);

// Limits of the ENet host: a packet and the data one peer may keep waiting.
constexpr size_t kMaxPacket = 4096;
constexpr size_t kMaxWaitingData = 64 * 1024;
constexpr uint32_t kMaxNameUnits = P8_MAX_NAME - 1;

enum Kind : uint8_t {
  KIND_JOIN_REQ = 1,       // client: magic, version, application, instance, its info
  KIND_JOIN_ACK = 2,       // host: the joiner's id, the host's id, the description, the members' ids
  KIND_JOIN_REJECT = 3,    // host: why
  KIND_PLAYER_ADD = 4,     // host: a player's id and info (the members' follow a JOIN_ACK)
  KIND_PLAYER_REMOVE = 5,  // host: id, p8DestroyReason
  KIND_INFO_SET = 6,       // client: its new info
  KIND_INFO = 7,           // host: a player's id and info
  KIND_APP_DESC = 8,       // host: the description
  KIND_DATA = 9,           // from, to, send flags, the user's bytes (read still; peers write batches)
  KIND_TERMINATE = 10,     // host: p8DestroyReason of the receiver, the host's data
  KIND_BATCH = 11,         // the users' messages of one flush and one send class (see Item)
};

// A user's message in a batch. Its id is the other end: the target (a
// client's batch to the host: a player or P8_ID_ALL_PLAYERS) or the sender
// (the host's batch to a client). The data points into the decoded bytes.
struct Item {
  uint32_t id = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;  // 1 to P8_MAX_USER_DATA
};

// A batch: kind, the send class (P8_SEND_GUARANTEED or P8_SEND_NONSEQUENTIAL
// or neither), the item count (1..kMaxBatchItems), then each item's id and
// size as unsigned LEB128 numbers (shortest form, at most 32 bits) and its
// bytes. A writer keeps a batch within kBatchBudget bytes unless a single
// item is larger.
constexpr size_t kBatchHeader = 3;
constexpr size_t kMaxBatchItems = 255;
constexpr size_t kBatchBudget = 1024;
constexpr uint32_t kBatchClassFlags = P8_SEND_GUARANTEED | P8_SEND_NONSEQUENTIAL;
// The bytes an item adds to a batch.
size_t itemSize(uint32_t id, uint32_t size);

// A player's name and data; flags P8_INFO_NAME / P8_INFO_DATA tell which are
// present.
struct Info {
  uint32_t flags = 0;
  std::u16string name;        // at most kMaxNameUnits
  std::vector<uint8_t> data;  // at most P8_MAX_USER_DATA
};

struct Desc {
  uint32_t flags = 0;
  p8Guid instance{};
  p8Guid application{};
  uint32_t maxPlayers = P8_MAX_PLAYERS;  // 1 to P8_MAX_PLAYERS
  std::u16string name;
  std::vector<uint8_t> data;
};

struct Message {
  Kind kind = KIND_DATA;
  // JOIN_REQ. A request of another version decodes with only these two set,
  // so that the host can answer it with a rejection.
  uint32_t magic = 0;
  uint16_t version = 0;
  p8Guid application{};
  p8Guid instance{};
  // JOIN_ACK (id: the joiner's), PLAYER_ADD, PLAYER_REMOVE, INFO.
  uint32_t id = 0;
  uint32_t hostId = 0;
  std::vector<uint32_t> members;
  uint32_t reason = 0;  // PLAYER_REMOVE, TERMINATE: p8DestroyReason; JOIN_REJECT: a p8Result
  Info info;            // JOIN_REQ, PLAYER_ADD, INFO_SET, INFO
  Desc desc;            // JOIN_ACK, APP_DESC
  // DATA: the payload points into the decoded bytes.
  uint32_t from = 0;
  uint32_t to = 0;
  uint32_t sendFlags = 0;
  const uint8_t* payload = nullptr;
  uint32_t payloadSize = 0;
  std::vector<uint8_t> bytes;  // TERMINATE's data
  // BATCH: the class in sendFlags, the items in order.
  std::vector<Item> items;
};

// The header before a DATA message's payload.
constexpr size_t kDataHeader = 1 + 4 + 4 + 1;

std::vector<uint8_t> encode(const Message& m);
// Writes DATA's header (kDataHeader bytes) into out.
void encodeDataHeader(uint8_t* out, uint32_t from, uint32_t to, uint32_t sendFlags);
// False for anything malformed: unknown kind, short or trailing bytes, a
// count or length over its limit, a bad magic; for a batch also a count
// other than the items', a size or id not in its shortest form, another
// class bit, an empty item (or DATA without a payload). Nothing of a refused
// batch is taken.
bool decode(const uint8_t* bytes, size_t size, Message* out);

// ---- Enumeration datagrams --------------------------------------------------

// The first four bytes of each datagram: FF FF then two letters, a start no
// ENet datagram can have (a compressed datagram to no peer).
constexpr uint32_t kEnumQueryMagic = 0x3851FFFF;  // FF FF 'Q' '8'
constexpr uint32_t kEnumReplyMagic = 0x3852FFFF;  // FF FF 'R' '8'
// The link simulator's wake-up, sent by a peer to itself (tests only).
constexpr uint32_t kTickMagic = 0x3854FFFF;  // FF FF 'T' '8'

struct EnumQuery {
  p8Guid application{};
  uint32_t handle = 0;  // the asker's operation, echoed
  uint32_t time = 0;    // the asker's clock in ms, echoed
};
struct EnumReply {
  uint32_t handle = 0;
  uint32_t time = 0;
  uint32_t currentPlayers = 0;
  Desc desc;
};

// The largest reply; every query is padded to it, so that an answer is never
// larger than the question that asked for it.
constexpr size_t kEnumReplyMax =
    4 + 2 + 4 + 4 + 1 + (4 + 16 + 16 + 1 + 1 + 2 * kMaxNameUnits + 2 + P8_MAX_USER_DATA);
constexpr size_t kEnumQuerySize = kEnumReplyMax;

std::vector<uint8_t> encodeEnumQuery(const EnumQuery& q);
std::vector<uint8_t> encodeEnumReply(const EnumReply& r);
// A query of another size or version, or with padding not zero, is refused.
bool decodeEnumQuery(const uint8_t* bytes, size_t size, EnumQuery* out);
bool decodeEnumReply(const uint8_t* bytes, size_t size, EnumReply* out);
// The magic of a datagram (0 when shorter than four bytes).
uint32_t datagramMagic(const uint8_t* bytes, size_t size);

}  // namespace p8wire

// The scripted play8 peer: answers, records and deliveries (see the header).
#include "testing/play8fake.h"

#include <cstring>

namespace drovak::testing {

namespace {

// Stands in for a network peer by keeping scripted state and calling the registered handler
// itself. The factory makes a fake, lets the set-up kept in this hook script it, and stores it in
// a list that owns it. Initialize then registers the handler, the deliver functions build a
// message on the stack and pass it through deliver(), and Close cuts that path. One mutex guards
// the handler, the sends, the kept buffers and the handle counter, while the scripted results and
// the session fields are plain members that a test sets directly.
std::function<void(Play8Fake&)>& setupHook() {
  static std::function<void(Play8Fake&)> hook;
  return hook;
}

// Lays out a record and, after it, a name and data in a caller's buffer; the
// record's pointers point at them. False (with the size needed) when short.
template <typename Record>
bool layOut(Record* buffer, uint32_t* size, const Record& record, const std::u16string* name, const void* data,
            uint32_t dataSize, const char16_t** namePtr, const void** dataPtr) {
  // The terminator counts, so an empty name takes 2 bytes and an absent one none. A name "ab" with
  // 3 data bytes needs sizeof(Record) + 9, and the data starts 6 bytes after the record.
  const size_t nameBytes = name ? (name->size() + 1) * sizeof(char16_t) : 0;
  const size_t need = sizeof(Record) + nameBytes + dataSize;
  // A caller can ask with a null or short buffer first, then call again with the size it was told;
  // the buffer stays untouched until it fits.
  if (!buffer || !size || *size < need) {
    if (size) *size = static_cast<uint32_t>(need);
    return false;
  }
  *buffer = record;
  auto* bytes = reinterpret_cast<uint8_t*>(buffer);
  auto* nameAt = reinterpret_cast<char16_t*>(bytes + sizeof(Record));
  if (name) {
    std::memcpy(nameAt, name->c_str(), nameBytes);
    *namePtr = nameAt;
  } else {
    *namePtr = nullptr;
  }
  uint8_t* dataAt = bytes + sizeof(Record) + nameBytes;
  if (dataSize) std::memcpy(dataAt, data, dataSize);
  *dataPtr = dataSize ? dataAt : nullptr;
  *size = static_cast<uint32_t>(need);
  return true;
}

// Copies up to the terminator; null gives an empty string, so callers that must tell the two apart
// keep a separate flag.
std::u16string wideOf(const char16_t* text) {
  std::u16string out;
  for (; text && *text; text++) out.push_back(*text);
  return out;
}

}  // namespace

Play8Fake::Play8Fake(const p8PeerOptions* opts) {
  if (opts) options = *opts;
  p8ProviderInfo tcp{};
  tcp.guid = P8_SP_TCPIP;
  // Copying one byte less than the field leaves the zero from the initialisation as terminator.
  std::strncpy(tcp.name, "TCP/IP", sizeof tcp.name - 1);
  providers.push_back(tcp);
  caps.size = sizeof caps;
  caps.defaultEnumRetryIntervalMs = 1500;
}

std::vector<FakeSend> Play8Fake::sends() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sends_;
}

void Play8Fake::clearSends() {
  std::lock_guard<std::mutex> lock(mutex_);
  sends_.clear();
}

void Play8Fake::clearReturned() {
  std::lock_guard<std::mutex> lock(mutex_);
  returned_.clear();
}

std::vector<p8Buffer> Play8Fake::returned() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return returned_;
}

bool Play8Fake::initialized() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return initialized_;
}

// ---- notifications ---------------------------------------------------------

p8Result Play8Fake::deliver(uint32_t msgId, void* msg) {
  void* context;
  p8Handler handler;
  {
    // The handler is copied out and the lock dropped before the call, because a handler may call
    // SendTo or ReturnBuffer, which take the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_ || !handler_) return P8_ERR_NOTINITIALIZED;
    context = context_;
    handler = handler_;
  }
  return handler(context, msgId, msg);
}

p8Result Play8Fake::deliverPlayer(uint32_t msgId, p8Id id) {
  p8MsgPlayer msg{id};
  return deliver(msgId, &msg);
}

p8Result Play8Fake::deliverDestroy(p8Id id, uint32_t reason) {
  p8MsgDestroyPlayer msg{id, reason};
  return deliver(P8_MSG_DESTROY_PLAYER, &msg);
}

p8Result Play8Fake::deliverReceive(p8Id sender, const std::vector<uint8_t>& bytes, p8Buffer buffer) {
  // The bytes sit in their own heap block, so the pointer in the message stays valid while kept_
  // grows or moves its entries.
  auto copy = std::make_unique<std::vector<uint8_t>>(bytes);
  p8MsgReceive msg{sender, copy->data(), static_cast<uint32_t>(copy->size()), buffer};
  const std::vector<uint8_t>* held = copy.get();
  {
    // Kept before the handler runs: the main thread may return it at once.
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.emplace_back(buffer, std::move(copy));
  }
  const p8Result r = deliver(P8_MSG_RECEIVE, &msg);
  // P8_PENDING means the handler keeps the buffer until ReturnBuffer. With another answer the
  // entry goes now, found by its address and not its handle, since two messages may carry the same
  // handle; if the handler has already returned it, the search finds nothing.
  if (r != P8_PENDING) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (it->second.get() == held) {
        kept_.erase(it);
        break;
      }
  }
  return r;
}

p8Result Play8Fake::deliverConnect(p8Result result) {
  p8MsgConnectComplete msg{1, result};
  return deliver(P8_MSG_CONNECT_COMPLETE, &msg);
}

// The data is passed on without a copy, so it must stay valid until the handler returns.
p8Result Play8Fake::deliverTerminate(p8Result result, const void* data, uint32_t size) {
  p8MsgTerminateSession msg{result, data, size};
  return deliver(P8_MSG_TERMINATE_SESSION, &msg);
}

p8Result Play8Fake::deliverHostFound(const p8AppDesc& d, const std::u16string* name,
                                     const std::vector<uint8_t>& data, uint32_t roundTripMs, const char* host,
                                     uint32_t port) {
  // The copy's name and data pointers lead to the caller's arguments and hold for the length of
  // this call only.
  p8AppDesc copy = d;
  copy.size = sizeof copy;
  copy.sessionName = name ? name->c_str() : nullptr;
  copy.appData = data.empty() ? nullptr : data.data();
  copy.appDataSize = static_cast<uint32_t>(data.size());
  p8Address* sender = nullptr;
  p8Address* device = nullptr;
  if (p8CreateAddress(&sender) != P8_OK || p8CreateAddress(&device) != P8_OK) {
    if (sender) sender->Release();
    return P8_ERR_OUTOFMEMORY;
  }
  sender->SetSP(P8_SP_TCPIP);
  sender->AddComponent(P8_KEY_HOSTNAME, host, static_cast<uint32_t>(std::strlen(host) + 1),
                       P8_DATATYPE_STRING_ANSI);
  sender->AddComponent(P8_KEY_PORT, &port, sizeof port, P8_DATATYPE_DWORD);
  device->SetSP(P8_SP_TCPIP);
  p8MsgEnumHostsResponse msg{&copy, sender, device, roundTripMs};
  const p8Result r = deliver(P8_MSG_ENUM_HOSTS_RESPONSE, &msg);
  // These references are dropped only after the handler has returned, since the message points at
  // both addresses.
  sender->Release();
  device->Release();
  return r;
}

// ---- p8Peer ----------------------------------------------------------------

void Play8Fake::Release() {
  // Closes an open peer first, which also raises closeCount. The object itself survives, because
  // the factory's list owns it.
  if (initialized()) Close(0);
  released = true;
}

p8Result Play8Fake::Initialize(void* context, p8Handler handler, uint32_t) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted before any check, so refused attempts show too. A scripted failure leaves the handler
  // unset, and later deliveries are refused.
  initializeCount++;
  if (initializeResult != P8_OK) return initializeResult;
  if (initialized_) return P8_ERR_ALREADYINITIALIZED;
  context_ = context;
  handler_ = handler;
  initialized_ = true;
  return P8_OK;
}

p8Result Play8Fake::Close(uint32_t) {
  std::lock_guard<std::mutex> lock(mutex_);
  closeCount++;
  if (!initialized_) return P8_ERR_NOTINITIALIZED;
  // Buffers the handler still holds are not dropped here, so kept() can report them after the
  // close.
  initialized_ = false;
  handler_ = nullptr;
  context_ = nullptr;
  return P8_OK;
}

p8Result Play8Fake::EnumServiceProviders(p8ProviderInfo* out, uint32_t* count, uint32_t) {
  if (enumProvidersResult != P8_OK) return enumProvidersResult;
  if (!count) return P8_ERR_INVALIDPARAM;
  // On input the count is the room in `out`, on output the number of providers; a null `out` is
  // answered as too small even when there are none.
  if (*count < providers.size() || !out) {
    *count = static_cast<uint32_t>(providers.size());
    return P8_ERR_BUFFERTOOSMALL;
  }
  for (size_t i = 0; i < providers.size(); i++) out[i] = providers[i];
  *count = static_cast<uint32_t>(providers.size());
  return P8_OK;
}

// The provider's GUID is ignored: the same caps answer for each one.
p8Result Play8Fake::GetSPCaps(const p8Guid&, p8SPCaps* out, uint32_t) {
  if (spCapsResult != P8_OK) return spCapsResult;
  if (!out) return P8_ERR_INVALIDPARAM;
  *out = caps;
  return P8_OK;
}

p8Result Play8Fake::Host(const p8AppDesc& d, p8Address* const*, uint32_t, uint32_t) {
  hostCount++;
  if (hostResult != P8_OK) return hostResult;
  // This copies the caller's pointers as well, so the lasting name and data are the ones taken
  // into descName and descData below.
  desc = d;
  for (int i = 0; i < 16; i++) desc.instance.b[i] = static_cast<uint8_t>(0xA0 + i);
  // The last byte tells sessions apart: the first Host call gives A0 to AE then 01, the second
  // ends in 02.
  desc.instance.b[15] = static_cast<uint8_t>(hostCount);
  desc.currentPlayers = 1;
  descHasName = d.sessionName != nullptr;
  descName = wideOf(d.sessionName);
  const auto* data = static_cast<const uint8_t*>(d.appData);
  descData.assign(data, data + (data ? d.appDataSize : 0));
  return P8_OK;
}

p8Result Play8Fake::GetApplicationDesc(p8AppDesc* buffer, uint32_t* size, uint32_t) {
  if (getDescResult != P8_OK) return getDescResult;
  const void* dataPtr = nullptr;
  const char16_t* namePtr = nullptr;
  if (!layOut(buffer, size, desc, descHasName ? &descName : nullptr, descData.data(),
              static_cast<uint32_t>(descData.size()), &namePtr, &dataPtr))
    return P8_ERR_BUFFERTOOSMALL;
  // The copied record still holds the pointers from desc; they are replaced by ones into the
  // caller's own buffer.
  buffer->sessionName = namePtr;
  buffer->appData = dataPtr;
  buffer->appDataSize = static_cast<uint32_t>(descData.size());
  return P8_OK;
}

p8Result Play8Fake::SetApplicationDesc(const p8AppDesc& d, uint32_t) {
  setDescCount++;
  if (setDescResult != P8_OK) return setDescResult;
  const auto* data = static_cast<const uint8_t*>(d.appData);
  // Only the data and the player limit change; the name, the instance GUID and the player count
  // stay as Host left them. Null data empties the stored bytes.
  descData.assign(data, data + (data ? d.appDataSize : 0));
  desc.maxPlayers = d.maxPlayers;
  return P8_OK;
}

p8Result Play8Fake::EnumHosts(const p8AppDesc&, p8Address*, p8Address*, uint32_t, uint32_t retryMs, uint32_t,
                              p8Handle* handle, uint32_t) {
  enumHostsCount++;
  enumRetryMs = retryMs;
  // P8_OK and P8_PENDING both count as started and give out a handle; another result leaves
  // *handle alone. No host answers by itself: the test calls deliverHostFound.
  if (enumHostsResult != P8_OK && enumHostsResult != P8_PENDING) return enumHostsResult;
  std::lock_guard<std::mutex> lock(mutex_);
  if (handle) *handle = nextHandle_++;
  return enumHostsResult;
}

p8Result Play8Fake::CancelAsyncOperation(p8Handle handle, uint32_t flags) {
  // Answers P8_OK for a handle that was never given out as well; the test judges the recorded
  // pairs.
  cancels.emplace_back(handle, flags);
  return P8_OK;
}

p8Result Play8Fake::Connect(const p8AppDesc& d, p8Address*, p8Address*, p8Handle* handle, uint32_t) {
  connectCount++;
  // Recorded before the result is looked at, so a refused attempt can be inspected. The outcome of
  // a pending one comes from deliverConnect.
  connectDesc = d;
  if (connectResult != P8_OK && connectResult != P8_PENDING) return connectResult;
  std::lock_guard<std::mutex> lock(mutex_);
  if (handle) *handle = nextHandle_++;
  return connectResult;
}

p8Result Play8Fake::SetPeerInfo(const p8PlayerInfo& info, uint32_t) {
  setInfoCount++;
  lastSetInfo = info;
  lastSetName = wideOf(info.name);
  const auto* data = static_cast<const uint8_t*>(info.data);
  lastSetData.assign(data, data + (data ? info.dataSize : 0));
  // The caller's memory may be gone when the test looks, so the pointers are cleared and the
  // copies above serve instead.
  lastSetInfo.name = nullptr;
  lastSetInfo.data = nullptr;
  if (setInfoResult != P8_OK) return setInfoResult;
  for (auto& [id, player] : players)
    if (player.flags & P8_PLAYER_LOCAL) {
      // Only the flagged parts are applied: with P8_INFO_NAME alone, the player's data stays as it
      // was. A flagged null name marks the player as nameless.
      if (info.infoFlags & P8_INFO_NAME) {
        player.hasName = info.name != nullptr;
        player.name = lastSetName;
      }
      if (info.infoFlags & P8_INFO_DATA) player.data = lastSetData;
    }
  return P8_OK;
}

p8Result Play8Fake::GetPeerInfo(p8Id id, p8PlayerInfo* buffer, uint32_t* size, uint32_t) {
  getInfoCount++;
  // The scripted failure comes before the lookup, so it also hides an unknown id.
  if (getInfoResult != P8_OK) return getInfoResult;
  auto it = players.find(id);
  if (it == players.end()) return P8_ERR_INVALIDPLAYER;
  const FakePlayerInfo& p = it->second;
  p8PlayerInfo record{};
  record.size = sizeof record;
  record.infoFlags = P8_INFO_NAME | P8_INFO_DATA;
  record.playerFlags = p.flags;
  const void* dataPtr = nullptr;
  const char16_t* namePtr = nullptr;
  if (!layOut(buffer, size, record, p.hasName ? &p.name : nullptr, p.data.data(),
              static_cast<uint32_t>(p.data.size()), &namePtr, &dataPtr))
    return P8_ERR_BUFFERTOOSMALL;
  buffer->name = namePtr;
  buffer->data = dataPtr;
  buffer->dataSize = static_cast<uint32_t>(p.data.size());
  return P8_OK;
}

p8Result Play8Fake::SendTo(p8Id target, const void* data, uint32_t size, uint32_t timeoutMs, p8Handle* handle,
                           uint32_t flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The bytes are copied, so the caller may reuse its buffer. The send is recorded and a handle
  // given even when sendResult is a failure.
  sends_.push_back({target, std::vector<uint8_t>(bytes, bytes + (bytes ? size : 0)), timeoutMs, flags});
  if (handle) *handle = nextHandle_++;
  return sendResult;
}

p8Result Play8Fake::ReturnBuffer(p8Buffer buffer, uint32_t) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Recorded before the search, so returning a buffer twice leaves two entries, and the second
  // call answers P8_ERR_INVALIDPARAM if no other kept message shares the handle.
  returned_.push_back(buffer);
  for (auto it = kept_.begin(); it != kept_.end(); ++it)
    if (it->first == buffer) {
      kept_.erase(it);
      return P8_OK;
    }
  return P8_ERR_INVALIDPARAM;
}

size_t Play8Fake::kept() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_.size();
}

p8Result Play8Fake::DestroyPeer(p8Id id, const void* data, uint32_t size, uint32_t) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Only the request is noted; the players map keeps the entry, so GetPeerInfo still answers for
  // that id until the test removes it.
  destroyed.emplace_back(id, std::vector<uint8_t>(bytes, bytes + (bytes ? size : 0)));
  return destroyResult;
}

p8Result Play8Fake::TerminateSession(const void*, uint32_t, uint32_t) {
  // Nothing is sent to the handler from here; the test does that with deliverTerminate.
  terminateCount++;
  return P8_OK;
}

uint16_t Play8Fake::GetLocalPort() { return localPort; }

void Play8Fake::GetStats(p8Stats* stats) {
  if (stats) *stats = p8Stats{};
}

p8Result Play8Fake::SetSendInterval(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A value over the limit is recorded too, though refused; the limit itself is accepted.
  sendIntervals.push_back(ms);
  return ms > P8_MAX_SEND_INTERVAL_MS ? P8_ERR_INVALIDPARAM : P8_OK;
}

p8Result Play8Fake::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  flushCount++;
  return P8_OK;
}

p8Result Play8Fake::SimulateCut(uint16_t) { return P8_ERR_UNSUPPORTED; }
p8Result Play8Fake::SendProtocolBytes(const void*, uint32_t) { return P8_ERR_UNSUPPORTED; }

// ---- the factory -------------------------------------------------------------

std::vector<std::unique_ptr<Play8Fake>>& play8Fakes() {
  static std::vector<std::unique_ptr<Play8Fake>> fakes;
  return fakes;
}

p8Result play8FakeFactory(const p8PeerOptions* options, p8Peer** out) {
  if (!out) return P8_ERR_INVALIDPARAM;
  auto fake = std::make_unique<Play8Fake>(options);
  // Runs before the caller gets the peer, so scripted results already hold for its first call,
  // such as a failing Initialize.
  if (setupHook()) setupHook()(*fake);
  *out = fake.get();
  play8Fakes().push_back(std::move(fake));
  return P8_OK;
}

void setPlay8FakeSetup(std::function<void(Play8Fake&)> setup) { setupHook() = std::move(setup); }

void resetPlay8Fakes() {
  // Destroys the fakes, so pointers from the factory or play8FakeOf must no longer be used after
  // this.
  play8Fakes().clear();
  setupHook() = nullptr;
}

// Finds the fake by address; null for a peer the factory did not make or one dropped by a reset.
Play8Fake* play8FakeOf(p8Peer* peer) {
  for (auto& f : play8Fakes())
    if (f.get() == peer) return f.get();
  return nullptr;
}

std::u16string play8Wide(const std::string& text) {
  std::u16string out;
  // The unsigned type keeps a byte such as 0xE9 as 0x00E9; a signed char would be extended to
  // 0xFFE9.
  for (unsigned char c : text) out.push_back(c);
  return out;
}

}  // namespace drovak::testing

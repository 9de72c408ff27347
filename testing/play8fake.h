// A scripted peer of platform/play8 for the tests of the network library:
// it answers each call with a result the test chose, records what it was
// asked (sends with their targets, flags and time-outs, returned buffers,
// removed players, Initialize and Close counts), holds a session's
// description and its players' information for the Get calls, and hands the
// test's notifications to the handler, from the test's thread or any other.
// Nothing goes on a wire.
// Depends on platform/play8's face (its addresses are the real ones).
// Errors: calls answer the scripted result; deliveries to a closed peer are
// refused (P8_ERR_NOTINITIALIZED) as the real peer calls no handler then.
// Ownership: every fake the factory made stays (a released one is marked)
// until resetPlay8Fakes, so a test reads its records after netSystemTerm.
// Threads: the calls and deliveries may come from any thread; the records
// are read by the test once the other threads are done.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/play8/play8.h"

namespace drovak::testing {

struct FakeSend {
  p8Id target;
  std::vector<uint8_t> bytes;
  uint32_t timeoutMs;
  uint32_t flags;
};

struct FakePlayerInfo {
  uint32_t flags = 0;  // P8_PLAYER_LOCAL, P8_PLAYER_HOST
  std::u16string name;
  bool hasName = true;
  std::vector<uint8_t> data;
};

class Play8Fake final : public p8Peer {
 public:
  explicit Play8Fake(const p8PeerOptions* options);
  ~Play8Fake() = default;

  // ---- scripted answers --------------------------------------------------
  p8Result initializeResult = P8_OK;
  p8Result enumProvidersResult = P8_OK;
  p8Result spCapsResult = P8_OK;
  p8Result hostResult = P8_OK;
  p8Result getDescResult = P8_OK;
  p8Result setDescResult = P8_OK;
  p8Result enumHostsResult = P8_PENDING;
  p8Result connectResult = P8_PENDING;
  p8Result setInfoResult = P8_OK;
  p8Result getInfoResult = P8_OK;  // for a player the fake knows; others: P8_ERR_INVALIDPLAYER
  p8Result sendResult = P8_OK;
  p8Result destroyResult = P8_OK;
  std::vector<p8ProviderInfo> providers;  // TCP/IP alone unless changed
  p8SPCaps caps{};
  uint16_t localPort = 0;

  // The session the peer holds: Host takes the description (with a made
  // instance GUID), SetApplicationDesc replaces it, GetApplicationDesc
  // answers it.
  p8AppDesc desc{};
  std::u16string descName;
  bool descHasName = false;
  std::vector<uint8_t> descData;
  std::map<p8Id, FakePlayerInfo> players;  // what GetPeerInfo answers

  // ---- what was called ---------------------------------------------------
  p8PeerOptions options;
  int32_t initializeCount = 0;
  int32_t closeCount = 0;
  bool released = false;
  int32_t hostCount = 0;
  int32_t terminateCount = 0;
  int32_t enumHostsCount = 0;
  uint32_t enumRetryMs = 0;
  int32_t connectCount = 0;
  p8AppDesc connectDesc{};
  std::vector<std::pair<p8Handle, uint32_t>> cancels;  // handle, flags
  int32_t setInfoCount = 0;
  p8PlayerInfo lastSetInfo{};  // its name and data are copied below
  std::u16string lastSetName;
  std::vector<uint8_t> lastSetData;
  std::vector<std::pair<p8Id, std::vector<uint8_t>>> destroyed;  // id, destroy data
  int32_t getInfoCount = 0;
  int32_t setDescCount = 0;
  std::vector<uint32_t> sendIntervals;  // each SetSendInterval's value
  int32_t flushCount = 0;

  // Sends and returned buffers, which the peer's thread records too.
  std::vector<FakeSend> sends() const;
  void clearSends();
  std::vector<p8Buffer> returned() const;
  // The returned buffers' record emptied (a long run keeps it small).
  void clearReturned();
  // Received messages whose buffers the handler kept and has not returned.
  size_t kept() const;
  bool initialized() const;

  // ---- notifications -----------------------------------------------------
  // Calls the handler as the peer's thread would (refused when closed).
  p8Result deliver(uint32_t msgId, void* msg);
  p8Result deliverPlayer(uint32_t msgId, p8Id id);  // CREATE_PLAYER, PEER_INFO
  p8Result deliverDestroy(p8Id id, uint32_t reason);
  // The bytes are copied into a buffer of the fake's own, which stays while
  // the handler keeps it.
  p8Result deliverReceive(p8Id sender, const std::vector<uint8_t>& bytes, p8Buffer buffer);
  p8Result deliverConnect(p8Result result);
  p8Result deliverTerminate(p8Result result, const void* data = nullptr, uint32_t size = 0);
  // A host's answer to an enumeration: the description (with its name and
  // data), a sender address of the given host name and port, a device.
  p8Result deliverHostFound(const p8AppDesc& desc, const std::u16string* name, const std::vector<uint8_t>& data,
                            uint32_t roundTripMs, const char* host = "127.0.0.1", uint32_t port = 27240);

  // ---- p8Peer ------------------------------------------------------------
  void Release() override;
  p8Result Initialize(void* context, p8Handler handler, uint32_t flags) override;
  p8Result Close(uint32_t flags) override;
  p8Result EnumServiceProviders(p8ProviderInfo* out, uint32_t* count, uint32_t flags) override;
  p8Result GetSPCaps(const p8Guid& sp, p8SPCaps* caps, uint32_t flags) override;
  p8Result Host(const p8AppDesc& desc, p8Address* const* devices, uint32_t deviceCount, uint32_t flags) override;
  p8Result GetApplicationDesc(p8AppDesc* buffer, uint32_t* size, uint32_t flags) override;
  p8Result SetApplicationDesc(const p8AppDesc& desc, uint32_t flags) override;
  p8Result EnumHosts(const p8AppDesc& desc, p8Address* host, p8Address* device, uint32_t count, uint32_t retryMs,
                     uint32_t timeoutMs, p8Handle* handle, uint32_t flags) override;
  p8Result CancelAsyncOperation(p8Handle handle, uint32_t flags) override;
  p8Result Connect(const p8AppDesc& desc, p8Address* host, p8Address* device, p8Handle* handle,
                   uint32_t flags) override;
  p8Result SetPeerInfo(const p8PlayerInfo& info, uint32_t flags) override;
  p8Result GetPeerInfo(p8Id id, p8PlayerInfo* buffer, uint32_t* size, uint32_t flags) override;
  p8Result SendTo(p8Id target, const void* data, uint32_t size, uint32_t timeoutMs, p8Handle* handle,
                  uint32_t flags) override;
  p8Result ReturnBuffer(p8Buffer buffer, uint32_t flags) override;
  p8Result DestroyPeer(p8Id id, const void* data, uint32_t size, uint32_t flags) override;
  p8Result TerminateSession(const void* data, uint32_t size, uint32_t flags) override;
  uint16_t GetLocalPort() override;
  void GetStats(p8Stats* stats) override;
  p8Result SetSendInterval(uint32_t ms) override;
  p8Result Flush() override;
  p8Result SimulateCut(uint16_t port) override;                           // P8_ERR_UNSUPPORTED: no wire to cut
  p8Result SendProtocolBytes(const void* bytes, uint32_t size) override;  // P8_ERR_UNSUPPORTED: no wire

 private:
  mutable std::mutex mutex_;
  std::vector<FakeSend> sends_;
  std::vector<p8Buffer> returned_;
  // The bytes of a kept buffer live until it is returned, as the peer's own.
  std::vector<std::pair<p8Buffer, std::unique_ptr<std::vector<uint8_t>>>> kept_;
  void* context_ = nullptr;
  p8Handler handler_ = nullptr;
  bool initialized_ = false;
  p8Handle nextHandle_ = 1;
};

// The maker a test puts in with _netSystemSetPeerFactory: each call makes a
// fake, runs the set-up (when there is one) on it and keeps it.
p8Result play8FakeFactory(const p8PeerOptions* options, p8Peer** out);
void setPlay8FakeSetup(std::function<void(Play8Fake&)> setup);
// Every fake made since the last reset, in order; the reset forgets them and
// the set-up.
std::vector<std::unique_ptr<Play8Fake>>& play8Fakes();
void resetPlay8Fakes();
Play8Fake* play8FakeOf(p8Peer* peer);

// UTF-16 of ASCII text, for names.
std::u16string play8Wide(const std::string& text);

}  // namespace drovak::testing

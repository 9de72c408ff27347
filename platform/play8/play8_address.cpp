// play8 addresses and the machine's own: the address value (a provider and
// named components), the result texts, the provider GUIDs, and the host's
// name and IPv4 addresses from gethostname and getifaddrs.
// Depends on POSIX (unistd, ifaddrs, arpa/inet) only.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/play8/play8.h"

// Our own values; nothing outside this layer gives them a meaning.
const p8Guid P8_SP_TCPIP = {
    {0x5C, 0x1E, 0x7A, 0x31, 0x90, 0x4B, 0x4D, 0x2E, 0x8F, 0x11, 0x62, 0xA0, 0x3D, 0x54, 0xC7, 0x01}};
// Differs from P8_SP_TCPIP in the last byte alone. EnetPeer offers the TCP/IP provider only; its
// GetSPCaps answers P8_ERR_UNSUPPORTED to this one.
const p8Guid P8_SP_SERIAL = {
    {0x5C, 0x1E, 0x7A, 0x31, 0x90, 0x4B, 0x4D, 0x2E, 0x8F, 0x11, 0x62, 0xA0, 0x3D, 0x54, 0xC7, 0x02}};

namespace {
// Counts distinct names: setting a name again replaces its value and takes no new place.
constexpr size_t kMaxComponents = 16;
// In bytes, an ANSI string's terminating zero included. The buffer of readHostName in
// play8_enet.cpp is sized to this, so the two change together.
constexpr uint32_t kMaxComponentSize = 256;
}  // namespace

const char* p8ResultText(int32_t result) {
  switch (result) {
    case P8_OK: return "ok";
    case P8_PENDING: return "pending";
    case P8_ERR_INVALIDPARAM: return "invalid parameter";
    case P8_ERR_INVALIDCALL: return "invalid call";
    case P8_ERR_NOTINITIALIZED: return "not initialised";
    case P8_ERR_ALREADYINITIALIZED: return "already initialised";
    case P8_ERR_NOTHOST: return "not the host";
    case P8_ERR_INVALIDPLAYER: return "no such player";
    case P8_ERR_BUFFERTOOSMALL: return "buffer too small";
    case P8_ERR_NOCONNECTION: return "no session";
    case P8_ERR_HOSTREJECTEDCONNECTION: return "the host refused the connection";
    case P8_ERR_HOSTTERMINATEDSESSION: return "the host ended the session";
    case P8_ERR_CONNECTIONLOST: return "connection lost";
    case P8_ERR_TIMEDOUT: return "timed out";
    case P8_ERR_USERCANCEL: return "cancelled";
    case P8_ERR_ADDRESSING: return "no usable address";
    case P8_ERR_UNSUPPORTED: return "unsupported";
    case P8_ERR_OUTOFMEMORY: return "out of memory";
    case P8_ERR_GENERIC: return "failure";
    default: return "unknown result";
  }
}

// ---- Addresses -------------------------------------------------------------

p8Result p8CreateAddress(p8Address** out) {
  if (!out) return P8_ERR_INVALIDPARAM;
  *out = new (std::nothrow) p8Address();
  return *out ? P8_OK : P8_ERR_OUTOFMEMORY;
}

// No reference count: each address from p8CreateAddress or Duplicate belongs to its holder, who
// releases it once.
void p8Address::Release() { delete this; }

// A deep copy, which the caller releases apart from the original. On failure *out keeps its old
// value.
p8Result p8Address::Duplicate(p8Address** out) const {
  if (!out) return P8_ERR_INVALIDPARAM;
  p8Address* copy = new (std::nothrow) p8Address();
  if (!copy) return P8_ERR_OUTOFMEMORY;
  copy->hasSP_ = hasSP_;
  copy->sp_ = sp_;
  copy->components_ = components_;
  *out = copy;
  return P8_OK;
}

p8Result p8Address::SetSP(const p8Guid& sp) {
  sp_ = sp;
  hasSP_ = true;
  return P8_OK;
}

p8Result p8Address::GetSP(p8Guid* sp) const {
  if (!sp) return P8_ERR_INVALIDPARAM;
  if (!hasSP_) return P8_ERR_INVALIDCALL;
  *sp = sp_;
  return P8_OK;
}

// Adds the component, or replaces the one of that name, type and all. Everything is checked before
// anything changes, so a refused call leaves the address as it was.
p8Result p8Address::AddComponent(const char* name, const void* data, uint32_t size, uint32_t type) {
  if (!name || !*name || (size && !data) || size > kMaxComponentSize) return P8_ERR_INVALIDPARAM;
  switch (type) {
    case P8_DATATYPE_STRING_ANSI:  // the terminating zero counted, and last
      // The size goes first: at 0 the index size - 1 would wrap around. "abc" is thus passed with
      // size 4, its zero at index 3.
      if (!size || static_cast<const uint8_t*>(data)[size - 1] != 0) return P8_ERR_INVALIDPARAM;
      break;
    case P8_DATATYPE_DWORD:
      if (size != 4) return P8_ERR_INVALIDPARAM;
      break;
    case P8_DATATYPE_GUID:
      if (size != 16) return P8_ERR_INVALIDPARAM;
      break;
    case P8_DATATYPE_BINARY: break;
    default: return P8_ERR_INVALIDPARAM;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (Component& c : components_) {
    if (c.name == name) {
      c.type = type;
      c.value.assign(bytes, bytes + size);
      return P8_OK;
    }
  }
  // Checked after the search, so a full address still takes new values for the names it has.
  if (components_.size() >= kMaxComponents) return P8_ERR_OUTOFMEMORY;
  components_.push_back(Component{name, type, std::vector<uint8_t>(bytes, bytes + size)});
  return P8_OK;
}

p8Result p8Address::GetComponent(const char* name, void* data, uint32_t* size, uint32_t* type) const {
  if (!name || !size) return P8_ERR_INVALIDPARAM;
  for (const Component& c : components_) {
    if (c.name != name) continue;
    const uint32_t need = static_cast<uint32_t>(c.value.size());
    if (type) *type = c.type;
    if (*size < need || (need && !data)) {
      *size = need;
      return P8_ERR_BUFFERTOOSMALL;
    }
    if (need) std::memcpy(data, c.value.data(), need);
    *size = need;
    return P8_OK;
  }
  return P8_ERR_INVALIDPARAM;
}

// ---- This machine ----------------------------------------------------------

bool p8GetHostName(char* out, uint32_t size) {
  if (!out || !size) return false;
  char name[256];
  if (gethostname(name, sizeof name) != 0) {
    out[0] = 0;
    return false;
  }
  // POSIX leaves open whether a name cut to fit is terminated, so the last byte is set before the
  // name is read as a string.
  name[sizeof name - 1] = 0;
  std::snprintf(out, size, "%s", name);
  return true;
}

// Every IPv4 interface counts, the loopback one included: a machine without a
// network still lists 127.0.0.1.
uint32_t p8GetLocalAddresses(char (*out)[64], uint32_t max) {
  if (!out || !max) return 0;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  uint32_t n = 0;
  for (ifaddrs* a = list; a && n < max; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    // A slot counts only once it holds text; after a failure the next address is written to the
    // same one.
    if (inet_ntop(AF_INET, &in->sin_addr, out[n], 64)) n++;
  }
  freeifaddrs(list);
  return n;
}

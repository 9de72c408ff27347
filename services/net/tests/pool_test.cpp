// The message pool: slot limits, both full-pool modes at both ends, pops into
// short destinations, the free callback's entries (evicted, refused, left at
// destroy: each once), and several pushers against one consumer.
#include "services/net/netpool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the free callback saw, in order.
struct Freed {
  std::vector<std::string> entries;
  static void callback(const void* entry, uint32_t length, void* context) {
    static_cast<Freed*>(context)->entries.emplace_back(static_cast<const char*>(entry), length);
  }
};

int32_t push(NetPool* p, int32_t front, const std::string& s) {
  return poolPush(p, front, s.data(), uint32_t(s.size()));
}

// Pops one entry as text; "<none>" when the pop fails.
std::string pop(NetPool* p, int32_t front) {
  char buffer[64];
  uint32_t length = 999;
  if (!poolPop(p, front, buffer, sizeof buffer, &length)) return "<none>";
  return std::string(buffer, length);
}

// Pops everything from the front.
std::vector<std::string> drain(NetPool* p) {
  std::vector<std::string> out;
  for (std::string s; (s = pop(p, 1)) != "<none>";) out.push_back(s);
  return out;
}

using Strings = std::vector<std::string>;

TEST(NetPool, CreateRefusesEmptyShapesAndUnknownModes) {
  EXPECT_EQ(poolCreate('_NET', NET_POOL_OVERWRITE, nullptr, nullptr, 0, 16), nullptr);
  EXPECT_EQ(poolCreate('_NET', NET_POOL_OVERWRITE, nullptr, nullptr, 4, 0), nullptr);
  EXPECT_EQ(poolCreate('_NET', 2, nullptr, nullptr, 4, 16), nullptr);
  EXPECT_EQ(poolCreate('_NET', -1, nullptr, nullptr, 4, 16), nullptr);
  poolDestroy(nullptr);
  uint32_t length = 7;
  EXPECT_EQ(poolPeek(nullptr, 1, &length), 1);
  EXPECT_EQ(poolPush(nullptr, 0, "a", 1), 0);
  EXPECT_EQ(poolPop(nullptr, 1, &length, 4, &length), 0);
  EXPECT_EQ(length, 7u);
}

TEST(NetPool, SlotSizeBoundsAnEntryAndARefusalChangesNothing) {
  Freed freed;
  NetPool* p = poolCreate('_USR', NET_POOL_OVERWRITE, Freed::callback, &freed, 2, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(push(p, 0, "abcd"), 1);   // exactly a slot
  EXPECT_EQ(push(p, 0, "xyz12"), 0);  // one byte more
  EXPECT_EQ(push(p, 1, "xyz12"), 0);
  EXPECT_EQ(push(p, 0, ""), 1);  // an empty entry is an entry
  uint32_t length = 99;
  ASSERT_EQ(poolPeek(p, 0, &length), 0);
  EXPECT_EQ(length, 0u);
  // Full now: an oversized push still evicts nothing.
  EXPECT_EQ(push(p, 0, "xyz12"), 0);
  EXPECT_TRUE(freed.entries.empty());
  EXPECT_EQ(drain(p), (Strings{"abcd", ""}));
  poolDestroy(p);
  EXPECT_TRUE(freed.entries.empty());
}

TEST(NetPool, PeekOnEmptyLeavesTheLength) {
  NetPool* p = poolCreate('_NET', NET_POOL_REFUSE, nullptr, nullptr, 3, 8);
  ASSERT_NE(p, nullptr);
  uint32_t length = 1234;
  EXPECT_EQ(poolPeek(p, 1, &length), 1);
  EXPECT_EQ(poolPeek(p, 0, &length), 1);
  EXPECT_EQ(length, 1234u);
  push(p, 0, "one");
  push(p, 0, "three");
  EXPECT_EQ(poolPeek(p, 1, &length), 0);
  EXPECT_EQ(length, 3u);  // oldest
  EXPECT_EQ(poolPeek(p, 0, &length), 0);
  EXPECT_EQ(length, 5u);  // newest
  drain(p);
  length = 1234;
  EXPECT_EQ(poolPeek(p, 1, &length), 1);
  EXPECT_EQ(length, 1234u);
  poolDestroy(p);
}

// Pushes at either end into a pool of 3, then pops at either end.
TEST(NetPool, PushesAndPopsAtBothEnds) {
  struct Case {
    const char* name;
    int32_t mode;
    std::vector<std::pair<int32_t, std::string>> pushes;  // (front, entry)
    Strings accepted;                                     // pushes that were stored, as "1"/"0"
    int32_t popFront;
    Strings popped;
    Strings freed;
  };
  const Case cases[] = {
      {"back pushes, front pops: a queue",
       NET_POOL_OVERWRITE,
       {{0, "A"}, {0, "B"}, {0, "C"}},
       {"1", "1", "1"},
       1,
       {"A", "B", "C"},
       {}},
      {"back pushes, back pops: a stack",
       NET_POOL_OVERWRITE,
       {{0, "A"}, {0, "B"}, {0, "C"}},
       {"1", "1", "1"},
       0,
       {"C", "B", "A"},
       {}},
      {"front pushes, front pops",
       NET_POOL_OVERWRITE,
       {{1, "A"}, {1, "B"}, {1, "C"}},
       {"1", "1", "1"},
       1,
       {"C", "B", "A"},
       {}},
      {"mixed ends", NET_POOL_OVERWRITE, {{0, "A"}, {1, "B"}, {0, "C"}}, {"1", "1", "1"}, 1, {"B", "A", "C"}, {}},
      {"overwrite at the back evicts the oldest",
       NET_POOL_OVERWRITE,
       {{0, "A"}, {0, "B"}, {0, "C"}, {0, "D"}},
       {"1", "1", "1", "1"},
       1,
       {"B", "C", "D"},
       {"A"}},
      {"overwrite at the front evicts the newest",
       NET_POOL_OVERWRITE,
       {{0, "A"}, {0, "B"}, {0, "C"}, {1, "D"}},
       {"1", "1", "1", "1"},
       1,
       {"D", "A", "B"},
       {"C"}},
      {"overwrite wraps twice",
       NET_POOL_OVERWRITE,
       {{0, "A"}, {0, "B"}, {0, "C"}, {0, "D"}, {0, "E"}, {0, "F"}, {0, "G"}},
       {"1", "1", "1", "1", "1", "1", "1"},
       1,
       {"E", "F", "G"},
       {"A", "B", "C", "D"}},
      {"refusing pool hands back the new entry",
       NET_POOL_REFUSE,
       {{0, "A"}, {0, "B"}, {0, "C"}, {0, "D"}, {1, "E"}},
       {"1", "1", "1", "0", "0"},
       1,
       {"A", "B", "C"},
       {"D", "E"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Freed freed;
    NetPool* p = poolCreate('_USR', c.mode, Freed::callback, &freed, 3, 8);
    ASSERT_NE(p, nullptr);
    Strings accepted;
    for (const auto& [front, entry] : c.pushes) accepted.push_back(std::to_string(push(p, front, entry)));
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(freed.entries, c.freed);
    Strings popped;
    for (std::string s; (s = pop(p, c.popFront)) != "<none>";) popped.push_back(s);
    EXPECT_EQ(popped, c.popped);
    poolDestroy(p);
    EXPECT_EQ(freed.entries, c.freed);  // nothing left to hand over
  }
}

// Entries the keep callback names (here those in capitals) are never
// evicted: a full pool evicts the nearest entry at the other end that is
// not kept, the kept ones keep their order; a pool of kept entries only
// refuses the push and hands nothing over.
TEST(NetPool, KeptEntriesAreNeverEvicted) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, std::string>> pushes;  // (front, entry)
    Strings accepted;
    Strings popped;  // from the front
    Strings freed;
  };
  const Case cases[] = {
      {"the oldest kept: the next goes",
       {{0, "A"}, {0, "b"}, {0, "c"}, {0, "d"}},
       {"1", "1", "1", "1"},
       {"A", "c", "d"},
       {"b"}},
      {"two kept ahead",
       {{0, "A"}, {0, "B"}, {0, "c"}, {0, "d"}, {0, "e"}},
       {"1", "1", "1", "1", "1"},
       {"A", "B", "e"},
       {"c", "d"}},
      {"a kept one wrapped",
       {{0, "a"}, {0, "B"}, {0, "c"}, {0, "d"}, {0, "E"}, {0, "f"}},
       {"1", "1", "1", "1", "1", "1"},
       {"B", "E", "f"},
       {"a", "c", "d"}},
      {"all kept: refused",
       {{0, "A"}, {0, "B"}, {0, "C"}, {0, "d"}, {1, "e"}},
       {"1", "1", "1", "0", "0"},
       {"A", "B", "C"},
       {}},
      {"front push evicts the newest not kept",
       {{0, "a"}, {0, "b"}, {0, "C"}, {1, "D"}},
       {"1", "1", "1", "1"},
       {"D", "a", "C"},
       {"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Freed freed;
    NetPool* p = poolCreate('_NET', NET_POOL_OVERWRITE, Freed::callback, &freed, 3, 8);
    ASSERT_NE(p, nullptr);
    poolSetKeep(p, [](const void* entry, uint32_t length, int32_t, void*) {
      return length > 0 && std::isupper(*static_cast<const unsigned char*>(entry)) != 0;
    });
    Strings accepted;
    for (const auto& [front, entry] : c.pushes) accepted.push_back(std::to_string(push(p, front, entry)));
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(freed.entries, c.freed);
    EXPECT_EQ(drain(p), c.popped);
    poolDestroy(p);
    EXPECT_EQ(freed.entries, c.freed);
  }
}

// Entries kept strictly (here digits, and capitals) go before entries that
// must never go (capitals): a full pool of capitals and digits evicts its
// oldest digit.
TEST(NetPool, EntriesKeptStrictlyGoBeforeThoseNeverLost) {
  Freed freed;
  NetPool* p = poolCreate('_NET', NET_POOL_OVERWRITE, Freed::callback, &freed, 3, 8);
  ASSERT_NE(p, nullptr);
  poolSetKeep(p, [](const void* entry, uint32_t length, int32_t strict, void*) {
    const int c = length > 0 ? *static_cast<const unsigned char*>(entry) : 0;
    return std::isupper(c) != 0 || (strict && std::isdigit(c) != 0);
  });
  for (const char* e : {"1", "A", "2", "b", "3"}) EXPECT_EQ(push(p, 0, e), 1) << e;
  EXPECT_EQ(freed.entries, (Strings{"1", "b"}));  // 1 when all were kept strictly; b the first not kept
  EXPECT_EQ(drain(p), (Strings{"A", "2", "3"}));
  poolDestroy(p);
}

TEST(NetPool, PopIntoAShortDestinationLeavesTheEntry) {
  for (int count : {1, 2}) {
    SCOPED_TRACE(count);
    NetPool* p = poolCreate('_NET', NET_POOL_OVERWRITE, nullptr, nullptr, 4, 16);
    ASSERT_NE(p, nullptr);
    push(p, 0, "twelve bytes");
    if (count == 2) push(p, 0, "xy");
    char small[11];
    uint32_t length = 77;
    EXPECT_EQ(poolPop(p, 1, small, sizeof small, &length), 0);
    EXPECT_EQ(poolPop(p, 1, nullptr, 0, &length), 0);
    EXPECT_EQ(length, 77u);
    uint32_t peeked = 0;
    ASSERT_EQ(poolPeek(p, 1, &peeked), 0);
    EXPECT_EQ(peeked, 12u);
    EXPECT_EQ(pop(p, 1), "twelve bytes");
    if (count == 2) EXPECT_EQ(pop(p, 1), "xy");
    EXPECT_EQ(pop(p, 1), "<none>");
    poolDestroy(p);
  }
}

// Entries left at destroy go to the callback once each: a full pool in slot
// order, a partly full one oldest first; wrapped or not.
TEST(NetPool, DestroyHandsEachRemainingEntryOnce) {
  struct Case {
    const char* name;
    Strings pushed;
    int pops;
    Strings freed;
  };
  const Case cases[] = {
      {"empty", {}, 0, {}},
      {"partly full", {"A", "B"}, 0, {"A", "B"}},
      {"full, not wrapped", {"A", "B", "C", "D"}, 0, {"A", "B", "C", "D"}},
      // A and B evicted; slots hold E F C D, slot order.
      {"full, wrapped", {"A", "B", "C", "D", "E", "F"}, 0, {"A", "B", "E", "F", "C", "D"}},
      // After one pop of C: D E F remain from slot 3 around to slot 1.
      {"partly full, wrapped", {"A", "B", "C", "D", "E", "F"}, 1, {"A", "B", "D", "E", "F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Freed freed;
    NetPool* p = poolCreate('_USR', NET_POOL_OVERWRITE, Freed::callback, &freed, 4, 4);
    ASSERT_NE(p, nullptr);
    for (const std::string& s : c.pushed) ASSERT_EQ(push(p, 0, s), 1);
    for (int i = 0; i < c.pops; i++) pop(p, 1);
    poolDestroy(p);
    EXPECT_EQ(freed.entries, c.freed);
  }
}

// Several pushers and one consumer on a small pool. Refusing: a pusher
// retries every refused entry, so nothing is lost and each pusher's entries
// arrive in order; the callback saw exactly the refusals. Overwriting: each
// pusher's entries arrive in rising order, and every entry is either popped
// or handed to the callback, once.
TEST(NetPool, PushersAndAConsumerKeepOrderAndLoseNothing) {
  constexpr int kPushers = 4;
  constexpr uint32_t kEach = 3000;
  struct Entry {
    uint32_t pusher;
    uint32_t sequence;
  };
  struct Tally {
    std::atomic<uint32_t> freed{0};
    static void callback(const void* entry, uint32_t length, void* context) {
      if (length == sizeof(Entry)) static_cast<Tally*>(context)->freed++;
      (void)entry;
    }
  };
  for (int32_t mode : {NET_POOL_REFUSE, NET_POOL_OVERWRITE}) {
    SCOPED_TRACE(mode);
    Tally tally;
    NetPool* p = poolCreate('_NET', mode, Tally::callback, &tally, 8, sizeof(Entry));
    ASSERT_NE(p, nullptr);
    std::atomic<uint32_t> refused{0};
    std::atomic<int> done{0};
    std::vector<std::thread> pushers;
    for (uint32_t t = 0; t < kPushers; t++) {
      pushers.emplace_back([&, t] {
        for (uint32_t s = 0; s < kEach; s++) {
          const Entry e{t, s};
          while (!poolPush(p, 0, &e, sizeof e)) {
            refused++;
            std::this_thread::yield();
          }
        }
        done++;
      });
    }
    std::vector<int64_t> last(kPushers, -1);
    uint32_t popped = 0;
    bool ordered = true;
    for (;;) {
      const bool finished = done == kPushers;  // read before the pop: a pop after it sees every push
      Entry e;
      uint32_t length = 0;
      if (poolPop(p, 1, &e, sizeof e, &length)) {
        ASSERT_EQ(length, sizeof e);
        ASSERT_LT(e.pusher, uint32_t(kPushers));
        if (int64_t(e.sequence) <= last[e.pusher]) ordered = false;
        if (mode == NET_POOL_REFUSE && int64_t(e.sequence) != last[e.pusher] + 1) ordered = false;
        last[e.pusher] = e.sequence;
        popped++;
      } else if (finished) {
        break;
      } else {
        std::this_thread::yield();
      }
    }
    for (std::thread& t : pushers) t.join();
    poolDestroy(p);
    EXPECT_TRUE(ordered);
    if (mode == NET_POOL_REFUSE) {
      EXPECT_EQ(popped, kPushers * kEach);
      EXPECT_EQ(tally.freed, refused.load());
    } else {
      EXPECT_EQ(refused, 0u);
      EXPECT_EQ(popped + tally.freed, kPushers * kEach);
    }
  }
}

}  // namespace

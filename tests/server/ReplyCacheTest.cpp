// The reply cache behind GetLeaderboardExtras and GetResults: expiry, invalidation racing a
// reader, and its bound.
#include <gtest/gtest.h>

#include <string>

#include "server/src/ReplyCache.h"

using lustrax::server::ReplyCache;

TEST(ReplyCache, AnEntryIsServedUntilItExpiresAndNotWhenTheClockWentBack) {
    ReplyCache cache(64);
    EXPECT_FALSE(cache.find("alice", 1000));
    cache.put("alice", "{\"t\":\"a\"}", 1000, 3000, cache.ticket("alice"));
    ASSERT_TRUE(cache.find("alice", 1000));
    EXPECT_EQ(*cache.find("alice", 2999), "{\"t\":\"a\"}");
    EXPECT_FALSE(cache.find("alice", 3000));
    EXPECT_FALSE(cache.find("alice", 1000)) << "an expired entry is gone, not revived";

    cache.put("bob", "b", 5000, 7000, cache.ticket("bob"));
    EXPECT_FALSE(cache.find("bob", 4999)) << "a clock that went back does not stretch an entry's life";
}

TEST(ReplyCache, InvalidationDropsTheEntryAndAReplyReadBeforeIt) {
    ReplyCache cache(64);
    cache.put("alice", "old", 0, 10000, cache.ticket("alice"));
    cache.invalidate("alice");
    EXPECT_FALSE(cache.find("alice", 1));

    // A reader took its ticket, then a write invalidated the key, then the reader stores what it
    // read before the write: that reply must not be served.
    std::uint64_t ticket = cache.ticket("alice");
    cache.invalidate("alice");
    cache.put("alice", "read before the write", 2, 10000, ticket);
    EXPECT_FALSE(cache.find("alice", 3));
    cache.put("alice", "new", 4, 10000, cache.ticket("alice"));
    EXPECT_EQ(cache.find("alice", 5).value_or(""), "new");

    cache.put("bob", "b", 6, 10000, cache.ticket("bob"));
    cache.clear();
    EXPECT_FALSE(cache.find("bob", 7));
    EXPECT_FALSE(cache.find("alice", 7));
}

TEST(ReplyCache, StaysWithinItsCapacity) {
    ReplyCache cache(32);  // two entries in each of its sixteen shards
    for (int i = 0; i < 1000; ++i) {
        std::string key = "player" + std::to_string(i);
        cache.put(key, key, 0, 10000, cache.ticket(key));
    }
    int kept = 0;
    for (int i = 0; i < 1000; ++i) {
        std::string key = "player" + std::to_string(i);
        if (auto hit = cache.find(key, 1)) {
            EXPECT_EQ(*hit, key);
            ++kept;
        }
    }
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 32);
    // The newest entry survives a full shard.
    cache.put("last", "last", 1, 10000, cache.ticket("last"));
    EXPECT_TRUE(cache.find("last", 2));
}

// Keys read in batches, on a real SQLite file: what arrives while a batch is read goes into the
// next one, read with one storage call; every request gets its own player, an unknown key none;
// a batch the storage fails is answered as failed (the server says "Unavailable") and the next
// is read again; a reader that goes away answers what was queued. Through the Api: each caller
// gets its own figures, and the storage failing refuses without storing anything.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sqlite3.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "server/src/Api.h"
#include "server/src/KeyReader.h"
#include "server/src/Schedule.h"
#include "tests/support/TempDir.h"

using namespace lustrax::server;

namespace {

class KeyReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        initCrypto();
        path_ = dir_ / "db.sqlite";
        storage_ = openSqliteStorage(path_);
        for (const char* name : {"Alice", "Bob"}) {
            auto p = storage_->createPlayer({name, std::string(name) + "@example.org", "-", "", 0});
            ASSERT_TRUE(p);
            ids_.push_back(p->id);
            keys_.push_back(newClientKey());
            storage_->addKeyHash(p->id, hashClientKey(keys_.back()), 0, 8);
        }
        storage_->setTagline(ids_[0], "alice's");
        storage_->setTagline(ids_[1], "bob's");
        storage_->recordScore({ids_[0], 1, 300, 30, 0, 1});
        storage_->recordScore({ids_[1], 1, 500, 50, 0, 1});
        storage_->recordScore({ids_[1], 2, 700, 70, 0, 2});
    }

    // Another process's doing, as far as the server can tell: the keys' table gone, then back.
    void keysTableAway(bool away) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
        const char* sql = away ? "ALTER TABLE client_keys RENAME TO client_keys_away"
                               : "ALTER TABLE client_keys_away RENAME TO client_keys";
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(raw);
    }

    KeyReader::Read readFromStorage() {
        return [this](std::span<const std::string_view> hashes) {
            {
                std::lock_guard lock(mutex_);
                batches_.push_back(hashes.size());
            }
            return storage_->findPlayersAndStatsByKeyHashes(hashes, 50);
        };
    }

    // What each request's callback got: the player's id, 0 for an unknown key, -1 when the
    // storage failed; nullopt while it has had no callback.
    using Got = std::optional<std::int64_t>;
    KeyReader::Done record(std::vector<Got>& got, std::size_t i) {
        return [this, &got, i](KeyReader::Found* found) {
            std::lock_guard lock(mutex_);
            got[i] = !found ? -1 : !*found ? 0 : (*found)->player.id;
        };
    }

    // Posts `hash` and returns once the reader holds it, alone in its batch, in its callback;
    // the reader goes on when `go` is ready.
    void holdTheReader(KeyReader& reader, const std::string& hash, std::vector<Got>& got,
                       std::shared_future<void> go) {
        auto holding = std::make_shared<std::promise<void>>();
        std::future<void> held = holding->get_future();
        reader.post(hash, [holding, go, first = record(got, 0)](KeyReader::Found* found) {
            first(found);
            holding->set_value();
            go.wait();
        });
        held.wait();
    }

    testsupport::TempDir dir_{"lustrax-key-reader"};
    std::string path_;
    std::unique_ptr<Storage> storage_;
    std::vector<std::int64_t> ids_;
    std::vector<std::string> keys_;
    std::mutex mutex_;
    std::vector<std::size_t> batches_;  // the size of each storage call
};

TEST_F(KeyReaderTest, WhatArrivesDuringABatchIsReadAsTheNextOneWithOneStorageCall) {
    KeyReader reader(readFromStorage());
    const std::string alice = hashClientKey(keys_[0]), bob = hashClientKey(keys_[1]);
    const std::string nobody = hashClientKey(newClientKey());
    struct Case {
        const std::string& hash;
        std::int64_t player;
    };
    // The first is read alone; its callback holds the reader until the others are queued.
    const std::vector<Case> cases = {{alice, ids_[0]}, {bob, ids_[1]},   {nobody, 0}, {alice, ids_[0]},
                                     {bob, ids_[1]},   {alice, ids_[0]}, {nobody, 0}, {bob, ids_[1]}};
    std::vector<Got> got(cases.size());
    std::promise<void> queued;
    std::shared_future<void> go = queued.get_future().share();
    holdTheReader(reader, cases[0].hash, got, go);
    for (std::size_t i = 1; i < cases.size(); ++i) reader.post(cases[i].hash, record(got, i));
    queued.set_value();
    reader.flush();
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], Got(cases[i].player)) << i;
    EXPECT_EQ(batches_, (std::vector<std::size_t>{1, cases.size() - 1}));
}

TEST_F(KeyReaderTest, ABatchTheStorageFailsIsAnsweredAsFailedAndTheNextIsReadAgain) {
    KeyReader reader(readFromStorage());
    const std::string alice = hashClientKey(keys_[0]), bob = hashClientKey(keys_[1]);
    std::vector<Got> got(7);
    std::promise<void> queued;
    std::shared_future<void> go = queued.get_future().share();
    holdTheReader(reader, alice, got, go);
    // Queued behind the first batch, read once the table is gone.
    reader.post(bob, record(got, 1));
    reader.post(alice, record(got, 2));
    reader.post(hashClientKey(newClientKey()), record(got, 3));
    keysTableAway(true);
    queued.set_value();
    reader.flush();
    EXPECT_EQ(got[0], Got(ids_[0]));
    for (int i : {1, 2, 3}) EXPECT_EQ(got[i], Got(-1)) << i;
    // Back by itself once the storage is.
    keysTableAway(false);
    reader.post(bob, record(got, 4));
    reader.post(alice, record(got, 5));
    reader.post(hashClientKey(newClientKey()), record(got, 6));
    reader.flush();
    EXPECT_EQ(got[4], Got(ids_[1]));
    EXPECT_EQ(got[5], Got(ids_[0]));
    EXPECT_EQ(got[6], Got(0));
}

TEST_F(KeyReaderTest, AReaderThatGoesAwayReadsAndAnswersWhatWasQueued) {
    constexpr std::size_t QUEUED = 40;
    std::vector<Got> got(QUEUED + 1);
    auto reader = std::make_unique<KeyReader>(readFromStorage());
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    holdTheReader(*reader, hashClientKey(keys_[0]), got, go);
    for (std::size_t i = 1; i <= QUEUED; ++i) reader->post(hashClientKey(keys_[i % 2]), record(got, i));
    // Going away while the first batch holds the reader and the rest waits behind it.
    std::thread stopping([&] { reader.reset(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
    stopping.join();
    for (std::size_t i = 0; i <= QUEUED; ++i) EXPECT_EQ(got[i], Got(ids_[i % 2])) << i;
}

// Several reader threads on one queue: every request is answered once, with its own player, and
// flush() waits for the batches still being read by any of them.
TEST_F(KeyReaderTest, SeveralReaderThreadsAnswerEveryRequestOnce) {
    constexpr std::size_t POSTERS = 6, EACH = 300;
    std::vector<std::atomic<int>> answers(POSTERS * EACH);
    std::vector<std::atomic<std::int64_t>> players(POSTERS * EACH);
    KeyReader reader(readFromStorage(), 4);
    const std::string hashes[] = {hashClientKey(keys_[0]), hashClientKey(keys_[1])};
    std::vector<std::thread> posters;
    for (std::size_t t = 0; t < POSTERS; ++t) {
        posters.emplace_back([&, t] {
            for (std::size_t i = t * EACH; i < (t + 1) * EACH; ++i) {
                reader.post(hashes[i % 2], [&, i](KeyReader::Found* found) {
                    players[i] = found && *found ? (*found)->player.id : -1;
                    ++answers[i];
                });
            }
        });
    }
    for (auto& t : posters) t.join();
    reader.flush();
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_EQ(answers[i].load(), 1) << i;
        ASSERT_EQ(players[i].load(), ids_[i % 2]) << i;
    }
}

// ---- through the Api ------------------------------------------------------------------------

struct Reply {
    int status = 0;
    bool error = false;
    std::string s, msg, tl;
    std::int64_t bs = -1, tg = -1;
};

Reply parseReply(const ApiResponse& response) {
    rapidjson::Document doc;
    doc.Parse(response.body.c_str());
    Reply r;
    r.status = response.status;
    r.error = response.error;
    if (!doc.IsObject()) return r;
    auto text = [&](const char* name) {
        return doc.HasMember(name) && doc[name].IsString() ? doc[name].GetString() : "";
    };
    r.s = text("s");
    r.msg = text("msg");
    r.tl = text("tl");
    if (doc.HasMember("bs") && doc["bs"].IsInt64()) r.bs = doc["bs"].GetInt64();
    if (doc.HasMember("tg") && doc["tg"].IsInt64()) r.tg = doc["tg"].GetInt64();
    return r;
}

class BatchedApi : public KeyReaderTest {
protected:
    // Inside a posting window for the rest of the test, whenever it runs.
    std::unique_ptr<Api> api(std::int64_t cacheMs) {
        ApiOptions options;
        options.publicUrls = {"http://127.0.0.1:1"};
        options.replyCacheMs = cacheMs;
        options.batchedKeyReads = true;
        const std::int64_t now = Clock().nowMs();
        const std::int64_t game = cyclePoint(now).game + 1;
        return std::make_unique<Api>(*storage_, Secret(std::string(32, 'x')),
                                     Clock(cycleSecondMs(game, 110) - now), options);
    }
    static ApiResponse handle(Api& api, std::string_view method, const std::string& path,
                              const std::string& query) {
        ApiRequest request{method, path, query, "", "127.0.0.1"};
        ApiResponse response = api.handle(request);
        return response.pending ? response.pending->wait() : response;
    }
    static Reply checkUser(Api& api, const std::string& key) {
        return parseReply(handle(api, "GET", "/CheckUser", "v=17&k=" + key));
    }
    static Reply postScore(Api& api, const std::string& key, int score) {
        return parseReply(
            handle(api, "POST", "/PostScore", "k=" + key + "&s=" + std::to_string(score) + "&ac=90"));
    }
};

const char* const EXPIRED = "Your sign-in has expired; please sign in again.";

// Many callers at once, so that batches mix players and unknown keys: every reply is its own
// caller's, with its own figures.
TEST_F(BatchedApi, EveryCallerOfABatchGetsItsOwnFigures) {
    struct Caller {
        std::string key;
        std::string s, tl;
        std::int64_t bs;
    };
    const std::vector<Caller> callers = {{keys_[0], "OK", "alice's", 300},
                                         {keys_[1], "OK", "bob's", 700},
                                         {newClientKey(), "Unauthorized", "", -1},
                                         {"not-a-key", "Unauthorized", "", -1}};
    for (std::int64_t cacheMs : {0, 2000}) {
        auto a = api(cacheMs);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 60; ++i) {
                    const Caller& c = callers[static_cast<std::size_t>(t + i) % callers.size()];
                    Reply r = checkUser(*a, c.key);
                    const bool right = r.s == c.s && r.tl == c.tl && r.bs == c.bs &&
                                       (c.s == "OK" ? r.msg.empty() : r.msg == EXPIRED);
                    if (!right) ++wrong;
                }
            });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(wrong.load(), 0) << "cache " << cacheMs;
    }
}

TEST_F(BatchedApi, TheStorageFailingIsUnavailableStoresNothingAndServiceResumesByItself) {
    auto a = api(0);
    keysTableAway(true);
    for (Reply r : {checkUser(*a, keys_[0]), postScore(*a, keys_[0], 900)}) {
        EXPECT_EQ(r.status, 503);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(r.s, "Unavailable");
        EXPECT_FALSE(r.msg.empty());
    }
    a->flush();
    EXPECT_EQ(storage_->stats(ids_[0], 50).games, 1) << "the refused score was not stored";
    keysTableAway(false);
    EXPECT_EQ(checkUser(*a, keys_[0]).tg, 1);
    Reply posted = postScore(*a, keys_[0], 900);
    EXPECT_EQ(posted.s, "OK") << posted.msg;
    EXPECT_EQ(checkUser(*a, keys_[0]).tg, 2);
    EXPECT_EQ(postScore(*a, keys_[0], 900).s, "Duplicate");
}

// The write limit is checked once the key is known, as before: the burst, then 429.
TEST_F(BatchedApi, PostsCountAgainstTheWriteLimitOnceTheirKeyIsRead) {
    ApiOptions options;
    options.publicUrls = {"http://127.0.0.1:1"};
    options.replyCacheMs = 0;
    options.batchedKeyReads = true;
    options.writeBurst = 2;
    options.writesPerMinute = 1;
    const std::int64_t now = Clock().nowMs();
    Api a(*storage_, Secret(std::string(32, 'x')), Clock(cycleSecondMs(cyclePoint(now).game + 1, 110) - now),
          options);
    EXPECT_EQ(postScore(a, keys_[1], 100).s, "OK");
    EXPECT_EQ(postScore(a, keys_[1], 100).s, "Duplicate");
    Reply third = postScore(a, keys_[1], 100);
    EXPECT_EQ(third.status, 429);
    EXPECT_EQ(third.msg, "Too many changes; please wait a minute.");
    EXPECT_EQ(postScore(a, "0123456789abcdef0123456789abcdef", 100).msg, EXPIRED);
}

// Destroyed with reads queued: every request it took gets its reply, none is dropped.
TEST_F(BatchedApi, AnApiThatGoesAwayAnswersEveryRequestItTook) {
    constexpr int REQUESTS = 300;
    std::vector<std::promise<ApiResponse>> replies(REQUESTS);
    {
        auto a = api(0);
        for (int i = 0; i < REQUESTS; ++i) {
            const std::string query = "v=17&k=" + keys_[static_cast<std::size_t>(i % 2)];
            ApiRequest request{"GET", "/CheckUser", query, "", "127.0.0.1"};
            ApiResponse r = a->handle(request);
            ASSERT_TRUE(r.pending) << "a key not kept waits for the reader";
            r.pending->then([&replies, i](ApiResponse later) { replies[i].set_value(std::move(later)); });
        }
    }
    for (int i = 0; i < REQUESTS; ++i) {
        auto f = replies[i].get_future();
        ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready) << i;
        EXPECT_EQ(parseReply(f.get()).tl, i % 2 ? "bob's" : "alice's") << i;
    }
}

}  // namespace

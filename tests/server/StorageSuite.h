// The storage test suite, run against every back end. A back end instantiates it with a factory:
//
//   INSTANTIATE_TEST_SUITE_P(Sqlite, StorageTest,
//                            ::testing::Values(StorageBackend{"sqlite", open, rewind, replays, 3}));
//
// where open(true) gives a storage on a fresh, empty database and open(false) opens the same
// database again (a restart); rewind turns the current database back into an older one; replays
// opens the replay store on the current database. Add StorageSuite.cpp to the test's sources
// (and AllTimeStorageSuite.cpp, ReplayStoreSuite.cpp).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "server/storage/ReplayStore.h"
#include "server/storage/Storage.h"

struct StorageBackend {
    std::string name;
    std::function<std::unique_ptr<lustrax::server::Storage>(bool fresh)> open;
    // Runs SQL on the current database (closed meanwhile) and records `version` as its schema
    // version: a database as an older server left it.
    std::function<void(int version, const std::string& sql)> rewind;
    // `topEntries`: how many of a league's best the replay queue puts first.
    std::function<std::unique_ptr<lustrax::server::ReplayStore>(int topEntries)> replays;
    // The schema version before the name keys came (later steps: the replays' tables).
    int beforeNameKeys = 0;
};

inline std::string PrintToString(const StorageBackend& b) { return b.name; }

class StorageTest : public ::testing::TestWithParam<StorageBackend> {
protected:
    void SetUp() override { db = GetParam().open(true); }
    void reopen() {
        db.reset();
        db = GetParam().open(false);
    }
    // A player with a unique-enough e-mail; fails the test when the name is taken.
    lustrax::server::Player makePlayer(const std::string& name);

    std::unique_ptr<lustrax::server::Storage> db;
};

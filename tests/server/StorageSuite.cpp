// What every storage back end must do: players and their keys, scores once per game with
// totals and history, results per game and league, friend and ban lists, reports, migrations,
// and values that look like SQL stored as plain text.
#include "tests/server/StorageSuite.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace lustrax::server;

// Checks the Storage interface as any back end must keep it, through the db that SetUp opens on an
// empty database for each test. Tests mostly write through one method and read back through
// another, so they rest on stored data and not on a back end's tables; only the old-names test
// runs SQL of its own, through the back end's rewind. Players come from this helper, which derives
// the e-mail and password hash from the name so that tests can predict them. When the name is
// taken it records a failure and returns a default Player, since ASSERT cannot be used in a
// function that returns a value.
Player StorageTest::makePlayer(const std::string& name) {
    auto p = db->createPlayer(NewPlayer{name, name + "@example.org", "hash-of-" + name, "", 1000});
    EXPECT_TRUE(p.has_value()) << name;
    return p.value_or(Player{});
}

TEST_P(StorageTest, MigrationsRunOnceAndKeepTheDataOnReopen) {
    int version = db->schemaVersion();
    EXPECT_GE(version, 1);
    Player p = makePlayer("Alice");
    // The last two arguments are the time in milliseconds and how many of the player's newest keys
    // to keep.
    db->addKeyHash(p.id, "h1", 5, 4);
    reopen();
    // An unchanged version after the reopen shows that a database already up to date is not
    // migrated any further.
    EXPECT_EQ(db->schemaVersion(), version);
    auto again = db->findPlayerByName("Alice");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, p.id);
    EXPECT_TRUE(db->findPlayerByKeyHash("h1"));
}

TEST_P(StorageTest, NamesAreUniqueWhateverTheirCase) {
    Player p = makePlayer("Alice");
    // A taken name is an empty result, not an exception.
    EXPECT_FALSE(db->createPlayer(NewPlayer{"aLICE", "x@example.org", "h", "", 1}));
    auto found = db->findPlayerByName("ALICE");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, p.id);
    EXPECT_EQ(found->name, "Alice");  // the registered spelling
    EXPECT_EQ(found->email, "Alice@example.org");
    // The whole name has to match; a prefix finds nobody.
    EXPECT_FALSE(db->findPlayerByName("Alic"));
    auto byId = db->findPlayerById(p.id);
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->name, "Alice");
    // Only one player exists, so an id this far above theirs belongs to nobody.
    EXPECT_FALSE(db->findPlayerById(p.id + 1000));
    auto account = db->findAccountByName("alice");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->passwordHash, "hash-of-Alice");
}

TEST_P(StorageTest, NamesAreUniqueInEveryScriptAndLookAlikesAreRefused) {
    struct Case {
        const char* registered;
        const char* refused;  // the same name in another case or encoding, or a look-alike
    } cases[] = {
        {"\xc3\x89mile", "\xc3\xa9MILE"},  // Émile, éMILE
        {"Ren\xc3\xa9", "RENE\xcc\x81"},   // René, RENÉ decomposed
        {"\xce\xa3\xce\xbf\xcf\x86\xce\xaf\xce\xb1",
         "\xcf\x83\xce\x9f\xce\xa6\xce\x8a\xce\x91"},  // Σοφία σΟΦΊΑ
        {"Bill", "BiII"},                              // capital i for small L
        {"Pavel", "P\xd0\xb0vel"},                     // a Cyrillic а
    };
    // The cases share one database, so each name must also be free of clashes with those
    // registered before it.
    for (const Case& c : cases) {
        Player p = makePlayer(c.registered);
        // Registration is stricter than lookup. It refuses the same name in another case or
        // encoding and also a name that merely looks the same, while lookup follows only the first
        // of these rules.
        EXPECT_FALSE(db->createPlayer(NewPlayer{c.refused, "x@example.org", "h", "", 1})) << c.refused;
        auto found = db->findPlayerByName(c.registered);
        ASSERT_TRUE(found) << c.registered;
        EXPECT_EQ(found->id, p.id);
    }
    // A name in another case finds its player; a look-alike finds nobody.
    auto sophia = db->findPlayerByName("\xcf\x83\xce\x9f\xce\xa6\xce\x8a\xce\x91");
    ASSERT_TRUE(sophia);
    EXPECT_EQ(sophia->name, "\xce\xa3\xce\xbf\xcf\x86\xce\xaf\xce\xb1");
    // Were look-alikes found here, someone typing BiII would be given Bill's account.
    EXPECT_FALSE(db->findPlayerByName("BiII"));
    EXPECT_TRUE(db->createPlayer(NewPlayer{"Will", "w@example.org", "h", "", 1}));  // different enough
}

// A database from before these name keys, with players that the old rule (ASCII letters only)
// told apart and the new one does not: both of each pair keep working, the later one is named
// to the operator, and new look-alikes of either are refused.
TEST_P(StorageTest, OldNamesGetTheirKeysAndNoneOfThemStopsWorking) {
    // An empty std::function tests as false, so a back end that cannot write an older database
    // skips this test.
    if (!GetParam().rewind) GTEST_SKIP() << "no way to write an older database";
    const int version = db->schemaVersion();
    // The rewind changes the database behind the storage's back, so the storage must be closed
    // first.
    db.reset();
    // The name keys are the newest step of the schema but the replays' tables.
    GetParam().rewind(GetParam().beforeNameKeys,
                      "DROP TABLE verify_totals; DROP TABLE verified_best; DROP TABLE replays; "
                      "DROP INDEX players_by_skeleton; DROP INDEX players_by_name; "
                      "ALTER TABLE players DROP COLUMN name_skeleton; "
                      "INSERT INTO players (name, name_key, email, password_hash, created_ms) VALUES "
                      "('\xc3\x89mile', '\xc3\x89mile', 'e1@example.org', 'h1', 1), "
                      "('\xc3\xa9MILE', '\xc3\xa9mile', 'e2@example.org', 'h2', 2), "
                      "('Bill', 'bill', 'b1@example.org', 'h3', 3), "
                      "('BiII', 'biii', 'b2@example.org', 'h4', 4), "
                      "('Zo\xc3\xab', 'zo\xc3\xab', 'z@example.org', 'h5', 5)");
    // Opening with false keeps the rewound database. The migrations run in this call and fill in
    // the new keys for the five old rows.
    db = GetParam().open(false);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->schemaVersion(), version);

    auto clashes = db->nameClashesFound();
    // Five old players make two clashing pairs; the fifth, Zoë, clashes with nobody and is not
    // reported.
    ASSERT_EQ(clashes.size(), 2u);
    EXPECT_EQ(clashes[0].name, "\xc3\xa9MILE");
    EXPECT_EQ(clashes[0].otherName, "\xc3\x89mile");
    // False means the two names differ only in case, true below that they merely look alike. In
    // both pairs the player inserted later is the one named, with the earlier one as otherName.
    EXPECT_FALSE(clashes[0].lookAlike);
    EXPECT_EQ(clashes[1].name, "BiII");
    EXPECT_EQ(clashes[1].otherName, "Bill");
    EXPECT_TRUE(clashes[1].lookAlike);

    // The exact spelling has to win over the shared key, or the later player of the first pair
    // could no longer sign in.
    for (const char* name : {"\xc3\x89mile", "\xc3\xa9MILE", "Bill", "BiII", "Zo\xc3\xab"}) {
        auto account = db->findAccountByName(name);
        ASSERT_TRUE(account) << name;
        EXPECT_EQ(account->player.name, name);  // each finds itself, not its twin
    }
    // ÉMILE is neither Émile nor éMILE letter for letter, so no exact match decides and the
    // earlier player is found.
    EXPECT_EQ(db->findAccountByName("\xc3\x89MILE")->passwordHash, "h1");  // other spellings: the first
    // The old key folded ASCII letters only and could not match Ë with ë, so finding Zoë this way
    // shows that the key was made anew.
    EXPECT_EQ(db->findPlayerByName("ZO\xc3\x8b")->name, "Zo\xc3\xab");
    // None of these three is spelled like a stored name: the first and last differ in case only,
    // and BilI is a look-alike of both Bill and BiII.
    for (const char* name : {"\xc3\xa9mile", "BilI", "zo\xc3\xab"})
        EXPECT_FALSE(db->createPlayer(NewPlayer{name, "n@example.org", "h", "", 9})) << name;

    // Told once: the next start finds nothing new.
    reopen();
    EXPECT_TRUE(db->nameClashesFound().empty());
    EXPECT_EQ(db->findPlayerByName("\xc3\xa9MILE")->email, "e2@example.org");
}

TEST_P(StorageTest, TextValuesComeBackByteForByte) {
    // Values that would change a query if they were spliced into its text.
    const std::vector<std::string> values = {"Robert'); DROP TABLE players;--", "a\"b\\c", "100% _done_",
                                             "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93", "' OR '1'='1"};
    for (const auto& v : values) {
        // makePlayer builds the e-mail and the password hash from the value too, so those columns
        // take the same odd text.
        Player p = makePlayer(v);
        db->setTagline(p.id, v);
        db->setImageUrl(p.id, "https://example.org/" + v);
        auto back = db->findPlayerByName(v);
        ASSERT_TRUE(back) << v;
        EXPECT_EQ(back->name, v);
        EXPECT_EQ(back->tagline, v);
        EXPECT_EQ(back->imageUrl, "https://example.org/" + v);
    }
    // An empty view without characters (a member the request did not have) is empty text.
    Player empty = makePlayer("Empty");
    // A default string_view has a null data pointer as well as size 0. Passed on as it is, that
    // pointer could turn into an SQL NULL instead of empty text.
    db->setTagline(empty.id, std::string_view());
    db->setImageUrl(empty.id, std::string_view());
    db->setCountry(empty.id, std::string_view());
    auto back = db->findPlayerByName("Empty");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tagline, "");
    EXPECT_EQ(back->imageUrl, "");
    // Used as a LIKE pattern, % would match every player stored above.
    EXPECT_FALSE(db->findPlayerByName("%"));      // no pattern matching
    // No score was recorded, so zero rows is the right answer, while a dropped table would make
    // the query fail.
    EXPECT_EQ(db->results(0, 0, 10).size(), 0u);  // the tables are all still there
}

TEST_P(StorageTest, ProfileSettersChangeOnlyTheirPlayer) {
    Player a = makePlayer("Alice"), b = makePlayer("Bob");
    db->setTagline(a.id, "hello");
    db->setCountry(a.id, "DE");
    db->setImageUrl(a.id, "https://example.org/a.png");
    // Both players are read only after all the setters have run, so a setter that missed its
    // player condition would show up in Bob's row.
    auto ra = db->findPlayerById(a.id), rb = db->findPlayerById(b.id);
    EXPECT_EQ(ra->tagline, "hello");
    EXPECT_EQ(ra->country, "DE");
    EXPECT_EQ(ra->imageUrl, "https://example.org/a.png");
    EXPECT_EQ(rb->tagline, "");
    EXPECT_EQ(rb->country, "");
    EXPECT_EQ(rb->imageUrl, "");
}

TEST_P(StorageTest, KeyHashesFindTheirPlayerAndOnlyTheNewestAreKept) {
    Player a = makePlayer("Alice"), b = makePlayer("Bob");
    // The times are 10, 20, 30 and 40 with three keys kept, so adding a4 pushes out a1.
    for (int i = 1; i <= 4; ++i) db->addKeyHash(a.id, "a" + std::to_string(i), i * 10, 3);
    // At time 5 this key is older than all of Alice's. It survives only if the trimming counts
    // each player's keys apart.
    db->addKeyHash(b.id, "b1", 5, 3);
    EXPECT_FALSE(db->findPlayerByKeyHash("a1"));  // the oldest of four, beyond three
    for (const char* k : {"a2", "a3", "a4"}) {
        auto p = db->findPlayerByKeyHash(k);
        ASSERT_TRUE(p) << k;
        EXPECT_EQ(p->id, a.id);
    }
    ASSERT_TRUE(db->findPlayerByKeyHash("b1"));
    EXPECT_EQ(db->findPlayerByKeyHash("b1")->id, b.id);
    // An empty hash, as from a request without a key, must not match a player.
    EXPECT_FALSE(db->findPlayerByKeyHash(""));

    // Keys added in the same millisecond: the ones added last are the newest.
    Player c = makePlayer("Carol");
    // All three share time 70 and two are kept. The time alone cannot choose, so the order of
    // adding must, and c1 goes.
    for (const char* k : {"c1", "c2", "c3"}) db->addKeyHash(c.id, k, 70, 2);
    EXPECT_FALSE(db->findPlayerByKeyHash("c1"));
    EXPECT_TRUE(db->findPlayerByKeyHash("c2"));
    EXPECT_TRUE(db->findPlayerByKeyHash("c3"));
}

TEST_P(StorageTest, ARenewalHashIsOnePerPlayerAndCanBeDropped) {
    Player a = makePlayer("Alice"), b = makePlayer("Bob");
    db->setRenewalHash(a.id, "ra1", 10);
    db->setRenewalHash(b.id, "rb1", 10);
    ASSERT_TRUE(db->findPlayerByRenewalHash("ra1"));
    EXPECT_EQ(db->findPlayerByRenewalHash("ra1")->id, a.id);
    // Setting a new hash overwrites the player's old one, so ra1 stops working at once.
    db->setRenewalHash(a.id, "ra2", 20);
    EXPECT_FALSE(db->findPlayerByRenewalHash("ra1")) << "replaced";
    ASSERT_TRUE(db->findPlayerByRenewalHash("ra2"));
    EXPECT_EQ(db->findPlayerByRenewalHash("ra2")->name, "Alice");
    // The result says whether a hash was there to drop: true the first time, false for the repeat.
    EXPECT_TRUE(db->dropRenewalHash("ra2"));
    EXPECT_FALSE(db->dropRenewalHash("ra2"));
    EXPECT_FALSE(db->findPlayerByRenewalHash("ra2"));
    EXPECT_EQ(db->findPlayerByRenewalHash("rb1")->id, b.id) << "the other player's stays";
}

TEST_P(StorageTest, AScoreCountsOncePerGameAndUpdatesTheTotals) {
    Player a = makePlayer("Alice");
    // The fields are player, game, score, gems, league and time in milliseconds.
    EXPECT_EQ(db->recordScore({a.id, 7, 500, 90, 0, 100}), RecordResult::Accepted);
    // The first post stands. The higher 900 and 99 of the repeat must not reach the totals or the
    // bests checked below.
    EXPECT_EQ(db->recordScore({a.id, 7, 900, 99, 0, 101}), RecordResult::Duplicate);
    EXPECT_EQ(db->recordScore({a.id, 8, 300, 120, 0, 200}), RecordResult::Accepted);
    EXPECT_EQ(db->recordScore({a.id, 6, 100, 10, 0, 300}), RecordResult::Accepted);  // a late, older game
    PlayerStats s = db->stats(a.id, 50);
    EXPECT_EQ(s.games, 3);
    // 500 + 300 + 100, and for the gems 90 + 120 + 10 = 220.
    EXPECT_EQ(s.totalScore, 900);
    EXPECT_EQ(s.totalGems, 220);
    EXPECT_EQ(s.bestScore, 500);
    // The best gems come from game 8 and the best score from game 7: each best is kept on its own,
    // not taken from one best game.
    EXPECT_EQ(s.bestGems, 120);
    // The order goes by game number, 6, 7, 8, although game 6 was posted last.
    EXPECT_EQ(s.recentScores, (std::vector<std::int64_t>{100, 500, 300}));  // by game, oldest first
    // The limit picks the newest two games, 7 and 8, and still lists them oldest first.
    EXPECT_EQ(db->stats(a.id, 2).recentScores, (std::vector<std::int64_t>{500, 300}));
    EXPECT_EQ(db->stats(a.id, 0).recentScores, std::vector<std::int64_t>{});
    // A player without games gets zeros and an empty list, not a failure.
    PlayerStats none = db->stats(makePlayer("Bob").id, 50);
    EXPECT_EQ(none.games, 0);
    EXPECT_EQ(none.bestScore, 0);
    EXPECT_TRUE(none.recentScores.empty());
}

// A key's player with the figures, read together, is what the two reads give one after the other.
TEST_P(StorageTest, AKeysPlayerComesWithTheSameFiguresAsStats) {
    Player a = makePlayer("Alice"), b = makePlayer("Bob");
    db->setTagline(a.id, "hi");
    db->addKeyHash(a.id, "ka", 1, 8);
    db->addKeyHash(b.id, "kb", 1, 8);
    for (int game = 1; game <= 4; ++game) db->recordScore({a.id, game, 100 * game, 10 + game, 0, game});
    // With four games played, 50 asks for more than there are, 2 cuts the list and 0 leaves it
    // empty; the totals must be the same each time.
    for (int recent : {50, 2, 0}) {
        auto both = db->findPlayerAndStatsByKeyHash("ka", recent);
        ASSERT_TRUE(both) << recent;
        EXPECT_EQ(both->player.id, a.id);
        EXPECT_EQ(both->player.name, "Alice");
        EXPECT_EQ(both->player.tagline, "hi");
        PlayerStats alone = db->stats(a.id, recent);
        EXPECT_EQ(both->stats.games, alone.games);
        EXPECT_EQ(both->stats.totalScore, alone.totalScore);
        EXPECT_EQ(both->stats.totalGems, alone.totalGems);
        EXPECT_EQ(both->stats.bestScore, alone.bestScore);
        EXPECT_EQ(both->stats.bestGems, alone.bestGems);
        EXPECT_EQ(both->stats.recentScores, alone.recentScores) << recent;
    }
    // Bob has a key but no scores. A join that demanded a score row would lose him altogether.
    auto bob = db->findPlayerAndStatsByKeyHash("kb", 50);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->player.id, b.id);
    EXPECT_EQ(bob->stats.games, 0);
    EXPECT_TRUE(bob->stats.recentScores.empty());
    EXPECT_FALSE(db->findPlayerAndStatsByKeyHash("nobody", 50));
}

// Many keys read at once answer each key as the single read does, in the order asked: known and
// unknown keys mixed, a key asked for twice, and key texts that mean something in an array literal.
TEST_P(StorageTest, KeysReadInOneBatchAnswerEachKeyInOrder) {
    Player a = makePlayer("Alice"), b = makePlayer("Bob"), c = makePlayer("Carol");
    db->setTagline(b.id, "hey");
    // Quote, backslash, comma, braces and the word NULL each have a meaning in an array literal,
    // so a missing escape would split a key, change it or drop it.
    const std::string odd[] = {"q\"uote", "back\\slash", "com,ma", "{brace}", "NULL"};
    db->addKeyHash(a.id, "ka", 1, 8);
    db->addKeyHash(b.id, "kb", 1, 8);
    // Two keys of one player must both lead to him, also when they are asked for in the same
    // batch.
    db->addKeyHash(b.id, "kb2", 2, 8);
    for (const std::string& k : odd) db->addKeyHash(c.id, k, 3, 8);
    for (int game = 1; game <= 3; ++game) db->recordScore({a.id, game, 100 * game, game, 0, game});
    db->recordScore({b.id, 2, 70, 7, 0, 9});

    struct Case {
        std::string_view key;
        std::int64_t player;  // 0: unknown
    };
    // The last two unknown keys catch wrong quoting: "kb" with its quotes would turn into kb if
    // they were stripped, and kb,ka would turn into two known keys if it were split.
    const std::vector<Case> cases = {
        {"kb", b.id},   {"nobody", 0}, {"ka", a.id},   {"kb", b.id},   {"kb2", b.id},
        {odd[0], c.id}, {"", 0},       {odd[1], c.id}, {odd[2], c.id}, {odd[3], c.id},
        {odd[4], c.id}, {"ka", a.id},  {"\"kb\"", 0},  {"kb,ka", 0},
    };
    std::vector<std::string_view> keys;
    for (const Case& k : cases) keys.push_back(k.key);
    for (int recent : {50, 2}) {
        auto found = db->findPlayersAndStatsByKeyHashes(keys, recent);
        // There is one slot for each key asked, 14 in all, with repeats and unknown keys included.
        // The index is what ties an answer to its key.
        ASSERT_EQ(found.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE("key " + std::string(cases[i].key) + ", recent " + std::to_string(recent));
            if (cases[i].player == 0) {
                EXPECT_FALSE(found[i]);
                continue;
            }
            ASSERT_TRUE(found[i]);
            EXPECT_EQ(found[i]->player.id, cases[i].player);
            // The single read is the yardstick, so both ways must change together.
            auto alone = db->findPlayerAndStatsByKeyHash(cases[i].key, recent);
            ASSERT_TRUE(alone);
            EXPECT_EQ(found[i]->player.name, alone->player.name);
            EXPECT_EQ(found[i]->player.tagline, alone->player.tagline);
            EXPECT_EQ(found[i]->stats.games, alone->stats.games);
            EXPECT_EQ(found[i]->stats.totalScore, alone->stats.totalScore);
            EXPECT_EQ(found[i]->stats.bestScore, alone->stats.bestScore);
            EXPECT_EQ(found[i]->stats.bestGems, alone->stats.bestGems);
            EXPECT_EQ(found[i]->stats.recentScores, alone->stats.recentScores);
        }
        // Slot 2 is the key ka. Alice's three games scored 100, 200 and 300, and a limit of 2
        // keeps the newer two, oldest first.
        EXPECT_EQ(found[2]->stats.recentScores, recent == 2 ? (std::vector<std::int64_t>{200, 300})
                                                            : (std::vector<std::int64_t>{100, 200, 300}));
        EXPECT_EQ(found[0]->player.tagline, "hey");
    }
    // No keys give no slots; an empty list must not fail.
    EXPECT_TRUE(db->findPlayersAndStatsByKeyHashes({}, 50).empty());
}

// Several players' posts committed together: each entry keeps its own result, a repeat inside
// the batch counts as a duplicate like one stored before, and the totals add up per player.
TEST_P(StorageTest, ABatchOfScoresCommitsTogetherWithOneResultPerEntry) {
    Player a = makePlayer("Alice"), b = makePlayer("Bob");
    // Stored ahead of the batch, so that the batch meets a duplicate from the database as well as
    // one from within itself.
    ASSERT_EQ(db->recordScore({a.id, 7, 500, 90, 0, 100}), RecordResult::Accepted);
    std::vector<ScoreEntry> batch = {
        {b.id, 7, 300, 30, 0, 101},  // new
        {a.id, 7, 900, 99, 0, 102},  // stored before
        {a.id, 8, 200, 20, 1, 103},  // new
        {b.id, 7, 999, 99, 0, 104},  // repeated in the batch
        {b.id, 8, 400, 40, 0, 105},  // new
    };
    using R = RecordResult;
    // The results follow the order of the entries, and a duplicate does not undo the entries
    // around it.
    EXPECT_EQ(db->recordScores(batch),
              (std::vector<R>{R::Accepted, R::Duplicate, R::Accepted, R::Duplicate, R::Accepted}));
    PlayerStats sa = db->stats(a.id, 50), sb = db->stats(b.id, 50);
    EXPECT_EQ(sa.games, 2);
    // 500 from before plus 200 from the batch; the refused 900 is left out.
    EXPECT_EQ(sa.totalScore, 700);
    EXPECT_EQ(sa.recentScores, (std::vector<std::int64_t>{500, 200}));
    EXPECT_EQ(sb.games, 2);
    EXPECT_EQ(sb.totalScore, 700);
    // The repeated 999 would have been Bob's best had it counted; his two accepted scores, 300 and
    // 400, make 700.
    EXPECT_EQ(sb.bestScore, 400);
    EXPECT_EQ(sb.recentScores, (std::vector<std::int64_t>{300, 400}));
    EXPECT_TRUE(db->recordScores({}).empty());
}

TEST_P(StorageTest, ResultsAreOneGameAndLeagueBestFirstAndCapped) {
    std::vector<Player> ps;
    for (int i = 0; i < 6; ++i) ps.push_back(makePlayer("P" + std::to_string(i)));
    db->setTagline(ps[0].id, "top");
    db->setCountry(ps[0].id, "FR");
    db->recordScore({ps[0].id, 10, 900, 50, 2, 1000});
    db->recordScore({ps[1].id, 10, 700, 40, 2, 1001});
    db->recordScore({ps[2].id, 10, 700, 41, 2, 999});   // same score, posted earlier: ranks first
    db->recordScore({ps[3].id, 10, 800, 42, 3, 1000});  // another league
    db->recordScore({ps[4].id, 11, 950, 43, 2, 1000});  // another game
    db->recordScore({ps[5].id, 10, 100, 44, 2, 1000});
    auto rows = db->results(10, 2, 100);
    // P0, P1, P2 and P5 share game 10 and league 2; P3 is in another league and P4 in another
    // game.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "P0");
    EXPECT_EQ(rows[0].tagline, "top");
    EXPECT_EQ(rows[0].country, "FR");
    EXPECT_EQ(rows[0].score, 900);
    EXPECT_EQ(rows[0].gems, 50);
    EXPECT_EQ(rows[1].name, "P2");
    EXPECT_EQ(rows[2].name, "P1");
    EXPECT_EQ(rows[3].name, "P5");
    // The cap counts rows, so two are returned although four match.
    EXPECT_EQ(db->results(10, 2, 2).size(), 2u);
    EXPECT_TRUE(db->results(12, 2, 100).empty());
    ASSERT_EQ(db->results(10, 3, 100).size(), 1u);
}

TEST_P(StorageTest, FriendAndBanListsAreSeparateAndOrderedByName) {
    Player me = makePlayer("me"), zed = makePlayer("Zed"), amy = makePlayer("amy"), bob = makePlayer("Bob");
    EXPECT_TRUE(db->addToList(ListKind::Friends, me.id, zed.id));
    EXPECT_TRUE(db->addToList(ListKind::Friends, me.id, amy.id));
    // Adding a name twice returns false and leaves a single entry, as the list below shows.
    EXPECT_FALSE(db->addToList(ListKind::Friends, me.id, amy.id));
    EXPECT_TRUE(db->addToList(ListKind::TaglineBans, me.id, bob.id));
    // The order ignores case: by plain bytes the capital Z would come before the small a, and Zed
    // before amy.
    EXPECT_EQ(db->list(ListKind::Friends, me.id), (std::vector<std::string>{"amy", "Zed"}));
    EXPECT_EQ(db->list(ListKind::TaglineBans, me.id), (std::vector<std::string>{"Bob"}));
    EXPECT_TRUE(db->list(ListKind::Friends, zed.id).empty());  // lists are one-way
    EXPECT_TRUE(db->inList(ListKind::Friends, me.id, zed.id));
    EXPECT_FALSE(db->inList(ListKind::TaglineBans, me.id, zed.id));
    EXPECT_TRUE(db->removeFromList(ListKind::Friends, me.id, zed.id));
    EXPECT_FALSE(db->removeFromList(ListKind::Friends, me.id, zed.id));
    // Bob stands on the ban list only. Removing must look at the kind as well as at the two
    // players.
    EXPECT_FALSE(db->removeFromList(ListKind::Friends, me.id, bob.id));  // banned, not a friend
    EXPECT_EQ(db->list(ListKind::Friends, me.id), (std::vector<std::string>{"amy"}));
}

TEST_P(StorageTest, OneReportPerReporterTargetAndKind) {
    Player a = makePlayer("Alice"), b = makePlayer("Bob"), c = makePlayer("Carol");
    EXPECT_TRUE(db->addReport({a.id, b.id, "name", "Bob", 10}));
    // Reporter, target and kind are the same as above and only the time differs. The first report
    // stays as it was, which the created time of 10 confirms below.
    EXPECT_FALSE(db->addReport({a.id, b.id, "name", "Bob", 11}));
    EXPECT_TRUE(db->addReport({a.id, b.id, "tagline", "rude words", 12}));
    EXPECT_TRUE(db->addReport({c.id, b.id, "name", "Bob", 13}));
    auto rs = db->reports(10);
    // The same reporter may report the same target for another kind, and another reporter for the
    // same kind; only the repeat is missing.
    ASSERT_EQ(rs.size(), 3u);
    EXPECT_EQ(rs[0].reporterId, c.id);  // newest first
    EXPECT_EQ(rs[1].kind, "tagline");
    EXPECT_EQ(rs[1].reported, "rude words");
    EXPECT_EQ(rs[2].createdMs, 10);
    EXPECT_EQ(db->reports(1).size(), 1u);
}

TEST_P(StorageTest, ConcurrentScoresFromManyThreadsAllCount) {
    const int threads = 8, perThread = 25;
    std::vector<Player> ps;
    for (int t = 0; t < threads; ++t) ps.push_back(makePlayer("T" + std::to_string(t)));
    // Counted from eight threads at once, so it has to be atomic.
    std::atomic<int> accepted{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // The thread number is copied because the loop goes on changing it. The players are shared
        // by reference, which works because nobody changes the vector while the threads run.
        pool.emplace_back([&, t] {
            for (int g = 0; g < perThread; ++g) {
                // Each thread posts for its own player, but all of them post to the same games, so
                // the writes meet in the same tables and yet none is a duplicate.
                if (db->recordScore({ps[t].id, g, 10, 1, 0, g}) == RecordResult::Accepted) ++accepted;
                // Reads interleaved with the writes of the others.
                db->results(g, 0, 100);
                db->findPlayerById(ps[(t + 1) % threads].id);
            }
        });
    }
    // All threads must have ended before the counts are read, or scores still on their way would
    // be missed.
    for (auto& th : pool) th.join();
    // 8 threads with 25 games each make 200 accepted scores, and 25 games of 10 points make 250
    // for each player.
    EXPECT_EQ(accepted.load(), threads * perThread);
    for (const auto& p : ps) EXPECT_EQ(db->stats(p.id, 50).totalScore, 10 * perThread);
    // Each of the eight players posted once to game 3, so that game has eight rows.
    EXPECT_EQ(db->results(3, 0, 100).size(), static_cast<std::size_t>(threads));
}

// lustrax-server end to end: the real binary on 127.0.0.1 with a temporary SQLite file, placed
// at chosen cycle seconds through --clock-offset-ms, driven over HTTP.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "server/src/Schedule.h"
#include "tests/server/ServerHarness.h"

using namespace lxtest;

namespace {

// Each string serves twice in the configuration test: as the JSON member name and as the last part
// of the URL listed under it. A name added here must be present in the server's configuration.
// Members the server lists beyond these go unnoticed, because the test only looks up the names it
// finds here.
const char* const OPERATIONS[] = {
    "CheckUser",           "NewUser",           "GetGame",        "SetTagline",       "SetProfileImage",
    "AddFriendByName",     "RemoveFriend",      "GetFriends",     "GetFriendData",    "GetLeaderboardExtras",
    "AddTaglineBanByName", "GetTaglineBanData", "GetTaglineBans", "RemoveTaglineBan", "ReportPlayer",
    "PostScore",           "GetResults"};

// The servers one test starts share the same db and secret, so what one process stored is there
// for the next, started at a later cycle second. That is how a test walks through a game: sign up
// at second 50, post at 109, read the results at 131. A server has to be gone before the next one
// opens the same file, hence the inner blocks and the reset() calls.
class ServerTest : public ServerFolderTest {
protected:
    ServerTest() : ServerFolderTest("lustrax-server") {}

    // A server at the given cycle second of the test's first game or a later one; sign-ins
    // unlimited so that tests can create players.
    std::unique_ptr<ServerProcess> at(int second, int gamesAhead = 0, std::vector<std::string> extra = {}) {
        // The argument list is taken by value, so adding to it here leaves the caller's list
        // alone. A test that wants sign-ins limited builds its ServerProcess directly, because
        // this helper adds the unlimited setting to whatever it is given.
        extra.insert(extra.end(), {"--signins-per-minute", "0"});
        return std::make_unique<ServerProcess>(db, secret, offsetForGameSecond(game0_ + gamesAhead, second),
                                               extra);
    }

    // Read once when the fixture is built, which GoogleTest does anew for each test. All servers
    // of a test therefore count from the same game, even if the real clock passes into another
    // game while the test runs. A fresh currentGame() per server could place two of them a game
    // apart.
    const std::int64_t game0_ = currentGame();

    // What ask() answers from a server whose clock stays inside the given cycle second from
    // before the request until after its reply. The server starts ahead of that second and the
    // test waits for its clock to reach it, so however slowly the server starts, the request
    // falls in the second; a try that still misses it is made again with a longer lead.
    template <class Ask>
    auto insideSecond(int second, int gamesAhead, Ask ask) {
        // The start of the wanted second in milliseconds on the server's clock, the same scale
        // that serverNowMs() is compared on below.
        const std::int64_t begin = lustrax::server::cycleSecondMs(game0_ + gamesAhead, second);
        // Five tries, with leads of 2000, 4000, 8000, 16000 and 32000 ms. For second 110 the first
        // server's clock starts around 108, which leaves two seconds for the process to come up.
        for (int lead = 2000; lead <= 32000; lead *= 2) {
            // Declared inside the loop so that a failed try's server is destroyed before the next
            // one opens the same SQLite file.
            ServerProcess s(db, secret, offsetForGameSecond(game0_ + gamesAhead, second, -lead),
                            {"--signins-per-minute", "0"});
            // Waiting for 20 ms past the start keeps the request off the boundary itself. If the
            // wait reports failure, this try is dropped and the lead doubled.
            if (!waitForServerClock(s.port(), begin + 20)) continue;
            auto answer = ask(s);
            // The clock is read after the answer. As the wait had already seen the second begin, a
            // reading still below begin + 1000 proves the whole request fell inside it. With begin
            // at 110000, a reading of 110999 is accepted and 111000 is not.
            const std::int64_t after = serverNowMs(s.port());
            if (after >= begin && after < begin + 1000) return answer;
        }
        // ADD_FAILURE marks the test as failed without returning, which is needed here because the
        // ASSERT macros work only in functions that return void.
        ADD_FAILURE() << "no server stayed in second " << second << " for one request";
        // A value-initialised answer of whatever type ask() gives, so that type must be default
        // constructible. The call inside decltype is never carried out.
        return decltype(ask(std::declval<ServerProcess&>())){};
    }

    // Signs a player up through the desktop sign-in and NewUser; returns the NewUser reply.
    Json signUp(ServerProcess& s, const std::string& name, std::string email = "") {
        // With no address given, the one derived from the name is used, so signing up the same
        // spelling twice is a second sign-in of the same player. A name in another case needs the
        // first spelling's address passed in.
        return lxtest::signUp(s.port(), name, email.empty() ? mail(name) : email);
    }
    // A refused sign-up fails the test but does not stop it, and the caller gets an empty key.
    // Calling this for a player who already exists gives a further key and leaves earlier ones
    // valid.
    std::string keyOf(ServerProcess& s, const std::string& name) {
        Json j = signUp(s, name);
        EXPECT_TRUE(j.ok()) << name;
        return j.ok() ? j.str("k") : std::string();
    }
    // Hashing turns names with spaces, quotes or non-ASCII bytes into a plain address. std::hash
    // gives the same value for the same string within one run, which is all the tests rely on. It
    // sees case, so mail("Alice") and mail("alice") differ, and tests that sign in as "alice"
    // still pass mail("Alice").
    static std::string mail(const std::string& name) {
        return "p" + std::to_string(std::hash<std::string>()(name)) + "@example.org";
    }
};

// ---- configuration, time, metrics -------------------------------------------------------------

TEST_F(ServerTest, ConfigurationListsEveryOperationForEveryPublicUrl) {
    // One URL is given without and one with a closing slash. The expected entries have a single
    // slash before the operation name in both, so the server has to join them without doubling it.
    auto s = at(50, 0, {"--public-url", "http://a.example:1", "--public-url", "http://b.example:2/"});
    Json j = parse(get(s->port(), "/client/ggs"));
    ASSERT_TRUE(j.ok());
    for (const char* op : OPERATIONS) {
        // Presence, type and length are asserted before the elements are read, because RapidJSON
        // does not allow operator[] on a missing member or an index past the end. The order of the
        // list must follow the order of the options.
        ASSERT_TRUE(j.doc.HasMember(op)) << op;
        const auto& list = j.doc[op];
        ASSERT_TRUE(list.IsArray()) << op;
        ASSERT_EQ(list.Size(), 2u) << op;
        EXPECT_EQ(std::string(list[0].GetString()), std::string("http://a.example:1/") + op);
        EXPECT_EQ(std::string(list[1].GetString()), std::string("http://b.example:2/") + op);
    }
    // Without --public-url the listen address is the one URL.
    s.reset();  // one server per SQLite file
    auto d = at(50);
    Json k = parse(get(d->port(), "/client/ggs"));
    ASSERT_TRUE(k.ok());
    EXPECT_EQ(std::string(k.doc["GetGame"][0].GetString()),
              "http://127.0.0.1:" + std::to_string(d->port()) + "/GetGame");
    // The operations answer at those URLs.
    EXPECT_TRUE(parse(get(d->port(), "/GetGame?k=")).ok());
}

// The host's clock is read just before and just after the request, and the same offset is added to
// both readings. The server's time must lie between them, so the check needs no tolerance and a
// slow reply only widens the range.
TEST_F(ServerTest, TimeIsTheServersClockIncludingItsOffset) {
    std::int64_t offset = offsetForSecond(70);
    ServerProcess s(db, secret, offset);
    using namespace std::chrono;
    std::int64_t before =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + offset;
    Json j = parse(get(s.port(), "/client/time"));
    std::int64_t after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + offset;
    ASSERT_TRUE(j.ok());
    EXPECT_GE(j.num("t"), before);
    EXPECT_LE(j.num("t"), after);
}

TEST_F(ServerTest, MetricsCountRequestsPerOperationAndOutcome) {
    auto s = at(50);
    // GetGame is answered without a key and counts as ok, while CheckUser with an empty key counts
    // as refused. The exact totals of 3 and 1 depend on a server process started for this test
    // alone.
    for (int i = 0; i < 3; ++i) get(s->port(), "/GetGame?k=");
    get(s->port(), "/CheckUser?v=17&k=");
    HttpReply m = get(s->port(), "/metrics");
    EXPECT_EQ(m.status, 200);
    EXPECT_NE(m.head.find("text/plain"), std::string::npos);
    // The newline belongs to the searched text: without it, a count of 30 would also match a
    // search for 3.
    EXPECT_NE(m.body.find("lustrax_requests_total{op=\"GetGame\",outcome=\"ok\"} 3\n"), std::string::npos);
    EXPECT_NE(m.body.find("lustrax_requests_total{op=\"CheckUser\",outcome=\"refused\"} 1\n"),
              std::string::npos);
    EXPECT_NE(m.body.find("lustrax_request_duration_seconds_count{op=\"GetGame\"} 3\n"), std::string::npos);
    EXPECT_NE(m.body.find("# TYPE lustrax_request_duration_seconds histogram"), std::string::npos);
}

// ---- GetGame --------------------------------------------------------------------------------

TEST_F(ServerTest, SeedSitsAtOffset19AndIsTheSameOnEveryInstanceWithTheSecret) {
    // Instances share seeds through the secret alone: each has a database of its own here.
    auto a = at(50);
    // Two servers may run side by side here because each has its own SQLite file. Both get the
    // same secret path and the same place in the cycle.
    ServerProcess b("sqlite:" + (dir / "b.sqlite").string(), secret, offsetForSecond(50));
    HttpReply ra = get(a->port(), "/GetGame?k=");
    HttpReply rb = get(b.port(), "/GetGame?k=0123456789abcdef0123456789abcdef");  // a key plays no part
    Json ja = parse(ra);
    ASSERT_TRUE(ja.ok()) << ra.body;
    // The seed takes characters 19 to 35 of the raw body, so 19 + 17 = 36 is the shortest body
    // that holds it. substr() throws if its start lies past the end of the string.
    ASSERT_GE(ra.body.size(), 36u);
    // Cut from the raw text instead of the parsed JSON on purpose: the position itself is under
    // test. Reordering the reply's members or adding white space ahead of the seed breaks this,
    // even if the JSON stays valid.
    std::string seed = ra.body.substr(19, 17);
    EXPECT_EQ(seed.find_first_not_of("0123456789"), std::string::npos) << ra.body;
    EXPECT_EQ(rb.body.substr(19, 17), seed);

    // Another secret, another seed.
    std::string other = (dir / "other.secret").string();
    ServerProcess c("sqlite:" + (dir / "c.sqlite").string(), other, offsetForSecond(50));
    EXPECT_NE(get(c.port(), "/GetGame?k=").body.substr(19, 17), seed);
    // The secret file was made private.
    struct stat st {};
    // stat() failing would mean that the file does not exist. The test itself only names the path
    // and never writes to it.
    ASSERT_EQ(::stat(other.c_str(), &st), 0);
    // st_mode also carries the file type, for instance 0100600 for a regular file. The mask leaves
    // the permission bits, and 0600 means that the owner alone may read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// One seed covers the end of one game's cycle and the start of the next. Traced through: 26 and
// 110 give the first seed, 111 and 140 give the second, and second 30 of the following game gives
// that second seed again.
TEST_F(ServerTest, SeedIsTheRunningGamesUntil110AndTheNextOnesFrom111) {
    auto seedAt = [&](int second, int gamesAhead) {
        // The server lives only as long as this call, so the servers started one after another
        // never hold the SQLite file together.
        auto s = at(second, gamesAhead);
        return get(s->port(), "/GetGame?k=").body.substr(19, 17);
    };
    std::string current = seedAt(26, 0);
    // The last second of the window is one second wide: asked inside it, whatever the start.
    EXPECT_EQ(insideSecond(110, 0,
                           [](ServerProcess& s) { return get(s.port(), "/GetGame?k=").body.substr(19, 17); }),
              current);
    // The lower edge of the new window needs no insideSecond(): a slow start only moves the
    // request to a later second, and those up to 140 are expected to give the same seed.
    std::string next = seedAt(111, 0);
    EXPECT_NE(next, current);
    EXPECT_EQ(seedAt(140, 0), next);
    EXPECT_EQ(seedAt(30, 1), next);
}

// ---- sign-in and NewUser -------------------------------------------------------------------

TEST_F(ServerTest, NewUserAnswersExactlyTheMembersTheGameReads) {
    auto s = at(50);
    Json j = signUp(*s, "Alice");
    ASSERT_TRUE(j.ok());
    // The sets must be equal, so an additional member fails the test just as a missing one does.
    EXPECT_EQ(j.members(), (std::set<std::string>{"s", "k", "n", "e", "tl", "c", "rn", "ts"}));
    EXPECT_EQ(j.str("k").size(), 32u);
    EXPECT_EQ(j.str("n"), "Alice");
    EXPECT_EQ(j.str("e"), mail("Alice"));
    EXPECT_EQ(j.str("tl"), "");
    EXPECT_EQ(j.str("c"), "");
    EXPECT_EQ(j.num("rn"), 0);
    EXPECT_EQ(j.num("ts"), 0);
    // The key works; signing in again (another device) gives another key and keeps the first.
    std::string k1 = j.str("k");
    // The name comes in another case but with the address of the first spelling, since
    // mail("alice") would be a different one. The reply must carry the stored spelling, "Alice".
    Json again = signUp(*s, "alice", mail("Alice"));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.str("n"), "Alice");
    EXPECT_NE(again.str("k"), k1);
    EXPECT_TRUE(parse(get(s->port(), "/CheckUser?v=17&k=" + k1)).ok());
    EXPECT_TRUE(parse(get(s->port(), "/CheckUser?v=17&k=" + again.str("k"))).ok());
    // Only the key's hash is stored.
    std::ifstream file(dir / "server.sqlite", std::ios::binary);
    // SQLite in write-ahead mode can keep recent commits in the -wal file until a checkpoint, so
    // both files are searched. If there is no -wal file, the stream yields nothing and the search
    // covers the main file alone.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::ifstream wal((dir / "server.sqlite").string() + "-wal", std::ios::binary);
    bytes.append((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(k1), std::string::npos);
    // password1 is the password that signUp() uses, as the later sign-ins with it show.
    EXPECT_EQ(bytes.find("password1"), std::string::npos);
}

// Signing in takes two steps: POST /SignIn checks the password and answers with a proof, and GET
// /NewUser trades that proof for a key. The second step has to bind the proof to both the name and
// the address it was issued for.
TEST_F(ServerTest, NewUserWithoutAValidProofIsRefused) {
    auto s = at(50);
    ASSERT_TRUE(signUp(*s, "Alice").ok());
    // Bob gets a genuine proof, so the cases below can show that being genuine is not enough when
    // the name or the address is someone else's.
    Json bob = parse(post(s->port(), "/SignIn", "n=Bob&e=" + percentEncode(mail("Bob")) + "&p=password2"));
    ASSERT_TRUE(bob.ok());
    const std::string aliceMail = percentEncode(mail("Alice"));
    const std::string cases[] = {
        "/NewUser?n=Alice&e=" + aliceMail,                                 // no proof: the old protocol
        "/NewUser?n=Alice&e=" + aliceMail + "&proof=",                     // empty
        "/NewUser?n=Alice&e=" + aliceMail + "&proof=" + bob.str("proof"),  // Bob's proof
        "/NewUser?n=Alice&e=" + aliceMail + "&proof=bm9wZQ.bm9wZQ",        // made up
    };
    for (const auto& target : cases) {
        Json j = parse(get(s->port(), target));
        EXPECT_TRUE(j.refused()) << target;
        // Checked apart from the refusal, because a reply that says no and still carries a key
        // would satisfy the line above.
        EXPECT_FALSE(j.doc.HasMember("k")) << target;
    }
    // Bob's own proof with someone else's e-mail address.
    EXPECT_TRUE(parse(get(s->port(), "/NewUser?n=Bob&e=x%40y.org&proof=" + bob.str("proof"))).refused());
}

// For a name that exists, both the password and the address must match, and the case of the name
// does not matter. Carol does not exist, so her refusal cannot come from a stored password that
// differs: the five-character password itself is turned down.
TEST_F(ServerTest, SignInChecksThePasswordOfAnExistingName) {
    auto s = at(50);
    ASSERT_TRUE(signUp(*s, "Alice").ok());
    const std::string m = percentEncode(mail("Alice"));
    EXPECT_TRUE(parse(post(s->port(), "/SignIn", "n=Alice&e=" + m + "&p=password1")).ok());
    EXPECT_TRUE(parse(post(s->port(), "/SignIn", "n=ALICE&e=" + m + "&p=password1")).ok());
    EXPECT_TRUE(parse(post(s->port(), "/SignIn", "n=Alice&e=" + m + "&p=password9")).refused());
    EXPECT_TRUE(parse(post(s->port(), "/SignIn", "n=Alice&e=other%40example.org&p=password1")).refused());
    EXPECT_TRUE(parse(post(s->port(), "/SignIn", "n=Carol&e=c%40example.org&p=short")).refused());
    EXPECT_TRUE(parse(get(s->port(), "/SignIn?n=Alice&e=" + m + "&p=password1")).refused());  // POST only
}

TEST_F(ServerTest, CreateAccountRefusesANameThatIsTaken) {
    auto s = at(50);
    const std::string m = percentEncode(mail("Alice"));
    EXPECT_TRUE(parse(post(s->port(), "/SignIn", "n=Alice&e=" + m + "&p=password1&create=1")).ok());
    // Name, address and password all belong to the existing player, and it is still refused
    // because create=1 asks for a new one. The same body without create=1 succeeds further down.
    Json again = parse(post(s->port(), "/SignIn", "n=alice&e=" + m + "&p=password1&create=1"));
    EXPECT_TRUE(again.refused());
    // Without a proof the client cannot go on to NewUser, so the refusal really ends the sign-in.
    EXPECT_FALSE(again.has("proof"));
    EXPECT_TRUE(parse(post(s->port(), "/SignIn", "n=alice&e=" + m + "&p=password1")).ok())
        << "Sign in still works";
}

// A renewal token is good for fresh proofs until the next password sign-in or a SignOut; only
// its hash is stored.
TEST_F(ServerTest, RenewalTokensLastUntilReplacedOrRevoked) {
    auto s = at(50);
    const std::string m = percentEncode(mail("Alice"));
    // Each call is a full password sign-in and therefore issues a new renewal token. Calling it
    // again later is what makes t1 stop working.
    auto signIn = [&] { return parse(post(s->port(), "/SignIn", "n=Alice&e=" + m + "&p=password1")); };
    // A renewal sends the name and the token but neither address nor password. The server fills in
    // the address and the stored spelling itself.
    auto renew = [&](const std::string& name, const std::string& token) {
        return parse(post(s->port(), "/SignIn", "n=" + name + "&renew=" + token));
    };
    Json first = signIn();
    ASSERT_TRUE(first.ok());
    const std::string t1 = first.str("renew");
    EXPECT_EQ(t1.size(), 64u);
    EXPECT_EQ(first.str("e"), mail("Alice"));

    // The renewal goes out as "ALICE" and must come back as "Alice", so the proof made from it
    // fits the NewUser request below.
    Json renewed = renew("ALICE", t1);
    ASSERT_TRUE(renewed.ok());
    EXPECT_EQ(renewed.str("n"), "Alice");
    EXPECT_EQ(renewed.str("e"), mail("Alice"));
    EXPECT_FALSE(renewed.has("renew")) << "a renewal keeps its token";
    Json user = parse(get(s->port(), "/NewUser?n=Alice&e=" + m + "&proof=" + renewed.str("proof")));
    EXPECT_TRUE(user.ok()) << "the renewed proof signs the player in";
    EXPECT_TRUE(renew("Alice", t1).ok()) << "good again and again";

    // Bob is signed up first so that the refusal is about the token's owner and not about an
    // unknown name.
    keyOf(*s, "Bob");
    EXPECT_TRUE(renew("Bob", t1).refused()) << "the token names its own player";
    // One character more than the real token: the whole value has to match, not just its
    // beginning.
    EXPECT_TRUE(renew("Alice", t1 + "0").refused());

    // The next password sign-in replaces it.
    const std::string t2 = signIn().str("renew");
    EXPECT_NE(t2, t1);
    EXPECT_TRUE(renew("Alice", t1).refused());
    EXPECT_TRUE(renew("Alice", t2).ok());

    // SignOut revokes it; a second SignOut of the same token still answers OK.
    EXPECT_TRUE(parse(post(s->port(), "/SignOut", "renew=" + t2)).ok());
    EXPECT_TRUE(parse(post(s->port(), "/SignOut", "renew=" + t2)).ok());
    Json revoked = renew("Alice", t2);
    // The refusal carries a text for the player, and the exact wording is part of the test.
    // Changing the message in the server means changing it here.
    EXPECT_TRUE(revoked.refused());
    EXPECT_EQ(revoked.str("msg"), "Please sign in again.");
    EXPECT_TRUE(parse(post(s->port(), "/SignOut", "")).refused());

    std::ifstream file(dir / "server.sqlite", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::ifstream wal((dir / "server.sqlite").string() + "-wal", std::ios::binary);
    bytes.append((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
    // Searched at the end, after one token was replaced and the other revoked, so neither step may
    // have left a readable copy in the database or its -wal file.
    for (const std::string& token : {t1, t2}) EXPECT_EQ(bytes.find(token), std::string::npos);
}

TEST_F(ServerTest, SignInsPerAddressAreLimited) {
    // Built directly, as at() would add the unlimited setting.
    ServerProcess s(db, secret, offsetForSecond(50), {"--signins-per-minute", "2"});
    int refused = 0;
    for (int i = 0; i < 4; ++i) {
        HttpReply r = post(s.port(), "/SignIn", "n=Nobody&e=n%40x.org&p=wrongpass" + std::to_string(i));
        // Only status 429 is counted, so what the server says about the password in the first two
        // tries plays no part. Four tries with two allowed per minute leave 4 - 2 = 2.
        if (r.status == 429) ++refused;
    }
    EXPECT_EQ(refused, 2);
}

// ---- keys ---------------------------------------------------------------------------------

TEST_F(ServerTest, RequestsActingForAPlayerNeedItsKey) {
    auto s = at(50);
    std::string key = keyOf(*s, "Alice");
    ASSERT_FALSE(key.empty());
    keyOf(*s, "Bob");
    std::string wrong = key;
    // Changes the first character to one that is sure to differ: 'a' becomes 'b', anything else
    // becomes 'a'. The result keeps the right length, so it gets past any check of the key's form
    // and has to fail on the lookup.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    struct Op {
        const char* method;
        std::string target;  // "%k" is replaced by the key under test
        std::string body;
    };
    // A new operation that acts for a player belongs in this table. The key stands in the query
    // for some and in the body for PostScore, so fill() is applied to both parts.
    const Op ops[] = {
        {"GET", "/CheckUser?v=17&k=%k", ""},
        {"POST", "/SetTagline?v=17&k=%k&m=hi", ""},
        {"POST", "/SetProfileImage?k=%k&url=http%3a%2f%2fx%2fy", ""},
        {"GET", "/AddFriendByName?k=%k&f=Bob", ""},
        {"GET", "/RemoveFriend?k=%k&f=Bob", ""},
        {"GET", "/GetFriends?k=%k", ""},
        {"GET", "/GetFriendData?k=%k&f=Bob", ""},
        {"GET", "/AddTaglineBanByName?k=%k&f=Bob", ""},
        {"GET", "/GetTaglineBans?k=%k", ""},
        {"GET", "/GetTaglineBanData?k=%k", ""},
        {"GET", "/RemoveTaglineBan?k=%k&f=Bob", ""},
        {"GET", "/ReportPlayer?k=%k&name=Bob&bad=name", ""},
        {"POST", "/PostScore", "n=Alice&k=%k&c=&t=&s=10&as=0&ac=5&bn=0&l=&a=&r=0"},
    };
    for (const auto& op : ops) {
        // The four keys cover an absent value, a well-formed key of nobody, an SQL fragment and an
        // oversized value of 5000 characters.
        for (const std::string& k :
             {std::string(), wrong, std::string("'%20OR%201=1--"), std::string(5000, 'a')}) {
            // The template comes in by value, so the table stays unchanged for the next key. Only
            // the first %k is replaced, and text without one, such as an empty body, is returned
            // as it is.
            auto fill = [&](std::string t) {
                auto p = t.find("%k");
                return p == std::string::npos ? t : t.replace(p, 2, k);
            };
            HttpReply r = std::string(op.method) == "GET" ? get(s->port(), fill(op.target))
                                                          : post(s->port(), fill(op.target), fill(op.body));
            Json j = parse(r);
            // The key is cut to 40 characters in the message to keep the 5000-character one from
            // flooding the output.
            EXPECT_TRUE(j.refused()) << op.target << " with key " << k.substr(0, 40) << ": " << r.body;
        }
    }
    // Nothing changed for Alice.
    Json me = parse(get(s->port(), "/GetFriends?k=" + key));
    // The operations tried above include adding Bob as a friend and setting a tagline to "hi".
    // With Alice's real key the list must still be empty and the tagline blank, so a refusal that
    // acted anyway would show.
    ASSERT_TRUE(me.ok());
    EXPECT_EQ(me.doc["f"].Size(), 0u);
    EXPECT_EQ(parse(get(s->port(), "/CheckUser?v=17&k=" + key)).str("tl"), "");
}

// ---- scores and results --------------------------------------------------------------------

std::string scoreBody(const std::string& key, int score, int gems, const std::string& country = "") {
    return "n=x&k=" + key + "&c=" + country + "&t=&s=" + std::to_string(score) +
           "&as=0&ac=" + std::to_string(gems) + "&bn=0&l=&a=&r=0";
}

// Four servers in turn take the same database through one game: 50 is before the window, 109 and
// 129 are inside it, and 131 is past it, where the results can be read. Each block ends its server
// before the next one starts.
TEST_F(ServerTest, AScoreIsTakenOnceInsideItsWindowAndShowsInTheResults) {
    std::string alice, bob;
    {
        auto s = at(50);
        alice = keyOf(*s, "Alice");
        bob = keyOf(*s, "Bob");
        ASSERT_TRUE(parse(post(s->port(), "/SetTagline?v=17&k=" + alice + "&m=hello", "")).ok());
        // While the game runs, a score is too early.
        Json early = parse(post(s->port(), "/PostScore", scoreBody(alice, 500, 100)));
        EXPECT_TRUE(early.refused());
    }
    {
        auto s = at(109);
        // The country is sent in lower case here and expected as "DE" in the results.
        Json first = parse(post(s->port(), "/PostScore", scoreBody(alice, 500, 100, "de")));
        EXPECT_TRUE(first.ok()) << first.members().size();
        EXPECT_TRUE(parse(post(s->port(), "/PostScore", scoreBody(bob, 700, 90))).ok());
        // Twice for the same game.
        EXPECT_TRUE(parse(post(s->port(), "/PostScore", scoreBody(alice, 900, 100))).refused());
        // Implausible: more points than the gems can give, negative, not a number.
        EXPECT_TRUE(parse(post(s->port(), "/PostScore", scoreBody(bob, 100000, 10))).refused());
        EXPECT_TRUE(parse(post(s->port(), "/PostScore", scoreBody(bob, -1, 10))).refused());
        EXPECT_TRUE(parse(post(s->port(), "/PostScore", "k=" + bob + "&s=1e3&ac=10")).refused());
    }
    {
        auto s = at(129);
        EXPECT_TRUE(
            parse(post(s->port(), "/PostScore", scoreBody(alice, 900, 100))).refused());  // still once
    }
    auto s = at(131);
    std::string carol = keyOf(*s, "Carol");
    EXPECT_TRUE(parse(post(s->port(), "/PostScore", scoreBody(carol, 300, 50))).refused());  // too late

    // Both players are new and therefore unrated, which is why their scores are found under r=0.
    Json r = parse(get(s->port(), "/GetResults?r=0"));
    ASSERT_TRUE(r.doc.IsObject());
    // The reply is a set of parallel arrays: index i in each one belongs to the same player. They
    // must be equally long, which is checked further down, or a client would pair names with the
    // wrong scores.
    for (const char* m : {"u", "s", "t", "tc", "c"})
        ASSERT_TRUE(r.doc.HasMember(m) && r.doc[m].IsArray()) << m;
    ASSERT_EQ(r.doc["u"].Size(), 2u);
    // The higher score comes first although Alice posted before Bob: 700, then 500.
    EXPECT_STREQ(r.doc["u"][0].GetString(), "Bob");
    EXPECT_EQ(r.doc["s"][0].GetInt(), 700);
    EXPECT_EQ(r.doc["tc"][0].GetInt(), 90);
    EXPECT_STREQ(r.doc["u"][1].GetString(), "Alice");
    EXPECT_EQ(r.doc["s"][1].GetInt(), 500);
    EXPECT_STREQ(r.doc["t"][1].GetString(), "hello");
    EXPECT_STREQ(r.doc["c"][1].GetString(), "DE");
    for (const char* m : {"s", "t", "tc", "c"}) EXPECT_EQ(r.doc[m].Size(), 2u) << m;
    // A league without scores gives empty arrays and counts as a good answer, while a number
    // outside the known leagues or something that is no number is refused.
    EXPECT_TRUE(parse(get(s->port(), "/GetResults?r=1")).doc["u"].Empty());
    EXPECT_TRUE(parse(get(s->port(), "/GetResults?r=9")).refused());
    EXPECT_TRUE(parse(get(s->port(), "/GetResults?r=x")).refused());

    Json me = parse(get(s->port(), "/CheckUser?v=17&k=" + alice));
    ASSERT_TRUE(me.ok());
    EXPECT_EQ(me.members(),
              (std::set<std::string>{"s", "av", "bs", "bc", "ts", "tc", "tg", "ma", "tl", "rn"}));
    // One accepted post of 500 points and 100 gems explains all these values: totals and best are
    // the same after a single game. The refused posts of 900 must not show in any of them.
    EXPECT_EQ(me.num("av"), 500);
    EXPECT_EQ(me.num("bs"), 500);
    EXPECT_EQ(me.num("bc"), 100);
    EXPECT_EQ(me.num("ts"), 500);
    EXPECT_EQ(me.num("tc"), 100);
    EXPECT_EQ(me.num("tg"), 1);
    ASSERT_EQ(me.doc["ma"].Size(), 1u);
    EXPECT_EQ(me.doc["ma"][0].GetInt(), 500);
    EXPECT_EQ(me.str("tl"), "hello");
    EXPECT_EQ(me.num("rn"), 0);
    // The key is the one that just worked with v=17, so the refusal comes from the version alone.
    EXPECT_TRUE(parse(get(s->port(), "/CheckUser?v=16&k=" + alice)).refused());

    // The next game's board starts empty.
    s.reset();
    // The same second of the following game, on the same database: the stored scores are still
    // there but belong to the earlier game.
    auto later = at(131, 1);
    EXPECT_TRUE(parse(get(later->port(), "/GetResults?r=0")).doc["u"].Empty());
}

// Posts that share a commit are answered together, each on its own connection and loop.
TEST_F(ServerTest, ScoresPostedAtOnceEachGetTheirOwnReply) {
    constexpr int PLAYERS = 16;
    std::vector<std::string> keys;
    {
        auto s = at(50);
        for (int i = 0; i < PLAYERS; ++i) keys.push_back(keyOf(*s, "Racer" + std::to_string(i)));
    }
    {
        // Fewer threads than clients, so several of the 16 connections share a thread while others
        // are served by different ones.
        auto s = at(109, 0, {"--threads", "3"});
        // Sized before the threads start. Each thread writes only its own element, so no lock is
        // needed, and the vector must not grow while they run.
        std::vector<Json> replies(PLAYERS);
        std::vector<std::thread> posters;
        for (int i = 0; i < PLAYERS; ++i) {
            // The index is captured by value, because the loop changes its variable while the
            // threads are still running.
            posters.emplace_back([&, i] {
                replies[i] = parse(post(s->port(), "/PostScore", scoreBody(keys[i], 100 + i, 50)));
            });
        }
        // All threads are joined before the first ASSERT. An early return with a thread still
        // joinable would end the whole test program.
        for (auto& t : posters) t.join();
        for (int i = 0; i < PLAYERS; ++i) {
            ASSERT_TRUE(replies[i].ok()) << i;
            // The reply names the game the score was booked for, and it must be the one the
            // fixture counted when it was built.
            EXPECT_EQ(replies[i].num("g"), game0_) << i;
        }
    }
    auto s = at(131);
    Json r = parse(get(s->port(), "/GetResults?r=0"));
    ASSERT_TRUE(r.doc.IsObject() && r.doc.HasMember("u"));
    EXPECT_EQ(r.doc["u"].Size(), static_cast<unsigned>(PLAYERS));
    for (int i = 0; i < PLAYERS; ++i) {
        Json me = parse(get(s->port(), "/CheckUser?v=17&k=" + keys[i]));
        ASSERT_TRUE(me.ok()) << i;
        // Each player posted a different score, 100 to 115, so a score stored under the wrong key
        // would show here.
        EXPECT_EQ(me.num("bs"), 100 + i) << i;
    }
}

// The reply's rn stays 0 through the first four games and turns 3 with the fifth, for someone who
// scores 1000 each time. The fifth score is what changes the league, so only the sixth game's
// score is listed under it.
TEST_F(ServerTest, FiveGamesMakeAPlayerRatedAndMoveTheirScoresToTheirLeague) {
    std::string key;
    {
        auto s = at(50);
        key = keyOf(*s, "Alice");
    }
    for (int g = 0; g < 5; ++g) {
        // A new server for every game, each one game further ahead. Second 115 lies inside the
        // window for posting scores, and the process ends with the loop's body.
        auto s = at(115, g);
        ASSERT_TRUE(parse(post(s->port(), "/PostScore", scoreBody(key, 1000, 200))).ok()) << g;
        EXPECT_EQ(parse(get(s->port(), "/CheckUser?v=17&k=" + key)).num("rn"), g < 4 ? 0 : 3) << g;
    }
    auto s = at(115, 5);
    ASSERT_TRUE(parse(post(s->port(), "/PostScore", scoreBody(key, 1000, 200))).ok());
    // Ends the server at second 115 before the one at 131 opens the same file.
    s.reset();
    auto r = at(131, 5);
    EXPECT_TRUE(parse(get(r->port(), "/GetResults?r=0")).doc["u"].Empty());
    EXPECT_EQ(parse(get(r->port(), "/GetResults?r=3")).doc["u"].Size(), 1u);
    Json again = signUp(*r, "Alice");
    EXPECT_EQ(again.num("rn"), 3);
    // Six accepted games of 1000 points each: five in the loop and one after it.
    EXPECT_EQ(again.num("ts"), 6000);
}

// An ok reply is a promise that the score is on disk. The server is killed while posts are still
// arriving, then restarted on the same file, and every score a client saw confirmed must be
// listed.
TEST_F(ServerTest, EveryAcceptedScoreSurvivesAKill) {
    const int players = 40;
    std::vector<std::string> keys(players);
    {
        auto s = at(50);
        std::vector<std::thread> signers;
        for (int t = 0; t < 8; ++t) {
            signers.emplace_back([&, t] {
                // Eight threads share the 40 players in steps of eight: thread 3 signs up players
                // 3, 11, 19, 27 and 35. No two threads touch the same element of keys, so the
                // vector needs no lock.
                for (int i = t; i < players; i += 8) keys[i] = keyOf(*s, "P" + std::to_string(i));
            });
        }
        for (auto& t : signers) t.join();
    }
    // Holds the players whose ok reply reached the client. The poster threads fill it while the
    // main thread watches its size, so access goes through the mutex until the threads are joined.
    std::vector<int> accepted;
    std::mutex m;
    {
        auto s = at(112, 0, {"--writes-per-minute", "0"});
        std::vector<std::thread> threads;
        for (int i = 0; i < players; ++i) {
            threads.emplace_back([&, i] {
                Json j = parse(post(s->port(), "/PostScore", scoreBody(keys[i], 100 + i, 50)));
                // A post cut off by the kill is simply not recorded. Its score may or may not have
                // been stored, and the test makes no claim about it.
                if (j.ok()) {
                    std::lock_guard lock(m);
                    accepted.push_back(i);
                }
            });
        }
        // Kill once a quarter is confirmed, with the rest on their way.
        for (int spin = 0; spin < 2000; ++spin) {
            {
                std::lock_guard lock(m);
                // With 40 players this stops at 10 confirmations. The lock ends with this inner
                // block, before the sleep, so the posters can go on recording. After 2000 rounds
                // of at least half a millisecond the loop gives up, and the size check after the
                // restart reports it.
                if (static_cast<int>(accepted.size()) >= players / 4) break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // The kill comes before the join: joining first would let every post finish and leave
        // nothing in flight.
        s->kill9();
        for (auto& t : threads) t.join();
    }
    auto s = at(131);
    Json r = parse(get(s->port(), "/GetResults?r=0"));
    ASSERT_TRUE(r.doc.IsObject());
    std::set<std::string> stored;
    for (const auto& u : r.doc["u"].GetArray()) stored.insert(u.GetString());
    // Keeps the test from passing with nothing to check, for example if no score had been accepted
    // at all.
    ASSERT_GE(accepted.size(), static_cast<std::size_t>(players / 4));
    // Checked in one direction only. More scores may be stored than were confirmed, because a
    // commit can succeed and its reply be lost with the process.
    for (int i : accepted)
        EXPECT_TRUE(stored.count("P" + std::to_string(i))) << "accepted score of P" << i << " lost";
    std::cout << accepted.size() << " of " << players << " scores accepted before the kill, " << stored.size()
              << " stored\n";
}

// ---- profile -------------------------------------------------------------------------------

TEST_F(ServerTest, TaglinesAreCleanedAndTheStoredOneIsAnswered) {
    auto s = at(50);
    std::string k = keyOf(*s, "Alice");
    // Outer spaces go, control characters are dropped from the middle, and the rest is cut to 20
    // characters: the 24 digits lose their last four, and the SQL text ends at "playe". The
    // literal with \x01 is split in two because a following c would be read as part of the hex
    // escape.
    struct Case {
        std::string sent, stored;
    } cases[] = {
        {"  hi there  ", "hi there"},
        {"a\tb\x01"
         "c",
         "abc"},
        {"123456789012345678901234", "12345678901234567890"},
        {"'; DELETE FROM players;--", "'; DELETE FROM playe"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        {"", ""},
    };
    for (const auto& c : cases) {
        Json j = parse(post(s->port(), "/SetTagline?v=17&k=" + k + "&m=" + percentEncode(c.sent), ""));
        ASSERT_TRUE(j.ok()) << c.sent;
        EXPECT_EQ(j.members(), (std::set<std::string>{"s", "tl"}));
        EXPECT_EQ(j.str("tl"), c.stored);
        // Read back through a second operation, so the reply to SetTagline cannot merely echo a
        // cleaned text that was never stored.
        EXPECT_EQ(parse(get(s->port(), "/GetLeaderboardExtras?n=Alice")).str("t"), c.stored);
    }
    EXPECT_TRUE(parse(post(s->port(), "/SetTagline?v=17&k=" + k + "&m=%ff%fe", "")).refused());  // not UTF-8
    // Far too long a text is refused outright, whereas the 24 characters above were shortened and
    // accepted.
    EXPECT_TRUE(
        parse(post(s->port(), "/SetTagline?v=17&k=" + k + "&m=" + std::string(2000, 'x'), "")).refused());
    EXPECT_TRUE(parse(get(s->port(), "/SetTagline?v=17&k=" + k + "&m=x")).refused());  // POST only
}

TEST_F(ServerTest, ProfilePicturesAreHttpUrlsAndShowInTheLeaderboardExtras) {
    auto s = at(50);
    std::string k = keyOf(*s, "Alice");
    EXPECT_TRUE(
        parse(post(s->port(),
                   "/SetProfileImage?k=" + k + "&url=" + percentEncode("https://img.example.org/a.png"), ""))
            .ok());
    // Two schemes other than http and https, and an https address with a space in it. The picture
    // set before must survive all three, which the lookup below confirms.
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "https://x/a b"}) {
        EXPECT_TRUE(
            parse(post(s->port(), "/SetProfileImage?k=" + k + "&url=" + percentEncode(bad), "")).refused())
            << bad;
    }
    ASSERT_TRUE(signUp(*s, "Bob").ok());
    Json j = parse(get(s->port(), "/GetLeaderboardExtras?n=alice"));
    ASSERT_TRUE(j.ok());
    EXPECT_EQ(j.members(), (std::set<std::string>{"s", "t", "url", "cc"}));
    EXPECT_EQ(j.str("url"), "https://img.example.org/a.png");
    EXPECT_EQ(j.str("cc"), "");
    EXPECT_EQ(parse(get(s->port(), "/GetLeaderboardExtras?n=Bob")).str("url"), "");
    // These values are already escaped and are appended as they stand. %ff decodes to a byte that
    // is not valid UTF-8, and the last one to a name that tries to end an SQL statement.
    for (const char* bad : {"Nobody", "", "%ff", "Robert%27%29%3b%20DROP%20TABLE%20players%3b--"}) {
        EXPECT_TRUE(parse(get(s->port(), std::string("/GetLeaderboardExtras?n=") + bad)).refused()) << bad;
    }
    EXPECT_TRUE(parse(get(s->port(), "/GetLeaderboardExtras?n=Alice")).ok());  // the table is still there
    // Found by fuzzing: without "url" at all the storage was handed no text and failed (500).
    EXPECT_TRUE(parse(post(s->port(), "/SetProfileImage?k=" + k, "")).ok());
    // Leaving out the address clears the picture set earlier; it does not keep the old one.
    EXPECT_EQ(parse(get(s->port(), "/GetLeaderboardExtras?n=Alice")).str("url"), "");
}

// ---- friends, bans, reports ----------------------------------------------------------------

TEST_F(ServerTest, FriendsAndTaglineBans) {
    auto s = at(50);
    std::string k = keyOf(*s, "Alice");
    std::string bob = keyOf(*s, "Bob");
    keyOf(*s, "Carol");
    ASSERT_TRUE(parse(post(s->port(), "/SetTagline?v=17&k=" + bob + "&m=bobs", "")).ok());
    // Alice's key is built in, so each call acts for her. The name is escaped here, which lets the
    // empty string be passed like any other.
    auto call = [&](const std::string& op, const std::string& f) {
        return parse(get(s->port(), "/" + op + "?k=" + k + "&f=" + percentEncode(f)));
    };
    EXPECT_TRUE(call("AddFriendByName", "Carol").ok());
    EXPECT_TRUE(call("AddFriendByName", "bob").ok());
    // In turn: already a friend, added before as "bob"; the player herself; a name nobody has; and
    // no name at all.
    for (const char* bad : {"Bob", "Alice", "Nobody", ""})
        EXPECT_TRUE(call("AddFriendByName", bad).refused()) << bad;
    Json f = parse(get(s->port(), "/GetFriends?k=" + k));
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.members(), (std::set<std::string>{"s", "f"}));
    ASSERT_EQ(f.doc["f"].Size(), 2u);
    // Carol was added first but Bob is listed first, so the order follows the names and not the
    // time of adding.
    EXPECT_STREQ(f.doc["f"][0].GetString(), "Bob");
    EXPECT_STREQ(f.doc["f"][1].GetString(), "Carol");

    Json d = call("GetFriendData", "Bob");
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.members(), (std::set<std::string>{"s", "tl", "c", "bs"}));
    EXPECT_EQ(d.str("tl"), "bobs");
    EXPECT_EQ(d.num("bs"), 0);
    EXPECT_TRUE(call("GetFriendData", "Nobody").refused());

    EXPECT_TRUE(call("RemoveFriend", "Carol").ok());
    // Removing someone who is no longer in the list is refused, not quietly accepted. The ban
    // operations below behave the same way.
    EXPECT_TRUE(call("RemoveFriend", "Carol").refused());
    EXPECT_EQ(parse(get(s->port(), "/GetFriends?k=" + k)).doc["f"].Size(), 1u);

    EXPECT_TRUE(call("AddTaglineBanByName", "Carol").ok());
    EXPECT_TRUE(call("AddTaglineBanByName", "Carol").refused());
    EXPECT_TRUE(call("AddTaglineBanByName", "Alice").refused());
    // Two operations give the same list in the same member, so both are held to the same
    // expectations.
    for (const char* op : {"GetTaglineBans", "GetTaglineBanData"}) {
        Json b = parse(get(s->port(), std::string("/") + op + "?k=" + k));
        ASSERT_TRUE(b.ok()) << op;
        ASSERT_EQ(b.doc["f"].Size(), 1u) << op;
        EXPECT_STREQ(b.doc["f"][0].GetString(), "Carol");
    }
    EXPECT_TRUE(call("RemoveTaglineBan", "Carol").ok());
    EXPECT_TRUE(call("RemoveTaglineBan", "Carol").refused());
    // Bob's lists are his own.
    EXPECT_EQ(parse(get(s->port(), "/GetFriends?k=" + bob)).doc["f"].Size(), 0u);
}

// The second report of Bob's name is refused, while one about his tagline is a different kind and
// still goes through. An unknown kind, oneself and an unknown player are refused too.
TEST_F(ServerTest, OneReportPerPlayerTargetAndKind) {
    auto s = at(50);
    std::string k = keyOf(*s, "Alice");
    keyOf(*s, "Bob");
    auto report = [&](const std::string& name, const std::string& bad) {
        return parse(get(s->port(), "/ReportPlayer?k=" + k + "&name=" + percentEncode(name) + "&bad=" + bad));
    };
    EXPECT_TRUE(report("Bob", "name").ok());
    EXPECT_TRUE(report("Bob", "name").refused());
    EXPECT_TRUE(report("Bob", "tagline").ok());
    EXPECT_TRUE(report("Bob", "face").refused());
    EXPECT_TRUE(report("Alice", "name").refused());
    EXPECT_TRUE(report("Nobody", "name").refused());
}

TEST_F(ServerTest, WritesPerPlayerAreLimited) {
    ServerProcess s(db, secret, offsetForSecond(50),
                    {"--signins-per-minute", "0", "--writes-per-minute", "1"});
    std::string k = keyOf(s, "Alice");
    int limited = 0;
    // Only the writes answered with 429 are counted. If the 25 posts finish before the allowance
    // grows, 25 - 20 = 5 are limited; if one more is granted meanwhile, it is 4.
    for (int i = 0; i < 25; ++i) {
        if (post(s.port(), "/SetTagline?v=17&k=" + k + "&m=t" + std::to_string(i), "").status == 429)
            ++limited;
    }
    EXPECT_GE(limited, 4);  // a burst of 20, then about one a minute
    EXPECT_LE(limited, 5);
}

// ---- hostile input -------------------------------------------------------------------------

TEST_F(ServerTest, NamesThatLookLikeSqlOrAreTooLongOrNotUtf8) {
    auto s = at(50);
    const std::string sqlName = "Robert'); DROP--";
    Json j = signUp(*s, sqlName);
    ASSERT_TRUE(j.ok());
    EXPECT_EQ(j.str("n"), sqlName);
    EXPECT_TRUE(parse(get(s->port(), "/GetLeaderboardExtras?n=" + percentEncode(sqlName))).ok());
    // One case for each rule: 25 characters is too long, the second is not UTF-8, the third begins
    // with a space and the last contains a line break.
    for (const std::string& bad :
         {std::string(25, 'n'), std::string("\xff\xfe"), std::string(" lead"), std::string("a\nb")}) {
        Json r = parse(post(s->port(), "/SignIn", "n=" + percentEncode(bad) + "&e=a%40b.org&p=password1"));
        EXPECT_TRUE(r.refused()) << bad;
    }
    // The accepted name keeps working, the others left nothing behind.
    EXPECT_TRUE(signUp(*s, "Robert'); DROP--").ok());
    // Sign-in creates unknown names, so a refused one is looked up afterwards to show that no
    // player was left behind under it.
    EXPECT_TRUE(parse(get(s->port(), "/GetLeaderboardExtras?n=" + std::string(25, 'n'))).refused());
}

// Nobody can pass for another player by changing the case of a letter in any script, by
// look-alike letters or by characters that show nothing; taglines get the invisible rule too.
TEST_F(ServerTest, NamesThatOnlyLookLikeATakenOneAreRefused) {
    auto s = at(50);
    ASSERT_TRUE(signUp(*s, "\xc3\x89mile").ok());  // Émile
    ASSERT_TRUE(signUp(*s, "Bill").ok());
    // Each name is paired with a fragment of the expected message. A refusal for the wrong reason,
    // for instance a look-alike reported as taken, therefore fails.
    struct Case {
        std::string name;
        std::string says;
    } cases[] = {
        {"\xc3\xa9MILE", "taken"},               // éMILE
        {"E\xcc\x81MILE", "taken"},              // É written as E and an accent
        {"BiII", "looks too much like"},         // capital i for small L
        {"B\xd1\x96ll", "looks too much like"},  // a Cyrillic і
        {"Bob\xe2\x80\x8b", "invisible"},        // a zero-width space
        {"\xe2\x80\xae"
         "eliB",
         "direction-changing"},  // right-to-left override
    };
    for (const Case& c : cases) {
        // create=1 asks for a new player. Without it, a name that differs only in case would count
        // as a sign-in of the existing one, as the request after the loop shows.
        Json r = parse(post(s->port(), "/SignIn",
                            "n=" + percentEncode(c.name) + "&e=x%40example.org&p=password1&create=1"));
        ASSERT_TRUE(r.refused()) << c.name;
        EXPECT_NE(r.str("msg").find(c.says), std::string::npos) << c.name << ": " << r.str("msg");
        EXPECT_FALSE(r.has("proof"));
    }
    // Signing in under another case of the name is signing in as that player.
    const std::string m = percentEncode(mail("\xc3\x89mile"));
    Json again =
        parse(post(s->port(), "/SignIn", "n=" + percentEncode("\xc3\xa9MILE") + "&e=" + m + "&p=password1"));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.str("n"), "\xc3\x89mile");

    std::string k = keyOf(*s, "Bill");
    // The bytes between the words are U+200F, a right-to-left mark that displays nothing.
    Json t =
        parse(post(s->port(), "/SetTagline?v=17&k=" + k + "&m=" + percentEncode("hi\xe2\x80\x8fthere"), ""));
    ASSERT_TRUE(t.refused());
    EXPECT_NE(t.str("msg").find("invisible"), std::string::npos);
    // A heart followed by U+FE0F, which selects its emoji form. That character shows nothing by
    // itself either but belongs to ordinary emoji, so the rule has to let it through.
    EXPECT_TRUE(
        parse(post(s->port(),
                   "/SetTagline?v=17&k=" + k + "&m=" + percentEncode("\xe2\x9d\xa4\xef\xb8\x8f go"), ""))
            .ok());
}

TEST_F(ServerTest, UnescapedUtf8InTheQueryIsTakenAsTheGameSendsIt) {
    // The game's escaping leaves the bytes of multi-byte characters as they are.
    auto s = at(50);
    ASSERT_TRUE(signUp(*s, "J\xc3\xbcrgen").ok());
    // Written out by hand so that the two bytes of the ü reach the server exactly as they are,
    // without percent-encoding on the way.
    HttpReply r = rawRequest(
        s->port(),
        "GET /GetLeaderboardExtras?n=J\xc3\xbcrgen HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(parse(r).ok()) << r.body;
}

TEST_F(ServerTest, MalformedHttpIsRefusedAndTheServerCarriesOn) {
    auto s = at(50);
    // The statuses tell the kinds of trouble apart: 400 for a request that cannot be read
    // reliably, 431 for the header's size, 413 for the body's, 404 for the path and 405 for the
    // method. The last three ask for the connection to be closed; the others leave that to the
    // server.
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    } cases[] = {
        {"garbage", "HELLO\r\n\r\n", 400},
        {"two lengths",
         "POST /PostScore HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
        {"length with chunked",
         "POST /PostScore HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nTransfer-Encoding: "
         "chunked\r\n\r\n0\r\n\r\n",
         400},
        {"huge header", "GET /GetGame HTTP/1.1\r\nHost: x\r\nX-A: " + std::string(20000, 'a') + "\r\n\r\n",
         431},
        {"huge body",
         "POST /PostScore HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'a'),
         413},
        {"control byte in target", std::string("GET /GetGame?k=\x01 HTTP/1.1\r\nHost: x\r\n\r\n"), 400},
        {"broken escape", "GET /GetLeaderboardExtras?n=%zz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         400},
        {"unknown path", "GET /etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
        {"wrong method", "DELETE /GetGame HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405},
    };
    for (const auto& c : cases) {
        HttpReply r = rawRequest(s->port(), c.bytes);
        EXPECT_EQ(r.status, c.status) << c.what;
        // Errors below the level of the operations must still carry the usual JSON refusal, so a
        // client can read each reply in the same way.
        Json j = parse(r);
        EXPECT_TRUE(j.refused()) << c.what << ": " << r.body;
    }
    EXPECT_TRUE(parse(get(s->port(), "/client/time")).ok());
    // The same process has taken every case above, and it must still end normally.
    EXPECT_EQ(s->stop(), 0);
}

// Sends the bytes on one connection and returns all the server sends until it closes.
std::string everythingAnswered(int port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string all;
    // A failed connect or a short send skips the reading and returns an empty string, which the
    // caller's checks then report.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
        char buf[4096];
        // recv() gives 0 when the server closes and -1 on an error, and both end the loop. The
        // last request in the bytes should therefore ask for Connection: close, or this waits
        // until the server's idle time-out.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
            all.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return all;
}

// HEAD gets the head without the body, so the next reply on the connection is read whole; an
// HTTP/1.1 request without exactly one Host is refused; a body over the limit gets its 413 even
// while the client is still sending it.
TEST_F(ServerTest, HttpByTheBook) {
    auto s = at(50);
    // One connection: HEAD of the configuration, HEAD of an operation (405), then a GET.
    const std::string bytes =
        everythingAnswered(s->port(),
                           "HEAD /client/ggs HTTP/1.1\r\nHost: x\r\n\r\n"
                           "HEAD /GetGame?k= HTTP/1.1\r\nHost: x\r\n\r\n"
                           "GET /client/time HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // Takes the stream apart at the blank lines. After the head of each HEAD reply the very next
    // bytes must be "HTTP/" again. The third reply belongs to the GET and does have a body, so the
    // loop looks for its content and stops there.
    std::vector<std::string> heads;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find("\r\n\r\n", at);
        if (end == std::string::npos) break;
        heads.push_back(bytes.substr(at, end - at));
        at = end + 4;
        if (heads.size() == 3) {
            EXPECT_NE(bytes.substr(at).find("\"t\":"), std::string::npos) << "the GET's body follows";
            break;
        }
        EXPECT_EQ(bytes.compare(at, 5, "HTTP/"), 0)
            << "a body after the head of a HEAD: " << bytes.substr(at, 40);
    }
    // Also stops the test before heads is indexed if the stream held fewer than three replies.
    ASSERT_EQ(heads.size(), 3u) << bytes;
    EXPECT_EQ(heads[0].rfind("HTTP/1.1 200", 0), 0u) << heads[0];
    EXPECT_EQ(heads[0].find("Content-Length: 0"), std::string::npos) << "the length GET would have";
    EXPECT_EQ(heads[1].rfind("HTTP/1.1 405", 0), 0u) << heads[1];
    EXPECT_EQ(heads[2].rfind("HTTP/1.1 200", 0), 0u) << heads[2];

    // The Host rule applies to HTTP/1.1 only: an HTTP/1.0 request without one is answered
    // normally.
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    } hosts[] = {
        {"no Host", "GET /client/time HTTP/1.1\r\nConnection: close\r\n\r\n", 400},
        {"two Hosts", "GET /client/time HTTP/1.1\r\nHost: a\r\nHost: b\r\nConnection: close\r\n\r\n", 400},
        {"HTTP/1.0 without Host", "GET /client/time HTTP/1.0\r\n\r\n", 200},
    };
    for (const Case& c : hosts) {
        HttpReply r = rawRequest(s->port(), c.bytes);
        EXPECT_EQ(r.status, c.status) << c.what;
        Json j = parse(r);
        if (c.status == 400 && j.has("msg")) {
            EXPECT_NE(j.str("msg").find("Host"), std::string::npos) << c.what;
        }
    }

    // A body over the limit: the 413 comes while the client is still sending, and the server
    // goes on reading what it sends (up to a bound) and then closes in order. Closing with the
    // rest unread would reset the connection, and a client's stack may then drop the 413.
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(s->port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // 300000 bytes are announced, but only 20000 now and five times 20000 later are sent,
        // 120000 in all. The body is never complete, so the 413 has to come from the announced
        // length.
        const std::string head = "POST /PostScore HTTP/1.1\r\nHost: x\r\nContent-Length: 300000\r\n\r\n";
        const std::string part(20000, 'a');
        // With MSG_NOSIGNAL, sending on a connection the server has reset returns an error that
        // the assertion can report. Without it, SIGPIPE would end the whole test program.
        ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
        ASSERT_EQ(::send(fd, part.data(), part.size(), MSG_NOSIGNAL), static_cast<ssize_t>(part.size()));
        std::string got;
        char buf[4096];
        // Reads until the closing brace of the JSON body. Waiting for the end of the stream
        // instead would hide whether the reply came while the body was still incomplete.
        while (got.find("}") == std::string::npos) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(got.rfind("HTTP/1.1 413", 0), 0u) << got;
        EXPECT_NE(got.find("too large"), std::string::npos) << got;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the server has closed its side
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(::send(fd, part.data(), part.size(), MSG_NOSIGNAL), static_cast<ssize_t>(part.size()))
                << "the rest of the body is still taken, not reset";
        ::shutdown(fd, SHUT_WR);
        // The last result of recv() tells the two endings apart: 0 is an orderly close, -1 an
        // error such as a reset connection.
        ssize_t end = 0;
        while ((end = ::recv(fd, buf, sizeof buf, 0)) > 0) {}
        EXPECT_EQ(end, 0) << "an orderly close, not a reset: " << std::strerror(errno);
        ::close(fd);
    }
    // Each operation's own body limit holds for a declared length: a replay bigger than the
    // common limit is read (and judged on what it says), any other body that size is refused.
    struct BodyCase {
        const char* target;
        std::size_t size;
        bool tooLarge;
    } bodies[] = {
        {"/PostReplay", 20000, false}, {"/PostReplay", 90000, false},   {"/PostReplay", 100000, true},
        {"/PostScore", 9000, true},    {"/PostScore?k=x", 20000, true},
    };
    // The body is six bytes longer than the listed size, because "k=x&r=" comes first. So 90006
    // bytes are within the limit for /PostReplay and 100006 are not, while 9006 are already too
    // many for /PostScore, with or without a query.
    for (const BodyCase& c : bodies) {
        HttpReply r = post(s->port(), c.target, "k=x&r=" + std::string(c.size, 'a'));
        // Only 413 counts as too large. The accepted sizes may well be refused for what they
        // contain, as "k=x" names no player.
        EXPECT_EQ(r.status == 413, c.tooLarge)
            << c.target << " " << c.size << ": " << r.status << " " << r.body;
    }
    EXPECT_TRUE(parse(get(s->port(), "/client/time")).ok());
}

// ---- connections ---------------------------------------------------------------------------

TEST_F(ServerTest, KeepsConnectionsAliveAndClosesIdleOnes) {
    // With the idle limit at 300 ms, the server's close comes well inside the three seconds
    // allowed below.
    ServerProcess s(db, secret, offsetForSecond(50), {"--read-timeout-ms", "300"});
    std::string two =
        "GET /client/time HTTP/1.1\r\nHost: x\r\n\r\nGET /GetGame?k= HTTP/1.1\r\nHost: x\r\n\r\n";
    // Both replies come on one connection; the server then closes it once idle.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(s.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Both requests leave in one send and neither asks for the connection to be closed, so the
    // second must wait its turn in the server's buffer instead of being lost.
    ASSERT_EQ(::send(fd, two.data(), two.size(), 0), static_cast<ssize_t>(two.size()));
    std::string all;
    char buf[4096];
    auto start = std::chrono::steady_clock::now();
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) all.append(buf, static_cast<std::size_t>(n));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    std::size_t replies = 0;
    // Stepping one character past each match keeps the search from finding the same reply again.
    for (std::size_t p = 0; (p = all.find("HTTP/1.1 200", p)) != std::string::npos; ++p) ++replies;
    EXPECT_EQ(replies, 2u);
    EXPECT_LT(waited, 3.0);  // closed by the idle time-out, not by us
}

TEST_F(ServerTest, ConnectionsPerAddressAreCapped) {
    ServerProcess s(db, secret, offsetForSecond(50), {"--max-connections-per-address", "3"});
    std::vector<int> fds;
    for (int i = 0; i < 3; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(s.port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // The three sockets send nothing and are kept open, so they hold all the places this
        // address has.
        fds.push_back(fd);
    }
    // connect() succeeds as soon as the kernel has finished the handshake, which can be before the
    // server has accepted and counted the connection. Without this pause the next request might
    // still find a free place.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The fourth is told why before it is closed, not reset.
    for (int attempt = 0; attempt < 3; ++attempt) {
        HttpReply r = get(s.port(), "/client/time");
        EXPECT_EQ(r.status, 503) << "attempt " << attempt << ": " << r.head;
        EXPECT_TRUE(parse(r).refused()) << r.body;
        EXPECT_NE(r.head.find("Connection: close"), std::string::npos) << r.head;
    }
    for (int fd : fds) ::close(fd);
    // Gives the server time to notice the closed sockets and free their places before the address
    // is tried again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(get(s.port(), "/client/time").status, 200);
}

TEST_F(ServerTest, StopsCleanlyOnSigterm) {
    auto s = at(50);
    int idle = ::socket(AF_INET, SOCK_STREAM, 0);  // an idle keep-alive connection must not hold it up
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(s->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(idle, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    auto start = std::chrono::steady_clock::now();
    // The idle connection is still open at this point. Waiting for it to finish by itself would
    // break the three-second limit checked next.
    EXPECT_EQ(s->stop(), 0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
    ::close(idle);
    // Read after stop(), when the process has written its last line.
    std::ifstream log(s->logPath());
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("event=stopped"), std::string::npos);
}

}  // namespace

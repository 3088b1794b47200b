// The game's operations, independent of the HTTP machinery: a request (method, path, query,
// body, peer) in, a JSON reply out. Every refusal is a JSON object with "s" other than "OK" and
// a "msg"; nothing here throws to the caller except on a bug.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/src/ChangeStamps.h"
#include "server/src/Clock.h"
#include "server/src/Crypto.h"
#include "server/src/KeyReader.h"
#include "server/src/PendingReply.h"
#include "server/src/RateLimiter.h"
#include "server/src/ReplyCache.h"
#include "server/src/ScoreWriter.h"
#include "server/src/WorkPool.h"
#include "server/storage/ReplayStore.h"
#include "server/storage/Storage.h"

namespace lustrax::server {

constexpr int CLIENT_PROTOCOL = 17;

struct ApiOptions {
    std::vector<std::string> publicUrls;  // base URLs, e.g. "http://127.0.0.1:8080"
    std::int64_t proofLifetimeMs = 10 * 60 * 1000;
    int keysPerPlayer = 8;                           // devices a player stays signed in on
    double writeBurst = 20, writesPerMinute = 60;    // per player
    double reportBurst = 5, reportsPerMinute = 2;    // per player
    double signInBurst = 10, signInsPerMinute = 10;  // per address
    // How long a cached GetLeaderboardExtras or GetResults reply, a player's figures for
    // CheckUser, or the player a client key belongs to, is served (0: no cache). It is the bound on how late another instance's change
    // shows here; this instance's own changes drop the affected entries at once.
    std::int64_t replyCacheMs = 2000;
    // Password hashing (SignIn) runs on this many threads (0: half the cores) with at most this
    // many sign-ins waiting; one more is answered 503 at once.
    int hashThreads = 0;
    std::size_t hashQueue = 0;  // 0: 8 per hashing thread
    // Where PostReplay keeps the games' recorded inputs for lustrax-verify; none: refused.
    ReplayStore* replays = nullptr;
    // Only the scores lustrax-verify verified count beyond a game's own board: the all-time
    // board and each player's best, the rating and so the league. SubmitScore raises nothing.
    // Off unless a verifier runs, or boards and ratings would stand still.
    bool verifiedScores = false;
    // CheckUser and PostScore whose key is not kept in memory wait for the key reader, which reads
    // the keys of many such requests with one storage call, instead of reading theirs on the I/O
    // thread (lustrax-server's default: faster on both back ends; on PostgreSQL an I/O thread
    // would wait for each round trip).
    bool batchedKeyReads = false;
    std::size_t keyReaderThreads = 0;  // 0: one per core this process may run on, at most 4
};

struct ApiRequest {
    std::string_view method;  // "GET", "POST", ...
    std::string_view path;    // without the query
    std::string_view query;   // after '?', still escaped
    std::string_view body;
    std::string peer;  // the client's address, for per-address limits
};

struct ApiResponse;
using PendingReply = Pending<ApiResponse>;

struct ApiResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::string op;      // the operation's name for the metrics and the access log
    bool ok = false;     // "s" was "OK"
    bool error = false;  // the server failed (storage), not the client
    // Set when the reply comes later (a score waits for its commit); the rest is then unused.
    std::shared_ptr<PendingReply> pending;
};

class Api {
public:
    // Who the caller must be, checked before the handler runs.
    enum class KeyMode {
        None,          // takes no key
        GuestAllowed,  // takes "k" but needs no player: a guest's empty key is as good as any
        Optional,      // without "k" anonymous; a "k" that is given must be a valid key
        Required,      // a valid "k"
        SignInProof,   // a valid "proof" from SignIn for the player named "n"
    };
    // The checks every call of an operation passes, in this order, before its handler runs.
    struct Policy {
        bool version = false;  // "v" must be CLIENT_PROTOCOL
        KeyMode key = KeyMode::None;
        bool writeLimit = false;  // counts against the player's write limit
        bool scorePost = false;   // results are not cached while one of these is running
        bool figures = false;     // the handler reads the caller's figures: a key looked up in the
                                  // storage brings them along in the same read
    };
    struct Call;
    // One operation: its name in the path and the configuration, the method the game sends
    // ("" takes GET and POST), its policy and its handler. The configuration lists them in this
    // order.
    struct Route {
        std::string_view name;
        std::string_view method;
        Policy policy;
        ApiResponse (*handle)(Api&, Call&);
    };
    static const std::vector<Route>& routes();

    Api(Storage& storage, Secret secret, Clock clock, ApiOptions options);
    // The reply, or one with `pending` set that is fulfilled later from another thread.
    ApiResponse handle(const ApiRequest& request);
    // Returns once every reply still pending has been fulfilled.
    void flush() {
        if (reader_) reader_->flush();  // before the writer: a PostScore whose key was read posts to it
        hashing_.flush();
        writer_.flush();
    }
    // The base URLs the configuration lists; call before serving.
    void setPublicUrls(std::vector<std::string> urls);

    // The league rule: 0 ("Unrated") below 5 games, then 1..5 by the rating.
    static int leagueFor(std::int64_t games, std::int64_t rating);
    // The rating: the average score of the newest 50 games.
    static std::int64_t ratingOf(const std::vector<std::int64_t>& recentScores);

private:
    ApiResponse dispatch(Call& call);
    // The policy's refusal, or nullopt with call.player set as the key mode says (or, for a key
    // the key reader is to read, call.keyHashToRead, and the checks after the key still to run).
    std::optional<ApiResponse> admit(const Policy& policy, Call& call);
    // The policy's checks that need the caller: the write limit.
    std::optional<ApiResponse> admitCaller(const Policy& policy, Call& call);
    // A request waiting for the key reader, and what runs once its key is read.
    struct Parked;
    ApiResponse parkUntilKeyRead(const Route& route, Call& call);
    void resume(Parked& parked, KeyReader::Found* found);
    // The key reader's batch: the keys' players and figures read with one storage call, and kept.
    std::vector<KeyReader::Found> readKeys(std::span<const std::string_view> keyHashes);
    // The caller's player and figures when both are kept in memory.
    bool keptWithFigures(const std::string& keyHash, Call& call);
    ApiResponse config();
    ApiResponse signIn(Call& call);
    ApiResponse renewSignIn(Call& call, std::string_view name, std::string_view token);
    ApiResponse signOut(Call& call);
    ApiResponse signedIn(const Player& player, std::int64_t nowMs, const std::string& renewal);
    // SignIn's part on the hashing pool: the password hashed or checked, the player registered.
    struct PasswordSignIn {
        std::string name, email, password, country;
        bool create = false;
        std::int64_t nowMs = 0;
    };
    ApiResponse signInWithPassword(const PasswordSignIn& in);
    ApiResponse readiness();
    // GET /boards and /boards/player?n=: the boards and a profile as HTML pages.
    ApiResponse webPage(Call& call);
    ApiResponse newUser(Call& call);
    ApiResponse getGame(Call& call);
    ApiResponse checkUser(Call& call);
    ApiResponse setTagline(Call& call);
    ApiResponse setProfileImage(Call& call);
    ApiResponse listChange(Call& call, ListKind kind, bool add);
    ApiResponse getList(Call& call, ListKind kind);
    ApiResponse getFriendData(Call& call);
    ApiResponse leaderboardExtras(Call& call);
    ApiResponse reportPlayer(Call& call);
    ApiResponse postScore(Call& call);
    ApiResponse postReplay(Call& call);
    ApiResponse getResults(Call& call);
    ApiResponse submitScore(Call& call);
    ApiResponse getAllTimeBoard(Call& call);

    std::optional<ApiResponse> authenticate(Call& call, bool withFigures);
    // The player of a client key's hash, from memory while fresh; nullopt for an unknown key.
    // With `figures`, a key read from the storage brings the player's figures along into it.
    std::optional<Player> playerByKey(const std::string& keyHash, std::int64_t nowMs,
                                      std::optional<PlayerStats>* figures);
    // The caller's figures: those its key brought along, else figures().
    PlayerStats callerFigures(Call& call);
    std::optional<ApiResponse> checkSignInProof(Call& call);
    static int leagueOf(const PlayerStats& s);
    // The player's totals and newest games, from memory while fresh; where only verified scores
    // count, the best and the newest games (and so the rating) are the verified ones.
    PlayerStats figures(std::int64_t playerId, std::int64_t nowMs);
    PlayerStats storedFigures(std::int64_t playerId);
    // Where only verified scores count: the best and the newest games made the verified ones.
    void countVerifiedOnly(std::int64_t playerId, PlayerStats& s);
    // The all-time board and a player's place on it, from verified scores where only they count.
    std::vector<AllTimeRow> allTimeRows();
    std::optional<AllTimeRank> allTimePlace(std::int64_t playerId);
    bool verifiedOnly() const { return options_.verifiedScores && options_.replays; }
    // A profile member that shows in the extras, the results or a kept key's player changed on
    // this instance.
    void profileChanged(const Player& player);

    Storage& storage_;
    Secret secret_;
    Clock clock_;
    ApiOptions options_;
    std::string configReply_;
    RateLimiter writes_;
    RateLimiter reports_;
    RateLimiter signIns_;
    ReplyCache extras_{20000};                    // by nameKey
    ReplyCache results_{256};                     // by "game/league"
    ExpiringCache<PlayerStats> figures_{100000};  // by player id
    // The players of client keys checked a moment ago, by the key's hash.
    struct KeptKey {
        Player player;
        std::uint64_t ticket = 0;  // of changes_, taken before the storage was read
    };
    ExpiringCache<KeptKey> keys_{100000};
    ChangeStamps changes_;  // keys dropped and profiles changed here
    std::atomic<int> postsInFlight_{0};
    // Last: they call back into the members above until they have stopped (the key reader's
    // callbacks post to the writer, so it stops first).
    ScoreWriter writer_;
    WorkPool hashing_;
    std::unique_ptr<KeyReader> reader_;  // with batchedKeyReads
};

}  // namespace lustrax::server

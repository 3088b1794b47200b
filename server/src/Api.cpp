// The operations. Each handler validates its input, refuses early with a message, then acts.
//
// Sections: helpers | routing | configuration and time | sign-in and NewUser | GetGame |
// CheckUser | profile | friends and bans | reports | scores and results | all-time board |
// league rule
#include "server/src/Api.h"

#include <sodium.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "server/src/Log.h"
#include "server/src/Names.h"
#include "server/src/Schedule.h"
#include "server/src/Text.h"
#include "server/src/WebBoards.h"

namespace lustrax::server {

// ---- helpers ------------------------------------------------------------------------------

struct Api::Call {
    const ApiRequest& request;
    Params params;
    std::int64_t nowMs;
    std::string op;
    std::optional<Player> player;        // the caller, as the route's key mode establishes it
    std::optional<PlayerStats> figures;  // the caller's, when its key brought them along
    std::shared_ptr<void> inFlight;      // held while a score post is on its way to the storage
    std::string keyHashToRead;           // the caller's key, for the key reader to read

    // The caller, for a route whose key mode requires one.
    const Player& me() const {
        if (!player)
            throw std::logic_error("the route " + op + " reads a caller its key mode does not require");
        return *player;
    }

    std::string_view get(std::string_view name) const {
        auto it = params.find(name);
        return it == params.end() ? std::string_view() : std::string_view(it->second);
    }
    bool has(std::string_view name) const { return params.count(name) > 0; }
};

namespace {

constexpr int RESULTS_LIMIT = 100;
constexpr int HISTORY = 50;
// A score is plausible up to 12 points per crushed gem (the best a powerup gives, with the
// 20 % level bonus) plus a margin; 83 seconds of play cannot crush more than this many gems.
constexpr std::int64_t MAX_GEMS = 6000;
constexpr std::int64_t POINTS_PER_GEM = 12;
constexpr std::int64_t POINTS_MARGIN = 100;

ApiResponse ok(std::string body) {
    ApiResponse r;
    r.body = std::move(body);
    r.ok = true;
    return r;
}

ApiResponse refuse(std::string_view msg, int status = 200, std::string_view s = "Error") {
    ApiResponse r;
    r.status = status;
    r.body = JsonObject().str("s", s).str("msg", msg).done();
    return r;
}

// The database failed (gone, locked, full): nothing was done, and the same request can be sent
// again once it is back, which needs no restart.
ApiResponse unavailable() {
    ApiResponse r =
        refuse("The game's database is not answering; please try again in a moment.", 503, "Unavailable");
    r.error = true;
    return r;
}

ApiResponse expiredSignIn() {
    return refuse("Your sign-in has expired; please sign in again.", 200, "Unauthorized");
}

// What `run` answers, or the refusal for what it threw: the storage failed, or a bug.
template <typename Run>
ApiResponse answerOf(std::string_view op, Run&& run) {
    try {
        return run();
    } catch (const StorageError& e) {
        logLine(LogLevel::Error, "event=storage_error op=" + logValue(op) + " error=" + logValue(e.what()));
        return unavailable();
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, "event=handler_error op=" + logValue(op) + " error=" + logValue(e.what()));
        ApiResponse r = refuse("The server could not do this now; please try again.", 500);
        r.error = true;
        return r;
    }
}

constexpr int ALL_TIME_LIMIT = 100;
// The most one game can score under the same plausibility rule as PostScore.
constexpr std::int64_t MAX_SCORE = MAX_GEMS * POINTS_PER_GEM + POINTS_MARGIN;

}  // namespace

const std::vector<Api::Route>& Api::routes() {
    using K = KeyMode;
    const Policy open{};
    const Policy guest{false, K::GuestAllowed};
    const Policy player{false, K::Required};
    const Policy change{false, K::Required, true};
    static const std::vector<Route> table = {
        // The game's seventeen.
        {"CheckUser",
         "GET",
         {true, K::Required, false, false, true},
         [](Api& a, Call& c) { return a.checkUser(c); }},
        {"NewUser", "GET", {false, K::SignInProof}, [](Api& a, Call& c) { return a.newUser(c); }},
        {"GetGame", "GET", guest, [](Api& a, Call& c) { return a.getGame(c); }},
        {"SetTagline", "POST", {true, K::Required, true}, [](Api& a, Call& c) { return a.setTagline(c); }},
        {"SetProfileImage", "POST", change, [](Api& a, Call& c) { return a.setProfileImage(c); }},
        {"AddFriendByName", "GET", change,
         [](Api& a, Call& c) { return a.listChange(c, ListKind::Friends, true); }},
        {"RemoveFriend", "GET", change,
         [](Api& a, Call& c) { return a.listChange(c, ListKind::Friends, false); }},
        {"GetFriends", "GET", player, [](Api& a, Call& c) { return a.getList(c, ListKind::Friends); }},
        {"GetFriendData", "GET", player, [](Api& a, Call& c) { return a.getFriendData(c); }},
        {"GetLeaderboardExtras", "GET", open, [](Api& a, Call& c) { return a.leaderboardExtras(c); }},
        {"AddTaglineBanByName", "GET", change,
         [](Api& a, Call& c) { return a.listChange(c, ListKind::TaglineBans, true); }},
        {"GetTaglineBanData", "GET", player,
         [](Api& a, Call& c) { return a.getList(c, ListKind::TaglineBans); }},
        {"GetTaglineBans", "GET", player,
         [](Api& a, Call& c) { return a.getList(c, ListKind::TaglineBans); }},
        {"RemoveTaglineBan", "GET", change,
         [](Api& a, Call& c) { return a.listChange(c, ListKind::TaglineBans, false); }},
        {"ReportPlayer", "GET", player, [](Api& a, Call& c) { return a.reportPlayer(c); }},
        {"PostScore",
         "POST",
         {false, K::Required, true, true, true},
         [](Api& a, Call& c) { return a.postScore(c); }},
        {"GetResults", "GET", open, [](Api& a, Call& c) { return a.getResults(c); }},
        // A posted score's game inputs, for the verifier.
        {"PostReplay", "POST", change, [](Api& a, Call& c) { return a.postReplay(c); }},
        // The desktop sign-in endpoint.
        {"SignIn", "POST", open, [](Api& a, Call& c) { return a.signIn(c); }},
        {"SignOut", "POST", open, [](Api& a, Call& c) { return a.signOut(c); }},
        // The platform leaderboard; SubmitScore is a form POST, or a GET for the simplest clients.
        {"SubmitScore", "", change, [](Api& a, Call& c) { return a.submitScore(c); }},
        {"GetAllTimeBoard",
         "GET",
         {false, K::Optional},
         [](Api& a, Call& c) { return a.getAllTimeBoard(c); }},
    };
    return table;
}

Api::Api(Storage& storage, Secret secret, Clock clock, ApiOptions options)
    : storage_(storage),
      secret_(std::move(secret)),
      clock_(clock),
      options_(std::move(options)),
      writes_(options_.writeBurst, options_.writesPerMinute),
      reports_(options_.reportBurst, options_.reportsPerMinute),
      signIns_(options_.signInBurst, options_.signInsPerMinute),
      writer_(storage_),
      hashing_(options_.hashThreads, options_.hashQueue) {
    if (options_.batchedKeyReads)
        reader_ = std::make_unique<KeyReader>(
            [this](std::span<const std::string_view> keyHashes) { return readKeys(keyHashes); },
            options_.keyReaderThreads);
    setPublicUrls(options_.publicUrls);
}

void Api::setPublicUrls(std::vector<std::string> urls) {
    options_.publicUrls = std::move(urls);
    JsonObject doc;
    doc.str("s", "OK");
    auto list = [&](std::string_view op) {
        std::vector<std::string> out;
        for (const auto& base : options_.publicUrls) out.push_back(base + "/" + std::string(op));
        return out;
    };
    for (const Route& route : routes()) doc.strings(route.name, list(route.name));
    configReply_ = doc.done();
}

// ---- routing ------------------------------------------------------------------------------

ApiResponse Api::handle(const ApiRequest& request) {
    std::int64_t now = clock_.nowMs();
    std::string_view path = request.path;
    ApiResponse r;
    std::string op = path.size() > 1 ? std::string(path.substr(1)) : std::string();
    // HEAD reads like GET here; the HTTP layer leaves the body out.
    const bool read = request.method == "GET" || request.method == "HEAD";
    if (path == "/client/ggs") {
        if (!read) {
            r = refuse("Use GET.", 405);
        } else {
            r = config();
        }
        r.op = "config";
        return r;
    }
    // For load balancers and supervisors: the process answers; the database answers too.
    if (path == "/healthz" || path == "/readyz") {
        if (!read) {
            r = refuse("Use GET.", 405);
        } else {
            r = path == "/healthz" ? ok(JsonObject().str("s", "OK").done()) : readiness();
        }
        r.op = path.substr(1);
        return r;
    }
    if (path == "/client/time") {
        r = read ? ok(JsonObject().str("s", "OK").num("t", now).done()) : refuse("Use GET.", 405);
        r.op = "time";
        return r;
    }
    auto params = parseParams(request.query);
    if (params && request.method == "POST" && !request.body.empty()) {
        // Form values; a value in the query wins over the same name in the body.
        auto form = parseParams(request.body);
        if (!form) {
            params.reset();
        } else {
            params->merge(*form);
        }
    }
    if (!params) {
        r = refuse("The request is not properly escaped.", 400);
        r.op = "malformed";
        return r;
    }
    Call call{request, std::move(*params), now, op, std::nullopt, std::nullopt, nullptr, {}};
    const bool page = path == "/boards" || path == "/boards/player";
    if (page) call.op = op = "boards";
    r = answerOf(op, [&] { return page ? webPage(call) : dispatch(call); });
    if (r.op.empty()) r.op = op;
    return r;
}

ApiResponse Api::dispatch(Call& call) {
    std::string_view method = call.request.method;
    const auto& table = routes();
    auto route = std::find_if(table.begin(), table.end(), [&](const Route& r) { return r.name == call.op; });
    if (route == table.end()) {
        ApiResponse r = refuse("No such operation.", 404);
        r.op = "other";
        return r;
    }
    if (route->method.empty()) {
        if (method != "GET" && method != "POST") return refuse("Use GET or POST.", 405);
    } else if (method != route->method) {
        return refuse("Use " + std::string(route->method) + ".", 405);
    }
    // Results are not cached while a post is on its way to the storage (one that read the clock
    // just before the window closed may commit after it). The last holder of the token, the
    // call or the writer's callback, ends the count.
    if (route->policy.scorePost) {
        ++postsInFlight_;
        call.inFlight = std::shared_ptr<void>(nullptr, [this](void*) { --postsInFlight_; });
    }
    if (auto refusal = admit(route->policy, call)) return *refusal;
    if (!call.keyHashToRead.empty()) return parkUntilKeyRead(*route, call);
    return route->handle(*this, call);
}

std::optional<ApiResponse> Api::admit(const Policy& policy, Call& call) {
    if (policy.version && call.get("v") != std::to_string(CLIENT_PROTOCOL))
        return refuse("Please update the game.", 200, "Outdated");
    switch (policy.key) {
        case KeyMode::None:
        case KeyMode::GuestAllowed:
            break;
        case KeyMode::Optional:
            if (call.get("k").empty()) break;
            [[fallthrough]];
        case KeyMode::Required:
            if (auto refusal = authenticate(call, policy.figures)) return refusal;
            break;
        case KeyMode::SignInProof:
            if (auto refusal = checkSignInProof(call)) return refusal;
            break;
    }
    if (!call.keyHashToRead.empty()) return std::nullopt;  // the rest once the key is read
    return admitCaller(policy, call);
}

std::optional<ApiResponse> Api::admitCaller(const Policy& policy, Call& call) {
    // Every change counts, refused or not.
    if (policy.writeLimit && !writes_.allow("p" + std::to_string(call.me().id), call.nowMs))
        return refuse("Too many changes; please wait a minute.", 429);
    return std::nullopt;
}

std::optional<ApiResponse> Api::authenticate(Call& call, bool withFigures) {
    std::string_view key = call.get("k");
    if (key.empty()) return refuse("Please sign in first.", 200, "Unauthorized");
    if (looksLikeClientKey(key)) {
        std::string keyHash = hashClientKey(key);
        if (withFigures && reader_ && !keptWithFigures(keyHash, call)) {
            call.keyHashToRead = std::move(keyHash);
            return std::nullopt;
        }
        if (!call.player)
            call.player = playerByKey(keyHash, call.nowMs, withFigures ? &call.figures : nullptr);
    }
    if (!call.player) return expiredSignIn();
    return std::nullopt;
}

bool Api::keptWithFigures(const std::string& keyHash, Call& call) {
    if (options_.replyCacheMs <= 0) return false;
    auto hit = keys_.find(keyHash, call.nowMs);
    if (!hit || changes_.changedSince(hit->player.id, hit->ticket)) return false;
    auto figures = figures_.find(std::to_string(hit->player.id), call.nowMs);
    if (!figures) return false;
    call.player = std::move(hit->player);
    call.figures = std::move(*figures);
    return true;
}

// ---- keys read in batches -----------------------------------------------------------------

// What a request waiting for its key keeps: its own copy of the request (the HTTP side's is
// gone once handle() returns), its call and where its reply goes.
struct Api::Parked {
    Parked(const ApiRequest& r, Call& from, const Route& route)
        : method(r.method),
          path(r.path),
          query(r.query),
          body(r.body),
          request{method, path, query, body, r.peer},
          call{request,      std::move(from.params),   from.nowMs, std::move(from.op), std::nullopt,
               std::nullopt, std::move(from.inFlight), {}},
          route(route) {}
    std::string method, path, query, body;
    ApiRequest request;
    Call call;
    const Route& route;
    std::shared_ptr<PendingReply> pending = std::make_shared<PendingReply>();
};

ApiResponse Api::parkUntilKeyRead(const Route& route, Call& call) {
    auto parked = std::make_shared<Parked>(call.request, call, route);
    ApiResponse later;
    later.pending = parked->pending;
    reader_->post(std::move(call.keyHashToRead),
                  [this, parked](KeyReader::Found* found) { resume(*parked, found); });
    return later;
}

// On the key reader's thread: the checks after the key and the handler, as handle() runs them.
void Api::resume(Parked& parked, KeyReader::Found* found) {
    Call& call = parked.call;
    ApiResponse r = answerOf(call.op, [&] {
        if (!found) return unavailable();  // the storage failed: nothing was done
        if (!*found) return expiredSignIn();
        call.player = std::move((*found)->player);
        call.figures = std::move((*found)->stats);
        if (auto refusal = admitCaller(parked.route.policy, call)) return *refusal;
        return parked.route.handle(*this, call);
    });
    if (r.op.empty()) r.op = call.op;
    if (r.pending) {
        // A score: its reply comes once its batch is on the disk.
        r.pending->then([outer = parked.pending](ApiResponse later) { outer->fulfil(std::move(later)); });
        return;
    }
    parked.pending->fulfil(std::move(r));
}

std::vector<KeyReader::Found> Api::readKeys(std::span<const std::string_view> keyHashes) {
    const std::int64_t nowMs = clock_.nowMs();
    const bool cached = options_.replyCacheMs > 0;
    // Taken before the read, as playerByKey takes them.
    std::vector<std::uint64_t> kept;
    if (cached) {
        kept.reserve(keyHashes.size());
        for (std::string_view h : keyHashes) kept.push_back(keys_.ticket(h));
    }
    const std::uint64_t ticket = changes_.ticket();
    const std::uint64_t figuresTicket = figures_.anyTicket();
    std::vector<KeyReader::Found> found = storage_.findPlayersAndStatsByKeyHashes(keyHashes, HISTORY);
    for (std::size_t i = 0; i < found.size() && i < keyHashes.size(); ++i) {
        if (!found[i]) continue;
        Storage::KeyedPlayer& both = *found[i];
        countVerifiedOnly(both.player.id, both.stats);
        if (!cached) continue;
        figures_.putUnlessInvalidated(std::to_string(both.player.id), both.stats, nowMs,
                                      nowMs + options_.replyCacheMs, figuresTicket);
        keys_.put(keyHashes[i], KeptKey{both.player, ticket}, nowMs, nowMs + options_.replyCacheMs, kept[i]);
    }
    return found;
}

// The proof names the player it was made for; "n" must be that player's name.
std::optional<ApiResponse> Api::checkSignInProof(Call& call) {
    std::string_view proof = call.get("proof");
    if (proof.empty()) return refuse("Please sign in first.", 200, "Unauthorized");
    const auto unconfirmed = [] {
        return refuse("The sign-in could not be confirmed; please sign in again.", 200, "Unauthorized");
    };
    auto claims = checkProof(secret_, proof, call.nowMs);
    if (!claims || claims->nameKey != nameKey(call.get("n"))) return unconfirmed();
    call.player = storage_.findPlayerById(claims->playerId);
    if (!call.player || nameKey(call.player->name) != claims->nameKey) return unconfirmed();
    return std::nullopt;
}

// A key dropped or a profile changed here shows at once (both stamp the player), one through another
// instance once the entry expires. An unknown key is looked up every time, so a key just issued by
// another instance works at once.
std::optional<Player> Api::playerByKey(const std::string& keyHash, std::int64_t nowMs,
                                       std::optional<PlayerStats>* figures) {
    const bool cached = options_.replyCacheMs > 0;
    if (cached) {
        if (auto hit = keys_.find(keyHash, nowMs); hit && !changes_.changedSince(hit->player.id, hit->ticket))
            return std::move(hit->player);
    }
    const std::uint64_t kept = cached ? keys_.ticket(keyHash) : 0;
    const std::uint64_t ticket = changes_.ticket();
    const std::uint64_t figuresTicket = figures_.anyTicket();
    std::optional<Player> player;
    if (figures) {
        if (auto both = storage_.findPlayerAndStatsByKeyHash(keyHash, HISTORY)) {
            player = std::move(both->player);
            countVerifiedOnly(player->id, both->stats);
            if (cached)
                figures_.putUnlessInvalidated(std::to_string(player->id), both->stats, nowMs,
                                              nowMs + options_.replyCacheMs, figuresTicket);
            *figures = std::move(both->stats);
        }
    } else {
        player = storage_.findPlayerByKeyHash(keyHash);
    }
    if (player && cached)
        keys_.put(keyHash, KeptKey{*player, ticket}, nowMs, nowMs + options_.replyCacheMs, kept);
    return player;
}

PlayerStats Api::callerFigures(Call& call) {
    if (call.figures) return *call.figures;
    return figures(call.me().id, call.nowMs);
}

void Api::profileChanged(const Player& player) {
    changes_.changed(player.id);
    extras_.invalidate(nameKey(player.name));
    // A results board shows the current taglines and countries; changes are rare, boards cheap.
    results_.clear();
}

int Api::leagueOf(const PlayerStats& s) { return leagueFor(s.games, ratingOf(s.recentScores)); }

// A player's figures change only with a score, and a score stored here drops them at once (before
// its "OK" goes out); one stored through another instance shows once the entry expires.
PlayerStats Api::figures(std::int64_t playerId, std::int64_t nowMs) {
    if (options_.replyCacheMs <= 0) return storedFigures(playerId);
    const std::string key = std::to_string(playerId);
    if (auto hit = figures_.find(key, nowMs)) return std::move(*hit);
    std::uint64_t ticket = figures_.ticket(key);
    PlayerStats s = storedFigures(playerId);
    figures_.put(key, s, nowMs, nowMs + options_.replyCacheMs, ticket);
    return s;
}

PlayerStats Api::storedFigures(std::int64_t playerId) {
    PlayerStats s = storage_.stats(playerId, HISTORY);
    countVerifiedOnly(playerId, s);
    return s;
}

void Api::countVerifiedOnly(std::int64_t playerId, PlayerStats& s) {
    if (!verifiedOnly()) return;
    // The games played and their totals stay the posted ones (they are no one's ranking).
    VerifiedFigures v = options_.replays->verifiedFigures(playerId, HISTORY);
    s.bestScore = v.bestScore;
    s.bestGems = v.bestGems;
    s.recentScores = std::move(v.recentScores);
}

std::vector<AllTimeRow> Api::allTimeRows() {
    return verifiedOnly() ? options_.replays->verifiedBoard(ALL_TIME_LIMIT)
                          : storage_.allTimeBoard(ALL_TIME_LIMIT);
}

std::optional<AllTimeRank> Api::allTimePlace(std::int64_t playerId) {
    return verifiedOnly() ? options_.replays->verifiedRank(playerId) : storage_.allTimeRank(playerId);
}

// ---- configuration ------------------------------------------------------------------------

ApiResponse Api::config() { return ok(configReply_); }

// ---- sign-in and NewUser ------------------------------------------------------------------

// POST /SignIn with the form n, e, p: registers the name with an Argon2id password on first use
// (with create=1 only then), otherwise checks the password. Answers a proof that NewUser takes
// as "proof" and a new renewal token, which replaces the player's earlier one. With n and renew
// instead of the password it trades the stored token for a fresh proof.
ApiResponse Api::signIn(Call& call) {
    if (!signIns_.allow(call.request.peer, call.nowMs))
        return refuse("Too many sign-ins; please wait a minute.", 429);
    // Stored and compared in NFC, the form the game's text field types.
    const std::string name = toNfc(call.get("n"));
    std::string_view email = call.get("e"), password = call.get("p");
    if (auto bad = checkName(name)) return refuse(*bad);
    std::string_view renewal = call.get("renew");
    if (!renewal.empty() && password.empty()) return renewSignIn(call, name, renewal);
    if (auto bad = checkEmail(email)) return refuse(*bad);
    if (password.size() < 8 || password.size() > 128)
        return refuse("The password needs 8 to 128 characters.");
    // Hashing takes tens of milliseconds and 64 MiB: on a few threads of their own, and a rush
    // beyond their short queue is told so at once rather than left waiting.
    PasswordSignIn in{std::string(name),         std::string(email), std::string(password), "",
                      call.get("create") == "1", call.nowMs};
    if (auto c = normaliseCountry(call.get("c"))) in.country = *c;
    auto pending = std::make_shared<PendingReply>();
    bool queued = hashing_.submit([this, pending, in = std::move(in)] {
        ApiResponse reply;
        try {
            reply = signInWithPassword(in);
        } catch (const StorageError& e) {
            logLine(LogLevel::Error, "event=storage_error op=SignIn error=" + logValue(e.what()));
            reply = unavailable();
        } catch (const std::exception& e) {
            logLine(LogLevel::Error, "event=handler_error op=SignIn error=" + logValue(e.what()));
            reply = refuse("The server could not do this now; please try again.", 500);
            reply.error = true;
        }
        reply.op = "SignIn";
        pending->fulfil(std::move(reply));
    });
    if (!queued)
        return refuse("Too many players are signing in right now; please try again in a moment.", 503,
                      "Busy");
    ApiResponse later;
    later.pending = std::move(pending);
    return later;
}

ApiResponse Api::signInWithPassword(const PasswordSignIn& in) {
    const std::string wrong = "Wrong name, e-mail address or password.";
    std::optional<Account> account = storage_.findAccountByName(in.name);
    if (account && in.create) return refuse("This name is taken. If it is yours, use Sign in.");
    if (!account) {
        // Only new names: players registered before this rule keep theirs.
        if (auto bad = checkVisibleName(in.name)) return refuse(*bad);
        NewPlayer np{in.name, in.email, hashPassword(in.password), in.country, in.nowMs};
        if (auto created = storage_.createPlayer(np)) {
            logLine(LogLevel::Info, "event=registered player=" + std::to_string(created->id));
            account = Account{*created, np.passwordHash};
        } else {
            account = storage_.findAccountByName(in.name);  // registered a moment ago by someone else
            // No player of this name, yet it cannot be made: another player's looks the same.
            if (!account)
                return refuse("This name looks too much like another player's; please choose another.");
            if (in.create) return refuse("This name is taken. If it is yours, use Sign in.");
            if (!verifyPassword(account->passwordHash, in.password)) return refuse(wrong);
        }
    } else if (nameKey(account->player.email) != nameKey(in.email) ||
               !verifyPassword(account->passwordHash, in.password)) {
        return refuse(wrong);
    }
    std::string token = newRenewalToken();
    storage_.setRenewalHash(account->player.id, hashClientKey(token), in.nowMs);
    return signedIn(account->player, in.nowMs, token);
}

// A token is good until the next sign-in with the password or a SignOut with it.
ApiResponse Api::renewSignIn(Call& call, std::string_view name, std::string_view token) {
    const char* again = "Please sign in again.";
    if (token.size() > 128) return refuse(again);
    std::optional<Player> player = storage_.findPlayerByRenewalHash(hashClientKey(token));
    if (!player || nameKey(player->name) != nameKey(name)) return refuse(again);
    logLine(LogLevel::Info, "event=sign_in_renewed player=" + std::to_string(player->id));
    return signedIn(*player, call.nowMs, "");
}

ApiResponse Api::signedIn(const Player& player, std::int64_t nowMs, const std::string& renewal) {
    std::string proof = makeProof(secret_, player.id, player.name, nowMs + options_.proofLifetimeMs);
    JsonObject reply;
    reply.str("s", "OK")
        .str("proof", proof)
        .str("n", player.name)
        .str("e", player.email)
        .str("url", player.imageUrl);
    if (!renewal.empty()) reply.str("renew", renewal);
    return ok(reply.done());
}

// POST /SignOut with the form renew: the token stops working. Answers "OK" whether or not it
// still did, so the answer tells nobody which tokens exist.
ApiResponse Api::signOut(Call& call) {
    std::string_view token = call.get("renew");
    if (token.empty() || token.size() > 128) return refuse("Nothing to sign out.");
    if (storage_.dropRenewalHash(hashClientKey(token))) logLine(LogLevel::Info, "event=signed_out");
    return ok(JsonObject().str("s", "OK").done());
}

// ---- the boards on the web ----------------------------------------------------------------

ApiResponse Api::webPage(Call& call) {
    if (call.request.method != "GET") return refuse("Use GET.", 405);
    ApiResponse r;
    r.ok = true;
    r.contentType = "text/html; charset=utf-8";
    if (call.request.path == "/boards") {
        std::int64_t game = resultsGame(cyclePoint(call.nowMs));
        std::vector<web::LeagueBoard> leagues;
        for (int league = 0; league <= 5; ++league)
            leagues.push_back({league, storage_.results(game, league, RESULTS_LIMIT)});
        r.body = web::boardsPage(allTimeRows(), game, leagues);
        return r;
    }
    std::string_view name = call.get("n");
    std::optional<Player> player =
        name.empty() || name.size() > 256 ? std::nullopt : storage_.findPlayerByName(name);
    if (!player) {
        r.status = 404;
        r.ok = false;
        r.body = web::noSuchPlayerPage(name.size() > 256 ? std::string_view() : name);
        return r;
    }
    web::Profile profile{*player, figures(player->id, call.nowMs)};
    profile.rating = ratingOf(profile.stats.recentScores);
    profile.league = leagueFor(profile.stats.games, profile.rating);
    if (auto rank = allTimePlace(player->id)) profile.allTimeRank = rank->rank;
    r.body = web::profilePage(profile);
    return r;
}

ApiResponse Api::readiness() {
    try {
        if (storage_.schemaVersion() > 0) return ok(JsonObject().str("s", "OK").done());
    } catch (const std::exception& e) {
        logLine(LogLevel::Warn, "event=not_ready error=" + logValue(e.what()));
    }
    return refuse("The database does not answer.", 503, "Unavailable");
}

ApiResponse Api::newUser(Call& call) {
    std::string_view name = call.get("n"), email = call.get("e");
    if (!signIns_.allow(call.request.peer, call.nowMs))
        return refuse("Too many sign-ins; please wait a minute.", 429);
    if (auto bad = checkName(name)) return refuse(*bad);
    if (auto bad = checkEmail(email)) return refuse(*bad);
    std::optional<Player>& p = call.player;
    if (nameKey(p->email) != nameKey(email)) return refuse("The e-mail address does not match this player.");
    if (auto c = normaliseCountry(call.get("c")); c && *c != p->country) {
        storage_.setCountry(p->id, *c);
        profileChanged(*p);
        p->country = *c;
    }
    std::string key = newClientKey();
    storage_.addKeyHash(p->id, hashClientKey(key), call.nowMs, options_.keysPerPlayer);
    changes_.changed(p->id);  // the player's oldest key may have been dropped
    PlayerStats s = figures(p->id, call.nowMs);
    logLine(LogLevel::Info, "event=signed_in player=" + std::to_string(p->id));
    return ok(JsonObject()
                  .str("s", "OK")
                  .str("k", key)
                  .str("n", p->name)
                  .str("e", p->email)
                  .str("tl", p->tagline)
                  .str("c", p->country)
                  .num("rn", leagueFor(s.games, ratingOf(s.recentScores)))
                  .num("ts", s.totalScore)
                  .done());
}

// ---- GetGame ------------------------------------------------------------------------------

ApiResponse Api::getGame(Call& call) {
    // Everybody gets the seed, guests (empty key) included: it only has to be secret before its
    // game, and it is handed out only for the running or the next game.
    CyclePoint p = cyclePoint(call.nowMs);
    std::int64_t game = seedGame(p);
    // {"s":"OK","board":" is 19 characters, so the digits sit at offsets 19..35.
    std::string body = "{\"s\":\"OK\",\"board\":\"" + boardSeed(secret_, game) + "\"";
    body += ",\"g\":" + std::to_string(game) + ",\"cs\":" + std::to_string(p.second) + "}";
    return ok(std::move(body));
}

// ---- CheckUser ----------------------------------------------------------------------------

ApiResponse Api::checkUser(Call& call) {
    const Player& p = call.me();
    PlayerStats s = callerFigures(call);
    std::int64_t rating = ratingOf(s.recentScores);
    return ok(JsonObject()
                  .str("s", "OK")
                  .num("av", rating)
                  .num("bs", s.bestScore)
                  .num("bc", s.bestGems)
                  .num("ts", s.totalScore)
                  .num("tc", s.totalGems)
                  .num("tg", s.games)
                  .nums("ma", s.recentScores)
                  .str("tl", p.tagline)
                  .num("rn", leagueFor(s.games, rating))
                  .done());
}

// ---- profile ------------------------------------------------------------------------------

ApiResponse Api::setTagline(Call& call) {
    const Player& p = call.me();
    std::string_view raw = call.get("m");
    if (raw.size() > 1024) return refuse("The tagline is too long.");
    auto tagline = cleanTagline(raw);
    if (!tagline) return refuse("The tagline is not valid text.");
    if (auto bad = checkVisibleTagline(*tagline)) return refuse(*bad);
    storage_.setTagline(p.id, *tagline);
    profileChanged(p);
    return ok(JsonObject().str("s", "OK").str("tl", *tagline).done());
}

ApiResponse Api::setProfileImage(Call& call) {
    const Player& p = call.me();
    std::string_view url = call.get("url");
    if (!isAcceptableImageUrl(url)) return refuse("The picture address is not an http or https address.");
    storage_.setImageUrl(p.id, url);
    profileChanged(p);
    return ok(JsonObject().str("s", "OK").done());
}

ApiResponse Api::leaderboardExtras(Call& call) {
    std::string_view name = call.get("n");
    if (auto bad = checkName(name)) return refuse(*bad);
    // Every client of a league asks for the same hundred players right after the results.
    const bool cached = options_.replyCacheMs > 0;
    std::string key = cached ? nameKey(name) : std::string();
    if (cached) {
        if (auto hit = extras_.find(key, call.nowMs)) return ok(std::move(*hit));
    }
    std::uint64_t ticket = cached ? extras_.ticket(key) : 0;
    auto p = storage_.findPlayerByName(name);
    if (!p) return refuse("No player of that name.");
    std::string body =
        JsonObject().str("s", "OK").str("t", p->tagline).str("url", p->imageUrl).str("cc", p->country).done();
    if (cached) extras_.put(key, body, call.nowMs, call.nowMs + options_.replyCacheMs, ticket);
    return ok(std::move(body));
}

// ---- friends and bans ---------------------------------------------------------------------

ApiResponse Api::listChange(Call& call, ListKind kind, bool add) {
    const Player& me = call.me();
    std::string_view name = call.get("f");
    if (auto bad = checkName(name)) return refuse(*bad);
    auto other = storage_.findPlayerByName(name);
    if (!other) return refuse("There is no player named " + std::string(name) + ".");
    const bool friends = kind == ListKind::Friends;
    if (other->id == me.id) {
        return refuse(friends ? "You cannot add yourself as a friend." : "You cannot hide your own tagline.");
    }
    if (add) {
        if (!storage_.addToList(kind, me.id, other->id)) {
            return refuse(other->name +
                          (friends ? " is already your friend." : "'s tagline is already hidden."));
        }
    } else if (!storage_.removeFromList(kind, me.id, other->id)) {
        return refuse(other->name + (friends ? " is not your friend." : "'s tagline is not hidden."));
    }
    return ok(JsonObject().str("s", "OK").done());
}

ApiResponse Api::getList(Call& call, ListKind kind) {
    const Player& me = call.me();
    return ok(JsonObject().str("s", "OK").strings("f", storage_.list(kind, me.id)).done());
}

ApiResponse Api::getFriendData(Call& call) {
    std::string_view name = call.get("f");
    if (auto bad = checkName(name)) return refuse(*bad);
    auto other = storage_.findPlayerByName(name);
    if (!other) return refuse("There is no player named " + std::string(name) + ".");
    PlayerStats s = storage_.stats(other->id, 0);
    return ok(JsonObject()
                  .str("s", "OK")
                  .str("tl", other->tagline)
                  .str("c", other->country)
                  .num("bs", s.bestScore)
                  .done());
}

// ---- reports ------------------------------------------------------------------------------

ApiResponse Api::reportPlayer(Call& call) {
    const Player& me = call.me();
    std::string_view kind = call.get("bad");
    if (kind != "name" && kind != "tagline") return refuse("Say what is reported: bad=name or bad=tagline.");
    std::string_view name = call.get("name");
    if (auto bad = checkName(name)) return refuse(*bad);
    auto other = storage_.findPlayerByName(name);
    if (!other) return refuse("There is no player named " + std::string(name) + ".");
    if (other->id == me.id) return refuse("You cannot report yourself.");
    if (!reports_.allow("p" + std::to_string(me.id), call.nowMs))
        return refuse("Too many reports; please wait a while.", 429);
    Report rep{me.id, other->id, std::string(kind), kind == "name" ? other->name : other->tagline,
               call.nowMs};
    if (!storage_.addReport(rep)) return refuse("You have already reported this.");
    logLine(LogLevel::Info, "event=report reporter=" + std::to_string(me.id) +
                                " target=" + std::to_string(other->id) + " kind=" + std::string(kind));
    return ok(JsonObject().str("s", "OK").done());
}

// ---- scores and results -------------------------------------------------------------------

ApiResponse Api::postScore(Call& call) {
    const Player& me = call.me();
    auto score = parseInt(call.get("s"));
    auto gems = parseInt(call.get("ac"));
    if (!score || !gems) return refuse("The score and the gem count must be whole numbers.");
    if (*gems < 0 || *gems > MAX_GEMS || *score < 0 || *score > *gems * POINTS_PER_GEM + POINTS_MARGIN) {
        logLine(LogLevel::Warn, "event=implausible_score player=" + std::to_string(me.id) +
                                    " score=" + std::to_string(*score) + " gems=" + std::to_string(*gems));
        return refuse("This score is not possible.");
    }
    CyclePoint p = cyclePoint(call.nowMs);
    std::int64_t game = postingGame(p);
    if (game < 0)
        return refuse("Scores are taken only right after a game, until its results are out.", 200, "Closed");
    if (auto c = normaliseCountry(call.get("c")); c && *c != me.country) {
        storage_.setCountry(me.id, *c);
        profileChanged(me);
    }
    // The league the player was in when the game was played, so the score lands on the board the
    // client asks for at 130.
    ScoreEntry e{me.id, game, *score, *gems, leagueOf(callerFigures(call)), call.nowMs};
    // The reply waits for the batch the score is committed in.
    auto pending = std::make_shared<PendingReply>();
    writer_.post(e,
                 [this, pending, game, id = me.id, inFlight = call.inFlight](std::optional<RecordResult> r) {
                     ApiResponse reply;
                     if (!r) {
                         reply = unavailable();  // not stored: the game posts it again
                     } else if (*r == RecordResult::Duplicate) {
                         reply = refuse("A score for this game was already posted.", 200, "Duplicate");
                     } else {
                         figures_.invalidate(std::to_string(id));
                         reply = ok(JsonObject().str("s", "OK").num("g", game).done());
                     }
                     reply.op = "PostScore";
                     pending->fulfil(std::move(reply));
                 });
    ApiResponse later;
    later.pending = std::move(pending);
    return later;
}

// ---- PostReplay -----------------------------------------------------------------------------

// POST with the form k, g (the game number) and r (the game's recorded inputs in base64): kept
// beside the player's posted score of that game until lustrax-verify has played it again. The
// stream is the game's own format; the server only keeps it.
ApiResponse Api::postReplay(Call& call) {
    if (!options_.replays) return refuse("Replays are not kept on this server.", 200, "Closed");
    auto game = parseInt(call.get("g"));
    if (!game) return refuse("The game number must be a whole number.");
    const std::string_view text = call.get("r");
    std::string stream(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    if (text.empty() ||
        sodium_base642bin(reinterpret_cast<unsigned char*>(stream.data()), stream.size(), text.data(),
                          text.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return refuse("The replay is not in base64.");
    stream.resize(length);
    switch (options_.replays->put(call.me().id, *game, stream, call.nowMs)) {
        case ReplayPut::NoScore:
            return refuse("There is no score of yours for that game.", 200, "NoScore");
        case ReplayPut::Duplicate:
            return refuse("The replay of this game was already posted.", 200, "Duplicate");
        case ReplayPut::Kept:
            break;
    }
    return ok(JsonObject().str("s", "OK").done());
}

ApiResponse Api::getResults(Call& call) {
    auto league = parseInt(call.get("r"));
    if (!league || *league < 0 || *league > 5) return refuse("Unknown league.");
    std::int64_t game = resultsGame(cyclePoint(call.nowMs));
    // Once the game's posting window has closed its scores are final, so a board can be served
    // from memory for a short while (the names, taglines and countries are current ones).
    // During the window, and while a post of this instance is still being stored, it is not.
    const std::int64_t closedMs = cycleSecondMs(game, POST_LAST + 1);
    const bool cached = options_.replyCacheMs > 0 && call.nowMs >= closedMs && postsInFlight_.load() == 0;
    std::string key = cached ? std::to_string(game) + "/" + std::to_string(*league) : std::string();
    if (cached) {
        if (auto hit = results_.find(key, call.nowMs)) return ok(std::move(*hit));
    }
    std::uint64_t ticket = cached ? results_.ticket(key) : 0;
    // A score the verifier found out leaves the board as soon as that is known.
    const std::vector<std::string> found =
        options_.replays ? options_.replays->mismatchedNames(game) : std::vector<std::string>();
    std::vector<ResultRow> rows =
        storage_.results(game, static_cast<int>(*league), RESULTS_LIMIT + static_cast<int>(found.size()));
    std::erase_if(rows, [&](const ResultRow& r) {
        return std::find(found.begin(), found.end(), r.name) != found.end();
    });
    if (rows.size() > static_cast<size_t>(RESULTS_LIMIT)) rows.resize(RESULTS_LIMIT);
    std::vector<std::string> names, taglines, countries;
    std::vector<std::int64_t> scores, gems;
    names.reserve(rows.size());
    taglines.reserve(rows.size());
    countries.reserve(rows.size());
    scores.reserve(rows.size());
    gems.reserve(rows.size());
    for (auto& r : rows) {
        names.push_back(std::move(r.name));
        taglines.push_back(std::move(r.tagline));
        countries.push_back(std::move(r.country));
        scores.push_back(r.score);
        gems.push_back(r.gems);
    }
    // The parallel array "s" is the scores: this reply has no status member. The game reads "u"
    // to tell a board from a refusal.
    std::string body = JsonObject()
                           .strings("u", names)
                           .nums("s", scores)
                           .strings("t", taglines)
                           .nums("tc", gems)
                           .strings("c", countries)
                           .num("g", game)
                           .done();
    if (cached && postsInFlight_.load() == 0)
        results_.put(key, body, call.nowMs, call.nowMs + options_.replyCacheMs, ticket);
    return ok(std::move(body));
}

// ---- all-time board -----------------------------------------------------------------------

// k, s: keeps the player's best. Answers the best ("bs") and its rank ("rk").
ApiResponse Api::submitScore(Call& call) {
    const Player& me = call.me();
    auto score = parseInt(call.get("s"));
    if (!score) return refuse("The score must be a whole number.");
    if (*score < 0 || *score > MAX_SCORE) {
        logLine(LogLevel::Warn, "event=implausible_score op=SubmitScore player=" + std::to_string(me.id) +
                                    " score=" + std::to_string(*score));
        return refuse("This score is not possible.");
    }
    // Where only verified scores count, the best is the verified one; a submitted score does not
    // raise it.
    if (!verifiedOnly()) storage_.submitAllTimeScore(me.id, *score, call.nowMs);
    auto rank = allTimePlace(me.id);
    return ok(JsonObject()
                  .str("s", "OK")
                  .num("bs", rank ? rank->score : 0)
                  .num("rk", rank ? rank->rank : 0)
                  .done());
}

// The top 100 by best score: "u" names, "sc" scores, "c" countries. With a key also the caller's
// "rk" (0 when not on the board) and best "bs"; a wrong key is refused like everywhere else.
ApiResponse Api::getAllTimeBoard(Call& call) {
    const std::optional<Player>& me = call.player;
    std::vector<AllTimeRow> rows = allTimeRows();
    std::vector<std::string> names, countries;
    std::vector<std::int64_t> scores;
    for (auto& r : rows) {
        names.push_back(std::move(r.name));
        countries.push_back(std::move(r.country));
        scores.push_back(r.score);
    }
    JsonObject doc;
    doc.str("s", "OK").strings("u", names).nums("sc", scores).strings("c", countries);
    if (me) {
        auto rank = allTimePlace(me->id);
        doc.num("rk", rank ? rank->rank : 0).num("bs", rank ? rank->score : 0);
    }
    return ok(doc.done());
}

// ---- league rule --------------------------------------------------------------------------

std::int64_t Api::ratingOf(const std::vector<std::int64_t>& recent) {
    if (recent.empty()) return 0;
    std::size_t n = std::min<std::size_t>(recent.size(), HISTORY);
    std::int64_t sum =
        std::accumulate(recent.end() - static_cast<std::ptrdiff_t>(n), recent.end(), std::int64_t{0});
    return sum / static_cast<std::int64_t>(n);
}

int Api::leagueFor(std::int64_t games, std::int64_t rating) {
    if (games < 5) return 0;
    static const std::int64_t FLOORS[] = {400, 800, 1400, 2200};  // Silver, Gold, Diamond, Platinum
    int league = 1;
    for (std::int64_t f : FLOORS) {
        if (rating >= f) ++league;
    }
    return league;
}

}  // namespace lustrax::server

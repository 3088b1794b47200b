// The server's request handling: any bytes as what a client sends on one connection. They go
// through the HTTP parser with the server's limits, request after request as on a kept-alive
// connection, and every request is dispatched to the operations on a real SQLite database with
// two signed-up players. Every reply must be a JSON object; a refusal says why ("s" and "msg");
// the server itself must never fail (a storage or handler error is a finding).
//
// Seeds use the fixed client keys and sign-in proof below (see corpus/server_request/).
#include <utility>  // Boost 1.74 asio needs std::exchange declared first

#include <rapidjson/document.h>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzRequire.h"
#include "fuzz/FuzzTemp.h"
#include "server/src/Api.h"
#include "server/src/Crypto.h"
#include "server/src/Log.h"
#include "server/src/Schedule.h"

using fuzzsupport::require;

namespace {

namespace http = boost::beast::http;
using namespace lustrax::server;

// Two players and their client keys; the proof lets "NewUser" sign Ann in on a new device.
const char* const SECRET = "fuzz-secret-fuzz-secret-fuzz-sec";
const char* const KEY_ANN = "0123456789abcdef0123456789abcdef";
const char* const KEY_EMILE = "fedcba9876543210fedcba9876543210";
// A fixed epoch (game 14989680 at cycle second 26) the servers' clocks start from, so that the
// proof in the seeds stays valid.
constexpr std::int64_t BASE_MS = (14989680LL * CYCLE_SECONDS + CYCLE_FIRST) * 1000;
constexpr int HEADER_LIMIT = 8 * 1024, BODY_LIMIT = 8 * 1024;  // as HttpOptions

struct Server {
    std::unique_ptr<Storage> storage;
    // Servers at four points of the cycle (joinable, posting, results, next board), so that the
    // operations bound to the schedule are reachable; an input picks one by its bytes.
    std::vector<std::unique_ptr<Api>> apis;
};

Server* server = nullptr;

std::int64_t systemNowMs() { return Clock(0).nowMs(); }

void checkReply(const ApiResponse& res) {
    require(!res.error);  // a healthy database: the server has no excuse
    require(res.status >= 200 && res.status < 600);
    if (res.contentType != "application/json") return;
    rapidjson::Document doc;
    doc.Parse(res.body.data(), res.body.size());
    require(!doc.HasParseError() && doc.IsObject());
    if (!res.ok) {
        require(doc.HasMember("s") && doc["s"].IsString() && std::string_view(doc["s"].GetString()) != "OK");
        require(doc.HasMember("msg") && doc["msg"].IsString() && doc["msg"].GetStringLength() > 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setLogLevel(LogLevel::Error);
    initCrypto();
    server = new Server();
    const std::string& folder = fuzzsupport::scratchFolder("lustrax-fuzz-server");
    server->storage = openSqliteStorage(folder + "/server.sqlite");
    const std::int64_t now = BASE_MS;
    for (auto [name, key] : {std::pair{"Ann", KEY_ANN}, std::pair{"\xc3\x89mile", KEY_EMILE}}) {
        NewPlayer np{name, std::string(name) == "Ann" ? "ann@example.org" : "emile@example.org",
                     hashPassword("correct horse"), "FR", now};
        auto p = server->storage->createPlayer(np);
        require(p.has_value());
        server->storage->addKeyHash(p->id, hashClientKey(key), now, 8);
    }
    ApiOptions options;
    options.publicUrls = {"http://127.0.0.1:8080"};
    // Writes and reports stay allowed so that the storage paths are reached; sign-ins keep the
    // real limit (each one is an Argon2id hash).
    options.writeBurst = options.reportBurst = 1e12;
    for (int second : {30, 110, 125, 141}) {
        std::int64_t target = BASE_MS + (second - CYCLE_FIRST) * 1000;
        server->apis.push_back(
            std::make_unique<Api>(*server->storage, Secret(SECRET), Clock(target - systemNowMs()), options));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned pick = 0;
    for (size_t i = 0; i < size; ++i) pick = pick * 31 + data[i];
    Api& api = *server->apis[pick % server->apis.size()];

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(HEADER_LIMIT);
        parser.body_limit(BODY_LIMIT);
        parser.eager(true);
        boost::beast::error_code ec;
        std::size_t used = parser.put(boost::asio::buffer(rest.data(), rest.size()), ec);
        rest.remove_prefix(used);
        if (ec == http::error::need_more) {
            parser.put_eof(ec);
            if (ec) return 0;  // the connection ended inside a request: the server just closes
        } else if (ec) {
            return 0;  // refused as malformed, and the connection closes
        }
        if (!parser.is_done()) return 0;
        auto& req = parser.get();
        std::string_view target(req.target().data(), req.target().size());
        std::size_t q = target.find('?');
        ApiRequest ar{
            std::string_view(req.method_string().data(), req.method_string().size()), target.substr(0, q),
            q == std::string_view::npos ? std::string_view() : target.substr(q + 1), req.body(), "127.0.0.1"};
        ApiResponse res = api.handle(ar);
        // A score's reply comes once its batch is committed, on the writer's thread.
        checkReply(res.pending ? res.pending->wait() : res);
        if (!req.keep_alive()) return 0;
    }
    return 0;
}

// Runs the real lustrax-server binary on 127.0.0.1 (any free port) and talks HTTP to it over
// plain sockets; the JSON reader and the per-test folder the HTTP tests share.
#pragma once
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "server/src/Text.h"

namespace lxtest {

struct HttpReply {
    int status = 0;    // 0: no reply (connection closed or failed)
    std::string head;  // status line and headers
    std::string body;
};

// Sends the bytes as they are and reads until the server closes or the reply is complete.
HttpReply rawRequest(int port, const std::string& bytes, int timeoutMs = 5000);
// Sends the bytes as they are (several requests, say) and reads until the server closes: the
// replies in the order they came; a reply cut short comes last with status 0.
std::vector<HttpReply> rawReplies(int port, const std::string& bytes, int timeoutMs = 5000);
HttpReply get(int port, const std::string& target);
HttpReply post(int port, const std::string& target, const std::string& body);

using lustrax::server::percentEncode;

class ServerProcess {
public:
    // extraArgs come after --listen, --db, --secret-file and --clock-offset-ms.
    ServerProcess(const std::string& dbUrl, const std::string& secretFile, std::int64_t clockOffsetMs,
                  std::vector<std::string> extraArgs = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    bool running() const { return pid_ > 0; }
    // SIGTERM, then wait; returns the exit status (or -1 when it did not end in time).
    int stop();
    void kill9();
    const std::string& logPath() const { return logPath_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string logPath_;
};

// The clock offset that puts a server at the given cycle second (plus ms) now; `gamesAhead`
// moves to a later game.
std::int64_t offsetForSecond(int second, int ms = 100, int gamesAhead = 0);
// The game the system clock is in now, and the offset that puts a server in that game's second:
// a test that starts several servers in the same or following games counts from one game, so
// the real clock passing a game boundary meanwhile does not move them.
std::int64_t currentGame();
std::int64_t offsetForGameSecond(std::int64_t game, int second, int ms = 100);
// The server's own clock (GET /client/time), or -1 when it does not answer.
std::int64_t serverNowMs(int port);
// Sleeps until the server's clock reads at least `epochMs`; false when it does not answer.
bool waitForServerClock(int port, std::int64_t epochMs);

// A reply's JSON body; null when the body is not JSON.
struct Json {
    rapidjson::Document doc;
    bool ok() const {
        return doc.IsObject() && doc.HasMember("s") && doc["s"].IsString() && doc["s"] == "OK";
    }
    std::string status() const {
        return doc.IsObject() && doc.HasMember("s") && doc["s"].IsString() ? doc["s"].GetString() : "";
    }
    // A refusal names a status other than "OK" and says why.
    bool refused() const {
        return !ok() && !status().empty() && doc.HasMember("msg") && doc["msg"].IsString() &&
               doc["msg"].GetStringLength() > 0;
    }
    bool has(const char* m) const { return doc.IsObject() && doc.HasMember(m); }
    std::string str(const char* m) const { return doc[m].GetString(); }
    std::int64_t num(const char* m) const { return doc[m].GetInt64(); }
    std::vector<std::string> strings(const char* m) const;
    std::vector<std::int64_t> nums(const char* m) const;
    std::set<std::string> members() const;
};

Json parse(const HttpReply& r);

// Signs a player up through the desktop sign-in and NewUser; returns the NewUser reply, or the
// sign-in's answer when that failed.
Json signUp(int port, const std::string& name, const std::string& email);

// Each test gets a folder of its own under $TMPDIR (<prefix>-<pid>-<test name>) for the database,
// the secret file and the servers' logs; it is kept when the test fails.
class ServerFolderTest : public ::testing::Test {
protected:
    explicit ServerFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dir;
    std::string dbPath;  // the SQLite file
    std::string db;      // the same as the server's --db
    std::string secret;

private:
    std::string prefix_;
};

}  // namespace lxtest

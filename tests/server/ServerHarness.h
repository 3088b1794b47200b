// Runs the real lustrax-server binary on 127.0.0.1 (any free port) and talks HTTP to it over
// plain sockets.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lxtest {

struct HttpReply {
  int status = 0;      // 0: no reply (connection closed or failed)
  std::string head;    // status line and headers
  std::string body;
};

// Sends the bytes as they are and reads until the server closes or the reply is complete.
HttpReply rawRequest(int port, const std::string& bytes, int timeoutMs = 5000);
HttpReply get(int port, const std::string& target);
HttpReply post(int port, const std::string& target, const std::string& body);

// Percent-escapes every byte but letters and digits, as the game's escaping does for the
// characters that matter.
std::string esc(const std::string& text);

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

}  // namespace lxtest

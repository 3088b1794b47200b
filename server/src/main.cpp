// lustrax-server: the command line, the environment, the secret, the storage, then serve.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/src/Api.h"
#include "server/src/DataFolder.h"
#include "server/src/DatabaseLock.h"
#include "server/src/ForwardedFor.h"
#include "server/src/HttpServer.h"
#include "server/src/Log.h"
#include "server/src/Metrics.h"
#include "server/src/ReplayMetrics.h"
#include "server/src/VerifierWatch.h"

using namespace lustrax::server;

namespace {

const char* const VERSION = "lustrax-server 0.1.0";

const char* const USAGE = R"(Usage: lustrax-server [options]
Each option can also be set by the environment variable named after it.

  --listen ADDR:PORT        where to listen (LUSTRAX_LISTEN; default 127.0.0.1:8080; port 0 picks one)
  --db URL                  sqlite:PATH or postgresql://... (LUSTRAX_DB;
                            default sqlite:<data folder>/server.sqlite)
  --public-url URL          a base URL the configuration lists for every operation; repeat for
                            several instances (LUSTRAX_PUBLIC_URL, separated by spaces or commas;
                            default http://<listen address>)
  --secret-file PATH        the seed and sign-in secret; created with permissions 0600 when absent
                            (LUSTRAX_SECRET_FILE; default <data folder>/server.secret)
  --log-level LEVEL         error, warn, info (access log) or debug (LUSTRAX_LOG_LEVEL; default info)
  --threads N               I/O threads (LUSTRAX_THREADS; default one per core, four per core
                            on PostgreSQL)
  --max-connections N       open connections in all (LUSTRAX_MAX_CONNECTIONS; default 20000)
  --max-connections-per-address N   (LUSTRAX_MAX_CONNECTIONS_PER_ADDRESS; default 1000)
  --read-timeout-ms N       time for a whole request, and the idle time of a kept connection
                            (LUSTRAX_READ_TIMEOUT_MS; default 5000)
  --signins-per-minute N    sign-ins per address and minute after a burst of the same size;
                            0 turns the limit off (LUSTRAX_SIGNINS_PER_MINUTE; default 10)
  --writes-per-minute N     writes per player and minute after a burst of 20; 0 turns it off
                            (LUSTRAX_WRITES_PER_MINUTE; default 60)
  --reply-cache-ms N        how long GetLeaderboardExtras and closed games' GetResults replies
                            are served from memory; 0 turns it off (LUSTRAX_REPLY_CACHE_MS;
                            default 2000)
  --key-reads MODE          how CheckUser and PostScore read a key not kept in memory: batched
                            (reader threads read the keys of many requests at once) or direct
                            (each on its I/O thread) (LUSTRAX_KEY_READS; default batched)
  --trusted-proxy ADDR      a reverse proxy whose X-Forwarded-For names the client; repeat for
                            several (LUSTRAX_TRUSTED_PROXY, separated by spaces or commas)
  --hash-threads N          threads that hash sign-in passwords (LUSTRAX_HASH_THREADS;
                            default half the cores)
  --hash-queue N            sign-ins waiting for those threads; more get a 503 at once
                            (LUSTRAX_HASH_QUEUE; default 8 per hashing thread)
  --clock-offset-ms N       added to the system clock, for tests and rehearsals
                            (LUSTRAX_CLOCK_OFFSET_MS; default 0)
  --verified-scores 1       only scores lustrax-verify verified count beyond a game's own
                            board: the all-time board, each player's best and the rating
                            (so the league); SubmitScore raises nothing. For when a verifier
                            pool runs: without one they stand still, and the log says so
                            (LUSTRAX_VERIFIED_SCORES; also --verified-all-time,
                            LUSTRAX_VERIFIED_ALL_TIME; default 0)
  --play-dir DIR            serve the browser build's page from DIR at /play/ (LUSTRAX_PLAY_DIR;
                            scripts/web-build prints it; default: no page)
  --help, --version
The data folder is $XDG_DATA_HOME/lustrax, or ~/.local/share/lustrax.
)";

// The values as given, with the defaults. Numbers stay long long until main() has checked them, so
// that a port of 65537 is refused rather than wrapped to 1 by a narrower type.
struct Settings {
    std::string listen = "127.0.0.1:8080";
    std::string db;
    std::vector<std::string> publicUrls;
    std::vector<std::string> trustedProxies;
    std::string secretFile;
    std::string logLevel = "info";
    long long threads = 0, maxConnections = 20000, maxPerAddress = 1000, readTimeoutMs = 5000;
    long long signinsPerMinute = 10, writesPerMinute = 60, replyCacheMs = 2000;
    long long clockOffsetMs = 0;
    long long verifiedScores = 0;
    std::string playDir;
    std::string keyReads = "batched";  // or "direct"
    long long hashThreads = 0, hashQueue = 0;
};

// An option with one value: its flag, its environment variable, and the setting it fills.
// (--public-url and --trusted-proxy, which repeat, are read apart.)
struct Option {
    const char* flag;
    const char* env;
    // Each entry sets one of these two. assign() tests text first and otherwise uses number
    // unchecked, so an entry with neither would write through a null member pointer.
    std::string Settings::*text = nullptr;
    long long Settings::*number = nullptr;
};

// The environment is applied in this order, so a later entry wins when two fill the same setting:
// LUSTRAX_VERIFIED_SCORES overrides LUSTRAX_VERIFIED_ALL_TIME. Among flags, the last one on the
// command line wins.
const Option OPTIONS[] = {
    {"--listen", "LUSTRAX_LISTEN", &Settings::listen},
    {"--db", "LUSTRAX_DB", &Settings::db},
    {"--secret-file", "LUSTRAX_SECRET_FILE", &Settings::secretFile},
    {"--log-level", "LUSTRAX_LOG_LEVEL", &Settings::logLevel},
    {"--threads", "LUSTRAX_THREADS", nullptr, &Settings::threads},
    {"--max-connections", "LUSTRAX_MAX_CONNECTIONS", nullptr, &Settings::maxConnections},
    {"--max-connections-per-address", "LUSTRAX_MAX_CONNECTIONS_PER_ADDRESS", nullptr,
     &Settings::maxPerAddress},
    {"--read-timeout-ms", "LUSTRAX_READ_TIMEOUT_MS", nullptr, &Settings::readTimeoutMs},
    {"--signins-per-minute", "LUSTRAX_SIGNINS_PER_MINUTE", nullptr, &Settings::signinsPerMinute},
    {"--writes-per-minute", "LUSTRAX_WRITES_PER_MINUTE", nullptr, &Settings::writesPerMinute},
    {"--reply-cache-ms", "LUSTRAX_REPLY_CACHE_MS", nullptr, &Settings::replyCacheMs},
    {"--clock-offset-ms", "LUSTRAX_CLOCK_OFFSET_MS", nullptr, &Settings::clockOffsetMs},
    // The first name of the setting, from when it ruled the all-time board alone.
    {"--verified-all-time", "LUSTRAX_VERIFIED_ALL_TIME", nullptr, &Settings::verifiedScores},
    {"--verified-scores", "LUSTRAX_VERIFIED_SCORES", nullptr, &Settings::verifiedScores},
    {"--play-dir", "LUSTRAX_PLAY_DIR", &Settings::playDir},
    {"--key-reads", "LUSTRAX_KEY_READS", &Settings::keyReads},
    {"--hash-threads", "LUSTRAX_HASH_THREADS", nullptr, &Settings::hashThreads},
    {"--hash-queue", "LUSTRAX_HASH_QUEUE", nullptr, &Settings::hashQueue},
};

// The options that take a list: a flag that repeats, a variable of several values.
struct ListOption {
    const char* flag;
    const char* env;
    std::vector<std::string> Settings::*values;
};

const ListOption LIST_OPTIONS[] = {
    {"--public-url", "LUSTRAX_PUBLIC_URL", &Settings::publicUrls},
    {"--trusted-proxy", "LUSTRAX_TRUSTED_PROXY", &Settings::trustedProxies},
};

// Exits with 2, while a failure at start or while serving makes main() return 1. std::exit does
// not destroy the locals of main(), so this is called only before the storage, the lock and the
// threads exist.
[[noreturn]] void usageError(const std::string& msg) {
    std::fprintf(stderr, "lustrax-server: %s\nTry --help.\n", msg.c_str());
    std::exit(2);
}

// `flag` serves the message alone and may be the name of an environment variable.
long long toNumber(const std::string& flag, const std::string& v) {
    try {
        std::size_t used = 0;
        long long n = std::stoll(v, &used);
        // stoll stops at the first character it cannot use, so the count is compared with the
        // length: "10s" reads as 10 but uses two of three characters and is refused. Text without
        // a number, or one too large, throws, and both ways end in the usage error below.
        if (used == v.size()) return n;
    } catch (const std::exception&) {}
    usageError(flag + " needs a whole number, not \"" + v + "\"");
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::string item;
    // The added space ends the last item, which would otherwise never be pushed. Empty items are
    // dropped, so "a, b" gives "a" and "b" although a comma and a space stand between them.
    for (char c : text + " ") {
        if (c == ' ' || c == ',') {
            if (!item.empty()) out.push_back(item);
            item.clear();
        } else {
            item.push_back(c);
        }
    }
    return out;
}

// Three layers, each overriding the one before: the defaults in Settings, the environment, then
// the flags. Only the form of numbers and the names of flags are checked here; ranges and allowed
// words are left to main().
Settings readSettings(int argc, char** argv) {
    Settings s;
    // A variable that is set but empty counts as not set, so it leaves the default in place.
    auto env = [](const char* name) -> const char* {
        const char* v = std::getenv(name);
        return v && *v ? v : nullptr;
    };
    // `name` is the flag or the variable the value came by, for the error message.
    auto assign = [&s](const Option& o, const std::string& name, const std::string& value) {
        if (o.text) {
            s.*o.text = value;
        } else {
            s.*o.number = toNumber(name, value);
        }
    };
    for (const Option& o : OPTIONS) {
        if (auto v = env(o.env)) assign(o, o.env, v);
    }
    for (const ListOption& l : LIST_OPTIONS) {
        if (auto v = env(l.env)) s.*l.values = splitList(v);
    }

    // A list given by flags replaces the one from the environment.
    std::vector<const ListOption*> fromFlags;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        }
        if (a == "--version") {
            std::puts(VERSION);
            std::exit(0);
        }
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // leading '-'.
        if (a.rfind("-", 0) != 0) usageError("unexpected argument \"" + a + "\"");
        // Takes both "--flag=value" and "--flag value". The split is at the first '=', so a value
        // may hold more of them, as the query part of a database URL can. Without one, eq is npos
        // and substr returns the whole argument.
        std::size_t eq = a.find('=');
        std::string flag = a.substr(0, eq);
        // Known before its value is taken, so that "--bogus" alone is not "needs a value".
        const Option* option = nullptr;
        for (const Option& o : OPTIONS) {
            if (flag == o.flag) option = &o;
        }
        const ListOption* list = nullptr;
        for (const ListOption& l : LIST_OPTIONS) {
            if (flag == l.flag) list = &l;
        }
        if (!option && !list) usageError("unknown option " + flag);
        std::string value;
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like, so "--clock-offset-ms -5000"
            // works. Advancing i keeps the loop from reading the value again as a flag.
            value = argv[++i];
        } else {
            usageError(flag + " needs a value");
        }
        if (list) {
            // Only the first use of a list flag clears what the environment put there; later ones
            // add to it. With LUSTRAX_TRUSTED_PROXY holding A and B, two flags giving C and D
            // leave just C and D.
            if (std::find(fromFlags.begin(), fromFlags.end(), list) == fromFlags.end()) {
                (s.*list->values).clear();
                fromFlags.push_back(list);
            }
            (s.*list->values).push_back(value);
            continue;
        }
        assign(*option, flag, value);
    }
    return s;
}

}  // namespace

// Checks the settings first, with usage errors, and only then touches files, the database and the
// network. What is built in the try block goes away in reverse order, so an object handed a
// reference or a pointer to another must be declared after it.
int main(int argc, char** argv) {
    Settings s = readSettings(argc, argv);
    auto level = parseLogLevel(s.logLevel);
    if (!level) usageError("--log-level must be error, warn, info or debug");
    setLogLevel(*level);

    HttpOptions http;
    // The last colon separates the port, because an IPv6 address has colons of its own: "::1:8080"
    // gives "::1" and 8080.
    std::size_t colon = s.listen.rfind(':');
    if (colon == std::string::npos) usageError("--listen needs ADDR:PORT");
    http.address = s.listen.substr(0, colon);
    long long port = toNumber("--listen", s.listen.substr(colon + 1));
    if (port < 0 || port > 65535) usageError("--listen: the port must be 0..65535");
    http.port = static_cast<unsigned short>(port);
    // 0 threads is allowed here and means that the number is chosen for the operator.
    if (s.threads < 0 || s.maxConnections < 1 || s.maxPerAddress < 1 || s.readTimeoutMs < 100) {
        usageError(
            "--threads, --max-connections, --max-connections-per-address or --read-timeout-ms out of range");
    }
    if (s.signinsPerMinute < 0 || s.writesPerMinute < 0) usageError("rates cannot be negative");
    if (s.replyCacheMs < 0 || s.replyCacheMs > 60000) usageError("--reply-cache-ms must be 0..60000");
    if (s.keyReads != "batched" && s.keyReads != "direct")
        usageError("--key-reads must be batched or direct");
    http.threads = static_cast<int>(s.threads);
    // On PostgreSQL an I/O thread waits for every round trip to the database; more of them than
    // cores keep the cores busy meanwhile.
    if (s.threads == 0 && s.db.rfind("postgres", 0) == 0)
        http.threads = 4 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    http.maxConnections = static_cast<int>(s.maxConnections);
    http.maxConnectionsPerAddress = static_cast<int>(s.maxPerAddress);
    http.readTimeoutMs = static_cast<int>(s.readTimeoutMs);
    for (const std::string& proxy : s.trustedProxies) {
        // The proxy is stored in its normalised form, so that different spellings of one address
        // can compare equal. An empty result means that the text was no address.
        std::string address = normaliseAddress(proxy);
        if (address.empty()) usageError("--trusted-proxy needs an IP address, not \"" + proxy + "\"");
        http.trustedProxies.push_back(address);
    }
    if (s.hashThreads < 0 || s.hashThreads > 256 || s.hashQueue < 0 || s.hashQueue > 100000)
        usageError("--hash-threads must be 0..256 and --hash-queue 0..100000");

    // From here on failures are exceptions, not usage errors: they unwind this block, are logged
    // as event=fatal and give exit code 1.
    try {
        ::umask(077);  // the database holds e-mail addresses and password hashes
        initCrypto();
        // The data folder is made only when one of the two defaults needs it. With both --db and
        // --secret-file given, nothing is created there.
        if (s.db.empty() || s.secretFile.empty()) {
            const std::string data = makeDataFolder();
            if (s.db.empty()) s.db = "sqlite:" + data + "/server.sqlite";
            if (s.secretFile.empty()) s.secretFile = data + "/server.secret";
        }
        // Declared before the storage and the replay store, so it is released only after both have
        // been destroyed. PostgreSQL takes no such lock, and a bare "sqlite:" has no path to lock;
        // 7 is the length of that prefix.
        std::optional<DatabaseLock> sqliteLock;
        if (s.db.rfind("sqlite:", 0) == 0 && s.db.size() > 7) sqliteLock.emplace(s.db.substr(7));
        Secret secret = Secret::loadOrCreate(s.secretFile);
        struct stat st {};
        // The umask above affects new files only, so a secret file that already existed can have
        // wider permissions. 077 picks the bits of group and others: mode 0640 leaves 040 and
        // warns, 0600 leaves 0. The server starts either way.
        if (::stat(s.secretFile.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
            logLine(LogLevel::Warn, "event=secret_file_readable_by_others path=" + logValue(s.secretFile));
        }
        std::unique_ptr<lustrax::server::Storage> storage = openStorage(s.db);
        // Names an older server told apart and the new comparison does not: both players keep
        // their names; the operator decides whether one should be renamed.
        for (const NameClash& c : storage->nameClashesFound()) {
            logLine(LogLevel::Warn, std::string("event=names_now_alike player=") + std::to_string(c.id) +
                                        " name=" + logValue(c.name) + " other=" + std::to_string(c.otherId) +
                                        " other_name=" + logValue(c.otherName) + " kind=" +
                                        (c.lookAlike ? "look_alike" : "case") + " outcome=both_kept");
        }

        Metrics metrics;
        ApiOptions apiOptions;
        // The burst equals the rate: 10 a minute also allows 10 at once. With the limit turned off
        // the rate is 0, and the burst is set to 1 rather than 0.
        apiOptions.signInBurst = s.signinsPerMinute > 0 ? static_cast<double>(s.signinsPerMinute) : 1;
        apiOptions.signInsPerMinute = static_cast<double>(s.signinsPerMinute);
        apiOptions.writesPerMinute = static_cast<double>(s.writesPerMinute);
        apiOptions.replyCacheMs = s.replyCacheMs;
        // Faster on both back ends, measured in tools/bench/RESULTS.md; direct stays for comparison.
        apiOptions.batchedKeyReads = s.keyReads == "batched";
        apiOptions.hashThreads = static_cast<int>(s.hashThreads);
        apiOptions.hashQueue = static_cast<std::size_t>(s.hashQueue);
        // One clock for the API, the verifier watch and the metrics, so that an offset moves them
        // all together.
        Clock clock(s.clockOffsetMs);
        // The games' replays, beside the scores, for lustrax-verify.
        std::unique_ptr<ReplayStore> replays = openReplayStore(s.db);
        // A plain pointer: `replays` keeps the ownership and, being declared before the Api,
        // outlives it.
        apiOptions.replays = replays.get();
        apiOptions.verifiedScores = s.verifiedScores != 0;
        // The callback keeps a pointer to the replay store and a reference to the clock, so it
        // must not run after they are gone. The server, which is given `metrics`, is declared
        // later and is therefore destroyed before them.
        metrics.addSection(
            [store = replays.get(), &clock] { return renderReplayFigures(*store, clock.nowMs()); });
        // Optional, so that no thread is started when unverified scores count as well. Its
        // destructor joins the thread, and since it is declared after the store and the clock, the
        // thread ends while both still exist.
        std::optional<VerifierWatch> watch;
        if (apiOptions.verifiedScores) watch.emplace(*replays, clock);
        Api api(*storage, secret, clock, apiOptions);
        std::optional<StaticFiles> page;
        if (!s.playDir.empty()) {
            page.emplace(s.playDir);
            // Points into `page`, which must stay where it is while the server lives. This has to
            // be set before the HttpServer is constructed from `http`.
            http.page = &*page;
            logLine(LogLevel::Info, "event=page folder=" + logValue(s.playDir) +
                                        " files=" + std::to_string(page->fileCount()) +
                                        " bytes=" + std::to_string(page->totalBytes()));
        }
        HttpServer server(api, metrics, http);
        unsigned short bound = 0;
        try {
            // Listening is a step apart from run(), so that a failure can name the address and the
            // real port is known before anything is served.
            bound = server.listen();
        } catch (const std::exception& e) {
            throw std::runtime_error("cannot listen on " + s.listen + ": " + e.what());
        }
        // The default public URL names the bound port, which is known only now (--listen ...:0).
        if (s.publicUrls.empty()) {
            // An IPv6 address needs brackets in a URL, or its colons would run into the port: ::1
            // on port 8080 becomes [::1]:8080.
            std::string host =
                http.address.find(':') != std::string::npos ? "[" + http.address + "]" : http.address;
            s.publicUrls.push_back("http://" + host + ":" + std::to_string(bound));
        }
        for (auto& u : s.publicUrls) {
            while (!u.empty() && u.back() == '/') u.pop_back();
        }
        // Done before run(), so the first request served already finds the addresses.
        api.setPublicUrls(s.publicUrls);
        // A PostgreSQL URL can carry a password, so only the word "postgresql" is logged for it; a
        // SQLite path is shown in full.
        logLine(LogLevel::Info, "event=listening address=" + http.address + " port=" + std::to_string(bound) +
                                    " db=" + logValue(s.db.rfind("sqlite:", 0) == 0 ? s.db : "postgresql"));
        // Written to stdout whatever the log level, so a script that asked for port 0 can read the
        // port that was picked. The flush is needed because stdout is buffered when it goes to a
        // pipe or a file, and run() does not return until the server stops.
        std::printf("listening on %s:%u\n", http.address.c_str(), bound);
        std::fflush(stdout);
        server.run();
        logLine(LogLevel::Info, "event=stopped");
    } catch (const std::exception& e) {
        // By now the objects of the try block have been destroyed, so the server and the watch
        // thread are gone before this line is logged.
        logLine(LogLevel::Error, "event=fatal error=" + logValue(e.what()));
        return 1;
    }
    return 0;
}

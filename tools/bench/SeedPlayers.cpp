// lustrax-bench-seed DB COUNT PREFIX STATE: creates COUNT players named PREFIX0.. straight in the
// storage, each with a fresh client key, and writes the load generator's state file (mode 0600)
// so a benchmark measures the game's cycle, not COUNT Argon2id sign-ins. The players get no
// password: they can only use their key.
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "server/src/Crypto.h"
#include "server/storage/Storage.h"

using namespace lustrax::server;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: lustrax-bench-seed DB COUNT PREFIX STATE\n");
        return 2;
    }
    const int count = std::stoi(argv[2]);
    const std::string prefix = argv[3];
    try {
        initCrypto();
        auto storage = openStorage(argv[1]);
        std::vector<std::string> keys(static_cast<std::size_t>(count));
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                try {
                    for (int i = next++; i < count && !failed; i = next++) {
                        std::string name = prefix + std::to_string(i);
                        auto p =
                            storage->createPlayer(NewPlayer{name, name + "@loadgen.invalid", "-", "", 0});
                        if (!p) p = storage->findPlayerByName(name);
                        if (!p) throw StorageError("cannot create " + name);
                        std::string key = newClientKey();
                        storage->addKeyHash(p->id, hashClientKey(key), 1, 8);
                        keys[static_cast<std::size_t>(i)] = key;
                    }
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "lustrax-bench-seed: %s\n", e.what());
                    failed = true;
                }
            });
        }
        for (auto& t : threads) t.join();
        if (failed) return 1;
        ::umask(077);
        std::ofstream out(argv[4], std::ios::trunc);
        for (int i = 0; i < count; ++i) {
            std::string name = prefix + std::to_string(i);
            out << name << '\t' << name << "@loadgen.invalid\t-\t" << keys[static_cast<std::size_t>(i)]
                << '\n';
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lustrax-bench-seed: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Prints what one durable write of the key-value store costs on this machine's disk.
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/services/KeyValueStore.h"

// Times how long the store takes to write one integer under one key, again and again, then how
// long it takes to read it back a hundred times as often. The directory and write count can come
// from the command line. The store lives in an inner block so that it is destroyed before its
// files are removed.
int main(int argc, char** argv) {
    std::string directory = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    std::string file = directory + "/kv-bench-" + std::to_string(::getpid()) + ".sqlite";
    const int writes = argc > 2 ? std::atoi(argv[2]) : 200;
    {
        engine::KeyValueStore store;
        if (!store.open(file)) return 1;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < writes; ++i) store.setInt("cnt_gold_Guest", i);
        double micros =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        std::printf("%d durable writes in %s: %.1f us per write\n", writes, directory.c_str(),
                    micros / writes);
        start = std::chrono::steady_clock::now();
        // The sum is printed, so the reads have a result that is used. With 200 writes the last
        // value is 199, and 20,000 reads add up to 3,980,000.
        long long sum = 0;
        for (int i = 0; i < writes * 100; ++i) sum += store.getInt("cnt_gold_Guest");
        micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        std::printf("%d reads: %.3f us per read (checksum %lld)\n", writes * 100, micros / (writes * 100),
                    sum);
    }
    // SQLite may keep -wal and -shm files beside the database; removing a file that does not exist
    // is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
    return 0;
}

// The players of client keys and their figures read in batches by threads of their own, for the
// requests that need their caller's figures when the key is not kept in memory: whatever arrives
// while a batch is read goes into the next one, so under load many requests share one read (one
// SQLite read transaction, one PostgreSQL round trip) and the I/O threads never wait for the
// storage. Each request's callback runs on the reader thread that read its batch, or found the
// storage failing; the replies a batch's callbacks fulfil wake each event loop once. A few
// threads (one per core) read batches side by side, so that on several cores the reading and the
// handlers after it are not one core's work.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/storage/Storage.h"

namespace lustrax::server {

class KeyReader {
public:
    using Found = std::optional<Storage::KeyedPlayer>;
    // One batch's read: one result per key hash, in order; throws when the storage fails.
    using Read = std::function<std::vector<Found>(std::span<const std::string_view> keyHashes)>;
    // `found` is null when the storage failed and nothing was read.
    using Done = std::function<void(Found* found)>;

    // threads 0: one per core this process may run on, at most 4.
    explicit KeyReader(Read read, std::size_t threads = 1, std::size_t maxBatch = 1024);
    // Reads and answers what is queued, then stops.
    ~KeyReader();
    KeyReader(const KeyReader&) = delete;
    KeyReader& operator=(const KeyReader&) = delete;

    void post(std::string keyHash, Done done);
    // Returns once every request posted before the call has had its callback.
    void flush();

private:
    struct Item {
        std::string keyHash;
        Done done;
    };
    void run();
    // The batch's results, or an empty vector when the storage failed.
    std::vector<Found> read(const std::vector<Item>& batch);

    Read read_;
    const std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Item> queue_;
    std::size_t busy_ = 0;  // threads reading or answering a batch
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace lustrax::server

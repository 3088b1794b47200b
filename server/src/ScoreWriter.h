// Score posts committed in batches by one thread of their own: whatever arrives while a batch is
// being committed goes into the next one, so under load many posts share one commit (one sync to
// disk) and the I/O threads never wait for the disk. Each post's callback runs on the writer's
// thread once its batch is durable, or has failed.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/storage/Storage.h"

namespace lustrax::server {

class ScoreWriter {
public:
    // nullopt: the storage failed and nothing of the batch was stored.
    using Done = std::function<void(std::optional<RecordResult>)>;

    explicit ScoreWriter(Storage& storage, std::size_t maxBatch = 4096);
    // Commits what is queued, then stops.
    ~ScoreWriter();
    ScoreWriter(const ScoreWriter&) = delete;
    ScoreWriter& operator=(const ScoreWriter&) = delete;

    void post(ScoreEntry entry, Done done);
    // Returns once every post made before the call has had its callback.
    void flush();

private:
    struct Item {
        ScoreEntry entry;
        Done done;
    };
    void run();
    std::vector<std::optional<RecordResult>> commit(const std::vector<ScoreEntry>& entries);

    Storage& storage_;
    const std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Item> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace lustrax::server

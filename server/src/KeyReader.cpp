// The key reader's thread: take what is queued, read it with one storage call, answer each request.
#include "server/src/KeyReader.h"

#include <sched.h>

#include <algorithm>

#include "server/src/Log.h"
#include "server/src/TakeBatch.h"
#include "server/src/WakeBatch.h"

namespace lustrax::server {

namespace {

// Callers and reader threads meet at one mutex, which guards the queue, the count of busy threads
// and the stop flag. The storage read and the callbacks run outside it, so post() never waits for
// the storage. One condition variable tells readers of new work or of stopping; the other tells
// flush() that the queue is empty and no batch is in hand.
std::size_t coresOfThisProcess() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
}

}  // namespace

KeyReader::KeyReader(Read read, std::size_t threads, std::size_t maxBatch)
    : read_(std::move(read)), maxBatch_(maxBatch > 0 ? maxBatch : 1) {
    // The count follows the affinity mask: a process pinned to 2 of 16 cores gets 2 threads, one
    // allowed all 16 gets 4, and an unreadable mask gives 1.
    const std::size_t n = threads > 0 ? threads : std::min<std::size_t>(coresOfThisProcess(), 4);
    for (std::size_t i = 0; i < n; ++i) threads_.emplace_back([this] { run(); });
}

KeyReader::~KeyReader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void KeyReader::post(std::string keyHash, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Item{std::move(keyHash), std::move(done)});
    }
    wake_.notify_one();
}

void KeyReader::flush() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, since a batch already taken may still be waiting for its
    // callbacks. A callback must not call this: its own thread counts as busy until it returns.
    idle_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
}

std::vector<KeyReader::Found> KeyReader::read(const std::vector<Item>& batch) {
    std::vector<std::string_view> hashes;
    hashes.reserve(batch.size());
    for (const Item& item : batch) hashes.push_back(item.keyHash);
    try {
        std::vector<Found> found = read_(hashes);
        if (found.size() == batch.size()) return found;
        logLine(LogLevel::Error,
                "event=storage_error op=key_reads batch=" + std::to_string(batch.size()) +
                    " error=" + logValue("one result per key expected, got " + std::to_string(found.size())));
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, "event=storage_error op=key_reads batch=" + std::to_string(batch.size()) +
                                     " error=" + logValue(e.what()));
    }
    return {};
}

void KeyReader::run() {
    std::vector<Item> batch;
    bool reading = false;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Lowered only after the previous batch's callbacks have returned, and under the lock,
            // so flush() cannot wake too early.
            if (reading) --busy_;
            reading = false;
            if (queue_.empty() && busy_ == 0) idle_.notify_all();
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // A stop with requests still queued goes on reading, so the destructor's join leaves
            // no callback unrun.
            if (queue_.empty()) return;  // stopping, and nothing left
            takeBatch(queue_, maxBatch_, batch);
            ++busy_;
            reading = true;
        }
        std::vector<Found> found = read(batch);
        {
            WakeBatch oneWakeUpPerLoop;
            for (std::size_t i = 0; i < batch.size(); ++i) batch[i].done(found.empty() ? nullptr : &found[i]);
        }
        // The callbacks (and what they hold) go before the next batch is waited for.
        batch.clear();
    }
}

}  // namespace lustrax::server

// The score writer's thread: take what is queued, commit it as one batch, answer each post.
#include "server/src/ScoreWriter.h"

#include "server/src/Log.h"
#include "server/src/TakeBatch.h"
#include "server/src/WakeBatch.h"

namespace lustrax::server {

ScoreWriter::ScoreWriter(Storage& storage, std::size_t maxBatch)
    : storage_(storage), maxBatch_(maxBatch > 0 ? maxBatch : 1), thread_([this] { run(); }) {}

ScoreWriter::~ScoreWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ScoreWriter::post(ScoreEntry entry, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Item{entry, std::move(done)});
    }
    wake_.notify_one();
}

void ScoreWriter::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

// One result per entry. When the batch as a whole fails, each entry is tried on its own, so one
// the storage refuses does not cost the others their score.
std::vector<std::optional<RecordResult>> ScoreWriter::commit(const std::vector<ScoreEntry>& entries) {
    std::vector<std::optional<RecordResult>> out(entries.size());
    try {
        std::vector<RecordResult> results = storage_.recordScores(entries);
        for (std::size_t i = 0; i < out.size() && i < results.size(); ++i) out[i] = results[i];
        return out;
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, "event=storage_error op=PostScore batch=" + std::to_string(entries.size()) +
                                     " error=" + logValue(e.what()));
    }
    if (entries.size() == 1) return out;
    std::size_t failed = 0;
    std::string last;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        try {
            out[i] = storage_.recordScore(entries[i]);
        } catch (const std::exception& e) {
            ++failed;
            last = e.what();
        }
    }
    if (failed > 0)
        logLine(LogLevel::Error, "event=storage_error op=PostScore alone=" + std::to_string(failed) +
                                     " error=" + logValue(last));
    return out;
}

void ScoreWriter::run() {
    std::vector<Item> batch;
    std::vector<ScoreEntry> entries;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            busy_ = false;
            if (queue_.empty()) idle_.notify_all();
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing left
            takeBatch(queue_, maxBatch_, batch);
            busy_ = true;
        }
        entries.clear();
        for (const Item& item : batch) entries.push_back(item.entry);
        std::vector<std::optional<RecordResult>> results = commit(entries);
        {
            WakeBatch oneWakeUpPerLoop;
            for (std::size_t i = 0; i < batch.size(); ++i) batch[i].done(results[i]);
        }
        try {
            storage_.afterScoreBatch();
        } catch (const std::exception& e) {
            logLine(LogLevel::Warn, "event=storage_housekeeping_failed error=" + logValue(e.what()));
        }
        // The callbacks (and what they hold) go before the next batch is waited for.
        batch.clear();
    }
}

}  // namespace lustrax::server

// A few threads for slow work the I/O threads must not do (password hashing), with a short queue:
// a job that finds the queue full is refused at once, so a rush gets a clear "busy" reply instead
// of waiting behind hundreds of others while every other request stalls.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lustrax::server {

class WorkPool {
public:
    // threads 0: half the cores, at least one; queueLimit 0: 8 per thread.
    WorkPool(int threads, std::size_t queueLimit);
    // Runs what is queued, then stops.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // False, and the job is dropped, when queueLimit jobs are already waiting.
    bool submit(std::function<void()> job);
    // Returns once every job submitted before the call has run.
    void flush();
    int threads() const { return static_cast<int>(threads_.size()); }

private:
    void run();

    const std::size_t queueLimit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    int running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace lustrax::server

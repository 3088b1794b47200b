/*
 * Runs submitted jobs on a fixed set of threads, taken from one queue in the order they came. One
 * mutex guards the queue, the count of running jobs and the stop flag; it is released while a job
 * runs, so jobs can overlap and may call submit() themselves.
 */
#include "server/src/WorkPool.h"

#include <algorithm>

namespace lustrax::server {

namespace {
int threadCount(int asked) {
    return asked > 0 ? asked : static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2));
}
}  // namespace

WorkPool::WorkPool(int threads, std::size_t queueLimit)
    : queueLimit_(queueLimit > 0 ? queueLimit : 8 * static_cast<std::size_t>(threadCount(threads))) {
    int n = threadCount(threads);
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { run(); });
}

WorkPool::~WorkPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

bool WorkPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= queueLimit_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void WorkPool::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

void WorkPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing left to run
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        // Counted under the same lock that removed the job, so flush() cannot find the queue empty
        // and miss a job that has just left it.
        ++running_;
        lock.unlock();
        job();
        lock.lock();
        --running_;
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
}

}  // namespace lustrax::server

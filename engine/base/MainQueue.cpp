// The main loop's queue: a mutex-protected list swapped out whole at each drain.
#include "engine/base/MainQueue.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {
// Callers on any thread append tasks to one list under a mutex, and a drain takes the whole list
// in one swap. The list is global, so the singleton itself holds no state. Tasks run outside the
// lock.
std::mutex g_queueMutex;
std::vector<std::function<void()>> g_tasks;
}  // namespace

MainQueue& MainQueue::shared() {
    static MainQueue queue;
    return queue;
}

void MainQueue::post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    g_tasks.push_back(std::move(task));
}

size_t MainQueue::drain() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        ready.swap(g_tasks);
    }
    // With the lock released, a task may call post() or pending() without deadlock.
    for (auto& task : ready) task();
    return ready.size();
}

size_t MainQueue::pending() const {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    return g_tasks.size();
}

void MainQueue::clear() {
    // Declared before the lock, so the tasks are destroyed after it is released and their
    // destructors may post.
    std::vector<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(g_queueMutex);
    dropped.swap(g_tasks);
}

}  // namespace engine

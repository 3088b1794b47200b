// The queue a batching thread (the score writer, the key reader) drains: whatever waits, up to a
// batch's size, oldest first.
#pragma once
#include <cstddef>
#include <iterator>
#include <vector>

namespace lustrax::server {

// Under the queue's lock; `batch` is empty on entry.
template <typename Item>
void takeBatch(std::vector<Item>& queue, std::size_t maxBatch, std::vector<Item>& batch) {
    if (queue.size() <= maxBatch) {
        batch.swap(queue);
        return;
    }
    auto end = queue.begin() + static_cast<std::ptrdiff_t>(maxBatch);
    batch.assign(std::make_move_iterator(queue.begin()), std::make_move_iterator(end));
    queue.erase(queue.begin(), end);
}

}  // namespace lustrax::server

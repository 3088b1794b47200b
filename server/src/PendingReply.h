// A reply that is not ready when its handler returns (a score waits for its batch to reach the
// disk). The handler's side fulfils it once, from any thread; the HTTP side says once what to do
// with it. Whichever comes second runs the continuation, on its own thread.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace lustrax::server {

template <typename Response>
class Pending {
public:
    void fulfil(Response r) {
        std::function<void(Response)> next;
        {
            std::lock_guard lock(mutex_);
            if (!then_) {
                value_ = std::move(r);
                ready_.notify_all();
                return;
            }
            next = std::move(then_);
        }
        next(std::move(r));
    }

    void then(std::function<void(Response)> next) {
        std::optional<Response> value;
        {
            std::lock_guard lock(mutex_);
            if (!value_) {
                then_ = std::move(next);
                return;
            }
            value = std::move(value_);
        }
        next(std::move(*value));
    }

    // For callers without an event loop (tests, tools).
    Response wait() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return value_.has_value(); });
        return std::move(*value_);
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<Response> value_;
    std::function<void(Response)> then_;
};

}  // namespace lustrax::server

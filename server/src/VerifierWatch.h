// Where only verified scores count, a server whose verifiers are gone would keep a board and
// ratings that silently stand still: this thread looks at the queue at start and every 15
// seconds and logs "event=verifier_stalled" (again every ten minutes while it lasts) and
// "event=verifier_resumed" when claims come again.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "server/src/Clock.h"
#include "server/storage/ReplayStore.h"

namespace lustrax::server {

class VerifierWatch {
public:
    VerifierWatch(ReplayStore& store, const Clock& clock);
    ~VerifierWatch();
    VerifierWatch(const VerifierWatch&) = delete;
    VerifierWatch& operator=(const VerifierWatch&) = delete;

private:
    void run();
    void check();

    ReplayStore& store_;
    const Clock& clock_;
    bool stalled_ = false;
    std::int64_t lastWarnMs_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace lustrax::server

// Request counts and latencies per operation, shown at "/metrics" in the Prometheus text format.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lustrax::server {

// The operations the metrics tell apart; the last one gathers everything else.
inline constexpr std::array<std::string_view, 27> METRIC_OPS = {"CheckUser",
                                                                "NewUser",
                                                                "GetGame",
                                                                "SetTagline",
                                                                "SetProfileImage",
                                                                "AddFriendByName",
                                                                "RemoveFriend",
                                                                "GetFriends",
                                                                "GetFriendData",
                                                                "GetLeaderboardExtras",
                                                                "AddTaglineBanByName",
                                                                "GetTaglineBanData",
                                                                "GetTaglineBans",
                                                                "RemoveTaglineBan",
                                                                "ReportPlayer",
                                                                "PostScore",
                                                                "GetResults",
                                                                "PostReplay",
                                                                "SignIn",
                                                                "SignOut",
                                                                "SubmitScore",
                                                                "GetAllTimeBoard",
                                                                "config",
                                                                "time",
                                                                "metrics",
                                                                "malformed",
                                                                "other"};

// The values are indexes into the counts of each operation and into the label texts in render().
// Another outcome needs a longer count array, another label and a higher loop limit there.
enum class Outcome { Ok = 0, Refused = 1, Error = 2 };

// Any thread may record while another renders, because the counters are atomics in arrays of fixed
// size and nothing is inserted while serving. The section list is the exception and has no such
// protection.
class Metrics {
public:
    static int opIndex(std::string_view op);
    // The index must be within METRIC_OPS, and seconds must not be negative, since the sum is kept
    // unsigned.
    void record(int op, Outcome outcome, double seconds);
    // Raises both the gauge and the running total, so each call needs one connectionClosed() later
    // or the gauge stays too high.
    void connectionOpened() {
        ++open_;
        ++accepted_;
    }
    void connectionClosed() { --open_; }
    // Leaves the open and accepted figures alone, so a rejected connection that was never reported
    // as opened must not be reported as closed.
    void connectionRejected() { ++rejected_; }
    std::string render() const;
    // More figures for the page, rendered with it (the verifier's, from the database).
    void addSection(std::function<std::string()> render) { sections_.push_back(std::move(render)); }

private:
    // Upper bounds in seconds. They must stay in ascending order, because record() stops at the
    // first one that is large enough and render() adds the slots up in this order.
    static constexpr std::array<double, 12> BUCKETS = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                       0.05,   0.1,   0.25,   0.5,   1.0,  2.5};
    struct Op {
        std::array<std::atomic<std::uint64_t>, 3> count{};
        // One slot more than there are bounds, 13 for 12, to hold the times above the last bound.
        std::array<std::atomic<std::uint64_t>, BUCKETS.size() + 1> buckets{};
        // Whole microseconds, so that adding is a single integer operation; render() divides by
        // 1e6 to get seconds back.
        std::atomic<std::uint64_t> sumMicros{0};
    };
    std::array<Op, METRIC_OPS.size()> ops_{};
    // A gauge that goes down as well as up, unlike the two totals below, and signed for that
    // reason.
    std::atomic<std::int64_t> open_{0};
    std::atomic<std::uint64_t> accepted_{0};
    std::atomic<std::uint64_t> rejected_{0};
    // render() walks this list without a lock, so adding a section while a page is rendered would
    // be a data race.
    std::vector<std::function<std::string()>> sections_;  // set before serving
};

}  // namespace lustrax::server

// Lock-free counters; rendering reads them without stopping the writers.
#include "server/src/Metrics.h"

#include <cstdio>

namespace lustrax::server {

// Maps an operation name to a slot, adds each finished request to that slot's counters, and prints
// all slots as Prometheus text. record() uses the index unchecked, so it has to come from
// opIndex() or lie in the same range. The counters are read one at a time, so a page rendered
// under load can mix values from slightly different moments.
int Metrics::opIndex(std::string_view op) {
    for (std::size_t i = 0; i < METRIC_OPS.size(); ++i) {
        if (METRIC_OPS[i] == op) return static_cast<int>(i);
    }
    // An unknown name falls into the last slot, so the result is a valid index for whatever text
    // comes in.
    return static_cast<int>(METRIC_OPS.size() - 1);
}

void Metrics::record(int op, Outcome outcome, double seconds) {
    Op& o = ops_[op];
    o.count[static_cast<int>(outcome)].fetch_add(1, std::memory_order_relaxed);
    // Finds the first bound that is not below the time. 0.003 s passes 0.0005, 0.001 and 0.0025
    // and lands in slot 3 (up to 0.005); exactly 0.005 lands there too, as "le" demands. Anything
    // over 2.5 ends in the extra slot 12.
    std::size_t b = 0;
    while (b < BUCKETS.size() && seconds > BUCKETS[b]) ++b;
    o.buckets[b].fetch_add(1, std::memory_order_relaxed);
    o.sumMicros.fetch_add(static_cast<std::uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::render() const {
    // In the order of Outcome's values, which index the counts.
    static const char* const OUTCOMES[] = {"ok", "refused", "error"};
    std::string out;
    char buf[256];
    out += "# HELP lustrax_requests_total Requests answered, by operation and outcome.\n";
    out += "# TYPE lustrax_requests_total counter\n";
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            std::snprintf(buf, sizeof buf, "lustrax_requests_total{op=\"%.*s\",outcome=\"%s\"} %llu\n",
                          static_cast<int>(METRIC_OPS[i].size()), METRIC_OPS[i].data(), OUTCOMES[k],
                          static_cast<unsigned long long>(ops_[i].count[k].load()));
            out += buf;
        }
    }
    out += "# HELP lustrax_request_duration_seconds Time from a complete request to its reply.\n";
    out += "# TYPE lustrax_request_duration_seconds histogram\n";
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        const int n = static_cast<int>(METRIC_OPS[i].size());
        const char* name = METRIC_OPS[i].data();
        unsigned long long cumulative = 0;
        for (std::size_t b = 0; b <= BUCKETS.size(); ++b) {
            // Slots hold separate counts, but Prometheus expects each bucket to include the
            // smaller ones: slots of 2, 3 and 0 print as 2, 5 and 5.
            cumulative += ops_[i].buckets[b].load();
            if (b < BUCKETS.size()) {
                std::snprintf(buf, sizeof buf,
                              "lustrax_request_duration_seconds_bucket{op=\"%.*s\",le=\"%g\"} %llu\n", n,
                              name, BUCKETS[b], cumulative);
            } else {
                std::snprintf(buf, sizeof buf,
                              "lustrax_request_duration_seconds_bucket{op=\"%.*s\",le=\"+Inf\"} %llu\n", n,
                              name, cumulative);
            }
            out += buf;
        }
        std::snprintf(buf, sizeof buf, "lustrax_request_duration_seconds_sum{op=\"%.*s\"} %.6f\n", n, name,
                      static_cast<double>(ops_[i].sumMicros.load()) / 1e6);
        out += buf;
        // The running total is reused here so that the count equals the +Inf bucket even when
        // record() runs during rendering.
        std::snprintf(buf, sizeof buf, "lustrax_request_duration_seconds_count{op=\"%.*s\"} %llu\n", n, name,
                      cumulative);
        out += buf;
    }
    out += "# HELP lustrax_open_connections Connections open now.\n# TYPE lustrax_open_connections gauge\n";
    out += "lustrax_open_connections " + std::to_string(open_.load()) + "\n";
    out += "# HELP lustrax_connections_accepted_total Connections accepted.\n";
    out += "# TYPE lustrax_connections_accepted_total counter\n";
    out += "lustrax_connections_accepted_total " + std::to_string(accepted_.load()) + "\n";
    out += "# HELP lustrax_connections_rejected_total Connections closed at once for a connection limit.\n";
    out += "# TYPE lustrax_connections_rejected_total counter\n";
    out += "lustrax_connections_rejected_total " + std::to_string(rejected_.load()) + "\n";
    // Sections are appended as they are, so each one brings its own HELP and TYPE lines and its
    // final line break.
    for (const auto& section : sections_) out += section();
    return out;
}

}  // namespace lustrax::server

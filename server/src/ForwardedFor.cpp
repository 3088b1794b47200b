#include "server/src/ForwardedFor.h"

#include <utility>  // Boost 1.74 asio needs std::exchange declared first

#include <boost/asio/ip/address.hpp>

#include <algorithm>

namespace lustrax::server {

namespace {

bool isTrusted(const std::string& address, const std::vector<std::string>& trusted) {
    return std::find(trusted.begin(), trusted.end(), address) != trusted.end();
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string normaliseAddress(std::string_view text) {
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(std::string(trim(text)), ec);
    return ec ? std::string() : address.to_string();
}

std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trusted) {
    if (!isTrusted(peer, trusted)) return peer;
    // One hop only: the entry the proxy appended. Walking further left would let a client on the
    // proxy's own address, or one that writes a trusted address itself, choose whom it counts as.
    std::size_t comma = forwardedFor.rfind(',');
    std::string address =
        normaliseAddress(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
    return address.empty() ? peer : address;
}

}  // namespace lustrax::server

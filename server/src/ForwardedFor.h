// The client's address behind a trusted reverse proxy: the last entry of X-Forwarded-For, the one
// the proxy appended (the address it took the request from). Entries further left were written
// by the client, or by proxies nobody vouches for, and are ignored.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lustrax::server {

// `trusted` holds normalised addresses (as normaliseAddress gives them). Returns `peer` when the
// peer is not trusted, or the header names no usable address.
std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trusted);

// The address in its usual text form ("::ffff:10.0.0.1" stays as it is); empty when it is none.
std::string normaliseAddress(std::string_view text);

}  // namespace lustrax::server

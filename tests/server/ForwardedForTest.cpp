// Whose address a request counts for behind reverse proxies.
#include <gtest/gtest.h>

#include "server/src/ForwardedFor.h"

using lustrax::server::clientAddress;
using lustrax::server::normaliseAddress;

TEST(ForwardedFor, OnlyATrustedProxyIsBelievedAndOnlyForTheEntryItAdded) {
    const std::vector<std::string> trusted = {"127.0.0.1", "10.1.1.1"};
    struct Case {
        const char* peer;
        const char* header;
        const char* client;
    } cases[] = {
        {"203.0.113.5", "10.0.0.1", "203.0.113.5"},              // not a proxy: its header is ignored
        {"127.0.0.1", "", "127.0.0.1"},                          // a proxy without a header: the proxy
        {"127.0.0.1", "198.51.100.7", "198.51.100.7"},           // the client the proxy saw
        {"127.0.0.1", " 198.51.100.7 ", "198.51.100.7"},         // spaces around
        {"127.0.0.1", "6.6.6.6, 198.51.100.7", "198.51.100.7"},  // the client's own entry is ignored
        {"127.0.0.1", "127.0.0.1", "127.0.0.1"},                 // a client on the proxy's machine
        {"127.0.0.1", "6.6.6.6, 127.0.0.1", "127.0.0.1"},        // ... that forged an entry
        {"127.0.0.1", "198.51.100.7, 10.1.1.1", "10.1.1.1"},     // one hop only, trusted or not
        {"127.0.0.1", "nonsense", "127.0.0.1"},                  // garbage names nobody
        {"127.0.0.1", "198.51.100.7, nonsense", "127.0.0.1"},
        {"127.0.0.1", "nonsense, 198.51.100.7", "198.51.100.7"},
        {"127.0.0.1", "2001:db8::1", "2001:db8::1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clientAddress(c.peer, c.header, trusted), c.client)
            << c.peer << " / \"" << c.header << "\"";
    }
}

TEST(ForwardedFor, AddressesAreNormalisedAndNonAddressesRefused) {
    EXPECT_EQ(normaliseAddress("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(normaliseAddress("2001:DB8:0:0::1"), "2001:db8::1");
    EXPECT_EQ(normaliseAddress("localhost"), "");
    EXPECT_EQ(normaliseAddress("10.0.0.1/8"), "");
}

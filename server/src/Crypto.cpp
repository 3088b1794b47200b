// libsodium behind the few operations the server needs.
#include "server/src/Crypto.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "server/storage/Storage.h"

namespace lustrax::server {
namespace {

// Wraps libsodium for the server's secret, board seeds, client keys, passwords and sign-in proofs.
// One secret, loaded from a file or created there, keys the HMAC behind both seeds and proofs,
// each under its own message prefix so that a value made for one use cannot serve as the other. A
// proof is a readable payload and its MAC, both in base64url; checking recomputes the MAC before
// reading any field. Keys and tokens are plain random hex, and initCrypto has to run before the
// rest.
std::string toHex(const unsigned char* data, std::size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, n);
    out.pop_back();
    return out;
}

// Uses the init/update/final form because it takes a key of any length, and the secret may be
// longer than 32 bytes. The result is 32 raw bytes that may include NULs, so handle it by size,
// not as a C string.
std::string hmac(const Secret& secret, std::string_view message) {
    crypto_auth_hmacsha256_state st;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(secret.bytes().data()),
                                secret.bytes().size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    crypto_auth_hmacsha256_final(&st, mac);
    return std::string(reinterpret_cast<char*>(mac), sizeof mac);
}

std::string base64url(std::string_view bin) {
    // The encoded length counts a terminating NUL, which the resize below cuts off.
    std::string out(sodium_base64_ENCODED_LEN(bin.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bin.data()), bin.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::string> unbase64url(std::string_view text) {
    std::string out(text.size(), '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    // The decoder can stop early at a foreign character and still report success, so `end` must
    // also have reached the end of the text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &len, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(len);
    return out;
}

}  // namespace

void initCrypto() {
    // A repeated call returns 1, not a negative value, so it passes.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

Secret Secret::loadOrCreate(const std::string& path) {
    // O_EXCL lets just one process create the file, so an existing secret is never overwritten;
    // EEXIST simply leads on to reading it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        unsigned char raw[32];
        randombytes_buf(raw, sizeof raw);
        std::string hex = toHex(raw, sizeof raw) + "\n";
        bool ok = ::write(fd, hex.data(), hex.size()) == static_cast<ssize_t>(hex.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) throw std::runtime_error("cannot write the secret file " + path);
    } else if (errno != EEXIST) {
        throw std::runtime_error("cannot create the secret file " + path + ": " + std::strerror(errno));
    }
    // A new file is read back too, so the first run and later ones use the same key: the 64 hex
    // characters, not the 32 raw bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the secret file " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    // Trailing line ends and spaces are not part of the secret, so an editor adding a newline
    // changes no seed or proof.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r' || bytes.back() == ' '))
        bytes.pop_back();
    if (bytes.size() < 32) throw std::runtime_error("the secret file " + path + " holds fewer than 32 bytes");
    return Secret(std::move(bytes));
}

std::string boardSeed(const Secret& secret, std::int64_t game) {
    std::string digits;
    // Rejection sampling keeps every digit uniform: bytes 250..255 are skipped.
    for (int round = 0; digits.size() < 17; ++round) {
        // The round number gives fresh bytes when one MAC yields too few digits. Changing this
        // message or the secret changes every game's seed.
        std::string mac =
            hmac(secret, "lustrax-seed\n" + std::to_string(game) + "\n" + std::to_string(round));
        for (unsigned char b : mac) {
            // The 250 accepted values give each digit 25 times: 137 becomes '7', while 252 is
            // skipped.
            if (b < 250 && digits.size() < 17) digits.push_back(static_cast<char>('0' + b % 10));
        }
    }
    return digits;
}

std::string newClientKey() {
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    return toHex(raw, sizeof raw);
}

std::string newRenewalToken() {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    return toHex(raw, sizeof raw);
}

// Unsalted, so the same key gives the same 64 hex digits and can be looked up by its hash.
std::string hashClientKey(std::string_view key) {
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    return toHex(h, sizeof h);
}

bool looksLikeClientKey(std::string_view key) {
    if (key.size() != 32) return false;
    for (char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string hashPassword(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    // The output string carries its own random salt and cost settings, so equal passwords hash
    // differently and verifyPassword needs nothing but the string.
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    return out;
}

bool verifyPassword(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string makeProof(const Secret& secret, std::int64_t playerId, std::string_view name,
                      std::int64_t expiresMs) {
    std::string payload =
        "1\n" + std::to_string(playerId) + "\n" + std::to_string(expiresMs) + "\n" + nameKey(name);
    return base64url(payload) + "." + base64url(hmac(secret, "lustrax-proof\n" + payload));
}

std::optional<ProofClaims> checkProof(const Secret& secret, std::string_view proof, std::int64_t nowMs) {
    if (proof.size() > 512) return std::nullopt;
    std::size_t dot = proof.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    auto payload = unbase64url(proof.substr(0, dot));
    auto mac = unbase64url(proof.substr(dot + 1));
    if (!payload || !mac) return std::nullopt;
    std::string expected = hmac(secret, "lustrax-proof\n" + *payload);
    // sodium_memcmp takes the same time wherever the bytes differ, but needs equal lengths, hence
    // the size test first.
    if (mac->size() != expected.size() || sodium_memcmp(mac->data(), expected.data(), expected.size()) != 0) {
        return std::nullopt;
    }
    // Signed by us, so well formed; parse defensively all the same.
    std::vector<std::string> parts;
    std::stringstream ss(*payload);
    for (std::string part; std::getline(ss, part, '\n');) parts.push_back(part);
    // An empty name key also fails here, since getline yields no part after the last newline and
    // three remain.
    if (parts.size() != 4 || parts[0] != "1") return std::nullopt;
    ProofClaims c;
    try {
        c.playerId = std::stoll(parts[1]);
        c.expiresMs = std::stoll(parts[2]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    c.nameKey = parts[3];
    // A proof still holds in the very millisecond it expires.
    if (c.expiresMs < nowMs) return std::nullopt;
    return c;
}

}  // namespace lustrax::server

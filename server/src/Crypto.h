// The server's secrets and hashes, all on libsodium: board seeds (HMAC-SHA-256 of the game
// number), client keys (random 128 bits; only their SHA-256 is stored), sign-in passwords
// (Argon2id) and the signed sign-in proofs that "NewUser" takes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lustrax::server {

// Must run once before anything below (sodium_init).
void initCrypto();

class Secret {
public:
    explicit Secret(std::string bytes) : bytes_(std::move(bytes)) {}
    // Reads the secret file, or creates it (permissions 0600) with 32 random bytes as hex.
    static Secret loadOrCreate(const std::string& path);
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// The 17 decimal digits of game g's board seed.
std::string boardSeed(const Secret& secret, std::int64_t game);

// A fresh client key: 32 lower-case hex digits (128 random bits).
std::string newClientKey();
// Only this reaches the database.
std::string hashClientKey(std::string_view key);
bool looksLikeClientKey(std::string_view key);
// A fresh sign-in renewal token: 64 lower-case hex digits (256 random bits). Stored hashed with
// hashClientKey, like the keys.
std::string newRenewalToken();

std::string hashPassword(std::string_view password);  // Argon2id, crypto_pwhash_str format
bool verifyPassword(const std::string& hash, std::string_view password);

// Sign-in proof: names the player and expires; signed with the server secret.
std::string makeProof(const Secret& secret, std::int64_t playerId, std::string_view name,
                      std::int64_t expiresMs);
struct ProofClaims {
    std::int64_t playerId = 0;
    std::string nameKey;
    std::int64_t expiresMs = 0;
};
// nullopt for a forged, malformed or expired proof.
std::optional<ProofClaims> checkProof(const Secret& secret, std::string_view proof, std::int64_t nowMs);

}  // namespace lustrax::server

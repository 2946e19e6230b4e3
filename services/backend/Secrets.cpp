/*
 * Small wrappers over OpenSSL for hashing, comparing and making secrets. Comparisons reduce their
 * inputs to SHA-256 digests and compare those with CRYPTO_memcmp, which does not stop at the first
 * difference. Nothing is kept between calls.
 */
#include "services/backend/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <vector>

namespace Korvel::Services::Backend::Secrets {

namespace {

// Writes the high half of the byte first: 0x3F becomes "3f". The result has twice as many
// characters as there are bytes.
std::string ToHex(const unsigned char* bytes, size_t count) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        hex.push_back(kHex[bytes[i] >> 4]);
        hex.push_back(kHex[bytes[i] & 0x0F]);
    }
    return hex;
}

std::array<unsigned char, SHA256_DIGEST_LENGTH> Digest(std::string_view bytes) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

}  // namespace

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    // Comparing fixed-size digests hides the length and the position of the first difference.
    const auto digestA = Digest(a);
    const auto digestB = Digest(b);
    return CRYPTO_memcmp(digestA.data(), digestB.data(), digestA.size()) == 0;
}

// Hashes just the presented value, so a caller that checks against the same secret repeatedly need
// not keep the secret itself or hash it again.
bool ConstantTimeEqualsDigest(std::string_view value, const std::array<unsigned char, 32>& secretDigest) {
    const auto digest = Digest(value);
    return CRYPTO_memcmp(digest.data(), secretDigest.data(), digest.size()) == 0;
}

std::array<unsigned char, 32> Sha256(std::string_view bytes) {
    return Digest(bytes);
}

std::string Sha256Hex(std::string_view bytes) {
    const auto digest = Digest(bytes);
    return ToHex(digest.data(), digest.size());
}

std::optional<std::string> RandomHex(size_t byteCount) {
    std::vector<unsigned char> bytes(byteCount);
    // RAND_bytes takes its count as an int, so byteCount has to fit one. It reports success as 1
    // alone; on another result the buffer is dropped, so bytes that may not be random are never
    // returned. RandomHex(32) gives 64 characters.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        return std::nullopt;
    }
    return ToHex(bytes.data(), bytes.size());
}

}  // namespace Korvel::Services::Backend::Secrets

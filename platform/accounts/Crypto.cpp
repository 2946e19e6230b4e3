/*
 * Wraps OpenSSL for random bytes and for a SHA-256 digest written as text.
 */
#include "platform/accounts/Crypto.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <climits>

namespace Korvel::Platform::Accounts {

// RAND_bytes takes an int, so a larger count is refused before the cast could change its value.
bool SecureRandomBytes(unsigned char* out, size_t count) {
    return count <= static_cast<size_t>(INT_MAX) && RAND_bytes(out, static_cast<int>(count)) == 1;
}

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * SHA256_DIGEST_LENGTH);
    for (unsigned char b : digest) {
        // The high half goes first: byte 0x3A becomes "3a".
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 0x0F]);
    }
    return hex;
}

}  // namespace Korvel::Platform::Accounts

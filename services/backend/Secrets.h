#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Services::Backend::Secrets {

// Equality of two secrets in time that depends only on the lengths of their digests, not on where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);
// The same test against a secret whose digest (Sha256) was made beforehand.
bool ConstantTimeEqualsDigest(std::string_view value, const std::array<unsigned char, 32>& secretDigest);

std::array<unsigned char, 32> Sha256(std::string_view bytes);

// Lower-case hex SHA-256 of the bytes.
std::string Sha256Hex(std::string_view bytes);

// `byteCount` bytes from the system's cryptographic random source, as lower-case hex; nothing when the source
// fails (callers refuse the request then).
std::optional<std::string> RandomHex(size_t byteCount);

}  // namespace Korvel::Services::Backend::Secrets

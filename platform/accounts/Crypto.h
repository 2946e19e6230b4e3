#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Korvel::Platform::Accounts {

// `count` bytes from the system's cryptographic random source; false (and `out` untouched) when it fails.
bool SecureRandomBytes(unsigned char* out, size_t count);
// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace Korvel::Platform::Accounts

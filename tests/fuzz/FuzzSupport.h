#pragma once

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

// What the harnesses share. A harness aborts on a broken round trip so that libFuzzer keeps the input as a
// crash: decoding what the project's own encoder wrote must give back the value it encoded.
namespace Korvel::Fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// At most this much of each text goes into the report; the input itself is saved by libFuzzer.
inline std::string Excerpt(std::string_view text) {
    constexpr size_t kMax = 2000;
    return std::string(text.substr(0, kMax)) + (text.size() > kMax ? "..." : "");
}

[[noreturn]] inline void Fail(std::string_view harness, std::string_view what, std::string_view first = {},
                              std::string_view second = {}) {
    std::fprintf(stderr, "\nFUZZ CHECK FAILED (%.*s): %.*s\n", static_cast<int>(harness.size()), harness.data(),
                 static_cast<int>(what.size()), what.data());
    if (!first.empty())
        std::fprintf(stderr, "first:  %s\n", Excerpt(first).c_str());
    if (!second.empty())
        std::fprintf(stderr, "second: %s\n", Excerpt(second).c_str());
    std::abort();
}

inline void Check(bool holds, std::string_view harness, std::string_view what, std::string_view first = {},
                  std::string_view second = {}) {
    if (!holds)
        Fail(harness, what, first, second);
}

}  // namespace Korvel::Fuzz

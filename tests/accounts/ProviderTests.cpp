/*
 * Checks the two static nonce helpers of AppleProvider: the raw nonce drawn from a 64-character
 * alphabet and its SHA-256 in hex. The first test uses the real random source and looks at form
 * and repetition; the second feeds scripted bytes, so the exact output can be worked out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <vector>

#include "game/backend/signin/AppleProvider.h"
#include "platform/accounts/Crypto.h"

namespace {

using Korvel::Hushling::Authentication::AppleProvider;

TEST(AppleNonce, ARawNonceIs32CharactersOfTheAlphabetAndItsHashIs64LowerHexDigits) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string raw = AppleProvider::GenerateRandomStringForRawNonce(32);
        ASSERT_EQ(raw.size(), 32u);
        for (char c : raw)
            ASSERT_NE(AppleProvider::kNonceAlphabet.find(c), std::string_view::npos) << c;
        seen.insert(raw);
        const std::string hash = AppleProvider::GenerateSHA256NonceFromRawNonce(raw);
        ASSERT_EQ(hash.size(), 64u);
        for (char c : hash)
            ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << hash;
    }
    EXPECT_EQ(seen.size(), 200u) << "nonces do not repeat";
    EXPECT_EQ(AppleProvider::GenerateSHA256NonceFromRawNonce("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::set<char> alphabet(AppleProvider::kNonceAlphabet.begin(), AppleProvider::kNonceAlphabet.end());
    EXPECT_EQ(alphabet.size(), 64u) << "64 distinct characters";
}

TEST(AppleNonce, BytesOfTheAlphabetsSizeOrMoreAreSkippedBatchByBatch) {
    // Scripted batches: one of 16 bytes that all miss, then one whose bytes pick characters in order.
    std::vector<std::vector<unsigned char>> batches;
    // The alphabet's indices end at 63, so 64 is the smallest byte without a character and 255,
    // set below, the largest.
    batches.push_back(std::vector<unsigned char>(16, 64));
    batches.back()[3] = 255;
    // Skips 200 and 64 and yields 14 characters: indices 0, 1, 63 and 2 to 12. The next batch adds
    // 16, making 30, and the last one gives only its first two, 29 and 30, to reach 32.
    batches.push_back({0, 200, 1, 63, 64, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    batches.push_back({13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28});
    batches.push_back({29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44});
    size_t drawn = 0;
    auto source = [&](unsigned char* out, size_t count) {
        EXPECT_EQ(count, 16u);
        // Fails when the script runs out, so a fifth request ends in an exception and not in a
        // read past the batches.
        if (drawn == batches.size())
            return false;
        std::memcpy(out, batches[drawn++].data(), count);
        return true;
    };
    const std::string raw = AppleProvider::GenerateRandomStringForRawNonce(32, source);
    const auto& a = AppleProvider::kNonceAlphabet;
    std::string expected{a[0], a[1], a[63]};
    // Adds 29 characters to the three above, 32 in all.
    for (int i = 2; i <= 30; ++i)
        expected.push_back(a[i]);
    EXPECT_EQ(raw, expected);
    EXPECT_EQ(drawn, 4u) << "the all-missing batch made nothing and the next batches followed";

    EXPECT_THROW(AppleProvider::GenerateRandomStringForRawNonce(0), std::invalid_argument);
    EXPECT_THROW(AppleProvider::GenerateRandomStringForRawNonce(-3), std::invalid_argument);
    // A source that fails must end the call with an error, never with a short or predictable
    // nonce.
    EXPECT_THROW(AppleProvider::GenerateRandomStringForRawNonce(8, [](unsigned char*, size_t) { return false; }),
                 std::runtime_error);
}

}  // namespace

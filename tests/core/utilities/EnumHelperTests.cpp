/*
 * Checks helpers that split a flag value into defined members, test a text against an
 * enumeration's members, and turn exceptions into default results. The caller hands them what they
 * work with: the list of members, the predicate, the fallback value and the error handler.
 */
#include <gtest/gtest.h>

#include "game/core/utilities/EnumUtility.h"
#include "game/core/utilities/ItemRarity.h"
#include "game/core/utilities/KVStringEnumExtension.h"
#include "game/core/utilities/SafeInvoke.h"

#include "CoreTestSupport.h"

using namespace Korvel::Hushling::Utilities;
using Korvel::Hushling::Item::ItemRarity;

namespace {

enum class Flags { None = 0, A = 1, B = 2, C = 4, AB = 3 };
constexpr Flags kDefined[] = {Flags::None, Flags::A, Flags::B, Flags::C, Flags::AB};

TEST(EnumUtility, SplitsFlagsIntoTheirDefinedParts) {
    struct Case {
        Flags flags;
        std::vector<Flags> parts;
    };
    // 7 is no defined member, so nothing equals it and AB is listed beside A and B, whereas AB
    // itself splits into None, A and B.
    const Case cases[] = {
        {Flags::C, {Flags::None}},  // a defined 0 is always contained, and C itself is left out
        {Flags::AB, {Flags::None, Flags::A, Flags::B}},
        {static_cast<Flags>(7), {Flags::None, Flags::A, Flags::B, Flags::C, Flags::AB}},
        {Flags::None, {Flags::None}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnumUtility::ConvertMultipleEnumToArray<Flags>(c.flags, kDefined), c.parts);
    // Without a zero member nothing would remain for C once it is left out, so the value itself is
    // returned.
    const Flags withoutZero[] = {Flags::A, Flags::B, Flags::C};
    EXPECT_EQ(EnumUtility::ConvertMultipleEnumToArray<Flags>(Flags::C, withoutZero), (std::vector<Flags>{Flags::C}));
}

TEST(KVStringEnumExtension, IsMemberTestsThePredicateOverTheMembers) {
    auto byKey = [](const ItemRarity& member, std::string_view value) { return member.LocalizedKey() == value; };
    EXPECT_TRUE(KVStringEnumExtension::IsMember<ItemRarity>("Epic", byKey));
    EXPECT_FALSE(KVStringEnumExtension::IsMember<ItemRarity>("epic", byKey));
}

TEST(SafeInvoke, ErrorsBecomeTheDefaultResultAndReachTheHandler) {
    CoreTest::World world;
    using Korvel::Utilities::SafeInvoke;
    std::vector<std::string> seen;
    SafeInvoke::SetErrorHandler([&](std::string_view message, std::string_view, std::string_view type) {
        // Recorded first, since the throw ends the handler. SafeInvoke must contain this second
        // exception as well and log it.
        seen.push_back(std::string(message) + "/" + std::string(type));
        throw std::runtime_error("handler broke too");
    });
    EXPECT_EQ(SafeInvoke::InvokeWithResult([]() -> int { throw std::runtime_error("boom"); }, -5), -5);
    EXPECT_EQ(SafeInvoke::InvokeWithResult([] { return 3; }, -5), 3);
    // An int carries no message, so it is reported as "unknown error".
    SafeInvoke::Invoke([] { throw 42; });
    EXPECT_EQ(seen, (std::vector<std::string>{"boom/error", "unknown error/error"}));
    EXPECT_TRUE(world.log.Contains(Korvel::Engine::LogSeverity::Error, "handler broke too"));
}

}  // namespace

/*
 * Runs a table of composite format strings through CompositeFormat::Format and compares either the
 * text or the refusal, then checks digit grouping through the integer helpers. The table covers
 * positional items, doubled braces, alignment, number formats and malformed items.
 */
#include <gtest/gtest.h>

#include <climits>

#include "game/core/settings/CompositeFormat.h"
#include "game/core/settings/LocalizationHelper.h"

namespace {

using Korvel::Hushling::Localization::CompositeFormat;
using Korvel::Hushling::Localization::FormatArgument;
using Korvel::Hushling::Localization::LocalizationHelper;

// One row of the table. The arguments hold text or 64-bit integers, and the number formats act on
// the integers only.
struct FormatCase {
    const char* format;
    std::vector<FormatArgument> arguments;
    const char* expected;  // null: the format fails
};

TEST(CompositeFormat, FormatsItemsEscapesAndNumbersAndRefusesBrokenFormats) {
    // Alignment counts the whole width: "ab" in {0,5} gets three spaces before it, and in {0,-5}
    // three after it. For d4 the sign stands outside the digit count, so -7 becomes -0007.
    const FormatCase cases[] = {
        {"VIP: {0} days left", {std::string("20")}, "VIP: 20 days left"},
        {"{1} before {0}, {0} again", {std::string("a"), std::string("b")}, "b before a, a again"},
        {"{{0}} is literal, {0} is not", {std::string("x")}, "{0} is literal, x is not"},
        {"}}{{", {}, "}{"},
        {"no items at all", {}, "no items at all"},
        {"[{0,5}] [{0,-5}]", {std::string("ab")}, "[   ab] [ab   ]"},
        {"{0:n0}", {int64_t{1234567}}, "1,234,567"},
        {"{0:n0}", {int64_t{-1234567}}, "-1,234,567"},
        {"{0:n0}", {int64_t{999}}, "999"},
        {"{0:n0}", {int64_t{0}}, "0"},
        {"{0:n0}", {int64_t{LLONG_MIN}}, "-9,223,372,036,854,775,808"},
        {"{0:N2}", {int64_t{1000}}, "1,000.00"},
        {"{0:d4}", {int64_t{-7}}, "-0007"},
        {"{0:n0}", {std::string("text ignores its format")}, "text ignores its format"},
        // Parameters are text: their braces are never read as a format.
        {"Hi {0}!", {std::string("{1}{{}}{")}, "Hi {1}{{}}{!"},
        {"{0} and {1}", {std::string("one")}, nullptr},
        {"{5}", {}, nullptr},
        {"a { b", {std::string("x")}, nullptr},
        {"a } b", {std::string("x")}, nullptr},
        {"{0", {std::string("x")}, nullptr},
        {"{}", {std::string("x")}, nullptr},
        {"{-1}", {std::string("x")}, nullptr},
        {"{x}", {std::string("x")}, nullptr},
        {"{0:q}", {int64_t{1}}, nullptr},
        {"{0,}", {std::string("x")}, nullptr},
    };
    for (const auto& c : cases) {
        // The output starts with a marker so that a refused format can be shown to leave it alone,
        // even if some items came before the broken one.
        std::string out = "untouched", error;
        bool ok = CompositeFormat::Format(c.format, c.arguments, out, error);
        if (c.expected == nullptr) {
            EXPECT_FALSE(ok) << c.format;
            EXPECT_EQ(out, "untouched") << c.format;
            EXPECT_FALSE(error.empty()) << c.format;
        } else {
            EXPECT_TRUE(ok) << c.format << ": " << error;
            EXPECT_EQ(out, c.expected) << c.format;
        }
    }
}

TEST(CompositeFormat, GroupsIntegersLikeTheInvariantCulture) {
    EXPECT_EQ(LocalizationHelper::GetStringWithCommaFromIntNumber(1234567), "1,234,567");
    EXPECT_EQ(LocalizationHelper::GetStringWithCommaFromIntNumber(-1234567), "-1,234,567");
    EXPECT_EQ(LocalizationHelper::GetStringWithCommaFromIntNumber(12), "12");
    // The smallest int has no positive counterpart in its own type, so negating it before grouping
    // would overflow. The LLONG_MIN row above asks the same of 64-bit values.
    EXPECT_EQ(LocalizationHelper::GetStringWithCommaFromIntNumber(INT_MIN), "-2,147,483,648");
    EXPECT_EQ(CompositeFormat::GroupedInteger(100000), "100,000");
}

}  // namespace

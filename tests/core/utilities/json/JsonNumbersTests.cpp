/*
 * Checks how the JSON codecs read and write numbers and other scalars, and how they cope with
 * large objects. The tests fill small records, whose Members function hands each field and its
 * JSON name to the codec, and compare what comes back. They cover the looser scalar forms of game
 * data against the strict codecs, bit-exact float round trips, the edge where a number no longer
 * fits a float, the limit on map entries, and the parsing of ordered objects. The tests share no
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <random>

#include "JsonTestRecords.h"
#include "game/core/utilities/json/JsonCodec.h"

using namespace JsonTest;
namespace Json = Korvel::Hushling::Json;

namespace {

// Defaults such as -1, 9 and "default" are values that no case expects, so a member the reader
// silently skipped is noticed. The flag is the exception, because false is also an expected
// result.
struct Scalars {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Test.Scalars";
    std::string text = "default";
    int32_t count = -1;
    uint8_t small = 9;
    float ratio = -1.0f;
    double precise = -1.0;
    bool flag = false;
    Team team = Team::None;
    std::map<int32_t, int32_t> byNumber;
    template <class V>
    void Members(V& v) {
        v("text", text);
        v("count", count);
        v("small", small);
        v("ratio", ratio);
        v("precise", precise);
        v("flag", flag);
        v("team", team);
        v("by_number", byNumber);
    }
};

// Turns one member into text so that the case table can hold every expected value as a string.
// Floating-point members go through the library's dump, which is why -1000 is expected as
// "-1000.0". A name not tested for falls through to the map, which is written as "5=1;6=2;" for
// two entries.
std::string Member(const Scalars& s, std::string_view name) {
    if (name == "text")
        return s.text;
    if (name == "count")
        return std::to_string(s.count);
    if (name == "small")
        return std::to_string(s.small);
    if (name == "ratio")
        return Json::GameDataJson::Json(s.ratio).dump();
    if (name == "precise")
        return Json::GameDataJson::Json(s.precise).dump();
    if (name == "flag")
        return s.flag ? "true" : "false";
    if (name == "team")
        return std::to_string(static_cast<int>(s.team));
    std::string keys;
    for (auto& [key, value] : s.byNumber)
        keys += std::to_string(key) + "=" + std::to_string(value) + ";";
    return keys;
}

// Game data takes a scalar in the other forms its documents use; a value that spells nothing of the declared kind
// still fails the record. The network and backend codecs keep the declared kinds.
TEST(JsonNumbers, GameDataReadsScalarsInTheFormsItsDocumentsUse) {
    struct Case {
        const char* member;
        const char* value;
        const char* read;  // the member afterwards; nullptr when the record must fail
    };
    // The values are raw JSON, so a string carries its own escaped quotes. Range is checked after
    // the text is converted: "3000000000" is a whole number but exceeds the int32_t maximum of
    // 2147483647, and "1e39" exceeds the largest float, about 3.4e38, though a double could hold
    // it. A comma between digits is accepted in "1,000.25", while a leading one in ",5" is not.
    const Case cases[] = {
        {"text", "1001", "1001"},
        {"text", "-7", "-7"},
        {"text", "2.5", "2.5"},
        {"text", "true", "true"},
        {"text", "\"plain\"", "plain"},
        {"text", "null", nullptr},
        {"text", "[1]", nullptr},
        {"count", "\"42\"", "42"},
        {"count", "\" -7 \"", "-7"},
        {"count", "\"+3\"", "3"},
        {"count", "\"4.0\"", nullptr},
        {"count", "\"\"", nullptr},
        {"count", "\"1 2\"", nullptr},
        {"count", "\"0x10\"", nullptr},
        {"count", "\"3000000000\"", nullptr},
        {"count", "\"-2147483648\"", "-2147483648"},
        {"count", "\"99999999999999999999\"", nullptr},
        {"small", "\"255\"", "255"},
        {"small", "\"-1\"", nullptr},
        {"team", "\"2\"", "2"},
        {"ratio", "\"2.5\"", "2.5"},
        {"ratio", "\" -1e3 \"", "-1000.0"},
        {"ratio", "\".5\"", "0.5"},
        {"ratio", "\"1,000.25\"", "1000.25"},
        {"ratio", "\"1e39\"", nullptr},
        {"ratio", "\"NaN\"", nullptr},
        {"ratio", "\"+-1\"", nullptr},
        {"ratio", "\"1.5f\"", nullptr},
        {"ratio", "\",5\"", nullptr},
        {"precise", "\"0.1\"", "0.1"},
        {"precise", "\"1e400\"", nullptr},
        {"flag", "\"TRUE\"", "true"},
        {"flag", "\" false \"", "false"},
        {"flag", "1", "true"},
        {"flag", "0", "false"},
        {"flag", "0.5", "true"},
        {"flag", "\"yes\"", nullptr},
        {"flag", "\"1\"", nullptr},
        {"by_number", R"({" 5": 1, "+6": 2})", "5=1;6=2;"},
        {"by_number", R"({"five": 1})", nullptr},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({")") + c.member + R"(": )" + c.value + "}";
        Scalars record;
        std::string error;
        bool read = Json::GameDataJson::TryRead(std::string_view(text), record, error);
        ASSERT_EQ(read, c.read != nullptr) << text << ": " << error;
        if (c.read != nullptr)
            EXPECT_EQ(Member(record, c.member), c.read) << text;
    }
    const char* strict[] = {R"({"text": 1001})", R"({"count": "42"})", R"({"ratio": "2.5"})", R"({"flag": "true"})"};
    for (const char* text : strict) {
        Scalars record;
        std::string error;
        EXPECT_FALSE(Json::BackendJson::TryRead(std::string_view(text), record, error)) << text;
        // Skipping the first character drops the opening brace, which the typed head already
        // supplies: {"count": "42"} becomes {"$type":"...","count": "42"}. With a correct type in
        // place, the refusal comes from the value and not from a missing "$type".
        const std::string typed = R"({"$type":"Korvel.Hushling.Test.Scalars, HushlingGame",)" + std::string(text + 1);
        EXPECT_FALSE(Json::TypedJson::TryRead(std::string_view(typed), record, error)) << typed;
    }
}

struct Floats {
    static constexpr std::string_view kTypeName = "Korvel.Hushling.Test.Floats";
    float value = 0;
    Korvel::Engine::Vector3 at;
    template <class V>
    void Members(V& v) {
        v("value", value);
        v("at", at);
    }
};

// Writes the float in a record and in a vector, reads both back, and says what differs.
template <class Codec>
std::string RoundTrip(float value) {
    // Returns an empty string on success and otherwise the reason, so the caller's comparison with
    // "" prints the cause. The vector carries the negated value too, so each call tests both
    // signs.
    Floats record;
    record.value = value;
    record.at = {value, -value, value};
    std::string text, error;
    if (!Codec::TryWrite(record, text, error))
        return "not written: " + error;
    Floats back;
    // Starts from a value other than zero, so a reader that leaves the member alone is not taken
    // for a correct read of 0.0f.
    back.value = 7;
    if (!Codec::TryRead(std::string_view(text), back, error))
        return text + " not read: " + error;
    // Compares bit patterns because == treats 0.0f and -0.0f as equal and would hide a lost sign.
    auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
    if (!same(back.value, value) || !same(back.at.x, value) || !same(back.at.y, -value))
        return text + " read back differently";
    return "";
}

TEST(JsonNumbers, EveryFiniteFloatReadsBackExactlyFromTheTextWrittenForIt) {
    // Extremes of the normal and denormal ranges, both zeros, and values whose decimal text needs
    // care. 16777217 is 2 to the power of 24 plus one, which a float can't hold, so the literal
    // itself becomes 16777216. The last entry is the one before it with the sign bit set.
    const float table[] = {FLT_MAX, -FLT_MAX, std::nextafter(FLT_MAX, 0.0f), FLT_MIN, -FLT_MIN,
                           std::nextafter(FLT_MIN, 0.0f),  // the largest denormal
                           FLT_TRUE_MIN, -FLT_TRUE_MIN, 1e-40f, 0.0f, -0.0f, 0.1f, 1.0f / 3.0f, 16777217.0f,
                           3.4028233e38f, 12.1f,
                           // The shortest text, 7.038531e-26, parses to a double that rounds to the next float.
                           std::bit_cast<float>(0x15ae43fdu), std::bit_cast<float>(0x95ae43fdu)};
    for (float value : table) {
        EXPECT_EQ(RoundTrip<Json::TypedJson>(value), "") << value;
        EXPECT_EQ(RoundTrip<Json::GameDataJson>(value), "") << value;
    }
    std::mt19937 random(20240501);
    for (int i = 0; i < 30000; ++i) {
        // Random bits spread the samples evenly over the exponents, which random values in a range
        // would not. One pattern in 256 is an infinity or a NaN and is skipped, since only finite
        // floats are promised to round-trip.
        float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
        if (!std::isfinite(value))
            continue;
        ASSERT_EQ(RoundTrip<Json::TypedJson>(value), "") << std::bit_cast<uint32_t>(value);
    }
}

// What another writer sends: any number that rounds to a finite float is that float; beyond the last tie it is
// refused.
TEST(JsonNumbers, AFloatReadsFromAnyNumberThatRoundsToAFiniteFloat) {
    struct Case {
        const char* number;
        bool read;
        float value;
    };
    // At the small end, 1e-50 is less than half the smallest denormal, about 1.4e-45, and so
    // rounds to zero, while 1e-45 is nearer to that denormal than to zero. Neither counts as an
    // error; only overflow is refused.
    const Case cases[] = {
        {"3.4028235e+38", true, FLT_MAX},
        {"-3.4028235e+38", true, -FLT_MAX},
        {"3.4028235677973362e+38", true, FLT_MAX},  // the last double below the tie
        {"3.4028235677973366e+38", false, 0},       // the tie rounds to infinity
        {"1e39", false, 0},
        {"1e-50", true, 0.0f},
        {"1e-45", true, FLT_TRUE_MIN},
    };
    for (const Case& c : cases) {
        Floats record;
        std::string error;
        bool read =
            Json::GameDataJson::TryRead(std::string_view(std::string(R"({"value":)") + c.number + "}"), record, error);
        ASSERT_EQ(read, c.read) << c.number << ": " << error;
        if (read)
            EXPECT_EQ(record.value, c.value) << c.number;
    }
}

// A table from outside holds no more entries than the reader allows; "$type" is no entry.
TEST(JsonNumbers, MapsBeyondTheEntryLimitAreRefused) {
    Json::ParseLimits limits;
    // A limit this low lets three entries go over it. The first case has three members, "$type",
    // "a" and "b", and still passes, because the type member isn't counted. The other two add "c"
    // and fail, once for the insertion-ordered map and once for the sorted one.
    limits.maxMapEntries = 2;
    struct Case {
        std::string text;
        bool read;
    };
    const std::string head = R"({"$type":"Korvel.Hushling.GameMode.AssignTeamActionData, HushlingGame",)";
    const std::string map = R"("$type":"System.Collections.Generic.Dictionary`2[[System.String, mscorlib],)"
                            R"([System.Int32, mscorlib]], mscorlib")";
    const Case cases[] = {
        {head + R"("NewPlayerTeamById":{)" + map + R"(,"a":1,"b":2}})", true},
        {head + R"("NewPlayerTeamById":{)" + map + R"(,"a":1,"b":2,"c":1}})", false},
        {head + R"("OldPlayerTeamById":{)" + map + R"(,"a":1,"b":2,"c":1}})", false},
    };
    for (const Case& c : cases) {
        AssignTeam record;
        std::string error;
        bool read = Json::TypedJson::TryRead(std::string_view(c.text), record, error, limits);
        EXPECT_EQ(read, c.read) << c.text << ": " << error;
        if (!read)
            EXPECT_NE(error.find("the map holds 3 entries, more than the 2 allowed"), std::string::npos) << error;
    }
}

// An ordered object of n members parses in about linear time (the library's own ordered parse searches every
// earlier member for each new one: 100,000 members take it tens of seconds).
TEST(JsonNumbers, AWideOrderedObjectParsesFastAndKeepsOrderAndTheLastOfARepeatedKey) {
    // Keys run from k99999 down to k0, so insertion order differs from sorted order and a parser
    // that sorted them would be caught. The repeated k5 at the end must not raise the size above
    // 100000.
    std::string text = "{";
    const int members = 100000;
    for (int i = members - 1; i >= 0; --i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += R"("k5":"again"})";
    nlohmann::ordered_json document;
    std::string error;
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Json::TryParse(text, document, error)) << error;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 5.0);
    ASSERT_EQ(document.size(), static_cast<size_t>(members));
    EXPECT_EQ(document.begin().key(), "k" + std::to_string(members - 1));
    // With k0 still last, the second k5 has replaced the earlier value in its old place instead of
    // being appended.
    EXPECT_EQ((--document.end()).key(), "k0");
    EXPECT_EQ(document["k5"], "again");

    // Small and large objects, repeated keys before and after the index starts: as the library builds them.
    std::string mixed = R"({"a":1,"b":{"c":[1,{"d":2}],"c":3},"a":4)";
    // With i % 25, the keys m0 to m24 first get 0 to 24, then m0 to m14 come again with 25 to 39.
    // So m0 ends as 25 and m14 as 39, while m15 to m24 keep their first values.
    for (int i = 0; i < 40; ++i)
        mixed += ",\"m" + std::to_string(i % 25) + "\":" + std::to_string(i);
    mixed += R"(,"a":[],"b":null})";
    nlohmann::ordered_json ours;
    ASSERT_TRUE(Json::TryParse(mixed, ours, error)) << error;
    // An ordered document dumps its members in insertion order, so equal text proves equal order
    // as well as equal values.
    EXPECT_EQ(ours.dump(), nlohmann::ordered_json::parse(mixed).dump());
}

}  // namespace

/*
 * Pins down the typed JSON format and the way JsonHelper reports success and failure. Records from
 * the shared header are written, compared with the expected text and read back; other tests hand
 * over documents that must be refused. JsonHelper logs one error line per failure, and the tests
 * count those lines in the log of a CoreTest::World. Where cases run in a loop, each one builds
 * its own World, so the counts start afresh.
 */
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "JsonTestRecords.h"
#include "game/core/utilities/JsonHelper.h"

using namespace JsonTest;
using Korvel::Engine::LogSeverity;
using Korvel::Hushling::Utilities::JsonHelper;
namespace Json = Korvel::Hushling::Json;

namespace {

TEST(TypedJson, RoundTripWritesTypeFirstAndDotNetCollectionForms) {
    CoreTest::World world;
    ClueAction clue = SampleClue();
    std::string text;
    ASSERT_TRUE(JsonHelper::TrySerialize(clue, text));
    // With start position 0, rfind can match only at the beginning, so this is a prefix test that
    // puts "$type" first and "ID" second.
    EXPECT_EQ(text.rfind(R"({"$type":"Korvel.Hushling.GameMode.ClueActionData, HushlingGame","ID":"0f8fad5b-)", 0), 0u)
        << text;
    EXPECT_NE(text.find(R"("Time":"2024-05-01T19:04:05.1234560+07:00")"), std::string::npos) << text;
    // A list is written as an object with its own "$type" and the elements under "$values", and
    // each element again names its type.
    EXPECT_NE(text.find(R"("MarkerDataList":{"$type":"System.Collections.Generic.List`1[[Korvel.Hushling.Clue.)"
                        R"(MarkerData, HushlingGame]], mscorlib","$values":[{"$type":"Korvel.Hushling.Clue.)"
                        R"(MarkerData, HushlingGame","ID":)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("Position":{"$type":"Korvel.Engine.Vector3, KorvelEngine","x":1.5,"y":0.0,"z":-2.25})"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("Timestamp":12.1)"), std::string::npos) << text;

    ClueAction back;
    ASSERT_TRUE(JsonHelper::TryDeserialize(text, back));
    EXPECT_EQ(back.ID, clue.ID);
    EXPECT_EQ(back.Time, clue.Time);
    EXPECT_EQ(back.Type, Team::Seeker);
    EXPECT_EQ(back.MarkerDataList, clue.MarkerDataList);
    EXPECT_EQ(back.Timestamp, 12.1f);
    // A successful write and read must log nothing at all.
    EXPECT_TRUE(world.log.Entries().empty());
}

TEST(TypedJson, MapsAreObjectsWithTypeAndOneMemberPerEntryInOrder) {
    CoreTest::World world;
    AssignTeam assign;
    // "zed" goes in before "amy", so a writer or reader that sorted the keys would fail the checks
    // on the text and on the first entry.
    assign.NewPlayerTeamById.Set("zed", Team::Seeker);
    assign.NewPlayerTeamById.Set("amy", Team::Hider);
    assign.OldPlayerTeamById["amy"] = Team::None;
    assign.Rarity = &ItemRarity::Epic;
    assign.Score = 2.5;
    std::string text;
    ASSERT_TRUE(JsonHelper::TrySerialize(assign, text));
    EXPECT_NE(text.find(R"("NewPlayerTeamById":{"$type":"System.Collections.Generic.Dictionary`2[[System.String, )"
                        R"(mscorlib],[System.Int32, mscorlib]], mscorlib","zed":2,"amy":1})"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("Rarity":"epic","Score":2.5)"), std::string::npos) << text;

    AssignTeam back;
    ASSERT_TRUE(JsonHelper::TryDeserialize(text, back));
    EXPECT_EQ(back.NewPlayerTeamById, assign.NewPlayerTeamById);
    EXPECT_EQ(back.NewPlayerTeamById.begin()->first, "zed");
    EXPECT_EQ(back.OldPlayerTeamById, assign.OldPlayerTeamById);
    // Compares addresses: the reader has to turn "epic" back into the shared constant, not into an
    // equal copy.
    EXPECT_EQ(back.Rarity, &ItemRarity::Epic);
    EXPECT_EQ(back.Score, 2.5);
}

TEST(TypedJson, ReaderAcceptsOnlyTheTypesItWasAskedFor) {
    const std::string clue = R"({"$type":"Korvel.Hushling.GameMode.ClueActionData, HushlingGame","Mode":1})";
    const std::string assign = R"({"$type":"Korvel.Hushling.GameMode.AssignTeamActionData, HushlingGame"})";
    struct Case {
        std::string text;
        bool accepted;
    };
    // The types named in the template arguments form the whole list of what may be created. A type
    // outside it is refused by name, and so is a listed type without its module, or a document
    // with no "$type" or one that isn't a string.
    const Case cases[] = {
        {clue, true},
        {assign, true},
        {R"({"$type":"System.Diagnostics.Process, System","StartInfo":{}})", false},
        {R"({"$type":"Korvel.Hushling.GameMode.ClueActionData","Mode":1})", false},  // no module
        {R"({"Mode":1})", false},
        {R"({"$type":7})", false},
        {R"([1,2])", false},
    };
    for (const auto& c : cases) {
        CoreTest::World world;
        std::unique_ptr<BaseAction> made;
        bool read = JsonHelper::TryDeserialize<BaseAction, ClueAction, AssignTeam>(c.text, made);
        EXPECT_EQ(read, c.accepted) << c.text;
        EXPECT_EQ(made != nullptr, c.accepted) << c.text;
        EXPECT_EQ(world.log.Count(LogSeverity::Error), c.accepted ? 0u : 1u) << c.text;
    }
    std::unique_ptr<BaseAction> made;
    // The extra parentheses keep the macro from splitting its argument at the commas of the
    // template list. The temporary string only provides something for the error parameter to bind
    // to; it lives until the end of the statement.
    ASSERT_TRUE((Json::TypedJson::TryReadAny<BaseAction, ClueAction, AssignTeam>(std::string_view(clue), made,
                                                                                 *std::make_unique<std::string>())));
    // Ends the test before the static_cast below if the reader built some other type.
    ASSERT_NE(dynamic_cast<ClueAction*>(made.get()), nullptr);
    EXPECT_EQ(static_cast<ClueAction&>(*made).Mode, 1);
}

TEST(TypedJson, MalformedDocumentsAreRefusedWithAnErrorLineAndTheRecordReset) {
    const std::string head = R"({"$type":"Korvel.Hushling.GameMode.ClueActionData, HushlingGame")";
    const std::string marker = R"({"$type":"Korvel.Hushling.Clue.MarkerData, HushlingGame")";
    struct Case {
        std::string text;
        const char* reason;  // a part of the logged message
    };
    // Each reason is a piece of the logged message, with a path to the failing value where the
    // reader has one, as in $.MarkerDataList[0].Position.x. The entries also show what is
    // tolerated: a bare array works in place of the "$values" object, since the fault is reported
    // inside element 0, and a Position without "$type" gets as far as its x. The value 1e39 fits a
    // double but no float, whereas 1e400 is already stopped by the parser as an overflow.
    const Case cases[] = {
        {"", "parse"},
        {"not json", "parse"},
        {"null", "$: the document is null"},
        {head + R"(,"Mode":1)", "parse"},  // truncated
        {head + R"(,"Mode":1} trailing)", "parse"},
        {head + R"(,"Mode":"one"})", "$.Mode: expected an integer, found a string"},
        {head + R"(,"Mode":1.5})", "$.Mode: the number 1.5 is no integer in range"},
        {head + R"(,"Mode":3000000000})", "$.Mode: the number 3000000000 is out of range"},
        {head + R"(,"Mode":-2147483649})", "out of range"},
        {head + R"(,"Mode":1e400})", "number overflow"},
        {head + R"(,"Mode":123456789012345678901234567890})", "no integer in range"},
        {head + R"(,"Timestamp":1e39})", "$.Timestamp: the number"},
        {head + R"(,"OwnerId":null})", "$.OwnerId: expected a string, found null"},
        {head + R"(,"ID":"not-a-guid"})", "$.ID: \"not-a-guid\" is no GUID"},
        {head + R"(,"Time":"2024-02-30T00:00:00"})", "is no ISO 8601 date-time"},
        {head + R"(,"MarkerDataList":{"$type":"x"}})", "without \"$values\""},
        {head + R"(,"MarkerDataList":[{"TargetId":"p"}]})", "$.MarkerDataList[0]: missing \"$type\""},
        {head + R"(,"MarkerDataList":[{"$type":"System.Object, mscorlib"}]})", "unexpected \"$type\""},
        {head + R"(,"MarkerDataList":[)" + marker + R"(,"Position":{"x":"far"}}]})",
         "$.MarkerDataList[0].Position.x: expected a number"},
        {head + R"(,"MarkerDataList":)" + std::string(100, '[') + std::string(100, ']') + "}", "deeper than 64"},
        {R"({"$type":"Korvel.Hushling.GameMode.AssignTeamActionData, HushlingGame"})", "unexpected \"$type\""},
    };
    for (const auto& c : cases) {
        CoreTest::World world;
        // Starts from a filled record, because an empty one would pass the reset check below even
        // if nothing had been reset.
        ClueAction value = SampleClue();
        EXPECT_FALSE(JsonHelper::TryDeserialize(c.text, value)) << c.text;
        EXPECT_TRUE(value.MarkerDataList.empty() && value.Mode == 0) << "reset on failure: " << c.text;
        // An assertion, since the next line takes the first log entry and needs one to exist.
        ASSERT_EQ(world.log.Count(LogSeverity::Error), 1u) << c.text;
        const std::string line = world.log.Entries()[0].message;
        EXPECT_EQ(line.rfind("Exception when TryDeserialize(). Type: Korvel.Hushling.GameMode.ClueActionData. "
                             "Message: ",
                             0),
                  0u)
            << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << c.text << "\n" << line;
    }
}

TEST(TypedJson, UnwritableValuesFailTrySerializeWithItsErrorLine) {
    CoreTest::World world;
    ClueAction clue;
    clue.Timestamp = std::numeric_limits<float>::infinity();
    // The old content has to be gone after a failure, so that a caller can't mistake it for
    // output.
    std::string text = "previous";
    EXPECT_FALSE(JsonHelper::TrySerialize(clue, text));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(world.log.Contains(LogSeverity::Error,
                                   "Exception when TrySerialize(). Message: a number is not "
                                   "finite"));
    AssignTeam assign;
    // A key with this name would collide with the type member that the map itself writes, so the
    // map can't be written.
    assign.OldPlayerTeamById["$type"] = Team::Hider;
    EXPECT_FALSE(JsonHelper::TrySerialize(assign, text));
    // Clears the infinite timestamp, which would otherwise make the next write fail before the bad
    // bytes were tested.
    clue = ClueAction{};
    clue.OwnerId = "\xff\xfe";  // not UTF-8
    EXPECT_FALSE(JsonHelper::TrySerialize(clue, text));
    // One World serves the whole test, so this is the sum of the three refused writes: the
    // infinity, the "$type" key and the bad bytes.
    EXPECT_EQ(world.log.Count(LogSeverity::Error), 3u);
}

}  // namespace

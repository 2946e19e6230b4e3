/*
 * Pins down the JSON text of the match records and the rules for reading it back. RecordCases
 * pairs makers with the exact text expected from them, and the first test writes, reads and writes
 * again against those strings. Other tests feed altered or oversized text to the readers and
 * expect no record plus an error or a log entry. The last two leave JSON aside and check when a
 * loading record counts as valid, by its flags, step and age.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/match/gamedata/GameDataManager.h"
#include "game/match/protocol/AssignTeamActionData.h"
#include "game/match/protocol/ChangeGameplayStateActionData.h"
#include "game/match/protocol/ClueActionData.h"
#include "game/match/protocol/EndGameplayActionData.h"
#include "game/match/protocol/GenerateStageActionData.h"
#include "game/match/protocol/LoadGameplayAssetsCompletedActionData.h"
#include "game/match/protocol/StartGameplayActionData.h"
#include "game/match/protocol/VerifyHidingObjectActionData.h"
#include "platform/engine/GameObject.h"
#include "tests/core/CoreTestSupport.h"

using namespace Korvel::Hushling::GameMode;
using Korvel::Hushling::Stage::AreaData;
using Korvel::Hushling::Stage::ObstacleAreaData;
using Korvel::Hushling::Stage::StageGeneratorObjective;
using Korvel::Hushling::Team::PlayerTeam;
using Korvel::Hushling::Team::PlayerTeamTable;
using Korvel::Hushling::Gameplay::ResultPlayerNode;
using Korvel::Hushling::Utilities::DateTime;
using Korvel::Hushling::Utilities::Guid;

namespace {

// Fixed, so that the expected texts can be spelled out; a record made for sending would bring a
// different id on each run.
const Guid kId = *Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e");
// The seven fractional digits, with their closing zero, and the +07:00 offset must come back
// unchanged, so neither trimming nor conversion to another zone would go unnoticed.
const DateTime kTime = *DateTime::Parse("2024-05-01T19:04:05.1234560+07:00");

// Leaves the object open. A case appends its own members, starting with a comma, and the closing
// brace; the type, id and time thus come first in each expected text.
std::string Head(const std::string& type) {
    return R"({"$type":"Korvel.Hushling.GameMode.)" + type +
           R"(, HushlingGame","ID":"0f8fad5b-d9cb-469f-a165-70867728950e","Time":"2024-05-01T19:04:05.1234560+07:00")";
}

// Replaces the fresh identity that NewRecord gave with the fixed one, then moves the record to the
// heap so that cases of different types can share one base pointer.
template <class T>
std::unique_ptr<BaseGameModeActionData> Stamped(T record) {
    record.ID = kId;
    record.Time = kTime;
    return std::make_unique<T>(std::move(record));
}

struct RecordCase {
    const char* name;
    // A function rather than a finished record: the vector copies its cases out of a braced list,
    // and a unique_ptr member would make them impossible to copy.
    std::function<std::unique_ptr<BaseGameModeActionData>()> make;
    std::string expected;
};

std::vector<RecordCase> RecordCases() {
    // Both strings break off inside a .NET generic type name. A case adds the element or value
    // type and the "]], mscorlib" that closes it.
    const std::string list = "System.Collections.Generic.List`1[[";
    const std::string dictionary = "System.Collections.Generic.Dictionary`2[[System.String, mscorlib],[";
    return {
        {"start gameplay", [] { return Stamped(StartGameplayActionData(NewRecord{}, &StageId::Stage1)); },
         Head("StartGameplayActionData") + R"(,"StageID":"stage1"})"},
        {"start gameplay on no stage", [] { return Stamped(StartGameplayActionData(NewRecord{}, nullptr)); },
         Head("StartGameplayActionData") + R"(,"StageID":null})"},
        {"change gameplay state", [] { return Stamped(ChangeGameplayStateActionData(NewRecord{}, 3, 12.1f)); },
         Head("ChangeGameplayStateActionData") + R"(,"StateType":3,"StartTime":12.1})"},
        {"assign team, new table only",
         [] {
             PlayerTeamTable teams;
             // zed is set before amy and must be written first, so a writer that sorted its keys
             // would fail. The teams are written as numbers, Seeker as 2 and Hider as 1.
             teams.Set("zed", PlayerTeam::Seeker);
             teams.Set("amy", PlayerTeam::Hider);
             return Stamped(AssignTeamActionData(NewRecord{}, teams, std::nullopt));
         },
         Head("AssignTeamActionData") + R"(,"NewPlayerTeamById":{"$type":")" + dictionary +
             R"(Korvel.Hushling.Team.PlayerTeam, HushlingGame]], mscorlib","zed":2,"amy":1},"OldPlayerTeamById":null})"},
        {"assign team, a switch",
         [] {
             PlayerTeamTable now, before;
             // None is written as 0 rather than left out, so the entry for amy is still there when
             // the record is read.
             now.Set("amy", PlayerTeam::None);
             before.Set("amy", PlayerTeam::Hider);
             return Stamped(AssignTeamActionData(NewRecord{}, now, before));
         },
         Head("AssignTeamActionData") + R"(,"NewPlayerTeamById":{"$type":")" + dictionary +
             R"(Korvel.Hushling.Team.PlayerTeam, HushlingGame]], mscorlib","amy":0},"OldPlayerTeamById":{"$type":")" +
             dictionary + R"(Korvel.Hushling.Team.PlayerTeam, HushlingGame]], mscorlib","amy":1}})"},
        {"end gameplay",
         [] {
             EndGameplayActionData::ResultTable results;
             // The player id is written twice, as the map key and as a member of the node, and the
             // node carries a type name of its own inside the map.
             results.Set("p1", ResultPlayerNode{"p1", "Amy", 120, true, 30});
             return Stamped(EndGameplayActionData(NewRecord{}, results));
         },
         Head("EndGameplayActionData") + R"(,"PlayerResult":{"$type":")" + dictionary +
             R"(Korvel.Hushling.Gameplay.ResultPlayerNode, HushlingGame]], mscorlib","p1":{"$type":)"
             R"("Korvel.Hushling.Gameplay.ResultPlayerNode, HushlingGame","PlayerId":"p1","PlayerName":"Amy",)"
             R"("Score":120,"IsPlayerWin":true,"Gold":30}}})"},
        {"verify hiding object", [] { return Stamped(VerifyHidingObjectActionData(NewRecord{}, 4)); },
         Head("VerifyHidingObjectActionData") + R"(,"StateType":4})"},
        {"load gameplay assets completed",
         [] {
             LoadGameplayAssetsCompletedActionData load(NewRecord{}, 101.25f, 3);
             // The step passed to the constructor does not raise the flags; they are set
             // separately, and the two later ones must be written as false.
             load.IsLoadStageCompleted = load.IsLoadStageDataCompleted = load.IsLoadTeamCompleted = true;
             return Stamped(load);
         },
         Head("LoadGameplayAssetsCompletedActionData") +
             R"(,"Timestamp":101.25,"VerifyCount":3,"IsLoadStageCompleted":true,"IsLoadStageDataCompleted":true,)"
             R"("IsLoadTeamCompleted":true,"IsLoadCharacterCompleted":false,"IsLoadAllAssetsCompleted":false})"},
        {"generate stage",
         [] {
             StageGeneratorObjective layout;
             // One obstacle in one obstacle area in one area, which gives three nested lists, each
             // written as an object with its type and a "$values" array. Whole floats keep a
             // decimal, so 90 becomes 90.0, and the layout's unset Id is written as null.
             layout.AreaDataList.push_back(AreaData{"area_a", 90, {ObstacleAreaData{{{"ob_1", 1.5f, 0, -2.25f, 45}}}}});
             return Stamped(GenerateStageActionData(NewRecord{}, layout));
         },
         Head("GenerateStageActionData") +
             R"(,"StageGeneratorObjective":{"$type":"Korvel.Hushling.Stage.StageGeneratorObjective, HushlingGame",)"
             R"("Id":null,"AreaDataList":{"$type":")" +
             list +
             R"(Korvel.Hushling.Stage.AreaData, HushlingGame]], mscorlib","$values":[{"$type":)"
             R"("Korvel.Hushling.Stage.AreaData, HushlingGame","Name":"area_a","Rotate":90.0,"ObstacleArea":)"
             R"({"$type":")" +
             list +
             R"(Korvel.Hushling.Stage.ObstacleAreaData, HushlingGame]], mscorlib","$values":[{"$type":)"
             R"("Korvel.Hushling.Stage.ObstacleAreaData, HushlingGame","ObstacleData":{"$type":")" +
             list +
             R"(Korvel.Hushling.Stage.ObstacleData, HushlingGame]], mscorlib","$values":[{"$type":)"
             R"("Korvel.Hushling.Stage.ObstacleData, HushlingGame","Id":"ob_1","PosX":1.5,"PosY":0.0,)"
             R"("PosZ":-2.25,"Rotate":45.0}]}}]}}]}}})"},
        {"clue",
         [] {
             ClueActionData clue(NewRecord{});
             // Enum members are written as numbers here too: both Destroy and Static come out as
             // 1.
             clue.Mode = ClueMode::Destroy;
             clue.Type = MarkerType::Static;
             clue.MarkerDataList.push_back(
                 MarkerData{*Guid::Parse("7c9e6679-7425-40de-944b-e07fc1f90ae7"), {1.5f, 0, -2.25f}, "p2"});
             clue.OwnerId = "p1";
             clue.SourceId = "p3";
             return Stamped(clue);
         },
         Head("ClueActionData") + R"(,"Mode":1,"Type":1,"MarkerDataList":{"$type":")" + list +
             R"(Korvel.Hushling.Clue.MarkerData, HushlingGame]], mscorlib","$values":[{"$type":)"
             R"("Korvel.Hushling.Clue.MarkerData, HushlingGame","ID":"7c9e6679-7425-40de-944b-e07fc1f90ae7",)"
             R"("Position":{"$type":"Korvel.Engine.Vector3, KorvelEngine","x":1.5,"y":0.0,"z":-2.25},)"
             R"("TargetId":"p2"}]},"OwnerId":"p1","SourceId":"p3"})"},
    };
}

TEST(MatchRecordJson, EveryRecordWritesItsExactFormAndReadsBackToTheSameText) {
    CoreTest::World world;
    for (const RecordCase& c : RecordCases()) {
        std::unique_ptr<BaseGameModeActionData> record = c.make();
        std::string text;
        ASSERT_TRUE(record->TrySerialize(text)) << c.name;
        // An exact comparison, so spacing, member order and number format all count. The float
        // 12.1f has no exact binary form, yet it must be written as 12.1 and not as a longer run
        // of digits.
        EXPECT_EQ(text, c.expected) << c.name;

        // Reads the expected text and not the one just written, so the reader is held to the fixed
        // form in its own right.
        std::unique_ptr<BaseGameModeActionData> back = BaseGameModeActionData::Deserialize(c.expected);
        // An assertion rather than an expectation, because the next lines dereference the result.
        ASSERT_NE(back, nullptr) << c.name;
        EXPECT_EQ(back->TypeName(), record->TypeName()) << c.name;
        EXPECT_EQ(back->ID, kId) << c.name;
        EXPECT_EQ(back->Time, kTime) << c.name;
        EXPECT_EQ(back->Serialize(), c.expected) << c.name << ": every field survives the trip";
    }
    // Checked once after the loop: writing and reading well-formed records must not log anything.
    EXPECT_TRUE(world.log.Entries().empty());
}

TEST(MatchRecordJson, TypedReadsKeepTheFieldsAndIgnoreMemberOrderAndUnknownMembers) {
    CoreTest::World world;
    auto change = BaseGameModeActionData::DeserializeAs<ChangeGameplayStateActionData>(
        R"({"$type":"Korvel.Hushling.GameMode.ChangeGameplayStateActionData, HushlingGame","StartTime":0.1,)"
        R"("Extra":{"a":[1]},"StateType":7})");
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->StateType, 7);
    // Compared without tolerance: the decimal 0.1 has to be read as the float nearest to it, which
    // is what 0.1f is.
    EXPECT_EQ(change->StartTime, 0.1f);
    EXPECT_TRUE(change->ID.IsEmpty()) << "absent members keep their defaults";

    auto load = BaseGameModeTimeoutActionData::Deserialize(
        R"({"$type":"Korvel.Hushling.GameMode.LoadGameplayAssetsCompletedActionData, HushlingGame",)"
        R"("VerifyCount":2,"Timestamp":5.5,"IsLoadStageDataCompleted":true})");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->VerifyCount, 2);
    // Step 2 is valid because the stage-data flag is set in the text. The step count of 2 plays no
    // part in this check, as IsValidReadsTheFlagOfTheStep shows.
    EXPECT_TRUE(load->IsValid(std::vector<std::int32_t>{2}));
    // The newline in the search makes stage2 the whole value and not the start of a longer one.
    EXPECT_NE(StartGameplayActionData(NewRecord{}, &StageId::Stage2).GetInfo().find("StageID = stage2\n"),
              std::string::npos);
}

TEST(MatchRecordJson, RefusesTypesAndValuesItDoesNotExpectAndMakesNothing) {
    CoreTest::World world;
    // These openings lack their closing brace, which each case supplies after its own members; the
    // truncated case is the one that leaves it out.
    const std::string change = R"({"$type":"Korvel.Hushling.GameMode.ChangeGameplayStateActionData, HushlingGame")";
    const std::string clue = R"({"$type":"Korvel.Hushling.GameMode.ClueActionData, HushlingGame")";
    const std::string assign = R"({"$type":"Korvel.Hushling.GameMode.AssignTeamActionData, HushlingGame")";
    const std::string stage = R"({"$type":"Korvel.Hushling.GameMode.GenerateStageActionData, HushlingGame")";
    struct Case {
        const char* name;
        std::string text;
    };
    // The first entries have the wrong type or shape, the rest a bad value inside a record that is
    // otherwise known. 4294967296 is 2 to the power of 32, so cut down to 32 bits it would pass as
    // state 0; it has to be refused instead. The same goes for enum numbers without a member, such
    // as team 7 or marker type -1.
    const Case cases[] = {
        {"a type of the platform", R"({"$type":"System.Diagnostics.Process, System","StartInfo":{}})"},
        {"the abstract base", R"({"$type":"Korvel.Hushling.GameMode.BaseGameModeActionData, HushlingGame"})"},
        {"a message of another part", R"({"$type":"Korvel.Hushling.GameMode.InstantiatePlayerData, HushlingGame"})"},
        {"no module", R"({"$type":"Korvel.Hushling.GameMode.ChangeGameplayStateActionData","StateType":1})"},
        {"no type", R"({"StateType":1})"},
        {"a type that is no text", R"({"$type":5})"},
        {"no JSON", "ChangeGameplayState"},
        {"truncated", change + R"(,"StateType":)"},
        {"an array", "[]"},
        {"a field of the wrong kind", change + R"(,"StateType":"one"})"},
        {"a state id beyond 32 bits", change + R"(,"StateType":4294967296})"},
        {"a nested record of another type",
         clue + R"(,"MarkerDataList":{"$values":[{"$type":"System.Object, mscorlib","TargetId":"x"}]}})"},
        {"a nested record without its type", clue + R"(,"MarkerDataList":{"$values":[{"TargetId":"x"}]}})"},
        {"a stage layout of another type",
         stage + R"(,"StageGeneratorObjective":{"$type":"Korvel.Hushling.Stage.AreaData, HushlingGame"}})"},
        {"a team that is no member", assign + R"(,"NewPlayerTeamById":{"zed":7}})"},
        {"a clue mode that is no member", clue + R"(,"Mode":5})"},
        {"a marker type that is no member", clue + R"(,"Type":-1})"},
    };
    for (const Case& c : cases) {
        std::string error;
        // TryRead hands the reason back through its second argument, so the test can ask for both
        // signs of a refusal: no record and a text that is not empty.
        EXPECT_EQ(BaseGameModeActionData::TryRead(c.text, error), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // The two readers below log their refusals. Clearing first makes the final count of two cover
    // them alone.
    world.log.Clear();
    // With the brace added this is a readable record whose absent members keep their defaults, so
    // its type is the only ground for refusing it.
    EXPECT_EQ(BaseGameModeActionData::DeserializeAs<ChangeGameplayStateActionData>(assign + "}"), nullptr)
        << "a record that is not the one asked for";
    EXPECT_EQ(BaseGameModeTimeoutActionData::Deserialize(change + "}"), nullptr)
        << "the barrier's reader takes its own record only";
    EXPECT_EQ(world.log.Entries().size(), 2u) << "each refusal is logged";
}

// A peer's table holds no more entries than a room holds players: the game data's room size, or before any game
// data the most a room can hold (255).
TEST(MatchRecordJson, TablesLargerThanARoomAreRefusedWithALogLine) {
    auto teams = [](int entries) {
        PlayerTeamTable table;
        for (int i = 0; i < entries; ++i)
            table.Set("p" + std::to_string(i), PlayerTeam::Hider);
        std::string text;
        // Writing succeeds at any size, even for 256 entries; the limit applies when a table is
        // read. The same table fills both the new and the old teams.
        EXPECT_TRUE(AssignTeamActionData(NewRecord{}, table, table).TrySerialize(text));
        return text;
    };
    auto results = [](int entries) {
        EndGameplayActionData::ResultTable table;
        for (int i = 0; i < entries; ++i)
            table.Set("p" + std::to_string(i), ResultPlayerNode{.PlayerId = "p" + std::to_string(i)});
        std::string text;
        EXPECT_TRUE(EndGameplayActionData(NewRecord{}, table).TrySerialize(text));
        return text;
    };
    struct Case {
        int roomSize;  // 0: no game data
        int entries;
        bool read;
    };
    // Each limit is tried at its edge and one past it: 4 and 5 entries for a room of four, 255 and
    // 256 without game data.
    for (Case c : {Case{4, 4, true}, Case{4, 5, false}, Case{0, 255, true}, Case{0, 256, false}}) {
        // A new world per case, so that the cases without game data do not meet the room size set
        // by an earlier one.
        CoreTest::World world;
        if (c.roomSize > 0) {
            auto* gameData = Korvel::Engine::GameObject::Create("GameDataManager")
                                 ->AddComponent<Korvel::Hushling::GameData::GameDataManager>();
            gameData->Init(nullptr);
            ASSERT_TRUE(
                gameData->ParseDocument(R"({"game_info":{"max_player_per_room":)" + std::to_string(c.roomSize) + "}}"));
        }
        for (const std::string& text : {teams(c.entries), results(c.entries)}) {
            // Cleared for each text, or the log line from the refused team table could pass for
            // the one expected from the results table.
            world.log.Clear();
            EXPECT_EQ(BaseGameModeActionData::Deserialize(text) != nullptr, c.read) << c.roomSize << "/" << c.entries;
            if (!c.read) {
                // The message names the number of entries found, 5 or 256 here, and not the limit.
                EXPECT_TRUE(world.log.Contains(Korvel::Engine::LogSeverity::Error,
                                               "the map holds " + std::to_string(c.entries) + " entries"))
                    << text.substr(0, 200);
            }
        }
    }
}

TEST(MatchRecordJson, RecordsMadeForSendingTakeAFreshIdentity) {
    // Both records get the same arguments, so only the ids they were given can tell them apart.
    ChangeGameplayStateActionData a(NewRecord{}, 1, 0), b(NewRecord{}, 1, 0);
    EXPECT_NE(a.ID, b.ID);
    EXPECT_FALSE(a.ID.IsEmpty());
    EXPECT_TRUE(ChangeGameplayStateActionData().ID.IsEmpty()) << "a record for reading has no identity of its own";
}

// The step is stored as the record's count and raises no flag by itself. teamLoaded sets the one
// flag that step 3 looks at, so step and flag can be varied independently.
LoadGameplayAssetsCompletedActionData Load(std::int32_t step, float timestamp, bool teamLoaded) {
    LoadGameplayAssetsCompletedActionData load(NewRecord{}, timestamp, step);
    load.IsLoadTeamCompleted = teamLoaded;
    return load;
}

// With the expected flag set, a record is valid at once. Without it, the distance between its step
// and the expected one decides: on the same step the record's own age must exceed the time-out,
// one step behind the age of the newest record must, and in the other distances tried here it is
// valid without waiting.
TEST(MatchRecordValidity, TimeoutRuleByStepsBehind) {
    // Expected step 3 (team), time-out 5 s; every record published at 100 unless said.
    struct Case {
        const char* name;
        LoadGameplayAssetsCompletedActionData record;
        float now;
        float latest;
        bool valid;
    };
    // On the same step, 106 - 100 = 6 is more than 5 and valid, while 105 - 100 = 5 is not, since
    // the comparison is strict. One step behind, a record from 90 read at 104 is 14 seconds old,
    // but the newest one dates from 100; 104 - 100 = 4 counts, so it is not valid yet.
    const Case cases[] = {
        {"same step, 2 s old, team not loaded", Load(3, 100, false), 102, 100, false},
        {"same step, 6 s old", Load(3, 100, false), 106, 100, true},
        {"same step, exactly the time-out old", Load(3, 100, false), 105, 100, false},
        {"same step, team loaded", Load(3, 100, true), 102, 100, true},
        {"same step, someone newer does not matter", Load(3, 100, false), 106, 105, true},
        {"one behind, newest record 4 s old", Load(2, 90, false), 104, 100, false},
        {"one behind, newest record 6 s old", Load(2, 90, false), 106, 100, true},
        {"one behind, its own age does not matter", Load(2, 0, false), 104, 100, false},
        {"one behind, team already loaded", Load(2, 100, true), 101, 100, true},
        {"two behind", Load(1, 100, false), 100, 100, true},
        {"ahead", Load(4, 100, false), 100, 100, true},
        {"far apart, no overflow", Load(INT_MIN, 100, false), 100, 100, true},
    };
    const std::int32_t expected[] = {3};
    for (const Case& c : cases)
        EXPECT_EQ(c.record.IsValidWithTimeout(c.now, c.latest, 5, expected), c.valid) << c.name;
    // The widest possible gap: INT_MAX - INT_MIN is 4294967295, which wraps to -1 in 32 bits and
    // would look like a record one step away. The distance therefore has to be worked out without
    // overflow.
    const std::int32_t far[] = {INT_MAX};
    EXPECT_TRUE(Load(INT_MIN, 100, false).IsValidWithTimeout(100, 100, 5, far));
    // The flag is set and the record is 100 seconds old, yet without an expected step there is
    // nothing to check it against, and the answer is false.
    EXPECT_FALSE(Load(3, 0, true).IsValidWithTimeout(100, 100, 5, {})) << "no step given";
}

TEST(MatchRecordValidity, IsValidReadsTheFlagOfTheStep) {
    LoadGameplayAssetsCompletedActionData load;
    // Every other flag is set, so a step that read its neighbour's flag would give the wrong
    // answer.
    load.IsLoadStageCompleted = load.IsLoadTeamCompleted = load.IsLoadAllAssetsCompleted = true;
    // Indexed by step. Steps 0 and 6 have no flag and must give false, not the answer of the
    // nearest step.
    const bool expected[] = {false, true, false, true, false, true, false};
    for (std::int32_t step = 0; step <= 6; ++step) {
        const std::int32_t parameters[] = {step};
        EXPECT_EQ(load.IsValid(parameters), expected[step]) << "step " << step;
    }
    // A record without loading flags is valid whatever step is asked for, even 9, which the
    // loading record does not know.
    EXPECT_TRUE(ChangeGameplayStateActionData().IsValid(std::vector<std::int32_t>{9})) << "other records: true";
}

}  // namespace

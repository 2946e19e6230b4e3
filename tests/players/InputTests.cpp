/*
 * Checks the input records as text and the controller that queues them for each player. A record
 * of every class in the table is written, read back through the common reader, which picks the
 * class from the type in the text, and compared with what was written. Texts that don't describe a
 * proper record must give null and a reason. The controller tests then call its input methods and
 * look at which records arrive in whose queue, and in what order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/players/input/InputController.h"
#include "game/players/input/InputData.h"
#include "platform/engine/GameObject.h"
#include "tests/core/CoreTestSupport.h"

namespace {

using namespace Korvel::Hushling::GameInput;
using Korvel::Engine::GameObject;
using Korvel::Engine::Vector3;
using Korvel::Hushling::Utilities::Guid;

struct RoundTrip {
    const char* name;
    // Returns the base pointer, so one table can hold all classes. The lambdas build the derived
    // class and the pointer converts.
    std::function<std::unique_ptr<InputData>()> make;
    // Compares the read record with the written one beyond ID and type.
    std::function<void(const InputData& written, const InputData& read)> same;
};

template <class T>
const T& As(const InputData& record) {
    // A cast to a reference throws when the record is of another class, so each use also checks
    // that the reader built the right one.
    return dynamic_cast<const T&>(record);
}

TEST(InputRecords, EveryRecordReadsBackAsItsOwnClassWithItsValues) {
    // Made once and captured by both lambdas of the boost row, since a second NewGuid() would give
    // a different value to compare with.
    Guid action = Guid::NewGuid();
    const std::vector<RoundTrip> cases = {
        {"InputData", [] { return std::make_unique<InputData>("p1"); }, [](auto&, auto&) {}},
        {"MovementInputData",
         [] { return std::make_unique<MovementInputData>("p1", MovementInputType::Crouch, Vector3(0.3f, 0, -0.8f)); },
         [](const InputData& w, const InputData& r) {
             EXPECT_EQ(As<MovementInputData>(r).Type, MovementInputType::Crouch);
             EXPECT_EQ(As<MovementInputData>(r).Direction, As<MovementInputData>(w).Direction);
         }},
        {"ActionInputData", [] { return std::make_unique<ActionInputData>("p1", ActionInputType::Ready); },
         [](auto&, const InputData& r) { EXPECT_EQ(As<ActionInputData>(r).Type, ActionInputType::Ready); }},
        {"TransInputData", [] { return std::make_unique<TransInputData>("p1", true, false); },
         [](auto&, const InputData& r) {
             // The two flags were written with different values, so mixing them up while reading
             // would show.
             EXPECT_TRUE(As<TransInputData>(r).IsHidingObject);
             EXPECT_FALSE(As<TransInputData>(r).IsStartDelay);
         }},
        {"SelectInputData", [] { return std::make_unique<SelectInputData>("p1", "Barrel02", true); },
         [](auto&, const InputData& r) {
             EXPECT_EQ(As<SelectInputData>(r).HidingObjectId, "Barrel02");
             EXPECT_TRUE(As<SelectInputData>(r).IsAutoSelect);
         }},
        {"CatchInputData", [] { return std::make_unique<CatchInputData>("p1"); },
         [](auto&, const InputData& r) {
             // The number itself is pinned because the text carries it: the refused texts below
             // use "Type":3 for a catch.
             EXPECT_EQ(static_cast<int>(As<CatchInputData>(r).Type), 3);
             EXPECT_FALSE(As<CatchInputData>(r).IsForceOverrideData);
         }},
        {"HitInputData", [] { return std::make_unique<HitInputData>("p1", "p2"); },
         [](auto&, const InputData& r) { EXPECT_EQ(As<HitInputData>(r).KillerId, "p2"); }},
        {"DeadInputData", [] { return std::make_unique<DeadInputData>("p1", "p3"); },
         [](auto&, const InputData& r) { EXPECT_EQ(As<DeadInputData>(r).KillerId, "p3"); }},
        {"RespawnInputData", [] { return std::make_unique<RespawnInputData>("p1"); }, [](auto&, auto&) {}},
        {"BoostInputData", [action] { return std::make_unique<BoostInputData>("p1", "booster_speed", action); },
         [action](auto&, const InputData& r) {
             EXPECT_EQ(As<BoostInputData>(r).BoosterId, "booster_speed");
             EXPECT_EQ(As<BoostInputData>(r).ActionId, action);
         }},
        {"ReviveInputData", [] { return std::make_unique<ReviveInputData>("p1"); }, [](auto&, auto&) {}},
    };
    for (const auto& c : cases) {
        // Adds the row's name to failures, including those raised inside the row's own comparison.
        SCOPED_TRACE(c.name);
        auto written = c.make();
        std::string text = written->Serialize();
        // The row's name is also the class name. For the hit row the text must begin with
        // {"$type":"Korvel.Hushling.GameInput.HitInputData, HushlingGame".
        std::string type = std::string("{\"$type\":\"Korvel.Hushling.GameInput.") + c.name + ", HushlingGame\"";
        EXPECT_EQ(text.rfind(type, 0), 0u) << text;
        std::string error;
        auto read = InputData::TryRead(text, error);
        // Has to stop the test on null, because the lines below use the record.
        ASSERT_NE(read, nullptr) << error;
        EXPECT_EQ(read->TypeName(), written->TypeName());
        EXPECT_EQ(read->ID, "p1");
        // The info text names just the type and the id, whatever further values the class has.
        EXPECT_EQ(read->GetInfo(), std::string("TYPE = ") + c.name + "\nID = p1\n");
        c.same(*written, *read);
    }
}

TEST(InputRecords, TextsThatAreNoInputRecordAreRefused) {
    CoreTest::World world;
    // The type name must match in full, module included. Type 4 in the catch row is refused
    // because a catch carries 3, while 9 and -1 are refused as outside their enumerations.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no JSON", "{\"$type\":"},
        {"no $type", R"({"ID":"p1","Type":3,"IsForceOverrideData":false})"},
        {"a foreign type",
         R"({"$type":"Korvel.Hushling.GameMode.ClueActionData, HushlingGame","ID":"p1"})"},
        {"a type outside the module", R"({"$type":"Korvel.Hushling.GameInput.CatchInputData, Other","ID":"p1"})"},
        {"an action type not its class's",
         R"({"$type":"Korvel.Hushling.GameInput.CatchInputData, HushlingGame","ID":"p1","Type":4,"IsForceOverrideData":false})"},
        {"an action type out of range",
         R"({"$type":"Korvel.Hushling.GameInput.ActionInputData, HushlingGame","ID":"p1","Type":9,"IsForceOverrideData":false})"},
        {"a movement type out of range",
         R"({"$type":"Korvel.Hushling.GameInput.MovementInputData, HushlingGame","ID":"p1","Type":-1,"Direction":{"x":0,"y":0,"z":0}})"},
        {"a bad GUID",
         R"({"$type":"Korvel.Hushling.GameInput.BoostInputData, HushlingGame","ID":"p1","Type":7,"IsForceOverrideData":false,"BoosterId":"b","ActionId":"not-a-guid"})"},
    };
    for (const auto& [name, text] : cases) {
        std::string error;
        EXPECT_EQ(InputData::TryRead(text, error), nullptr) << name;
        // Null alone is not enough: the caller must also be given a reason.
        EXPECT_FALSE(error.empty()) << name;
    }
    // A readable record of another class than the one asked for is refused too, and logged.
    std::string catchText = CatchInputData("p1").Serialize();
    // Here the caller names the class. A catch record is no transform, but it passes as
    // ActionInputData because its class derives from that one.
    EXPECT_EQ(InputData::Deserialize<TransInputData>(catchText), nullptr);
    EXPECT_NE(InputData::Deserialize<ActionInputData>(catchText), nullptr);
    // The log belongs to the world declared at the top of this test, which is there to collect the
    // entry.
    EXPECT_FALSE(world.log.Entries().empty());
}

TEST(InputRecords, MovementMutatorsSwitchTheType) {
    MovementInputData record("p1", MovementInputType::Idle, Vector3());
    record.SwitchTypeToWalk();
    EXPECT_EQ(record.Type, MovementInputType::Walk);
    record.SwitchTypeToSprint();
    EXPECT_EQ(record.Type, MovementInputType::Sprint);
    record.SwitchTypeToCrouch();
    EXPECT_EQ(record.Type, MovementInputType::Crouch);
    // Idle comes last because the record began as Idle: coming from Crouch, the switch has
    // something to change.
    record.SwitchTypeToIdle();
    EXPECT_EQ(record.Type, MovementInputType::Idle);
}

// A world with a controller that is ready for use. The base is built first, so the object is
// created inside a running world, and Init() runs before a test sends its first input.
struct InputWorld : CoreTest::World {
    InputController* input = GameObject::Create("input")->AddComponent<InputController>();
    InputWorld() { input->Init(); }
    // Copies the player's queue into a vector so that tests can index it. The shared pointers keep
    // the records alive even if the controller clears its queue later. An unknown id fails the
    // test and gives an empty vector.
    std::vector<std::shared_ptr<const InputData>> Queue(const std::string& id) {
        InputController::InputQueue queue;
        EXPECT_TRUE(input->TryGetInputs(id, queue));
        return {queue.begin(), queue.end()};
    }
};

TEST(InputControllerTests, MovementCallsMakeTheirRecordsAndUnknownTypesBecomeIdle) {
    InputWorld w;
    w.input->Walk("p1", Vector3(0.3f, 0, -0.8f));
    // 7 is cast from a number on purpose, to get a type the controller does not know, and it comes
    // with a direction that must be thrown away.
    w.input->ProcessMovementInput("p1", static_cast<MovementInputType>(7), Vector3(1, 0, 1));
    w.input->Idle("p1");
    w.input->Crouch("p1", Vector3(0, 0, 1));
    auto queue = w.Queue("p1");
    // Stops the test if a record is missing, as the lines below index up to 3.
    ASSERT_EQ(queue.size(), 4u);
    const auto& walk = As<MovementInputData>(*queue[0]);
    EXPECT_EQ(walk.Type, MovementInputType::Walk);
    EXPECT_EQ(walk.Direction, Vector3(0.3f, 0, -0.8f));  // not normalised
    // Record 1 came from the unknown type with direction (1, 0, 1) and record 2 from Idle(). Both
    // must be plain idles with a zero direction.
    for (int k : {1, 2}) {
        EXPECT_EQ(As<MovementInputData>(*queue[k]).Type, MovementInputType::Idle);
        EXPECT_EQ(As<MovementInputData>(*queue[k]).Direction, Vector3());
    }
    EXPECT_EQ(As<MovementInputData>(*queue[3]).Type, MovementInputType::Crouch);
}

TEST(InputControllerTests, QueuesKeepEachPlayersRecordsOldestFirstUntilCleared) {
    InputWorld w;
    Guid use = Guid::NewGuid();
    w.input->Catch("p1");
    // Placed between the inputs of "p1" to show that another player's record neither lands in that
    // queue nor disturbs its order.
    w.input->Trans("p2", true, true);
    w.input->Boost("p1", "booster_speed", use);
    w.input->Dead("p1", "p2");
    auto queue = w.Queue("p1");
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(As<ActionInputData>(*queue[0]).Type, ActionInputType::Catch);
    EXPECT_EQ(As<BoostInputData>(*queue[1]).ActionId, use);
    // A death is queued under the player who dies and names the killer inside the record. So "p2"
    // still has one record below, its own transform.
    EXPECT_EQ(As<DeadInputData>(*queue[2]).KillerId, "p2");
    EXPECT_EQ(w.Queue("p2").size(), 1u);

    InputController::InputQueue none;
    // A player without input gives false and not an empty queue.
    EXPECT_FALSE(w.input->TryGetInputs("p3", none));
    // Outside a match there is no player group: the records stay queued and nothing else happens.
    w.input->ClearInput();
    // After clearing, both players look the same as "p3", who sent nothing.
    EXPECT_FALSE(w.input->TryGetInputs("p1", none));
    EXPECT_FALSE(w.input->TryGetInputs("p2", none));
}

}  // namespace

/*
 * Exercises what a player agent receives over the network. Its records are written to text and
 * read back, and damaged or foreign texts must be refused. Remote calls are then sent through the
 * agent's view to its call endpoint, which takes or refuses each by the sender's role and by the
 * player it names, and holds calls that come before the player is set up. The last test feeds the
 * streamed movement speed through a view in both directions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game/match/rules/TeamController.h"
#include "game/players/actions/PlayerActionStateController.h"
#include "game/players/agents/PhotonPlayerPropertyView.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerNetworkData.h"
#include "game/players/agents/PlayerProperty.h"
#include "game/players/agents/PlayerRpcController.h"
#include "game/players/input/InputData.h"
#include "game/stage/boosters/BoosterType.h"
#include "platform/engine/GameObject.h"
#include "platform/rooms/NetworkViewComponent.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/players/PlayerFixture.h"

namespace {

using namespace Korvel::Hushling;
using namespace Korvel::Hushling::Network;
using GameInput::ActionInputType;
using Korvel::Engine::GameObject;
using Korvel::Generic::NetworkBackend::PlayerEquipmentData;
using Korvel::Platform::Rooms::NetworkView;
using Korvel::Platform::Rooms::NetworkViewComponent;
using Korvel::Platform::Rooms::RemoteCall;
using Players::PlayerRpcController;
using Team::PlayerTeam;

// Gives equal data on each call, so a test can compare what it read back with a fresh loadout
// instead of keeping the first one.
PlayerEquipmentData Loadout() {
    PlayerEquipmentData data;
    data.SetWeaponId(std::string("wp_1"));
    data.SetHatId(std::string("hat_2"));
    data.SetHiderBoosterId(std::string("booster_scanner"));
    data.FavoriteIdsList()->push_back("hat_2");
    return data;
}

TEST(PlayerRecords, TheThreeRecordsReadBackAsThemselvesWithTheirTypeFirst) {
    InstantiatePlayerData spawn("p1", "Pim", Loadout());
    spawn.BoosterAmounts.push_back({"booster_scanner", 2});
    const std::string text = spawn.Serialize();
    // Searching backwards from position 0 can match nowhere but at the start, so this is a test
    // for a prefix. It pins the type as the first key of the text.
    EXPECT_EQ(text.rfind(R"({"$type":"Korvel.Hushling.Network.InstantiatePlayerData, HushlingGame")", 0), 0u) << text;
    auto read = InstantiatePlayerData::Read(text);
    // The lines below look inside the optional, so the test must stop here if nothing was read.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ID, spawn.ID);
    EXPECT_EQ(read->PlayerId, "p1");
    EXPECT_EQ(read->PlayerName, "Pim");
    EXPECT_TRUE(read->EquipmentData().Equals(Loadout()));
    // The favourites are compared by value on their own, besides the comparison of the whole
    // equipment above.
    EXPECT_EQ(read->EquipmentData().FavoriteIdsValues(), std::vector<std::string>{"hat_2"});
    ASSERT_EQ(read->BoosterAmounts.size(), 1u);
    EXPECT_EQ(read->BoosterAmounts[0].Amount, 2);
    EXPECT_NE(read->GetInfo().find("EquipmentPreset :\n"), std::string::npos);

    const auto action = Utilities::Guid::NewGuid();
    auto effect = BoosterEffectActionData::Read(
        BoosterEffectActionData(true, &Booster::BoosterType::Flashbang, action).Serialize());
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->IsActive);
    // Booster types are compared by address: reading has to lead back to the one Flashbang object
    // and not to an equal copy.
    EXPECT_EQ(effect->Type.ToEnum(), &Booster::BoosterType::Flashbang);
    EXPECT_EQ(effect->BoosterActionId, action);

    auto sign = ActiveWarningSignActionData::Read(ActiveWarningSignActionData(true, 2.5f).Serialize());
    ASSERT_TRUE(sign);
    EXPECT_TRUE(sign->IsActive);
    // 2.5 has an exact binary form, so plain equality holds after the trip through text.
    EXPECT_EQ(sign->Timeout, 2.5f);
    EXPECT_NE(sign->GetInfo().find("TimeOut : 2.5\n"), std::string::npos);
}

TEST(PlayerRecords, TextsFromPeersThatAreNotTheRecordAreRefused) {
    CoreTest::World world;
    // Changes the first match in its own copy of the text, so the valid original can serve several
    // rows. If `from` is not there, the replace throws: a changed text format then breaks the test
    // openly instead of leaving a row that alters nothing.
    auto retype = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string spawn = InstantiatePlayerData("p1", "Pim", Loadout()).Serialize();
    const std::string effect =
        BoosterEffectActionData(true, &Booster::BoosterType::Scanner, Utilities::Guid::NewGuid()).Serialize();
    const std::string sign = ActiveWarningSignActionData(false, 1).Serialize();
    struct Case {
        const char* name;
        // Tells whether the text was accepted. The readers return different record types, and a
        // bool lets one table hold them all.
        std::function<bool()> read;
    };
    // The altered texts start from a valid record and differ from it in one spot, so a refusal can
    // be put down to that spot. The rows with a foreign record use a text that is valid for its
    // own class.
    const std::vector<Case> cases = {
        {"no JSON", [] { return InstantiatePlayerData::Read("PlayerId=p1").has_value(); }},
        {"another record's type", [&] { return InstantiatePlayerData::Read(sign).has_value(); }},
        {"no player id", [&] { return InstantiatePlayerData::Read(retype(spawn, "\"p1\"", "\"\"")).has_value(); }},
        {"a bad GUID", [&] {
             // The 6 skips the key, the colon and the opening quote, which leads to the first
             // character of the GUID. Eight characters replace eight, so the length stays right
             // and just the digits are wrong.
             auto text = spawn;
             const auto at = text.find("\"ID\":\"") + 6;
             text.replace(at, 8, "nonsense");
             return InstantiatePlayerData::Read(text).has_value();
         }},
        {"a booster type outside the enumeration",
         [&] { return BoosterEffectActionData::Read(retype(effect, "\"scanner\"", "\"laser\"")).has_value(); }},
        {"a sign record read as an effect", [&] { return BoosterEffectActionData::Read(sign).has_value(); }},
        {"a negative time-out",
         [&] { return ActiveWarningSignActionData::Read(retype(sign, "\"Timeout\":1.0", "\"Timeout\":-1.0")).has_value(); }},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.read()) << c.name;

}

// An agent object with its view and call endpoint for hider "h" (a seeker "s" plays too), and the view's owner as
// the player's client.
struct AgentWorld : CoreTest::World {
    // The World base is built before these members and outlives them, so the objects created here
    // have a world. Each initialiser may use the members above it: the components need the agent.
    Team::TeamController teams{nullptr, nullptr};
    GameObject* agent = GameObject::Create("Agent");
    NetworkViewComponent* view = agent->AddComponent<NetworkViewComponent>();
    PlayerRpcController* rpc = agent->AddComponent<PlayerRpcController>();
    PlayersTest::PlayerHandle player;
    PlayersTest::PlayerHandle seeker;  // its weapon takes all hit points: a hit it made holds the hider
    std::vector<bool> effects;

    AgentWorld() {
        Team::PlayerTeamTable start;
        start.Set("h", PlayerTeam::Hider);
        start.Set("s", PlayerTeam::Seeker);
        teams.AssignTeam(start, std::nullopt);
        NetworkView v;
        // Call() uses the same numbers: 7 to address this view and 2 as the actor who owns it.
        v.viewId = 7;
        v.ownerActor = 2;
        view->SetView(v);
        // The view has its id and owner by now, so the endpoint finds them in place when it is
        // told of its creation.
        rpc->OnNetworkInstantiate(v);
        player = PlayersTest::MakePlayer("h", false, &teams);
        seeker = PlayersTest::MakePlayer("s", false, &teams);
        auto weapon = std::make_shared<GameData::WeaponData>();
        weapon->Damage = 1;
        seeker->SetEquipmentPreset(std::make_shared<Equipment::EquipmentPreset>(
            weapon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            std::vector<Equipment::EquipmentPreset::FavoriteRef>{}));
        // The bare pointer stays good through a test because the `seeker` member keeps the handle.
        // Ids other than "s" find nobody.
        Players::PlayerController* found = seeker.get();
        player->InteractionController()->SetMatchLink(
            {nullptr, nullptr, [found](const std::string& id) { return id == "s" ? found : nullptr; }, nullptr});
        // Keeps just the on/off flag of each effect, in order of arrival. `this` serves as the key
        // under which the destructor takes the handler off again.
        rpc->BoosterEffectActivated.Subscribe(
            this, [this](bool on, const Booster::BoosterType*, Utilities::Guid, bool) { effects.push_back(on); });
    }
    // A test may have destroyed the agent, which leaves `rpc` pointing at a component that is
    // gone. The reference below tells, and the handler is removed only if the component still
    // exists. Members are still whole while this body runs.
    ~AgentWorld() {
        if (rpcAlive)
            rpc->BoosterEffectActivated.Unsubscribe(this);
    }
    // Declared after `rpc` because it is set from it, and initialisers run in the order of
    // declaration.
    Korvel::Engine::Ref<PlayerRpcController> rpcAlive{rpc};
    // Sends a call as if it came from another client. It goes through the view and not straight to
    // the endpoint, so finding the handler by its method name is tested too.
    void Call(const std::string& method, const std::string& argument, bool fromMaster, bool fromOwner) {
        RemoteCall call;
        call.viewId = 7;
        call.method = method;
        call.argument = argument;
        // Owner is looked at first: the owner is actor 2, a master who is not the owner is 1, and
        // a call with neither flag comes from actor 3.
        call.senderActor = fromOwner ? 2 : fromMaster ? 1 : 3;
        call.senderIsMaster = fromMaster;
        call.senderOwnsView = fromOwner;
        view->Dispatch(call);
    }
    // -1 stands for having no current state.
    int ActionState() const { return player->ActionStateController()->CurrentStateType().value_or(-1); }
};

TEST(PlayerRpc, EachCallIsTakenOnlyFromTheRoleThatMaySendIt) {
    // A valid record of its own kind, which also serves in the last row as the wrong kind for an
    // effect call.
    const std::string scanner = ActiveWarningSignActionData(true, 3).Serialize();
    const std::string effect =
        BoosterEffectActionData(true, &Booster::BoosterType::Flashbang, Utilities::Guid::NewGuid()).Serialize();
    const std::string equipment = InstantiatePlayerData("h", "H", Loadout()).Serialize();
    const std::string trans = GameInput::TransInputData("h", true, true).Serialize();
    // Names "s" as the killer, whom the player's rules can look up and who has a weapon.
    const std::string hit = GameInput::HitInputData("h", "s").Serialize();
    // Third is neither master nor owner, so both flags of the call stay false.
    enum From { Master, Owner, Third };
    struct Case {
        const char* name;
        const char* method;
        std::string argument;
        From from;
        bool applied;
    };
    // Scanner and effect calls are the master's. Equipment may come from the owner or the master,
    // but has to name this agent's player. Actions come from the owner, except a hit, which is
    // refused from the owner and taken from the master. The last rows send a valid record of a
    // class the method does not take.
    const std::vector<Case> cases = {
        {"scanner from the master", PlayerRpcController::RpcTriggerScannerArea, scanner, Master, true},
        {"scanner from the owner", PlayerRpcController::RpcTriggerScannerArea, scanner, Owner, false},
        {"booster effect from the master", PlayerRpcController::RpcActiveBoosterEffect, effect, Master, true},
        {"booster effect from the owner", PlayerRpcController::RpcActiveBoosterEffect, effect, Owner, false},
        {"equipment from the owner", PlayerRpcController::RpcChangeCharacterEquipment, equipment, Owner, true},
        {"equipment from the master", PlayerRpcController::RpcChangeCharacterEquipment, equipment, Master, true},
        {"equipment from a third client", PlayerRpcController::RpcChangeCharacterEquipment, equipment, Third, false},
        {"equipment naming another player", PlayerRpcController::RpcChangeCharacterEquipment,
         InstantiatePlayerData("s", "S", Loadout()).Serialize(), Owner, false},
        {"an action from the owner", PlayerRpcController::RpcPlayerSendInputData, trans, Owner, true},
        {"an action from a third client", PlayerRpcController::RpcPlayerSendInputData, trans, Third, false},
        {"an action of another player", PlayerRpcController::RpcPlayerSendInputData,
         GameInput::TransInputData("s", true, true).Serialize(), Owner, false},
        {"a hit from the owner", PlayerRpcController::RpcPlayerSendInputData, hit, Owner, false},
        {"a hit from the master", PlayerRpcController::RpcPlayerSendInputData, hit, Master, true},
        {"a movement record as an action", PlayerRpcController::RpcPlayerSendInputData,
         GameInput::MovementInputData("h", GameInput::MovementInputType::Walk, {1, 0, 0}).Serialize(), Owner, false},
        {"a scanner record as an effect", PlayerRpcController::RpcActiveBoosterEffect, scanner, Master, false},
    };
    for (const auto& c : cases) {
        // A new world for each row, so the counts below start at zero and can be compared with 0
        // or 1.
        AgentWorld w;
        // Set up before the call, so that the call is judged at once and not held back.
        w.rpc->Setup(w.player.get(), w.view, false);
        w.Call(c.method, c.argument, c.from == Master, c.from == Owner);
        // A refused call must be counted. That tells it from one that got lost on its way to the
        // endpoint, and it is the whole check for the equipment rows.
        EXPECT_EQ(w.rpc->RefusedCallCount(), c.applied ? 0 : 1) << c.name;
        // Held as a string so that the comparisons below go by text and not by the address of a
        // constant.
        const std::string method = c.method;
        if (method == PlayerRpcController::RpcTriggerScannerArea) {
            EXPECT_EQ(w.player->TriggerScannerCount(), c.applied ? 1 : 0) << c.name;
            EXPECT_EQ(w.player->IsWarningSignShown(), c.applied) << c.name;
        } else if (method == PlayerRpcController::RpcActiveBoosterEffect) {
            EXPECT_EQ(w.effects, c.applied ? std::vector<bool>{true} : std::vector<bool>{}) << c.name;
        } else if (method == PlayerRpcController::RpcPlayerSendInputData) {
            // Any state but Ready means that the action was taken: the transform and the hit lead
            // to different ones.
            EXPECT_EQ(w.ActionState() != static_cast<int>(ActionInputType::Ready), c.applied) << c.name;
        }
    }
}

TEST(PlayerRpc, CallsBeforeThePlayerIsSetUpAreHeldAndAppliedInOrder) {
    AgentWorld w;
    // Two calls switch the warning on and a third switches it off with another time-out, so both
    // the count and the order can be read from the result.
    w.Call(PlayerRpcController::RpcTriggerScannerArea, ActiveWarningSignActionData(true, 0).Serialize(), true, false);
    w.Call(PlayerRpcController::RpcTriggerScannerArea, ActiveWarningSignActionData(true, 0).Serialize(), true, false);
    w.Call(PlayerRpcController::RpcTriggerScannerArea, ActiveWarningSignActionData(false, 4).Serialize(), true, false);
    w.Call(PlayerRpcController::RpcPlayerSendInputData, GameInput::HitInputData("h", "s").Serialize(), true, false);
    EXPECT_EQ(w.rpc->PendingCallCount(), 4u);
    EXPECT_EQ(w.player->TriggerScannerCount(), 0);
    w.rpc->Setup(w.player.get(), w.view, false);
    EXPECT_EQ(w.rpc->PendingCallCount(), 0u);
    // On, on, off gives 1 + 1 - 1 = 1, so one warning is still standing and the sign stays
    // visible.
    EXPECT_EQ(w.player->TriggerScannerCount(), 1);
    EXPECT_TRUE(w.player->IsWarningSignShown());
    EXPECT_EQ(w.player->WarningSignTimeout(), 4.0f);  // the last call's
    // The hit was held in the same queue as the scanner calls, although it goes to a different
    // handler.
    EXPECT_EQ(w.ActionState(), static_cast<int>(ActionInputType::Hit));
}

TEST(PlayerRpc, AnAgentDestroyedBeforeItsPlayerIsReadyDropsWhatItHeld) {
    AgentWorld w;
    w.Call(PlayerRpcController::RpcTriggerScannerArea, ActiveWarningSignActionData(true, 0).Serialize(), true, false);
    Korvel::Engine::Object::Destroy(w.agent);
    // The frame lets the destruction take effect. After it the endpoint is gone, which is why the
    // destructor of AgentWorld asks before it unsubscribes.
    w.Frame();
    EXPECT_EQ(w.player->TriggerScannerCount(), 0);
}

TEST(PlayerPropertyView, ARemoteCopyStoresTheStreamedSpeedAndIgnoresImpossibleValues) {
    CoreTest::World world;
    GameObject* agent = GameObject::Create("Agent");
    auto* view = agent->AddComponent<NetworkViewComponent>();
    auto* stream = agent->AddComponent<Players::PhotonPlayerPropertyView>();
    NetworkView v;
    v.viewId = 9;
    v.ownerActor = 4;
    view->SetView(v);
    Players::PlayerProperty property;
    // The component gets the address of this object, so the test can read the stored speed from it
    // and later set the speed to be sent.
    stream->Setup(&property);
    Korvel::Platform::Rooms::StreamState state;
    // The valid speed must come first: the two impossible ones are then expected to leave 2.5 in
    // place.
    for (float received : {2.5f, -1.0f, std::numeric_limits<float>::infinity()}) {
        state.value = received;
        view->ReadStream(state);
        // A frame passes before the check, so a bad value that was taken up during the update
        // would show as well.
        world.Frame();
        EXPECT_EQ(property.CharacterMovementCurrentMoveSpeed, 2.5f) << received;
    }
    // What the owner would send is the property's value.
    property.CharacterMovementCurrentMoveSpeed = 4;
    // `state` still holds the infinity from the loop, so finding 4 in it shows that the call wrote
    // the value.
    EXPECT_TRUE(view->WriteStream(state));
    EXPECT_EQ(state.value, 4.0f);
}

}  // namespace

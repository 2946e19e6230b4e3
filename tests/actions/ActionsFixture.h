/*
 * Builds a small match around a set of players so that tests can drive their actions and read back
 * what was sent. A test constructs a Rig with the starting teams, adds players with their
 * equipment, triggers something, then either reads the new records or delivers them to the players
 * they name. Frame stepping and record delivery are separate: advancing frames applies no records,
 * and delivering advances no world frame. Both work on the same player list, and the players reach
 * the rig's clock, master flag, lookup and boosters through callbacks.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/match/mode/GameModeController.h"
#include "game/match/rules/TeamController.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/actions/PlayerActionStateController.h"
#include "game/players/actions/StatusController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/collision/CharacterCollisionController.h"
#include "game/players/collision/WeaponCollisionController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/input/InputController.h"
#include "game/players/input/InputData.h"
#include "game/stage/boosters/BoosterController.h"
#include "game/stage/boosters/BoosterType.h"
#include "platform/engine/GameObject.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/players/PlayerFixture.h"

// Players of one client on their own, with the team rules of a single-player mode (a team change applies at once),
// the game data's action timings, a match clock and master status the test sets, and the input controller's queues
// standing in for the room: the records this client sent are read from them and handed to the players.
namespace ActionsTest {

using namespace Korvel::Hushling;
using Players::PlayerController;
using Team::PlayerTeam;
using ::Korvel::Utilities::SharedContext;

inline constexpr const char* kTimings = R"({"action_config": {
  "catch_timeout": 0.5, "trans_timeout": 0.2, "boost_timeout": 0.2, "revive_timeout": 0.5,
  "respawn_timeout": 0.5, "respawn_duration": 1.0, "respawn_delay": 0.5, "trans_delay": 5.0},
  "game_info": {"verify_photon_property_timeout": 2.0}})";

// Only the weapon and the fifth slot, the hider booster, can be filled; the other slots are null
// or empty. Each call builds a new weapon, but all of them carry the same ID.
inline std::shared_ptr<const Equipment::EquipmentPreset> Loadout(float damage, float cooldown, float delay = 0,
                                                                 std::shared_ptr<const GameData::BoosterData> hider =
                                                                     nullptr) {
    auto weapon = std::make_shared<GameData::WeaponData>();
    weapon->ID = "wp_test";
    weapon->Type = &Weapon::WeaponType::Range;
    weapon->Damage = damage;
    weapon->Cooldown = cooldown;
    weapon->Delay = delay;
    return std::make_shared<Equipment::EquipmentPreset>(weapon, nullptr, nullptr, nullptr, std::move(hider), nullptr,
                                                        nullptr, std::vector<Equipment::EquipmentPreset::FavoriteRef>{});
}

inline std::shared_ptr<const GameData::BoosterData> SecondWind() {
    auto booster = std::make_shared<GameData::BoosterData>();
    booster->ID = "booster_secondwind_test";
    booster->Type = &Booster::BoosterType::SecondWind;
    booster->UseLimit = 1;
    booster->Cooldown = 3;
    return booster;
}

// Member order matters: the world comes first, so it exists before the game data object is created
// and is destroyed after the other members.
struct Rig {
    CoreTest::World world;
    GameData::GameDataManager* data =
        Korvel::Engine::GameObject::Create("data")->AddComponent<GameData::GameDataManager>();
    SharedContext::Registration dataRegistration = SharedContext::Register<GameData::GameDataManager>(data);
    std::unique_ptr<GameMode::GameModeController> mode;
    std::unique_ptr<Team::TeamController> teams;
    GameInput::InputController* input = nullptr;
    Booster::BoosterController boosters{nullptr};
    // Stepping frames does not move this clock. After Seconds(1) it still reads 0 unless the test
    // changes it, and a change is seen at the next read because the callback returns the current
    // value.
    float now = 0;
    bool master = true;
    std::vector<std::pair<std::string, PlayersTest::PlayerHandle>> players;
    std::map<std::string, size_t> read;  // records of each player's queue already taken

    // The timings are parsed and the mode selected before the team controller is built, since it
    // receives raw pointers to both. A failed parse is reported by EXPECT_TRUE but does not stop
    // the construction.
    explicit Rig(const std::vector<std::pair<std::string, PlayerTeam>>& start) {
        Korvel::Engine::GameObject::Create("CoroutineHelper")->AddComponent<Utilities::CoroutineHelper>();
        EXPECT_TRUE(data->ParseDocument(kTimings));
        mode = std::make_unique<GameMode::GameModeController>();
        mode->SelectMode(GameMode::GameModes::Story);
        teams = std::make_unique<Team::TeamController>(mode.get(), data);
        std::vector<std::string> seekers, hiders;
        // Any team other than Seeker lands in the hiders list.
        for (const auto& [id, team] : start)
            (team == PlayerTeam::Seeker ? seekers : hiders).push_back(id);
        teams->CreateNewTeam(seekers, hiders);
        input = Korvel::Engine::GameObject::Create("Input")->AddComponent<GameInput::InputController>();
        input->Init();
    }
    // Users go before what they point to: players were given the team controller, which in turn
    // was given the mode.
    ~Rig() {
        players.clear();
        teams.reset();
        mode.reset();
    }

    PlayerController& Add(const std::string& id, std::shared_ptr<const Equipment::EquipmentPreset> preset,
                          bool isLocal = true) {
        auto handle = PlayersTest::MakePlayer(id, isLocal, teams.get());
        PlayerController& player = *handle;
        auto* collision = player.gameObject()->AddComponent<Players::CharacterCollisionController>();
        player.collisionController.Reset(collision);
        player.SetEquipmentPreset(preset);
        collision->Init(preset);
        // The link is set before the booster update and activation below. Its callbacks capture
        // this rig's address, which stays valid because a Rig can be neither copied nor moved.
        Rules(player).SetMatchLink({[this] { return now; }, [this] { return master; },
                                    [this](const std::string& who) { return Find(who); },
                                    [this] { return &boosters; }});
        Rules(player).UpdateCurrentBooster();
        player.Activate();
        // Until this line Find returns null for the new id, even during activation. If an id is
        // added twice, Find keeps returning the first player.
        players.emplace_back(id, std::move(handle));
        return player;
    }
    PlayerController* Find(const std::string& id) const {
        for (const auto& [name, handle] : players)
            if (name == id)
                return handle.get();
        return nullptr;
    }
    static Players::CharacterInteractionController& Rules(PlayerController& player) {
        return *player.InteractionController();
    }
    static int State(PlayerController& player) { return player.ActionStateController()->CurrentStateType().value_or(-1); }
    static float HP(PlayerController& player) { return player.GetStatusController()->PlayerHP(); }

    // The records this client sent since the last call, player by player.
    // The players' next frame sends what they decided.
    std::vector<std::shared_ptr<const GameInput::InputData>> Sent() {
        // All players update before any queue is read, so a record that one player's update queues
        // under another's id is still collected in this call.
        for (const auto& [id, handle] : players)
            Rules(*handle).UpdateLogic();
        std::vector<std::shared_ptr<const GameInput::InputData>> sent;
        for (const auto& [id, handle] : players) {
            GameInput::InputController::InputQueue queue;
            input->TryGetInputs(id, queue);
            // Reading resumes at the stored count, which starts at 0 for a new id. With 3 records
            // already taken and 5 in the queue, records 3 and 4 are returned and the count becomes
            // 5. This relies on the queue only growing at its end.
            for (size_t k = read[id]; k < queue.size(); ++k)
                sent.push_back(queue[k]);
            read[id] = queue.size();
        }
        return sent;
    }
    static std::string Describe(const GameInput::InputData& record) {
        const auto* action = dynamic_cast<const GameInput::ActionInputData*>(&record);
        // The order must match the numeric values of the action type. Type 4 for player "a" with
        // killer "b" gives "Hit a b"; a record that is no action, or has a type outside 0 to 8,
        // reads "Movement a".
        static const char* const names[] = {"Ready", "Trans", "Select", "Catch", "Hit",
                                            "Dead", "Respawn", "Boost", "Revive"};
        const int type = action != nullptr ? static_cast<int>(action->Type) : -1;
        std::string text = type >= 0 && type < 9 ? names[type] : "Movement";
        text += " " + record.ID;
        if (const auto* hit = dynamic_cast<const GameInput::HitInputData*>(&record))
            text += " " + hit->KillerId;
        if (const auto* dead = dynamic_cast<const GameInput::DeadInputData*>(&record))
            text += " " + dead->KillerId;
        return text;
    }
    // This consumes the records: they count as taken, so a later Deliver will not apply them.
    std::vector<std::string> SentText() {
        std::vector<std::string> texts;
        for (const auto& record : Sent())
            texts.push_back(Describe(*record));
        return texts;
    }
    // The room: every record sent is applied to its player, until nothing more is sent.
    std::vector<std::string> Deliver() {
        std::vector<std::string> applied;
        // Records caused by applying one batch are picked up in the next round. The limit of 10
        // ends an endless exchange; whatever is still unsent or unread then waits for the next
        // call.
        for (int round = 0; round < 10; ++round) {
            auto sent = Sent();
            if (sent.empty())
                break;
            for (const auto& record : sent) {
                // The text is noted before the lookup, so a record whose player is not found is
                // still listed, though not applied.
                applied.push_back(Describe(*record));
                if (PlayerController* player = Find(record->ID))
                    player->HandleInput(*record);
            }
        }
        return applied;
    }
    void Frames(int n, double dt = 1.0 / 60) {
        for (int k = 0; k < n; ++k) {
            world.Frame(dt);
            for (const auto& [id, handle] : players)
                handle->UpdateLogic();
        }
    }
    // The cast drops any fraction of a frame, and the extra frame carries the run past the
    // requested time: 0.5 gives 30 + 1 = 31 frames, and 0 still runs one.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60) + 1); }
};

}  // namespace ActionsTest

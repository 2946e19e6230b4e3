// Four guests booted from the boot scene quick-match into one room of the loopback room service, start a short
// match through the in-process backend, the seeker catches one hider, and the match runs into Result: every client
// reports its own line to the backend, shows the backend's table with the stage id and adds its gold.
#include "tests/lobby/LobbyGame.h"

#include <map>

#include "game/backend/userdata/CurrencyId.h"
#include "game/backend/userdata/PlayerParts.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/match/gamedata/GameDataManager.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/match/results/GameplayResultController.h"
#include "game/match/rules/TeamController.h"
#include "game/players/actions/CharacterInteractionController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/collision/CharacterCollisionController.h"
#include "game/players/input/InputController.h"
#include "game/players/weapons/WeaponController.h"

namespace LobbyTest {
namespace {

using Gameplay::GameplayController;
using Gameplay::GameplayResultObjective;
using Gameplay::ResultPlayerNode;
using Korvel::Engine::Quaternion;
using Korvel::Engine::Vector3;
using Players::PlayerController;
using State::GameplayState;

// Short phases around a first day long enough for one catch.
constexpr const char* kMatch = R"({
  "gameplay_phase_config": {"phase_pre_day1": 2, "phase_play_day1": 12, "phase_pre_night1": 2,
                            "phase_play_night1": 2, "phase_play_day2": 2, "phase_transition": 1}
})";

// One client's view of the match. Its address is also the key under which the match's events are
// subscribed, so a Client must stay where it is from Attach until the destructor of ResultsGame.
struct Client {
    Engine::Ref<GameplayController> gameplay;
    // One entry for each result event, holding the stage id and the table. An accepted report
    // should leave exactly one entry, a refused one none.
    std::vector<std::pair<std::string, GameplayResultObjective>> shown;
    // Every state the match has entered since Attach, in order. The history shows that End was
    // reached even if nobody looked at that moment.
    std::vector<int> states;
    // Gold in the client's wallet just before the start. All later gold checks are made against
    // this figure.
    int startGold = 0;
};

class ResultsGame : public LobbyGame {
public:
    // Sized once and never grown: the handlers in Attach hold references to the elements, and a
    // reallocation would leave both the references and the subscription keys dangling.
    std::vector<Client> clients = std::vector<Client>(4);

    // The served game data's rooms: the built-in loadout (the bat) and a short property time-out.
    ResultsGame()
        : LobbyGame(4, 4, 3.0f, [](nlohmann::ordered_json& info) {
              info["verify_photon_property_timeout"] = 3.0;
              info["default_equipment"] = {"hat_cap_01",    "upper_tshirt_01",    "lower_jeans_01",  "wp_bat_01",
                                           "ce_default_01", "booster_scanner_01", "booster_decoy_01"};
          }) {
        // Each client looks up its own GameDataManager through SharedContext, so the phase lengths
        // have to be parsed once per client and before any match starts.
        for (int i = 0; i < Count(); ++i)
            As(i, [&] { EXPECT_TRUE(SharedContext::Get<GameData::GameDataManager>()->ParseDocument(kMatch)); });
    }
    ~ResultsGame() {
        // The clients vector is destroyed right after this body and the base class with the
        // running games only after that. Handlers left subscribed could then write into dead
        // Client objects. A client that never attached has a null reference and is skipped.
        for (int i = 0; i < Count(); ++i)
            As(i, [&] {
                if (auto* gameplay = clients[i].gameplay.Get()) {
                    gameplay->OnResultState.Unsubscribe(&clients[i]);
                    gameplay->StateStarted.Unsubscribe(&clients[i]);
                }
            });
    }

    // Quick match, ready, start through the backend; every client's match root is followed.
    bool Start() {
        // A negative index means that no common room came about. The index is needed below because
        // only the host's client may set up and start the match.
        const int host = QuickMatch({0, 1, 2, 3});
        if (host < 0)
            return false;
        ReadyAll({0, 1, 2, 3});
        for (int i = 0; i < Count(); ++i)
            clients[i].startGold = ClientGold(i);
        // The host is drawn first among the seekers, so it stays master and starts the match itself: the master
        // hand-over before the start is the lobby's own scenario.
        As(host, [&] {
            // The fixed source answers 0 to every draw. It is set before the room is marked ready,
            // so the start cannot draw from another source first.
            MatchOf(host)->SetRandomSource([](int) { return 0; });
            Room(host)->SetMatchReadyToStart(true);
        });
        // Attach does its work inside the polled condition. Clients create their match root at
        // different times, so those that are not there yet are simply tried again on the next
        // round.
        return RunUntil([&] { return All([&](int i) { return Attach(i); }); }, 90);
    }
    bool Attach(int i) {
        // May be called any number of times: once the reference is held it returns at once, so
        // each handler is subscribed a single time and no event is recorded twice.
        Client& c = clients[i];
        if (c.gameplay)
            return true;
        As(i, [&] {
            auto* gameplay = SharedContext::Get<GameplayController>();
            // No match root yet. The reference stays empty, Attach returns false and the caller
            // polls again.
            if (gameplay == nullptr)
                return;
            c.gameplay.Reset(gameplay);
            // The result is copied into the Client, so the test can compare tables after the match
            // has moved on.
            gameplay->OnResultState.Subscribe(&c, [&c](const std::string& stage, const GameplayResultObjective& r) {
                c.shown.emplace_back(stage, r);
            });
            gameplay->StateStarted.Subscribe(&c, [&c](int state) { c.states.push_back(state); });
        });
        return static_cast<bool>(c.gameplay);
    }
    std::optional<int> MatchState(int i) {
        // Empty until Attach has succeeded. An empty optional equals no state, so waits for a
        // given state just go on.
        return clients[i].gameplay ? clients[i].gameplay->CurrentStateType() : std::nullopt;
    }
    // Needs an attached client, because the reference is used without a check. Call it only after
    // Start has returned true.
    Players::PlayerGroupController* Group(int i) { return clients[i].gameplay->GetPlayerGroupController(); }
    // Every client holds its own copy of every player, so the client index says whose view is read
    // and the id says which player. Callers that may run while copies come and go test the result
    // for null, as IsGhostEverywhere does.
    PlayerController* CopyOf(int i, const std::string& id) {
        PlayerController* p = nullptr;
        As(i, [&] { p = Group(i)->GetPlayer(id); });
        return p;
    }
    Gameplay::GameplayResultController* Results(int i) {
        return clients[i].gameplay->GetGameplayResultController();
    }
    // Reads the wallet in the client's own memory and asks no server. BackendGold gives the other
    // side, and the test compares the two.
    int ClientGold(int i) {
        int gold = 0;
        As(i, [&] {
            auto* users = Root()->GetUserDataManager();
            gold = users->UserData()->PlayerWallet->GetPlayerCurrency(Currency::CurrencyId::Gold);
        });
        return gold;
    }
    // The wallet the backend holds for client i's player.
    std::optional<int> BackendGold(int i) {
        std::optional<int> gold;
        // Kept apart from the gold value so that a refused answer also ends the wait. The result
        // is then empty, whereas a wallet without a Gold entry gives 0.
        bool answered = false;
        As(i, [&] {
            std::make_shared<NetworkBackend::GetPlayerByIdBackendRequest>(
                peers[i]->playerId,
                [&](bool ok, const NetworkBackend::GetPlayerByIdBackendRequest::Answer* answer) {
                    answered = true;
                    if (ok && answer != nullptr && answer->IsSuccess && answer->Data && answer->Data->Wallets) {
                        const auto& wallet = *answer->Data->Wallets;
                        auto it = wallet.find(&Currency::CurrencyId::Gold);
                        gold = it != wallet.end() ? it->second : 0;
                    }
                })
                ->RequestToBackend();
        });
        RunUntil([&] { return answered; }, 10);
        return gold;
    }
    // A report sent straight to the backend with client i's token; the error code of a refusal, "" when accepted.
    std::string Report(int i, const NetworkBackend::ScoreForValidation& score) {
        // Stays empty until the callback has run. This keeps an accepted report, which gives an
        // empty string, apart from a report that was not answered in time, which gives "no
        // answer".
        std::optional<std::string> code;
        As(i, [&] {
            std::make_shared<NetworkBackend::SendScoreForValidationBackendRequest>(
                peers[i]->playerId, score,
                [&](bool ok, const NetworkBackend::SendScoreForValidationBackendRequest::Answer* answer) {
                    if (!ok || answer == nullptr)
                        code = "transport";
                    else
                        code = answer->IsSuccess ? std::string() : answer->ErrorCode.value_or("?");
                })
                ->RequestToBackend();
        });
        RunUntil([&] { return code.has_value(); }, 10);
        return code.value_or("no answer");
    }
    void Place(int owner, const Vector3& where) {
        // Moves only the copy on the owner's client. The other clients' copies are not touched
        // here, so the test runs some frames before it relies on the new positions.
        As(owner, [&] { CopyOf(owner, peers[owner]->playerId)->SetPositionAndRotation(where, Quaternion::identity); });
    }
    bool HitBoxesReady() {
        // Has to hold on every client for every copy, not just for the seeker and its target. The
        // weapon is tested first, and a player without one already makes the answer false.
        return All([&](int i) {
            bool ready = true;
            As(i, [&] {
                for (auto* player : Group(i)->GetAllPlayers())
                    ready = ready && player->WeaponController() != nullptr &&
                            player->CollisionController()->IsHitboxCreateCompleted();
            });
            return ready;
        });
    }
    // A client counts only when its copy is a ghost and has finished dying. A client without a
    // copy counts as not yet, so the catch must have arrived on all four.
    bool IsGhostEverywhere(const std::string& id) {
        return All([&](int i) {
            bool ghost = false;
            As(i, [&] {
                auto* p = CopyOf(i, id);
                ghost = p != nullptr && p->IsGhost() && !p->InteractionController()->IsDying();
            });
            return ghost;
        });
    }
};

// The seeker is stored apart from the hiders, so both places are searched. The pointer leads into
// the given table and is valid only as long as that table lives; null means the player is not in
// it.
const ResultPlayerNode* NodeOf(const GameplayResultObjective& r, const std::string& id) {
    if (r.SeekerNode && r.SeekerNode->PlayerId == id)
        return &*r.SeekerNode;
    for (const auto& node : r.HiderNodeList)
        if (node.PlayerId == id)
            return &node;
    return nullptr;
}

TEST(ResultsScenario, AWholeMatchIsReportedValidatedAndCredited) {
    ResultsGame game;
    // The streamed lambda is called on the spot, but the macro evaluates the message only when the
    // assertion fails, so this state dump costs nothing in a passing run.
    ASSERT_TRUE(game.Start()) << [&] {
        std::string out;
        for (int i = 0; i < game.Count(); ++i) {
            const Peer& p = *game.peers[i];
            out += "client " + std::to_string(i) + " app " + std::to_string(static_cast<int>(game.AppState(i).value_or(
                                                                 GameStateType{}))) +
                   " stages " + std::to_string(p.stages.size()) + " countdown " + std::to_string(p.countdown.size()) +
                   (p.countdownCancelled ? " cancelled" : "") + " failures " + std::to_string(p.startFailures.size()) +
                   " errors";
            for (const auto& e : p.errors)
                out += " " + e;
            out += " ready " + std::to_string(game.Room(i)->IsAllPlayersReady()) + "\n" + p.Lines("Backend has failed");
        }
        return out;
    }();
    // All clients must be in the first day before anyone is moved or caught; that phase is set to
    // 12 in kMatch while the others last 1 or 2.
    ASSERT_TRUE(game.RunUntil([&] { return game.All([&](int i) { return game.MatchState(i) == GameplayState::PlayDay1; }); },
                              40));
    ASSERT_TRUE(game.RunUntil([&] { return game.HitBoxesReady(); }, 10));

    // Who seeks (the first seeker of the first table, the same on every client), and one hider to catch.
    std::optional<std::string> seekerId;
    game.As(0, [&] { seekerId = game.Root()->GetTeamController()->GetFirstSeekerId(); });
    ASSERT_TRUE(seekerId);
    int seeker = -1, caught = -1;
    // Turns the seeker's player id into a client index and checks along the way that each client
    // names the same seeker.
    for (int i = 0; i < game.Count(); ++i) {
        if (game.peers[i]->playerId == *seekerId)
            seeker = i;
        std::optional<std::string> seen;
        game.As(i, [&] { seen = game.Root()->GetTeamController()->GetFirstSeekerId(); });
        EXPECT_EQ(seen, seekerId) << "client " << i;
    }
    // Two hiders of the first table: one is caught, the other lies in its report (below).
    std::vector<int> hiders;
    // The teams are read from client 0's table alone, while i runs over the peers to turn player
    // ids into client indices.
    for (int i = 0; i < game.Count(); ++i)
        game.As(0, [&] {
            if (game.Root()->GetTeamController()->GetFirstAssignTeamOfPlayer(game.peers[i]->playerId) ==
                Team::PlayerTeam::Hider)
                hiders.push_back(i);
        });
    ASSERT_GE(hiders.size(), 2u);
    caught = hiders[0];
    const std::string caughtId = game.peers[caught]->playerId;
    const Vector3 origin(0, 60, 0);
    game.Place(seeker, origin);
    // With the seeker at (0, 60, 0) and unrotated, the target stands at (-0.2, 60, 1), one unit
    // along z and slightly to the side.
    game.Place(caught, origin + Vector3(-0.2f, 0, 1.0f));
    // Keeps the remaining players out of the swing. The first one found has k = 0 and goes to x =
    // -20, the next has k = 1 and goes to x = 20.
    for (int i = 0, k = 0; i < game.Count(); ++i)
        if (i != seeker && i != caught)
            game.Place(i, origin + Vector3(20.0f * (k++ ? 1 : -1), 0, 0));
    // The swing reaches the room in real time; a swing that met no hit box yet is swung again.
    bool isCaught = false;
    // Each attempt runs 30 frames first, so the placed positions can reach the other clients, then
    // swings and waits for the ghost on all of them. The loop stops at the first success.
    for (int attempt = 0; attempt < 5 && !isCaught; ++attempt) {
        game.Frames(30);
        game.As(seeker, [&] { SharedContext::Get<GameInput::InputController>()->Catch(game.peers[seeker]->playerId); });
        isCaught = game.RunUntil([&] { return game.IsGhostEverywhere(caughtId); }, 4);
    }
    ASSERT_TRUE(isCaught) << "the hider is caught" << [&] {
        std::string out;
        for (int i = 0; i < game.Count(); ++i)
            game.As(i, [&] {
                out += "client " + std::to_string(i) + " state " + std::to_string(game.MatchState(i).value_or(-1)) + ":";
                for (auto* p : game.Group(i)->GetAllPlayers()) {
                    const auto pos = p->Position();
                    out += " " + p->PlayerId().substr(0, 4) + (p->IsSeeker() ? "S" : p->IsGhost() ? "G" : "H") + "(" +
                           std::to_string(pos.x) + "," + std::to_string(pos.y) + "," + std::to_string(pos.z) + ")" +
                           (p->IsCatchAble() ? " catchable" : "") + (p->IsExploring() ? " exploring" : "");
                }
                out += "\n";
            });
        return out;
    }();

    // The other hider lies about its own line: its score and gold raised.
    const int liar = hiders[1];
    // The hook changes the report of this client only. The sender's node gets the same raised
    // score as the report itself, so these two agree with each other and differ only from what the
    // other clients saw.
    game.Results(liar)->editReport = [](NetworkBackend::ScoreForValidation& report) {
        report.Result = NetworkBackend::ScoreForValidation::MatchResulEnum::Win;
        report.Score += 100;
        for (auto& node : report.HiderNodeList)
            if (node.PlayerId == report.SenderId) {
                node.IsPlayerWin = true;
                node.Score = report.Score;
                node.Gold += 100;
            }
    };

    // Reaching End is accepted as well, because the liar's report is refused and no table will
    // ever arrive there. An honest client that ends without a table is found by the size check
    // below.
    ASSERT_TRUE(game.RunUntil(
        [&] {
            return game.All([&](int i) {
                return !game.clients[i].shown.empty() || game.MatchState(i) == GameplayState::End;
            });
        },
        60));
    // Gives a second table or a repeated error the chance to turn up before the exact counts are
    // checked.
    game.Frames(30);

    const std::string stage = game.Room(0)->GetMapId();
    EXPECT_FALSE(stage.empty());
    for (int i = 0; i < game.Count(); ++i) {
        SCOPED_TRACE("client " + std::to_string(i) + (i == liar ? " (the liar)" : ""));
        const Client& c = game.clients[i];
        if (i == liar) {
            EXPECT_TRUE(c.shown.empty()) << "a refused report shows no result";
            EXPECT_NE(std::find(c.states.begin(), c.states.end(), GameplayState::End), c.states.end())
                << "the liar's match ends";
            // Stops here when no error was shown, since front() on an empty list is undefined.
            ASSERT_FALSE(game.peers[i]->errors.empty());
            EXPECT_EQ(game.peers[i]->errors.front(), "2000301") << "the refusal, shown once";
            EXPECT_EQ(std::count(game.peers[i]->errors.begin(), game.peers[i]->errors.end(), "2000301"), 1);
            EXPECT_EQ(game.ClientGold(i), c.startGold);
            EXPECT_EQ(game.BackendGold(i), std::optional<int>(c.startGold));
            // Everything below holds only for clients whose report was accepted.
            continue;
        }
        ASSERT_EQ(c.shown.size(), 1u) << game.peers[i]->Lines("GameplayResultController");
        EXPECT_EQ(c.shown.front().first, stage);
        const GameplayResultObjective& result = c.shown.front().second;
        // The reference table comes from the client after the liar, wrapping round: with liar 3 it
        // is client 0. It can never be the liar itself.
        EXPECT_EQ(result, game.clients[(liar + 1) % game.Count()].shown.front().second) << "one table";
        ASSERT_TRUE(result.SeekerNode);
        EXPECT_EQ(result.SeekerNode->PlayerId, game.peers[seeker]->playerId);
        EXPECT_FALSE(result.SeekerNode->IsPlayerWin) << "hiders were left at the end";
        const ResultPlayerNode* caughtNode = NodeOf(result, caughtId);
        ASSERT_NE(caughtNode, nullptr);
        EXPECT_FALSE(caughtNode->IsPlayerWin) << "the caught hider lost";
        const ResultPlayerNode* own = NodeOf(result, game.peers[i]->playerId);
        ASSERT_NE(own, nullptr);
        EXPECT_GT(own->Gold, 0);
        EXPECT_EQ(game.ClientGold(i), c.startGold + own->Gold);
        EXPECT_EQ(game.BackendGold(i), std::optional<int>(c.startGold + own->Gold)) << "the backend credited the same";
        EXPECT_TRUE(game.peers[i]->errors.empty()) << game.peers[i]->errors.front();
        // Each matching log line ends in a newline, so counting newlines counts the reports sent.
        const std::string reports = game.peers[i]->Lines("Send score for validation to the backend completed");
        EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 1) << "one report per client";
    }

    // Reporting again credits nothing; a forged report sent straight to the backend is refused.
    const int honest = (liar + 1) % game.Count();
    NetworkBackend::ScoreForValidation again;
    // Builds the report afresh from the client's result controller. No editReport hook was set on
    // this client.
    game.As(honest, [&] { again = game.Results(honest)->CreateScoreForValidation(); });
    const int before = *game.BackendGold(honest);
    // The returned code is left unchecked on purpose of the test's claim: what counts is that the
    // wallet stays the same.
    game.Report(honest, again);
    EXPECT_EQ(game.BackendGold(honest), std::optional<int>(before)) << "a repeat credits nothing";
    // Starts from the honest report and changes only the outcome: a win overall, and for the
    // caught hider a win and 50 more gold.
    NetworkBackend::ScoreForValidation forged = again;
    forged.Result = NetworkBackend::ScoreForValidation::MatchResulEnum::Win;
    for (auto& node : forged.HiderNodeList)
        if (node.PlayerId == caughtId) {
            node.IsPlayerWin = true;
            node.Gold += 50;
        }
    const int caughtBefore = *game.BackendGold(caught);
    // The sender is set to the caught player because Report uses that client's token. Sender and
    // token therefore match, and the outcome is what the forged report gets wrong.
    EXPECT_EQ(game.Report(caught, [&] {
                  auto lie = forged;
                  lie.SenderId = caughtId;
                  return lie;
              }()),
              "2000301");
    EXPECT_EQ(game.BackendGold(caught), std::optional<int>(caughtBefore));
}

}  // namespace
}  // namespace LobbyTest

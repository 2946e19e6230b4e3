// SoundID.h first: it must be seen before Korvel::Hushling::Utilities is declared.
#include "game/core/sound/SoundID.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/network/BackendAccessSettings.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/NetworkSignalRController.h"
#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/network/requests/CreateTokenBackendRequest.h"
#include "game/backend/network/requests/SignalRStringRequestBase.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Runtime.h"
#include "tests/hub/HubTestSupport.h"

namespace {

namespace NB = Korvel::Hushling::NetworkBackend;
using Korvel::Generic::NetworkBackend::BackendAccessSettings;
using Korvel::Generic::NetworkBackend::NetworkBackendManager;
using Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController;
using Korvel::Utilities::SharedContext;

// One game booted headless from its boot scene, on its own runtime and manual clock.
struct GameClient {
    GameClient() {
        Korvel::Engine::Runtime::Scope scope(runtime);
        // The boot scene is only requested here. Its work is done by the frames Step runs, so the
        // manager and the error controller do not exist yet.
        runtime.Scenes().LoadSceneAsync("InitialLoading");
    }
    // Runs `f` with this game's runtime in scope and hands back its result. The games of a test
    // share one thread, and SharedContext::Get takes no runtime, so a call into a game from test
    // code goes through here or through Step.
    template <class F>
    auto In(F f) {
        Korvel::Engine::Runtime::Scope scope(runtime);
        return f();
    }
    void Step(double dt) {
        Korvel::Engine::Runtime::Scope scope(runtime);
        runtime.StepFor(1, dt);
        // Both services appear at some point during boot, so each is looked up after a frame until
        // it is found. The null check also makes each subscription happen once; without it every
        // frame would add another and the recorded lists would hold duplicates.
        if (manager == nullptr) {
            manager = SharedContext::Get<NetworkBackendManager>();
            if (manager != nullptr) {
                // Watching the request just before it is sent records what the game reports,
                // whether or not the backend answers.
                manager->OnHTTPRequestCreatedBeforeSending.Subscribe(
                    this, [this](Korvel::Generic::NetworkBackend::NetworkBackendRequestBase& request,
                                 Korvel::Platform::Http::HttpRequest& http) {
                        if (request.RequestName() == "update_signalr")
                            for (const auto& field : http.form)
                                if (field.name == "ConnectionId")
                                    updateSignalR.push_back(field.value);
                    });
            }
        }
        if (errors == nullptr) {
            if (auto* root = SharedContext::Get<Korvel::Hushling::MainGame::GameController>()) {
                // The root can exist before its error controller does. In that case `errors` stays
                // null and the next frame tries again, so OnPreRestart is not subscribed early or
                // twice.
                if ((errors = root->GetErrorMessageController()) != nullptr) {
                    errors->OnShowErrorMessage.Subscribe(this, [this](const auto& details) {
                        // Code and restart flag go into one string, so one comparison checks both:
                        // "1000004 restart" is that code with IsNeedToRestart set.
                        shownErrors.push_back(details.errorCode + (details.IsNeedToRestart ? " restart" : ""));
                        // Kept instead of called, so the test decides when the popup closes.
                        restartOnClose = details.OnClosedCallback;
                    });
                    root->OnPreRestart.Subscribe(this, [this] { ++restarts; });
                }
            }
        }
    }
    // Empty means not connected yet: no manager, no controller, or a TryGetConnectionId that left
    // `id` as it was. Callers can therefore poll it from the first frame on.
    std::string ConnectionId() {
        std::string id;
        if (manager != nullptr && manager->SignalRController() != nullptr)
            manager->SignalRController()->TryGetConnectionId(id);
        return id;
    }

    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR,
                                                                            .echoLog = false}};
    NetworkBackendManager* manager = nullptr;
    Korvel::Hushling::ErrorMessage::ErrorMessageController* errors = nullptr;
    std::string playerId;
    std::vector<std::string> updateSignalR;
    std::vector<std::string> rooms;
    std::vector<std::string> shownErrors;
    std::function<void()> restartOnClose;
    int restarts = 0;
};

class HubScenario : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The address is set through a static call and must be in place before the first
        // GameClient is built, because a game looks up its services while it boots.
        ASSERT_TRUE(RemoteConfigController::SetServicesAddress(
            "http://127.0.0.1:" + std::to_string(stack.Port()), error))
            << error;
        for (int i = 0; i < 4; ++i)
            clients.push_back(std::make_unique<GameClient>());
        // Tests start with four live hub connections. If this times out, the fatal failure makes
        // gtest skip the test body, while TearDown still runs.
        ASSERT_TRUE(StepUntil([&] {
            for (auto& client : clients)
                if (client->ConnectionId().empty())
                    return false;
            return true;
        })) << "every game connects to the hub its record names";
    }
    void TearDown() override {
        std::string ignored;
        RemoteConfigController::SetServicesAddress("", ignored);
        // The requests are released before the games, since their callbacks hold raw GameClient
        // pointers. The backend in `stack` is a fixture member and outlives both.
        queued.clear();
        clients.clear();
    }

    // Two clocks run here: `seconds` limits real time, because the sockets are real, while `dt` is
    // the game time each pass adds. With dt 0.1, 120 passes make 12 s of game time in little more
    // than the time of 120 one-millisecond sleeps.
    bool StepUntil(const std::function<bool()>& done, double seconds = 10.0, double dt = 1.0 / 60) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            for (auto& client : clients)
                client->Step(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more after the loop, so a condition met by the last pass still counts. It
        // follows that `done` runs at least twice on success and must tolerate that.
        return done();
    }

    // Signs every game in as a fresh guest through its own request queue: a token of its own, then register,
    // which carries its hub connection id.
    void SignIn() {
        // One game at a time: the next one starts only after this one has its player id.
        for (size_t i = 0; i < clients.size(); ++i) {
            GameClient& client = *clients[i];
            bool done = false;
            std::string failure;
            client.In([&] {
                std::make_shared<NB::CreateTokenBackendRequest>(
                    client.manager->BaseBackendAPIUri(),
                    [&](bool ok, const NB::CreateTokenBackendRequest::Answer* answer) {
                        if (!ok || answer == nullptr || !answer->Data || !answer->Data->Token) {
                            // `done` is set here only on failure. With a token it stays false
                            // until register has answered, so a single wait covers both requests.
                            done = true;
                            failure = "no token";
                            return;
                        }
                        // Register is created inside the token's callback, after SetToken, so that
                        // the token is stored before the request that needs it is made.
                        BackendAccessSettings::SetToken(*answer->Data->Token);
                        std::make_shared<NB::RegisterBackendRequest>(
                            "hub-scenario-" + std::to_string(i),
                            [&](bool registered, const NB::RegisterBackendRequest::Answer* player) {
                                done = true;
                                if (!registered || player == nullptr || !player->Data || !player->Data->Id) {
                                    failure = player != nullptr ? player->ErrorCode.value_or("") : "no answer";
                                    return;
                                }
                                client.playerId = *player->Data->Id;
                                // Gives the answer to this game's own user data. A game reports a
                                // new connection id only for a signed-in player, so the later
                                // reconnect depends on this.
                                SharedContext::Get<Korvel::Hushling::UserData::UserDataManager>()->OnUserSignedIn(
                                    *player);
                            })
                            ->RequestToBackend();
                    })
                    ->RequestToBackend();
                return 0;
            });
            // `done` only says that the exchange ended. Success shows in playerId, which stays
            // empty on either failure path while `failure` holds the reason.
            ASSERT_TRUE(StepUntil([&] { return done; }));
            ASSERT_FALSE(client.playerId.empty()) << failure;
        }
    }

    // Every game queues for a quick match; true when each got a room id over the hub.
    bool QueueAll() {
        // The room counts at the start let this be called more than once. In a second round each
        // list already holds one room, and only a second entry counts, so the old push cannot
        // satisfy the wait.
        std::vector<size_t> before;
        for (auto& client : clients) {
            before.push_back(client->rooms.size());
            GameClient* c = client.get();
            c->In([&] {
                auto request = std::make_shared<NB::QueueMatchBackendRequest>(
                    c->playerId, "map_1", [](bool, const NB::QueueMatchBackendRequest::Answer*) {},
                    [c](bool ok, const std::string&, const std::string& room) {
                        // A push that reports failure adds nothing, so the wait below runs out and
                        // QueueAll returns false.
                        if (ok)
                            c->rooms.push_back(room);
                    });
                request->RequestToBackend();
                // The push arrives long after this lambda returns, and a request that is gone is
                // no longer called, so the fixture keeps each one alive.
                queued.push_back(request);
                return 0;
            });
        }
        return StepUntil([&] {
            for (size_t i = 0; i < clients.size(); ++i)
                if (clients[i]->rooms.size() <= before[i])
                    return false;
            return true;
        });
    }

    // The room size equals the number of games, so one round of queueing fills exactly one room.
    // The callback runs after HubStack has set its short defaults, so 30 and 5 s replace 2 and 0.2
    // s.
    HubTest::HubStack stack{[](Korvel::Services::Backend::BackendSettings& settings) {
        settings.gameDataText = HubTest::GameDataWithRoomSize(4);
        settings.hub.clientTimeoutSeconds = 30.0;
        settings.hub.keepAliveSeconds = 5.0;
    }};
    std::vector<std::unique_ptr<GameClient>> clients;
    std::vector<std::shared_ptr<NB::QueueMatchBackendRequest>> queued;
};

TEST_F(HubScenario, FourGamesQueueGetOneRoomOverTheHubAndAClosedOneReconnectsAndIsPushedAgain) {
    for (auto& client : clients)
        EXPECT_TRUE(client->updateSignalR.empty()) << "nobody is signed in at the first connection";
    SignIn();
    ASSERT_TRUE(QueueAll());
    // A set drops duplicates, so size 1 means that the four latest rooms are equal.
    std::set<std::string> rooms;
    for (auto& client : clients)
        rooms.insert(client->rooms.back());
    ASSERT_EQ(rooms.size(), 1u) << "all four are in the same room";
    EXPECT_FALSE(rooms.begin()->empty());

    GameClient& closed = *clients[2];
    // Copied before the close, because ConnectionId() changes once the game is back.
    const std::string oldId = closed.ConnectionId();
    stack.Hub().CloseConnection(oldId, "", false);
    // The id must differ from the old one as well as be non-empty, since the game may show the old
    // id until it notices the close. The update is awaited too, as it follows the new connection.
    ASSERT_TRUE(StepUntil([&] {
        return !closed.ConnectionId().empty() && closed.ConnectionId() != oldId && !closed.updateSignalR.empty();
    }));
    EXPECT_EQ(closed.updateSignalR, std::vector<std::string>{closed.ConnectionId()}) << "one update_signalr";
    // Recording the update happens before it is sent, so the server's group is polled. Comparing
    // the whole list also proves that the old id has left the group.
    ASSERT_TRUE(StepUntil([&] {
        return stack.Hub().GroupMembers(Korvel::Services::Backend::HubServer::PlayerGroup(closed.playerId)) ==
               std::vector<std::string>{closed.ConnectionId()};
    }));
    // The other three kept their connections and so had nothing to report.
    for (size_t i = 0; i < clients.size(); ++i) {
        if (i != 2) {
            EXPECT_TRUE(clients[i]->updateSignalR.empty());
        }
    }

    ASSERT_TRUE(QueueAll()) << "the next push reaches the reconnected game too";
    EXPECT_EQ(closed.rooms.back(), clients[0]->rooms.back());
}

TEST_F(HubScenario, AHubThatRefusesEverythingIsRetriedThenTheGameShowsTheErrorAndRestarts) {
    // Refusal comes first. In the other order a game could negotiate again before the hub began to
    // refuse.
    stack.Hub().SetRefuseNegotiate(true);
    stack.Hub().CloseAll("", false);
    GameClient& game = *clients[0];
    auto* controller = game.manager->SignalRController();
    // Frames of 0.1 s: the restarts wait 0, 2 and 10 s of frame time, so the popup comes after 12 s and not before.
    int frames = 0;
    int highestCount = 0;
    ASSERT_TRUE(StepUntil(
        [&] {
            // Counts the calls of this check, not the steps. One call comes before the first step
            // and one after the loop, so `frames` is two more than the frames actually run, which
            // is 0.2 s here.
            ++frames;
            // The count is sampled on every pass and the peak kept, so a later reset could not
            // hide it.
            highestCount = std::max(highestCount, controller->CurrentRetryCount());
            return !game.shownErrors.empty();
        },
        30.0, 0.1));
    EXPECT_EQ(highestCount, 3);
    EXPECT_GE(frames * 0.1, 12.0);
    // The upper bound leaves 8 s of frame time for the refused negotiations themselves.
    EXPECT_LE(frames * 0.1, 20.0);
    EXPECT_EQ(game.shownErrors, std::vector<std::string>{"1000004 restart"});
    ASSERT_TRUE(game.restartOnClose);
    // Closing the popup is game code called from outside Step, so it needs the runtime in scope.
    // The restart is counted during this call, with no further frame.
    game.In([&] {
        game.restartOnClose();
        return 0;
    });
    EXPECT_EQ(game.restarts, 1);
}

}  // namespace

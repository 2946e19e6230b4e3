/*
 * Runs several complete game clients inside one test process and lets a test steer them and see
 * what their events reported. The LobbyGame constructor prepares a data folder, starts the
 * services, boots the clients to the login state, signs them in and waits for their hub
 * connections, so a test begins with clients in the main menu. From there a test acts through As
 * or Do, which make one client's runtime current, and lets time pass through Frames or RunUntil.
 * Callbacks subscribed during sign-in write into that client's Peer, which the tests then read.
 */
#pragma once

// SoundID.h first: it must be seen before Korvel::Hushling::Utilities is declared.
#include "game/core/sound/SoundID.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/NetworkSignalRController.h"
#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/app/GameController.h"
#include "game/core/app/GameStateController.h"
#include "game/core/utilities/Guid.h"
#include "game/core/utilities/SharedContext.h"
#include "game/multiplayer/lobby/LobbyController.h"
#include "game/multiplayer/network/RavoDuzazMatchController.h"
#include "services/backend/Deployment.h"
#include "services/stack/ServiceStack.h"
#include "tests/app/AppTestSupport.h"
#include "tests/rooms/RuntimeRoomHarness.h"

// Game clients booted from the boot scene, each in a runtime of its own, on one loopback room service and one
// manual clock, with the backend and the push hub of an in-process service stack. The stack serves a game-data
// document whose rooms hold `roomSize` players, so its matchmaking groups that many at once.
namespace LobbyTest {

namespace Engine = Korvel::Engine;
namespace fs = std::filesystem;
namespace RoomTesting = Korvel::Platform::Rooms::Testing;
using namespace Korvel::Hushling;
using ::Korvel::Utilities::SharedContext;
using Lobby::LobbyController;
using Lobby::RoomController;
using MainGame::GameController;
using MainGame::GameStateType;
using NetworkMatch::RavoDuzazMatchController;
using NetworkMatch::ResultFailureCause;

// Length of one frame on the manual clock, in seconds; RunUntil counts its time limit in the same
// step, so 60 frames make one second of game time.
inline constexpr double kFrame = 1.0 / 60;

// What one client's events report.
struct Peer {
    // A fresh Guid made in SignIn, under which the guest registers.
    std::string playerId;
    // Not owned: the runtime belongs to `match`, or to `ownRuntimes` in a game over UDP.
    Engine::Runtime* runtime = nullptr;
    std::vector<std::string> errors;
    // One entry per MatchStarted event, so a non-empty list is the sign that this client's match
    // has started.
    std::vector<std::string> stages;
    // The time left at each MatchReadyUpdated that says ready; a 2.4 second countdown leaves about
    // 2.4, 1.4, 0.4 and 0.
    std::vector<float> countdown;
    // Set by a MatchReadyUpdated that says not ready, and not cleared afterwards.
    bool countdownCancelled = false;
    std::vector<ResultFailureCause> startFailures;
    // Both arguments of each JoinRoomFinished, in the order (ok, end).
    std::vector<std::pair<bool, bool>> joinFinished;
    std::vector<bool> createFinished;
    int leftRoom = 0;
    std::unique_ptr<Engine::LogCapture> log;
    // The lines that mention `text`, for a failure's message.
    std::string Lines(std::string_view text = "") const {
        // An empty `text` takes every captured line.
        std::string out;
        for (const auto& e : log->Entries())
            if (text.empty() || e.message.find(text) != std::string::npos)
                out += e.message + "\n";
        return out;
    }
};

// Member order matters here: members are destroyed in reverse, so the peers with their log
// captures go first, then the runtimes, and the service stack that the clients talk to only after
// them.
class LobbyGame {
public:
    AppTest::TempHome home;
    fs::path dataFolder;
    std::unique_ptr<Korvel::Services::Stack::ServiceStack> services;
    RoomTesting::Match match;
    bool udp = false;
    // The real-clock runtimes of a game over UDP; they outlive the peers that follow their logs.
    std::vector<std::unique_ptr<Engine::Runtime>> ownRuntimes;
    std::vector<std::unique_ptr<Peer>> peers;

    using Adjust = std::function<void(nlohmann::ordered_json& gameInfo)>;

    // `udp`: the stack's own room server over loopback UDP, each client on the real clock, instead of the loopback
    // room service on the manual clock.
    LobbyGame(int count, int roomSize, float countdown = 3.0f, const Adjust& adjust = {}, bool udp = false)
        : udp(udp) {
        // Process id plus a running number gives every game its own folder, ending in "-0" for the
        // first game of a process and "-1" for the second, so test processes running side by side
        // do not share one.
        static int made = 0;
        dataFolder = fs::temp_directory_path() /
                     ("hushling-lobby-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
        // A folder left behind by an earlier process with the same id would otherwise make
        // copy_file fail on an existing file.
        fs::remove_all(dataFolder);
        fs::create_directories(dataFolder);
        const fs::path data = HUSHLING_DATA_DIR;
        fs::copy_file(data / "local-deployment.json", dataFolder / "local-deployment.json");
        fs::copy_file(data / "localizations.json", dataFolder / "localizations.json");
        // The game data is parsed, changed and written to the folder instead of copied, which
        // leaves the source document as it is for other tests.
        std::ifstream in(data / "hushling-gamedata.json");
        auto document = nlohmann::ordered_json::parse(in);
        document["game_info"]["max_player_per_room"] = roomSize;
        document["game_info"]["min_player_per_room"] = 2;
        document["game_info"]["min_seeker_per_room"] = 1;
        document["game_info"]["start_match_countdown_duration"] = countdown;
        // Runs after the defaults above, so a test can override any of them as well as add
        // settings of its own.
        if (adjust)
            adjust(document["game_info"]);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before the stack starts.
        std::ofstream(dataFolder / "hushling-gamedata.json") << document.dump();

        Korvel::Services::Stack::ServiceStackSettings settings;
        settings.startRoomServer = udp;
        settings.deployment.dataFolder = dataFolder.string();
        settings.logger = [](auto, std::string_view) {};
        services = std::make_unique<Korvel::Services::Stack::ServiceStack>(settings);
        std::string error;
        // A constructor can't use ASSERT, whose return statement would not compile here, so a
        // failure is recorded and construction goes on.
        EXPECT_TRUE(services->Start(&error)) << error;
        // The addresses come from the started stack, and they have to be in place before a client
        // loads its boot scene below.
        FireBaseRemoteConfig::RemoteConfigController::SetServicesAddress(services->Addresses().backendBaseUrl, error);
        match.dataDirectory = HUSHLING_DATA_DIR;
        for (int i = 0; i < count; ++i) {
            Engine::Runtime* runtime = nullptr;
            if (udp) {
                Engine::RuntimeOptions options;
                options.dataDirectory = HUSHLING_DATA_DIR;
                options.echoLog = false;
                ownRuntimes.push_back(
                    std::make_unique<Engine::Runtime>(std::make_shared<Engine::RealClock>(), options));
                // The raw pointer stays valid as the vector grows, because growing moves the
                // unique_ptrs and not the runtimes.
                runtime = ownRuntimes.back().get();
            } else {
                runtime = match.Add().runtime.get();
            }
            auto peer = std::make_unique<Peer>();
            peer->runtime = runtime;
            peer->log = std::make_unique<Engine::LogCapture>(runtime->Logs());
            peers.push_back(std::move(peer));
            // The scene is loaded into whichever runtime is current. This call only begins the
            // load; the frames run by RunUntil below carry it on.
            Engine::Runtime::Scope scope(*runtime);
            runtime->Scenes().LoadSceneAsync("InitialLoading");
        }
        // No client is signed in until all have reached the login state, which each gets to over
        // many frames.
        EXPECT_TRUE(RunUntil([&] { return All([&](int i) { return AppState(i) == GameStateType::Login; }); }, 60));
        Frames(2);
        for (int i = 0; i < count; ++i)
            SignIn(i);
        // The connection completes some time after sign-in, so it is awaited here once for all
        // clients.
        EXPECT_TRUE(RunUntil([&] { return All([&](int i) { return HasHubConnection(i); }); }, 60))
            << "every client's hub is connected";
    }

    ~LobbyGame() {
        // The address was set through a static call and is not tied to this object, so it has to
        // be reset by hand.
        std::string ignored;
        FireBaseRemoteConfig::RemoteConfigController::SetServicesAddress("", ignored);
        // The error_code overload reports a failed delete instead of throwing, which would end the
        // program in a destructor.
        std::error_code quiet;
        fs::remove_all(dataFolder, quiet);
    }

    int Count() const { return static_cast<int>(peers.size()); }
    // Runs f at once, with client i's runtime current until f returns, so f may capture the
    // caller's locals by reference.
    void As(int i, const std::function<void()>& f) {
        Engine::Runtime::Scope scope(*peers[i]->runtime);
        f();
    }
    // Answers for the current runtime, so call it inside As.
    static GameController* Root() { return SharedContext::Get<GameController>(); }
    // Null as long as the client has no GameController.
    LobbyController* Lobby(int i) {
        LobbyController* lobby = nullptr;
        As(i, [&] { lobby = Root() != nullptr ? Root()->GetLobbyController() : nullptr; });
        return lobby;
    }
    // Needs a booted client, since Lobby's answer is used without a null check.
    RoomController* Room(int i) { return Lobby(i)->GetRoomController(); }
    RavoDuzazMatchController* MatchOf(int i) {
        RavoDuzazMatchController* m = nullptr;
        As(i, [&] { m = RavoDuzazMatchController::Get(); });
        return m;
    }
    // Empty until the client has a controller with a current state; comparing that with a state
    // gives false, so it can be polled during boot.
    std::optional<GameStateType> AppState(int i) {
        std::optional<GameStateType> state;
        As(i, [&] {
            if (GameController* root = Root(); root != nullptr && root->CurrentStateType())
                state = static_cast<GameStateType>(*root->CurrentStateType());
        });
        return state;
    }
    bool InRoom(int i) { return Lobby(i)->InRoom(); }
    // Stops at the first client that fails, so `holds` may not be called for every index.
    bool All(const std::function<bool(int)>& holds) {
        for (int i = 0; i < Count(); ++i)
            if (!holds(i))
                return false;
        return true;
    }
    // The same for chosen clients; true for an empty list.
    bool All(const std::vector<int>& who, const std::function<bool(int)>& holds) {
        return std::all_of(who.begin(), who.end(), holds);
    }
    // One frame of every client. The backend answers in real time: each frame leaves it a millisecond.
    void Frames(int n) {
        for (int k = 0; k < n; ++k) {
            // Clients on the real clock are stepped one by one, each in its own scope, and take no
            // frame length; on the manual clock, `match` advances them all by kFrame.
            if (udp) {
                for (auto& runtime : ownRuntimes) {
                    Engine::Runtime::Scope scope(*runtime);
                    runtime->Step();
                }
            } else {
                match.Frame(kFrame);
            }
            // This also sets the least real time a wait can cost: 20 seconds of game time are
            // about 1200 frames, so at least 1.2 real seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Steps frames until `done` holds or the time is up, and answers whether it held. The
    // condition is tested before each frame, so one that already holds costs no frame, and once
    // more at the end, so one met in the last frame still counts.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        if (udp) {
            // The clients run on the real clock: the bound is real time.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (!done() && std::chrono::steady_clock::now() < deadline)
                Frames(1);
            return done();
        }
        // On the manual clock the limit is game time: 15 seconds allow about 900 frames, however
        // long those really take.
        for (double t = 0; t < seconds && !done(); t += kFrame)
            Frames(1);
        return done();
    }
    // The clients `who` quick-match into one room whose every copy lists them all; answers the host's index.
    int QuickMatch(const std::vector<int>& who) {
        // All requests go out before any frame runs, so the clients search at the same time.
        for (int i : who)
            Do(i, [](LobbyController& lobby) { lobby.MatchMaking(); });
        EXPECT_TRUE(RunUntil([&] { return All(who, [&](int i) { return InRoom(i); }); }, 30));
        const std::string roomId = Lobby(who.front())->GetRoomController()->GetRoomId();
        // Being in a room is not enough: the clients could sit in different rooms, and a copy of
        // the player list may lag behind. Each copy must therefore show the first client's room id
        // and the full count.
        EXPECT_TRUE(RunUntil([&] {
            return All(who, [&](int i) {
                return Room(i)->GetRoomId() == roomId && Room(i)->GetPlayerAmount() == static_cast<int>(who.size());
            });
        }, 10));
        for (int i : who)
            if (Room(i)->IsRoomMaster())
                return i;
        // No client in `who` sees itself as the room's master.
        return -1;
    }
    // who[0] creates a private room and the others join it by its code; answers the code.
    std::string PrivateRoom(const std::vector<int>& who) {
        // The kind of room has to be chosen before CreateRoom is called.
        Do(who.front(), [](LobbyController& lobby) {
            lobby.SetPrivateRoom(true);
            lobby.CreateRoom();
        });
        EXPECT_TRUE(RunUntil([&] { return InRoom(who.front()); }, 20));
        const std::string code = Room(who.front())->GetRoomId();
        // Each join finishes before the next begins, so players enter in the order of `who`; tests
        // rely on this for exact player counts.
        for (std::size_t k = 1; k < who.size(); ++k) {
            Do(who[k], [&](LobbyController& lobby) { lobby.JoinRoom(code); });
            EXPECT_TRUE(RunUntil([&] { return InRoom(who[k]); }, 20));
        }
        EXPECT_TRUE(RunUntil([&] {
            return All(who, [&](int i) { return Room(i)->GetPlayerAmount() == static_cast<int>(who.size()); });
        }, 10));
        return code;
    }
    // Every one of `who` ready, as seen by every one of them.
    void ReadyAll(const std::vector<int>& who) {
        // Everyone is set ready first and the wait comes after, because no copy can show all ready
        // before the last one is.
        for (int i : who)
            As(i, [&] { Room(i)->SetReadyToStart(true); });
        EXPECT_TRUE(RunUntil([&] { return All(who, [&](int i) { return Room(i)->IsAllPlayersReady(); }); }, 5));
    }
    // Calls f in client i's runtime (an operation of its lobby or room).
    void Do(int i, const std::function<void(LobbyController&)>& f) {
        As(i, [&] { f(*Root()->GetLobbyController()); });
    }

private:
    // Answers false while the backend manager or its controller does not exist yet, so it can be
    // polled from the start; the id itself is not used.
    bool HasHubConnection(int i) {
        bool has = false;
        As(i, [&] {
            auto* backend = SharedContext::Get<Korvel::Generic::NetworkBackend::NetworkBackendManager>();
            std::string id;
            has = backend != nullptr && backend->SignalRController() != nullptr &&
                  backend->SignalRController()->TryGetConnectionId(id);
        });
        return has;
    }

    // A guest registered at the backend and signed in, then in the main menu; its events are followed.
    void SignIn(int i) {
        // Peers are held by unique_ptr, so this address is stable; it serves as the subscriber key
        // and is what the callbacks below capture.
        Peer* peer = peers[i].get();
        std::optional<UserData::PlayerModel> model;
        As(i, [&] {
            peer->playerId = Utilities::Guid::NewGuid().ToString();
            std::make_shared<NetworkBackend::RegisterBackendRequest>(
                peer->playerId, [&model](bool ok, const NetworkBackend::RegisterBackendRequest::Answer* answer) {
                    // A refused registration or one without data leaves `model` empty, and the
                    // wait below then ends as a failure after its 30 seconds.
                    if (ok && answer != nullptr && answer->IsSuccess && answer->Data)
                        model = *answer->Data;
                })
                ->RequestToBackend();
        });
        // The answer arrives while frames run, so the sign-in needs a second As block. A failed
        // ASSERT leaves only SignIn, not the constructor.
        ASSERT_TRUE(RunUntil([&] { return model.has_value(); }, 30)) << "guest " << i << " is registered";
        As(i, [&] {
            GameController* root = Root();
            // The player model is handed over before the change to the main menu.
            root->OnUserSignedIn(*model);
            EXPECT_TRUE(root->GetStateController()->ChangeState(static_cast<int>(GameStateType::MainMenu)));
            // The match controller must name the application of the room service in use: the
            // stack's own server over UDP, or the loopback service.
            RavoDuzazMatchController::Get()->devAppId =
                udp ? services->Addresses().applicationId : std::string(RoomTesting::kAppId);
            // Subscribing happens after the change to the main menu, so a Peer holds nothing from
            // boot or sign-in.
            root->GetErrorMessageController()->OnShowErrorMessage.Subscribe(
                peer, [peer](const ErrorMessage::ErrorMessageDetails& d) { peer->errors.push_back(d.errorCode); });
            auto* lobby = root->GetLobbyController();
            lobby->JoinRoomFinished.Subscribe(peer, [peer](bool ok, bool end) { peer->joinFinished.push_back({ok, end}); });
            lobby->CreateRoomFinished.Subscribe(peer, [peer](bool ok) { peer->createFinished.push_back(ok); });
            auto* room = lobby->GetRoomController();
            room->MatchStarted.Subscribe(peer, [peer](const std::string& stage) { peer->stages.push_back(stage); });
            room->MatchReadyUpdated.Subscribe(peer, [peer](bool ready, float left) {
                if (ready)
                    peer->countdown.push_back(left);
                else
                    peer->countdownCancelled = true;
            });
            room->StartMatchFailed.Subscribe(peer, [peer](ResultFailureCause c) { peer->startFailures.push_back(c); });
            // A counter rather than a flag, so a test can tell repeated departures apart.
            room->LeftRoom.Subscribe(peer, [peer] { ++peer->leftRoom; });
        });
    }
};

}  // namespace LobbyTest

/*
 * Boots the game in process and drives its application states by stepping frames, from the first
 * loading state through fetching, login and tutorial to the main menu and beyond. Tests prepare
 * the stored user, run until a state is reached, and then act on controllers looked up in the
 * shared context. Restart, analytics, music and the start of a match are checked on top of that
 * flow. Scene controllers appear some frames after their state is entered, so tests wait for them
 * before using them. The loading indicator is tested alone, without a booted game.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "AppTestSupport.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/app/GameTitleController.h"
#include "game/core/app/LoadingController.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/sound/SoundController.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/mode/GameModeController.h"
#include "game/ui/screens/LoginController.h"
#include "game/ui/tutorial/StarterTutorialController.h"
#include "tests/rooms/RuntimeRoomHarness.h"

using namespace AppTest;
using namespace Korvel::Hushling;
using Korvel::Utilities::SharedContext;
namespace Engine = Korvel::Engine;

namespace {
// The state controller works with plain integer ids, so the enum is converted at every call and
// comparison.
constexpr int S(GameStateType t) {
    return static_cast<int>(t);
}
}  // namespace

// Every ordered pair of application states: exactly these edges exist.
TEST(ApplicationStates, TheEdgeTableIsExactlyTheRegisteredOne) {
    Game game;
    game.Boot();
    ASSERT_TRUE(game.RunUntilState(GameStateType::Login));
    auto* sc = game.Root()->GetStateController();
    // Written as from and to ids, where -1 is Error, 1 is FetchConfig, 2 is Login and 3 is
    // MainMenu. The loop below tries all 64 ordered pairs of the 8 ids, self-pairs included, so
    // the 47 pairs not listed must have no transition. A new edge in the game has to be added here
    // too.
    const std::set<std::pair<int, int>> edges = {{0, 1}, {0, -1}, {1, 2}, {1, 6}, {1, 3}, {1, -1},
                                                 {2, 1}, {2, 6},  {2, 3}, {3, 5}, {3, 4}, {3, 1},
                                                 {4, 3}, {5, 3},  {6, 3}, {6, 1}, {-1, 0}};
    const int ids[] = {-1, 0, 1, 2, 3, 4, 5, 6};
    for (int from : ids)
        for (int to : ids)
            EXPECT_EQ(sc->Machine().HasTransition(sc->GetState(from), sc->GetState(to)), edges.contains({from, to}))
                << from << " -> " << to;
    EXPECT_FALSE(sc->ChangeState(S(GameStateType::Login))) << "a change to the current state is refused";
    EXPECT_FALSE(sc->ChangeState(7)) << "an id without a state is refused";
    EXPECT_FALSE(sc->ChangeState(S(GameStateType::Error))) << "2 -> -1 has no edge";
}

TEST(ApplicationStates, StartUpRoutesByTheStoredUserAndTheTutorialRule) {
    struct Case {
        const char* name;
        bool storeGuest;
        const char* tutorials;
        GameStateType expected;
    };
    const Case cases[] = {
        {"no stored user", false, "{}", GameStateType::Login},
        {"guest who finished the last starter tutorial", true, R"({"starter_tutorial":["end"]})",
         GameStateType::MainMenu},
        {"guest who has not", true, R"({"other":[]})", GameStateType::StarterTutorial},
    };
    for (const Case& c : cases) {
        // A new game for each case. The guest has to be stored before the boot, because start-up
        // picks its route from what is stored.
        Game game;
        if (c.storeGuest)
            game.home.StoreGuest(c.tutorials);
        std::vector<int> states;
        game.Boot();
        game.Frames(2);
        ASSERT_NE(game.Root(), nullptr) << c.name;
        // The root is already in FetchConfig when this connects, so the recording begins with the
        // state chosen after the fetch. Requiring exactly one entry rules out a detour: a stored
        // guest who passed through Login on the way to MainMenu would leave two.
        auto connection = game.Root()->GetStateController()->OnStarted.Connect(
            [&](State::BaseState* s) { states.push_back(s->Type()); });
        EXPECT_TRUE(game.RunUntilState(c.expected)) << c.name;
        EXPECT_EQ(states, (std::vector<int>{S(c.expected)})) << c.name;
    }
}

TEST(ApplicationStates, LoadingMovesToFetchConfigInsideItsOwnEntry) {
    Game game;
    Engine::LogCapture log(game.runtime.Logs());
    game.Boot();
    game.Frames(2);  // the boot scene activates; the root is made before the next frame's updates
    ASSERT_NE(game.Root(), nullptr);
    EXPECT_EQ(game.State(), S(GameStateType::FetchConfig)) << "state 0 hands over before construction ends";
    auto entries = log.Entries();
    // Gives the position of the first entry containing the text, or -1 if there is none. Positions
    // in the captured log stand for the order of events.
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].message.find(text) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at("ChangeState : Loading"), at("ChangeState : FetchConfig"));
    game.Frames(1);
    EXPECT_NE(game.runtime.Scenes().GetSceneByName("FetchConfig"), nullptr) << "its load began with the root";
}

TEST(ApplicationStates, LoginAndTutorialScreensMoveTheFlowOn) {
    Game game;
    game.Boot();
    ASSERT_TRUE(game.RunUntilState(GameStateType::Login));
    // The player signs in through the login screen as a guest without the tutorial.
    game.home.StoreGuest(R"({})");
    // The guest was stored while the game was already running, so the preferences are read again
    // before the sign-in looks at them.
    Settings::PlayerPrefs::Store().Reload();
    SharedContext::Get<Authentication::UserSignInManager>()->StartAuthenticate({});
    ASSERT_TRUE(game.RunUntilState(GameStateType::Login, 5)) << "the login scene waits for its screen";
    // Entering a state and having its scene's controller registered are separate moments. This
    // steps up to 60 frames and hands back whatever the getter gives at the end, so a null result
    // means the wait ran out.
    auto waitFor = [&](auto getter) {
        for (int i = 0; i < 60 && getter() == nullptr; ++i)
            game.Frames(1);
        return getter();
    };
    auto* login = waitFor([] { return SharedContext::Get<UI::LoginController>(); });
    ASSERT_NE(login, nullptr);
    // Signing in did not move the flow by itself; the login screen has to report first. The stored
    // guest has no tutorial record, so the next stop is the tutorial and not the menu.
    login->SetLogin();
    ASSERT_TRUE(game.RunUntilState(GameStateType::StarterTutorial));
    auto* tutorial = waitFor([] { return SharedContext::Get<Tutorial::StarterTutorialController>(); });
    ASSERT_NE(tutorial, nullptr);
    tutorial->SetFinished();
    ASSERT_TRUE(game.RunUntilState(GameStateType::MainMenu));

    // Shop: accepted from the main menu, loads nothing, and only leads back.
    auto* sc = game.Root()->GetStateController();
    game.Frames(5);
    // The scene is compared by pointer, so loading the same scene again would also count as a
    // change.
    Engine::Scene* before = game.runtime.Scenes().GetActiveScene();
    EXPECT_TRUE(sc->ChangeState(S(GameStateType::Shop)));
    game.Frames(5);
    EXPECT_EQ(game.runtime.Scenes().GetActiveScene(), before);
    // Shop has a single outgoing edge, back to MainMenu, so a jump to FetchConfig is refused even
    // though MainMenu itself may go there.
    EXPECT_FALSE(sc->ChangeState(S(GameStateType::FetchConfig)));
    EXPECT_TRUE(sc->ChangeState(S(GameStateType::MainMenu)));
}

// Each visit loads its scene anew, and the new scene's controllers are the ones the states wait for.
TEST(ApplicationStates, ScenesVisitedAgainRegisterTheirNewControllers) {
    Game game;
    Engine::LogCapture log(game.runtime.Logs());
    auto waitFor = [&](auto getter) {
        for (int i = 0; i < 120 && getter() == nullptr; ++i)
            game.Frames(1);
        return getter();
    };
    auto loginScreen = [] { return SharedContext::Get<UI::LoginController>(); };
    auto tutorialScreen = [] { return SharedContext::Get<Tutorial::StarterTutorialController>(); };
    game.Boot();
    ASSERT_TRUE(game.RunUntilState(GameStateType::Login));
    ASSERT_NE(waitFor(loginScreen), nullptr);

    // No stored user: a restart signs nobody in and comes back to a second Login scene.
    game.Root()->RestartGame(false);
    // No frame is stepped in between: the restart changes the state within the call.
    ASSERT_EQ(game.State(), S(GameStateType::FetchConfig));
    ASSERT_TRUE(game.RunUntilState(GameStateType::Login));
    auto* login = waitFor(loginScreen);
    ASSERT_NE(login, nullptr) << "the second Login scene's controller is registered";
    // Moving on from here shows that the controller found is the one the second Login visit
    // listens to.
    login->SetLogin();
    ASSERT_TRUE(game.RunUntilState(GameStateType::StarterTutorial, 120));
    ASSERT_NE(waitFor(tutorialScreen), nullptr);

    // Now a stored guest without the tutorial: the restart leads to a second StarterTutorial scene.
    game.home.StoreGuest(R"({})");
    Settings::PlayerPrefs::Store().Reload();
    game.Root()->RestartGame(false);
    ASSERT_TRUE(game.RunUntilState(GameStateType::StarterTutorial));
    auto* tutorial = waitFor(tutorialScreen);
    ASSERT_NE(tutorial, nullptr) << "the second StarterTutorial scene's controller is registered";
    tutorial->SetFinished();
    ASSERT_TRUE(game.RunUntilState(GameStateType::MainMenu, 120));
    EXPECT_FALSE(log.Contains(Engine::LogSeverity::Error, "has no title")) << "each FetchConfig visit finds its title";
}

namespace {
// An application state whose entry fails a frame after it began.
class FailingEntryState final : public MainGame::BaseGameState {
public:
    using BaseGameState::BaseGameState;
    int Type() const override { return S(GameStateType::Login); }
    void OnEnterState() override { entry = Run(); }

private:
    Engine::Task<> Run() {
        // Suspends once, so OnEnterState returns normally and the exception is thrown inside the
        // coroutine later. A throw straight from OnEnterState would exercise a different path.
        co_await Engine::Yield();
        throw std::runtime_error("the scene went missing");
    }
};
// A controller with a single state, entered during construction. Two of the state's parameters are
// null, and the overrides above use neither.
struct FailingEntryStates final : State::StateController {
    FailingEntryStates() {
        AddState<FailingEntryState>(MainGame::GameStateParam{this, nullptr, nullptr});
        InitializeStates(S(GameStateType::Login));
    }
};
}  // namespace

TEST(ApplicationStates, AFailedEntryIsLoggedWhenItFailsWhileTheStateStays) {
    Engine::Runtime runtime{nullptr, Engine::RuntimeOptions{.echoLog = false}};
    // The order of these lines matters: the scope makes this runtime the current one, and the log
    // capture is attached before the states exist, so nothing logged from their construction
    // onwards is missed.
    Engine::Runtime::Scope scope{runtime};
    Engine::LogCapture log(runtime.Logs());
    FailingEntryStates states;
    runtime.StepFor(3);
    EXPECT_TRUE(log.Contains(Engine::LogSeverity::Error, "the scene went missing"));
    EXPECT_TRUE(log.Contains(Engine::LogSeverity::Error, "Login")) << "the line names the state";
    // A failed entry does not switch to another state on its own; the id stays what it was.
    EXPECT_EQ(states.CurrentStateType(), S(GameStateType::Login));
}

TEST(ApplicationStates, AFailedFetchLeadsToErrorWithoutTitleOrSignIn) {
    Game game;
    // With a stored guest, a fetch that succeeded would go on to sign in. That gives the check for
    // missing user data below its meaning.
    game.home.StoreGuest(R"({"starter_tutorial":[]})");
    game.Boot();
    game.Frames(1);
    // No game data at all: the fetch cannot succeed.
    auto* remote = SharedContext::Get<FireBaseRemoteConfig::RemoteConfigController>();
    ASSERT_NE(remote, nullptr);
    Engine::Object::Destroy(remote->gameObject());
    int titleStarts = 0;
    game.Frames(1);
    if (auto* title = SharedContext::Get<GameTitle::GameTitleController>())
        title->OnStartPlayingTitle.Subscribe(&titleStarts, [&] { ++titleStarts; });
    ASSERT_TRUE(game.RunUntilState(GameStateType::Error));
    // Extra frames after Error is reached, so that a late move to another state or a late title
    // start would still be caught.
    game.Frames(10);
    EXPECT_EQ(game.State(), S(GameStateType::Error)) << "the error state is terminal";
    EXPECT_EQ(titleStarts, 0);
    EXPECT_EQ(game.Root()->GetUserDataManager()->UserData(), nullptr) << "no sign-in happened";
    EXPECT_NE(game.runtime.Scenes().GetSceneByName("Error"), nullptr);
}

TEST(ApplicationStates, MainMenuDoesNotRestartMusicThatStillPlays) {
    Game game;
    // An empty list under this key is enough to reach MainMenu; the guest who was sent to the
    // tutorial earlier had no such key.
    game.home.StoreGuest(R"({"starter_tutorial":[]})");
    game.Boot();
    ASSERT_TRUE(game.RunUntilState(GameStateType::MainMenu));
    auto* sc = game.Root()->GetStateController();
    std::string first = sc->MainMenuBgmId;
    ASSERT_TRUE(Sound::SoundPlayerHelper::IsPlaying(first));
    // A round trip through Shop enters MainMenu a second time while the track still plays. The
    // unchanged id shows that no second playback was started.
    sc->ChangeState(S(GameStateType::Shop));
    sc->ChangeState(S(GameStateType::MainMenu));
    EXPECT_EQ(sc->MainMenuBgmId, first);
    // With the track stopped by hand, the same round trip must start a new playback, which is
    // recognised by its different id.
    Sound::SoundPlayerHelper::Stop(first);
    sc->ChangeState(S(GameStateType::Shop));
    sc->ChangeState(S(GameStateType::MainMenu));
    EXPECT_NE(sc->MainMenuBgmId, first);
    EXPECT_TRUE(Sound::SoundPlayerHelper::IsPlaying(sc->MainMenuBgmId));
}

TEST(GameControllerRestart, ClearsAndReturnsToFetchConfigOnlyWhereTheEdgesAllow) {
    struct Case {
        const char* name;
        GameStateType from;
        bool clear;
        GameStateType expected;
    };
    // MainMenu has an edge to FetchConfig. GamePlaying has none, so its restart clears the data
    // but leaves the state alone. FetchConfig has no edge to itself and simply stays.
    const Case cases[] = {
        {"main menu, clearing", GameStateType::MainMenu, true, GameStateType::FetchConfig},
        {"fetch config, keeping", GameStateType::FetchConfig, false, GameStateType::FetchConfig},
        {"in a match, clearing", GameStateType::GamePlaying, true, GameStateType::GamePlaying},
    };
    for (const Case& c : cases) {
        Game game;
        game.home.StoreGuest(R"({"starter_tutorial":[]})");
        game.Boot();
        ASSERT_TRUE(game.RunUntilState(GameStateType::MainMenu)) << c.name;
        auto* sc = game.Root()->GetStateController();
        // Both other starting states are reached from MainMenu by a direct edge, so each case
        // boots the same way first.
        if (c.from == GameStateType::GamePlaying)
            sc->ChangeState(S(GameStateType::GamePlaying));
        if (c.from == GameStateType::FetchConfig)
            sc->ChangeState(S(GameStateType::FetchConfig));
        ASSERT_EQ(game.State(), S(c.from)) << c.name;

        auto* remote = SharedContext::Get<FireBaseRemoteConfig::RemoteConfigController>();
        auto* backend = SharedContext::Get<Korvel::Generic::NetworkBackend::NetworkBackendManager>();
        std::vector<std::string> order;
        // The text is built when the signal fires, so it preserves what was still present at that
        // moment. If the backend were cleared before the signal, the recorded count would be one
        // higher than the count taken before the restart.
        auto pre = game.Root()->OnPreRestart.Connect([&] {
            order.push_back(std::string("pre-restart, fetched=") + (remote->GameEnvironmentConfig() != nullptr ? "yes" : "no") +
                            ", clears=" + std::to_string(backend->ClearCount()));
        });
        int clearsBefore = backend->ClearCount();
        game.Root()->RestartGame(c.clear);
        EXPECT_EQ(order, (std::vector<std::string>{"pre-restart, fetched=yes, clears=" + std::to_string(clearsBefore)}))
            << c.name << ": subscribers run before anything is cleared";
        // The flag decides only whether the fetched configuration is dropped. The backend is
        // cleared once in either case, as the next check shows.
        EXPECT_EQ(remote->GameEnvironmentConfig() != nullptr, !c.clear) << c.name;
        EXPECT_EQ(backend->ClearCount(), clearsBefore + 1) << c.name;
        EXPECT_EQ(game.State(), S(c.expected)) << c.name;
    }
}

TEST(GameControllerAnalytics, AccountLoginAndRegistrationFollowTheProviderRules) {
    struct Case {
        const char* provider;
        bool existingOnBackend;
        bool isAutoLogin;
        std::vector<std::string> expected;
    };
    // A guest login is reported when it happened automatically, not when it was manual. For
    // google.com, a manual login is reported if the account already exists on the backend; a new
    // account produces no login event.
    const Case cases[] = {
        {"guest", true, false, {}},
        {"guest", true, true, {"Account_logIn guest auto"}},
        {"google.com", false, false, {}},
        {"google.com", true, false, {"Account_logIn google.com manual"}},
    };
    for (const Case& c : cases) {
        Game game;
        game.Boot();
        ASSERT_TRUE(game.RunUntilState(GameStateType::Login));
        // The provider and the backend flag must be in place before the event is raised by hand,
        // since no real sign-in runs here to set them.
        Settings::PlayerPrefs::SetString("currentProviderId", c.provider);
        auto* signIn = SharedContext::Get<Authentication::UserSignInManager>();
        signIn->SetExistingOnBackend(c.existingOnBackend);
        signIn->OnAuthenticationSuccess.Invoke(c.isAutoLogin);
        auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>();
        EXPECT_EQ(analytics->SentEvents(), c.expected) << c.provider << " " << c.isAutoLogin;
    }
    Game game;
    game.Boot();
    ASSERT_TRUE(game.RunUntilState(GameStateType::Login));
    Settings::PlayerPrefs::SetString("currentProviderId", "apple.com");
    auto* signIn = SharedContext::Get<Authentication::UserSignInManager>();
    signIn->SetExistingOnBackend(false);
    // Registration has its own signal. It marks the user as new and sends the registration event
    // in place of a login event.
    signIn->OnUserRegisterSuccess.Invoke();
    auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>();
    EXPECT_TRUE(analytics->Manager().IsNewUser);
    EXPECT_EQ(analytics->SentEvents(), (std::vector<std::string>{"Register_Complete_logIn apple.com new"}));
}

// Two clients in one room, both booted to the main menu (where the gameplay state is open) in the room mode: only
// the master check keeps the start from leaving the client. What the room delivers is counted below the match
// protocol, whose receivers would drop a start from anyone but the master anyway.
TEST(GameControllerGameplay, GoToGameplayBroadcastsNothingOffTheMaster) {
    namespace Rooms = Korvel::Platform::Rooms;
    struct StartEvents final : Rooms::RoomCallbacks {
        int count = 0;
        // Other event codes pass through the room too, so only code 1, the match start, is
        // counted.
        void OnEvent(const Rooms::RoomEvent& event) override { count += event.code == 1 ? 1 : 0; }
    };
    TempHome home;
    Rooms::Testing::Match match;
    match.dataDirectory = HUSHLING_DATA_DIR;
    match.Add();
    match.Add();
    match.JoinAll();
    // Each client has its own runtime, and shared lookups answer for the current one. Code
    // touching a client's objects has to run inside this scope, or it would reach the wrong client
    // or none.
    auto as = [&](size_t i, const std::function<void()>& f) {
        Engine::Runtime::Scope scope(*match.processes[i].runtime);
        f();
    };
    // Empty until that client has a root. An empty value equals no state id, so the waits below
    // keep going during start-up without a special case.
    auto state = [&](size_t i) {
        std::optional<int> current;
        as(i, [&] {
            if (auto* root = SharedContext::Get<GameController>())
                current = root->CurrentStateType();
        });
        return current;
    };
    auto runUntil = [&](const std::function<bool()>& done) {
        // Bounds the wait at 3000 frames, which is 50 s of game time and at least 1.5 s of real
        // time. The condition is tested once more after the last frame.
        for (int frame = 0; frame < 3000 && !done(); ++frame) {
            match.Frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(500));  // the services answer in real time
        }
        return done();
    };
    for (size_t i = 0; i < 2; ++i)
        as(i, [] { Engine::Runtime::Current()->Scenes().LoadSceneAsync("InitialLoading"); });
    ASSERT_TRUE(runUntil([&] { return state(0) == S(GameStateType::Login) && state(1) == S(GameStateType::Login); }));
    // The login scenes' components start before those scenes are unloaded.
    match.Frame(1.0 / 60);
    match.Frame(1.0 / 60);
    StartEvents received[2];
    for (size_t i = 0; i < 2; ++i) {
        // Attached once both clients have reached Login, so events from joining and booting are
        // not counted.
        match.processes[i].client->AddCallbackTarget(&received[i]);
        as(i, [] {
            GameController* root = SharedContext::Get<GameController>();
            ASSERT_TRUE(root->GetStateController()->ChangeState(S(GameStateType::MainMenu)));
            // Both clients select the same room mode from the main menu. The later refusal can
            // then not be put down to a closed state or a different mode.
            root->GetGameModeController()->SelectMode(GameMode::GameModes::RavoDuzaz);
        });
    }
    as(1, [] {
        GameController* root = SharedContext::Get<GameController>();
        EXPECT_FALSE(root->GetGameModeController()->IsMasterClient());
        root->OnMatchStarted("stage1");
    });
    // Expected to run out: nothing may arrive, so all 3000 frames pass before this returns false.
    // The other client's events are counted as well, because a broadcast would reach both.
    EXPECT_FALSE(runUntil([&] { return received[0].count + received[1].count > 0; }));
    EXPECT_EQ(state(1), S(GameStateType::MainMenu));

    // The same call on the master starts the match everywhere.
    as(0, [] { SharedContext::Get<GameController>()->OnMatchStarted("stage1"); });
    // The sender is counted too, so the start has to come back to the master as well as reach the
    // other client.
    EXPECT_TRUE(runUntil([&] { return received[0].count == 1 && received[1].count == 1; }));
    EXPECT_EQ(state(1), S(GameStateType::GamePlaying));
    // The room clients outlive this local array, so the pointers are removed before it goes out of
    // scope.
    for (size_t i = 0; i < 2; ++i)
        match.processes[i].client->RemoveCallbackTarget(&received[i]);
}

TEST(LoadingController, FollowsItsProgressRules) {
    using MainGame::LoadingController;
    using MainGame::LoadingType;
    LoadingController loading;
    std::vector<std::pair<float, bool>> progress;
    auto c = loading.LoadingProgressUpdated.Connect([&](float inc, bool full) { progress.emplace_back(inc, full); });

    loading.Enable(LoadingType::Circle);
    // The first half shows that progress is ignored for a circle: no signal is raised. Disable is
    // then needed, because Enable is refused while an indicator is active.
    loading.SetProgress(0.5f);
    EXPECT_TRUE(progress.empty()) << "a circle has no progress";
    loading.Disable();

    loading.Enable(LoadingType::Progress);
    loading.Enable(LoadingType::Circle);
    EXPECT_EQ(loading.CurrentType(), LoadingType::Progress) << "a second Enable is refused";
    // Each call adds to the total: 0.2, 0.7, 0.9, then 1.0. The signal's flag is therefore still
    // false at the third step and turns true at the fourth. Changing a step changes which signal
    // reports completion.
    for (float step : {0.2f, 0.5f, 0.2f, 0.1f})
        loading.SetProgress(step);
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_FALSE(progress[2].second);
    EXPECT_TRUE(progress[3].second) << "the start-up increments add up to 1 in float";
    loading.Disable();
    // A repeated Disable has no further effect, so callers need not track whether the indicator is
    // still showing.
    loading.Disable();
    EXPECT_FALSE(loading.IsActive());
    loading.Enable(LoadingType::Progress);
    EXPECT_EQ(loading.CurrentProgress(), 0.0f) << "progress starts over after a Disable";
}

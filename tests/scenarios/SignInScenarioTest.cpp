// SoundID.h first: it must be seen before Korvel::Hushling::Utilities is declared.
#include "game/core/sound/SoundID.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/backend/authentication/AuthenticationManager.h"
#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/network/BackendAccessSettings.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/backend/signin/ProtectedPrefs.h"
#include "platform/accounts/SealedStore.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/core/app/GameController.h"
#include "game/core/app/GameStateController.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/utilities/SharedContext.h"
#include "game/ui/screens/LoginController.h"
#include "game/ui/tutorial/StarterTutorialController.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiDriver.h"
#include "services/backend/Deployment.h"
#include "services/stack/ServiceStack.h"
#include "tests/app/AppTestSupport.h"

namespace {

namespace NB = Korvel::Hushling::NetworkBackend;
using Korvel::Generic::NetworkBackend::BackendAccessSettings;
using Korvel::Hushling::Authentication::AuthenticationManager;
using Korvel::Hushling::Authentication::UserSignInManager;
using Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController;
using Korvel::Hushling::MainGame::GameController;
using Korvel::Hushling::MainGame::GameStateType;
using Korvel::Utilities::SharedContext;

// One start of the game: a runtime of its own booted from the boot scene, its log captured, every error popup
// closed on the next frame as a player would.
struct GameStart {
    // The body runs after all members are built, so the runtime is already current and the log
    // capture is listening when the first scene starts to load.
    GameStart() {
        runtime.Scenes().LoadSceneAsync("InitialLoading");
    }
    // The popup handler captures this and writes into shownCodes and toClose, so the connection is
    // given up before any member is destroyed.
    ~GameStart() { popups.Release(); }

    GameController* Root() const { return SharedContext::Get<GameController>(); }
    // Empty until the boot scene has created the game root, so waiting for a state also covers the
    // time before there is a game at all.
    std::optional<int> State() const { return Root() != nullptr ? Root()->CurrentStateType() : std::nullopt; }
    void Frame() {
        // The root appears only some frames after the boot begins, so each frame looks for it and
        // connects once.
        if (!subscribed && Root() != nullptr) {
            subscribed = true;
            popups = Root()->GetErrorMessageController()->OnShowErrorMessage.Connect(
                [this](const Korvel::Hushling::ErrorMessage::ErrorMessageDetails& details) {
                    shownCodes.push_back(details.errorCode);
                    // The callback is kept instead of being called here, inside the event. The
                    // next Frame calls it, which is how the popup gets closed one frame later.
                    toClose.push_back(details.OnClosedCallback);
                });
        }
        // The list is moved out before the callbacks run. A callback may raise another popup, and
        // adding to the list being walked would invalidate the loop; the new entry waits for the
        // next frame instead.
        auto closing = std::move(toClose);
        toClose.clear();
        for (auto& close : closing)
            if (close)
                close();
        // Each call advances the game by a sixtieth of a second but sleeps for only about a
        // millisecond. The sleep gives the service threads real time to answer.
        runtime.StepFor(1, 1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The limit is real time, not game time. The condition is tested before the first frame and
    // again after the loop, so it can be called once more after it has become true and must not
    // depend on being called once.
    bool StepUntil(const std::function<bool()>& done, double seconds = 10.0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until)
            Frame();
        return done();
    }
    bool RunUntilState(GameStateType state, double seconds = 10.0) {
        return StepUntil([&] { return State() == static_cast<int>(state); }, seconds);
    }
    bool Logged(std::string_view text) const { return log.Contains(text); }

    // Member order matters from here on: the scope and the log capture both refer to the runtime,
    // so it must be built before them and destroyed after them.
    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR,
                                                                            .echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Engine::LogCapture log{runtime.Logs()};
    // Codes of all error popups of this start in the order shown. Tests compare the whole list, so
    // an unexpected popup fails them too.
    std::vector<std::string> shownCodes;
    std::vector<std::function<void()>> toClose;
    bool subscribed = false;
    Korvel::Engine::Event<const Korvel::Hushling::ErrorMessage::ErrorMessageDetails&>::Connection popups;
};

// Every test gets a fresh home directory and a fresh service stack. Several GameStart objects
// within one test share both, which is how a second start finds what the first one stored.
class SignInScenario : public ::testing::Test {
protected:
    void SetUp() override {
        Korvel::Services::Stack::ServiceStackSettings settings;
        // Signing in needs no rooms, so the room server is left out.
        settings.startRoomServer = false;
        // The stack may log from its own threads, so the text is written and read under the same
        // mutex.
        settings.logger = [this](auto, std::string_view line) {
            std::lock_guard lock(stackLogMutex);
            stackLog.append(line).append("\n");
        };
        stack = std::make_unique<Korvel::Services::Stack::ServiceStack>(settings);
        std::string error;
        ASSERT_TRUE(stack->Start(&error)) << error;
        // The address must be known before a GameStart boots, because the boot already fetches its
        // configuration from it. If this or the start above fails, the test body is skipped but
        // TearDown still runs.
        ASSERT_TRUE(RemoteConfigController::SetServicesAddress(stack->Addresses().backendBaseUrl, error)) << error;
    }
    void TearDown() override {
        std::string ignored;
        // The address is set through a static function and would outlive the fixture, so it is set
        // again here to keep this stack's address out of the next test.
        RemoteConfigController::SetServicesAddress("", ignored);
    }
    std::string StackLog() {
        std::lock_guard lock(stackLogMutex);
        // Returns a copy made under the lock, so the caller can search it while the stack goes on
        // logging.
        return stackLog;
    }
    std::string Pref(std::string_view key) { return Korvel::Hushling::Settings::PlayerPrefs::GetString(key); }

    AppTest::TempHome home;
    std::mutex stackLogMutex;
    std::string stackLog;
    // Declared last and so destroyed first: the logger uses the mutex and the text above, and
    // these have to outlive the stack.
    std::unique_ptr<Korvel::Services::Stack::ServiceStack> stack;
};

TEST_F(SignInScenario, AGuestStartsCachesSignsInAndComesBackOnItsOwn) {
    // Declared outside the blocks because the second start and the service log are checked against
    // values from the first start.
    std::string guestId, token;
    {
        // The inner block ends this start completely, runtime included, before the second one
        // begins, so only what was stored on disk or in the services carries over.
        GameStart first;
        ASSERT_TRUE(first.RunUntilState(GameStateType::Login)) << "a first start reaches the login screen";
        auto* remote = SharedContext::Get<RemoteConfigController>();
        ASSERT_NE(remote, nullptr);
        EXPECT_TRUE(remote->IsGameVersionSupported());
        EXPECT_TRUE(remote->IsGameDataVersionCached());
        // The localization document may still be on its way when the login screen shows, so it is
        // waited for, while the game data must already be cached.
        EXPECT_TRUE(first.StepUntil([&] { return remote->IsLocalizationVersionCached(); }));
        EXPECT_EQ(Pref("gamedata-version"), stack->GetDeployment()->DocumentVersion("gamedata"));
        EXPECT_EQ(Pref("localization-version"), stack->GetDeployment()->DocumentVersion("localization"));
        EXPECT_TRUE(first.Logged("isJsonDataWebRequestResultSuccess already has value: True"));
        token = AuthenticationManager::Token();
        EXPECT_FALSE(token.empty()) << "the start-up asked for a token";
        auto* backend = SharedContext::Get<Korvel::Generic::NetworkBackend::NetworkBackendManager>();
        ASSERT_NE(backend, nullptr);
        ASSERT_NE(backend->GameConfig(), nullptr);
        EXPECT_EQ(backend->BaseBackendAPIUri(), stack->Addresses().backendBaseUrl)
            << "the record names the stack's own address";

        ASSERT_TRUE(first.StepUntil([] { return SharedContext::Get<Korvel::Hushling::UI::LoginController>(); }));
        // The player presses the login screen's guest button once its panel is in.
        Korvel::Platform::Ui::UiDriver driver(first.runtime);
        // Finding the panel is not enough: its canvas group must have reached full opacity before
        // the click is sent.
        ASSERT_TRUE(first.StepUntil([&] {
            auto* panel = driver.Find("LoginCanvas/LoginPanel");
            auto* group = panel != nullptr ? panel->GetComponent<Korvel::Platform::Ui::CanvasGroup>() : nullptr;
            return group != nullptr && group->alpha == 1.0f;
        }));
        auto clicked = driver.Click("LoginCanvas/LoginPanel/Content/GuestButton");
        ASSERT_TRUE(clicked) << clicked.error;
        // Either state proves the sign-in, as a new player may be led through the starter tutorial
        // or straight to the main menu.
        ASSERT_TRUE(first.StepUntil([&] {
            return first.State() == static_cast<int>(GameStateType::StarterTutorial) ||
                   first.State() == static_cast<int>(GameStateType::MainMenu);
        })) << "the guest is signed in";
        guestId = Pref("currentGuestPlayerId");
        EXPECT_TRUE(UserSignInManager::IsUsableGuestId(guestId));
        EXPECT_EQ(Pref("currentProviderId"), "guest");
        auto* users = SharedContext::Get<Korvel::Hushling::UserData::UserDataManager>();
        ASSERT_TRUE(users != nullptr && users->UserData() != nullptr);
        EXPECT_FALSE(users->UserData()->PlayerData->Name.empty()) << "the backend named the new player";
        if (first.State() == static_cast<int>(GameStateType::StarterTutorial)) {
            using Korvel::Hushling::Tutorial::StarterTutorialController;
            ASSERT_TRUE(first.StepUntil([] { return SharedContext::Get<StarterTutorialController>() != nullptr; }));
            // Ends the tutorial directly instead of playing it, since only the way to the main
            // menu matters here.
            SharedContext::Get<StarterTutorialController>()->SetFinished();
        }
        EXPECT_TRUE(first.RunUntilState(GameStateType::MainMenu));

        // A token the backend never issued is refused; the manager's next token works again.
        BackendAccessSettings::SetToken("forged-token");
        // Empty until the answer arrives, which lets the wait tell an unanswered request from a
        // refused one.
        std::optional<bool> refused;
        std::make_shared<NB::GetPlayerByIdBackendRequest>(guestId, [&](bool ok, const auto* answer) {
            refused = !(ok && answer != nullptr && answer->IsSuccess);
        })->RequestToBackend();
        ASSERT_TRUE(first.StepUntil([&] { return refused.has_value(); }));
        EXPECT_TRUE(*refused);
        SharedContext::Get<AuthenticationManager>()->CreateToken();
        // The token is not empty at this point, so the wait looks for a value other than the
        // forged one.
        ASSERT_TRUE(first.StepUntil([&] { return AuthenticationManager::Token() != "forged-token"; }));
        std::optional<bool> accepted;
        std::make_shared<NB::GetPlayerByIdBackendRequest>(guestId, [&](bool ok, const auto* answer) {
            accepted = ok && answer != nullptr && answer->IsSuccess;
        })->RequestToBackend();
        ASSERT_TRUE(first.StepUntil([&] { return accepted.has_value(); }));
        EXPECT_TRUE(*accepted);
        // Read again because CreateToken has replaced the token taken at start-up. The searches
        // below and in the service log look for this latest one.
        token = AuthenticationManager::Token();
        EXPECT_FALSE(first.log.Contains(token)) << "no log line carries the token";
        EXPECT_FALSE(first.log.Contains("LOCAL_DEPLOYKEY")) << "no log line carries the access password";
    }
    {
        GameStart second;
        ASSERT_TRUE(second.StepUntil([&] {
            return second.State() == static_cast<int>(GameStateType::StarterTutorial) ||
                   second.State() == static_cast<int>(GameStateType::MainMenu);
        })) << "the stored guest signs in by itself";
        // The state is polled only between frames, so a short visit to the login screen could be
        // missed; the log would still show it.
        EXPECT_FALSE(second.Logged("ChangeState : Login"));
        EXPECT_FALSE(second.Logged("isJsonDataWebRequestResultSuccess")) << "both documents come from the cache";
        auto* users = SharedContext::Get<Korvel::Hushling::UserData::UserDataManager>();
        ASSERT_TRUE(users != nullptr && users->UserData() != nullptr);
        EXPECT_EQ(users->UserData()->PlayerData->Id, guestId);
        EXPECT_TRUE(second.shownCodes.empty());
        // This looks for the second start's current token, not the one kept from the first start.
        EXPECT_FALSE(second.log.Contains(AuthenticationManager::Token()));
    }
    const std::string services = StackLog();
    EXPECT_EQ(services.find(token), std::string::npos);
    EXPECT_EQ(services.find("LOCAL_DEPLOYKEY"), std::string::npos);
}

// Past the starter tutorial, as a player who finishes it.
bool ReachMainMenu(GameStart& start) {
    // Returns false when a wait runs out, so the caller can fail with its own message. A start
    // that goes directly to the main menu skips the tutorial step.
    if (!start.StepUntil([&] {
            return start.State() == static_cast<int>(GameStateType::StarterTutorial) ||
                   start.State() == static_cast<int>(GameStateType::MainMenu);
        }))
        return false;
    if (start.State() == static_cast<int>(GameStateType::StarterTutorial)) {
        using Korvel::Hushling::Tutorial::StarterTutorialController;
        // The tutorial state can be entered before its controller exists, hence the second wait
        // before it is used.
        if (!start.StepUntil([] { return SharedContext::Get<StarterTutorialController>() != nullptr; }))
            return false;
        SharedContext::Get<StarterTutorialController>()->SetFinished();
    }
    return start.RunUntilState(GameStateType::MainMenu);
}

// Presses a button of the login panel once the panel is in.
void PressLoginButton(GameStart& start, const std::string& name) {
    // The assertions in this void helper leave only the helper, not the calling test. After a
    // failure here the caller goes on and usually fails at its next wait.
    Korvel::Platform::Ui::UiDriver driver(start.runtime);
    ASSERT_TRUE(start.StepUntil([&] {
        auto* panel = driver.Find("LoginCanvas/LoginPanel");
        auto* group = panel != nullptr ? panel->GetComponent<Korvel::Platform::Ui::CanvasGroup>() : nullptr;
        return group != nullptr && group->alpha == 1.0f;
    }));
    auto clicked = driver.Click("LoginCanvas/LoginPanel/Content/" + name);
    ASSERT_TRUE(clicked) << clicked.error;
}

// Gives an empty string as long as no player data is loaded. Each pointer on the way is tested,
// because the chain is filled only by a sign-in.
std::string PlayerId() {
    auto* users = SharedContext::Get<Korvel::Hushling::UserData::UserDataManager>();
    return users != nullptr && users->UserData() != nullptr && users->UserData()->PlayerData != nullptr
               ? users->UserData()->PlayerData->Id
               : "";
}

TEST_F(SignInScenario, AGoogleSignInOfALocalIdentityRegistersASocialPlayer) {
    GameStart start;
    ASSERT_TRUE(start.RunUntilState(GameStateType::Login));
    PressLoginButton(start, "GoogleButton");
    ASSERT_TRUE(ReachMainMenu(start)) << "the Google player is signed in";
    auto* signIn = SharedContext::Get<UserSignInManager>();
    EXPECT_TRUE(signIn->HasFirebaseUser());
    EXPECT_TRUE(signIn->IsAlreadyBindedGoogleProvider());
    // The flag tells a fresh registration from a returning user. The next test sees it true when
    // the same account comes back on a second start.
    EXPECT_FALSE(signIn->IsExistingFirebaseUserOnBackend()) << "a new player was registered";
    EXPECT_FALSE(signIn->HasGuestUser());
    EXPECT_EQ(Pref("currentProviderId"), "google.com");
    EXPECT_FALSE(PlayerId().empty());
    EXPECT_TRUE(start.shownCodes.empty());
}

TEST_F(SignInScenario, AGuestBindsGoogleLinksFacebookUnlinksGoogleComesBackAndDeletesTheAccount) {
    std::string playerId, socialToken;
    {
        GameStart first;
        ASSERT_TRUE(first.RunUntilState(GameStateType::Login));
        PressLoginButton(first, "GuestButton");
        ASSERT_TRUE(ReachMainMenu(first));
        playerId = Pref("currentGuestPlayerId");
        ASSERT_FALSE(playerId.empty());

        auto* signIn = SharedContext::Get<UserSignInManager>();
        // Collects the results of all three events in one list, so their order is checked as well
        // as their values. The list's address is the subscription key.
        std::vector<std::string> events;
        signIn->OnAuthenticationSuccess.Subscribe(&events, [&](bool) { events.push_back("success"); });
        signIn->OnBindProviderResult.Subscribe(&events, [&](bool ok) { events.push_back(ok ? "bind" : "bind:no"); });
        signIn->OnUnBindProviderResult.Subscribe(&events, [&](bool ok) {
            events.push_back(ok ? "unbind" : "unbind:no");
        });
        signIn->SignIn("google.com");
        // StepUntil tests its condition before the first frame, so this wait works only because
        // SignIn marks itself as running before it returns.
        ASSERT_TRUE(first.StepUntil([&] { return !signIn->IsSigningIn(); }));
        // For a guest the first social sign-in counts as a sign-in and not as a bind, so only
        // "success" is recorded.
        EXPECT_EQ(events, std::vector<std::string>{"success"});
        EXPECT_TRUE(signIn->HasFirebaseUser()) << "the guest brought a Google account";
        EXPECT_FALSE(signIn->HasGuestUser()) << "and is a guest no more";
        EXPECT_EQ(PlayerId(), playerId) << "the guest's player is the social account's";
        socialToken = signIn->GetUserCurrentToken();
        EXPECT_FALSE(socialToken.empty());
        EXPECT_FALSE(Korvel::Hushling::Settings::PlayerPrefs::HasKey("currentToken"));

        signIn->SignIn("facebook.com");
        ASSERT_TRUE(first.StepUntil([&] { return !signIn->IsSigningIn(); }));
        // The second provider is added to an existing social user, which gives "bind" and then
        // another "success". The first entry is still the one from Google.
        EXPECT_EQ(events, (std::vector<std::string>{"success", "bind", "success"}));
        EXPECT_EQ(signIn->GetNumberOfProvidersFromCurrentUser(), 2);
        signIn->UnBindGoogleProvider();
        // After this the user goes from two providers to one, with Facebook left.
        ASSERT_TRUE(first.StepUntil([&] { return !signIn->IsUnBinding(); }));
        EXPECT_EQ(events.back(), "unbind");
        EXPECT_FALSE(signIn->IsAlreadyBindedGoogleProvider());
        EXPECT_TRUE(signIn->IsAlreadyBindedFacebookProvider());
        EXPECT_TRUE(first.Logged("GetEmailAndUpdate Success")) << "the e-mail moved off Google first";
        signIn->UnBindFacebookProvider();
        ASSERT_TRUE(first.StepUntil([&] { return !signIn->IsUnBinding(); }));
        // Facebook is now the last provider, so removing it is turned down with an event and a
        // single error popup, whose code is checked next.
        EXPECT_EQ(events.back(), "unbind:no") << "a user keeps one provider";
        EXPECT_EQ(first.shownCodes, std::vector<std::string>{"4000407"});
        EXPECT_FALSE(first.log.Contains(socialToken)) << "no line carries the social token";
        // The list is destroyed before the runtime at the end of this block, so its handlers must
        // be removed while the manager still exists.
        signIn->OnAuthenticationSuccess.Unsubscribe(&events);
        signIn->OnBindProviderResult.Unsubscribe(&events);
        signIn->OnUnBindProviderResult.Unsubscribe(&events);
    }
    {
        GameStart second;
        ASSERT_TRUE(ReachMainMenu(second)) << "the hosted user signs in by itself";
        EXPECT_FALSE(second.Logged("ChangeState : Login"));
        EXPECT_EQ(PlayerId(), playerId);
        auto* signIn = SharedContext::Get<UserSignInManager>();
        // True this time, because the first start registered this account with the backend.
        EXPECT_TRUE(signIn->IsExistingFirebaseUserOnBackend());
        std::optional<bool> deleted;
        // The address of the optional is the subscription key here, and the handler is removed as
        // soon as the result is in.
        signIn->OnDeleteUserResult.Subscribe(&deleted, [&](bool ok) { deleted = ok; });
        signIn->DeleteUser();
        ASSERT_TRUE(second.StepUntil([&] { return deleted.has_value(); }));
        EXPECT_TRUE(*deleted);
        signIn->OnDeleteUserResult.Unsubscribe(&deleted);
        ASSERT_TRUE(second.RunUntilState(GameStateType::Login)) << "the game starts again with nobody signed in";
        EXPECT_FALSE(signIn->HasUser());
        // No entry may remain in the protected store, or the next start could find something to
        // sign in with.
        EXPECT_TRUE(Korvel::Hushling::Authentication::ProtectedPrefs::Store()->Keys().empty());
        // Asks the backend itself, since an empty client proves only that the local data is gone.
        std::optional<bool> found;
        std::make_shared<NB::GetPlayerByIdBackendRequest>(playerId, [&](bool ok, const auto* answer) {
            found = ok && answer != nullptr && answer->IsSuccess;
        })->RequestToBackend();
        ASSERT_TRUE(second.StepUntil([&] { return found.has_value(); }));
        EXPECT_FALSE(*found) << "the backend's player went with the account";
        EXPECT_TRUE(second.shownCodes.empty());
    }
    // Checked after both starts have ended, so the log covers the binding, the unlinking and the
    // deletion.
    EXPECT_EQ(StackLog().find(socialToken), std::string::npos);
}

TEST_F(SignInScenario, MaintenanceAndAnUnsupportedVersionStopAtTheErrorStateWithoutData) {
    struct Case {
        const char* name;
        bool maintenance;
        const char* notice;
    };
    for (const Case& c : {Case{"maintenance", true, "Error screen: The show is getting ready"},
                          Case{"unsupported version", false, "Error screen: This version of the game"}}) {
        SCOPED_TRACE(c.name);
        stack->GetDeployment()->SetMaintenance(c.maintenance);
        // The same flag feeds both calls so that each case has a single cause: the first has
        // maintenance on and the version supported, the second has maintenance off and version
        // 1.0.0 unsupported.
        stack->GetDeployment()->SetVersionSupported("1.0.0", c.maintenance);
        GameStart start;
        ASSERT_TRUE(start.RunUntilState(GameStateType::Error));
        EXPECT_TRUE(start.Logged(c.notice));
        // Both cases share one home directory, so the first must not leave documents behind that
        // would hide a fetch in the second.
        EXPECT_FALSE(start.Logged("WebUrl")) << "no data document is asked for";
        EXPECT_TRUE(start.shownCodes.empty());
    }
}

TEST_F(SignInScenario, FailedFetchesRestartIntoAFreshFetchThatSucceeds) {
    // Set before the game is created, because the boot begins fetching at once.
    stack->GetDeployment()->FailNextFetches(4);
    GameStart start;
    // Twice the default wait, since the failed tries, the popup, its closing and the restart all
    // come before the login screen.
    ASSERT_TRUE(start.RunUntilState(GameStateType::Login, 20.0)) << "the restart fetched anew";
    // Exactly one popup for all four failures: the retries in between stay silent, and the fetch
    // after the restart succeeds.
    EXPECT_EQ(start.shownCodes, std::vector<std::string>{"1000003"});
    EXPECT_TRUE(start.Logged("Retry to fetch a config again now, retry count left: 0"));
}

}  // namespace

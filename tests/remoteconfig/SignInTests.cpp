/*
 * Checks sign-in and token creation against scripted fakes and a local server that can be told to
 * answer badly. Each test or table case builds a fresh World, so preferences, log lines and events
 * from one cannot reach the next. Stored preferences are judged through the manager's getters,
 * sign-in outcomes through its failure event, and tokens through the event that reports them.
 * Client factories and the hub switch are set on the runtime before the component they concern is
 * added.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/backend/authentication/AuthenticationManager.h"
#include "game/backend/network/BackendAccessSettings.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/core/settings/PlayerPrefs.h"
#include "platform/accounts/FakeAccountsClients.h"
#include "tests/backend_queue/MisbehavingServer.h"
#include "tests/remoteconfig/RemoteConfigWorld.h"

namespace {

using namespace RemoteConfigTest;
using Korvel::Generic::NetworkBackend::BackendAccessSettings;
using Korvel::Generic::NetworkBackend::NetworkBackendManager;
using Korvel::Hushling::Authentication::AuthenticationManager;
using Korvel::Hushling::Authentication::UserSignInManager;
using Korvel::Hushling::Settings::PlayerPrefs;

TEST(SignInPreferences, HandEditedValuesCountAsAbsent) {
    struct Case {
        const char* name;
        std::string guestId;
        std::string providerId;
        bool usable;
    };
    const Case cases[] = {
        {"a guest id", "3f2b0c1e-8d7a-4c55-9a0e-1b2c3d4e5f60", "guest", true},
        {"path characters", "../../etc/passwd", "guest", false},
        {"ten thousand characters", std::string(10000, 'a'), "guest", false},
        {"an unknown provider", "3f2b0c1e-8d7a-4c55-9a0e-1b2c3d4e5f60", "myspace.com", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        auto* manager = Korvel::Engine::GameObject::Create("UserSignInManager")->AddComponent<UserSignInManager>();
        // Written straight to the preferences, past the manager, as a hand edit would be. The two
        // values are judged apart: an unknown provider leaves the guest id usable.
        PlayerPrefs::SetString(UserSignInManager::CurrentGuestPlayerIdKey, c.guestId);
        PlayerPrefs::SetString(UserSignInManager::CurrentProviderIdKey, c.providerId);
        EXPECT_EQ(manager->HasGuestUser(), c.usable);
        EXPECT_EQ(manager->StoredGuestPlayerId(), c.usable ? c.guestId : "");
        const bool knownProvider = c.providerId == "guest";
        EXPECT_EQ(manager->GetUserCurrentProviderId(), knownProvider ? c.providerId : "");
        // One refused value is enough for the line, so the unknown provider logs it although its
        // guest id is good. Only the first case stays quiet.
        EXPECT_EQ(world.Logged("it counts as absent"), !c.usable || !knownProvider);
        // Searching for the first 64 characters also catches a log line that holds just a
        // shortened piece of the 10000-character id.
        EXPECT_FALSE(world.Logged(c.guestId.substr(0, 64)) && !c.usable) << "the refused value is not echoed";
    }
}

TEST(SignInProviders, SignInsWithoutAProviderEndAtOnce) {
    struct Case {
        std::string providerId;
        std::string code;  // "" : no popup, an error line
    };
    for (const Case& c : {Case{"apple.com", "4000302"}, Case{"google.com", "4000201"}, Case{"nobody.example", ""}}) {
        SCOPED_TRACE(c.providerId);
        World world;
        // A platform with neither a Google nor an Apple client.
        UserSignInManager::UseClients(world.runtime, [] {
            // Only the hosted client exists here, so apple.com and google.com are known providers
            // with nothing to sign in with.
            return UserSignInManager::Clients{std::make_shared<Korvel::Platform::Accounts::FakeHostedAuth>(),
                                              nullptr, nullptr, nullptr};
        });
        auto* manager = Korvel::Engine::GameObject::Create("UserSignInManager")->AddComponent<UserSignInManager>();
        std::vector<std::string> codes;
        manager->OnAuthenticationFailure.Subscribe(
            &codes, [&](const std::string& code, bool restart, std::function<void()>) {
                codes.push_back(code);
                EXPECT_FALSE(restart);
            });
        // No frame is stepped between this call and the checks, so the outcome must be reported
        // and the flag cleared before SignIn returns. A flag left set would turn away the second
        // sign-in below.
        manager->SignIn(c.providerId);
        EXPECT_FALSE(manager->IsSigningIn()) << "the sign-in flag is cleared";
        EXPECT_EQ(codes, c.code.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.code});
        if (c.code.empty())
            EXPECT_TRUE(world.Logged("UserSignInManager: no implemention for provider: nobody.example"));
        manager->SignIn("apple.com");
        EXPECT_FALSE(world.Logged("User is signing in, cannot proceed another sign in")) << "another may start";
    }
}

TEST(ApiToken, ASuccessWithoutATokenKeepsTheOldOne) {
    Korvel::Testing::MisbehavingServer server;
    // Well formed and marked as a success but with null Data, so only a look at the token itself
    // tells it from a good answer.
    server.SetBody("notoken/api/auth/create-token",
                   R"({"IsSuccess": true, "Error": null, "ErrorCode": null, "Name": "create-token", "Data": null})");
    World world;
    NetworkBackendManager::SetHubDisabled(world.runtime, true);
    Korvel::Engine::GameObject::Create("NetworkBackendManager")->AddComponent<NetworkBackendManager>();
    auto* auth = Korvel::Engine::GameObject::Create("AuthenticationManager")->AddComponent<AuthenticationManager>();
    std::vector<std::pair<bool, std::string>> reports;
    auth->RequestTokenCreated.Subscribe(&reports, [&](bool ok, const std::string& token) {
        reports.emplace_back(ok, token);
    });
    auto fetchWithPort = [&](const std::string& port) {
        // Record puts this text inside its JSON object, hence the leading comma. The port is sent
        // as a string, so a caller can append a path to it, as the second call does with
        // "/body/notoken".
        world.client->remoteValues["release_game_config_1_0_0"] =
            Record(R"(, "api": "127.0.0.1", "api_port": ")" + port + R"(")");
        world.FetchAll();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        const size_t before = reports.size();
        // The server answers in real time while the runtime's clock is manual, so the loop both
        // steps frames and sleeps. After 3 s it gives up silently, and the size checks after each
        // call catch the absent report.
        while (reports.size() == before && std::chrono::steady_clock::now() < until) {
            world.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    fetchWithPort(std::to_string(server.Port()));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].first);
    const std::string first = AuthenticationManager::Token();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(reports[0].second, first);

    fetchWithPort(std::to_string(server.Port()) + "/body/notoken");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], (std::pair<bool, std::string>{false, ""}));
    EXPECT_EQ(AuthenticationManager::Token(), first) << "the old token stays";
    EXPECT_FALSE(world.log.Contains(first)) << "no line carries the token";

    world.client->remoteValues["release_game_config_1_0_0"] = R"({"is_version_supported": false})";
    world.FetchAll();
    // There is no report to wait for, so 30 frames, half a second of runtime time, give an
    // unwanted request room to show up.
    world.Frames(30);
    EXPECT_EQ(reports.size(), 2u) << "no token is asked for an unsupported version";
}

}  // namespace

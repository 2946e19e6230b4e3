/*
 * Checks how an error code becomes a popup description and, for restarting errors, a restart
 * event. ShowError looks the code up in a small built-in table until the game data is loaded and
 * in the game data's table afterwards, replaces an unknown code with 9999999, and publishes the
 * result through OnShowErrorMessage. ErrorWorld collects what is published. The later tests reach
 * the same path from failing requests against a local server, and from the controller of a fully
 * booted game.
 */
#include <gtest/gtest.h>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/network/requests/BackendRequests.h"
#include "game/core/app/GameController.h"
#include "game/core/utilities/LocalFileManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/json/JsonParse.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/gamedata/GameDataManager.h"
#include "tests/backend_data/BackendDataTestSupport.h"
#include "tests/backend_queue/MisbehavingServer.h"

namespace {

using namespace Korvel::Hushling;
using ErrorMessage::ErrorCodes;
using ErrorMessage::ErrorMessageController;
using ErrorMessage::ErrorMessageDetails;

// A World with its own error controller. The World part is built first, so the runtime and its
// scope are already in place when the controller is constructed.
struct ErrorWorld : BackendDataTest::World {
    ErrorMessageController errors{nullptr};
    // The published details in order. Tests clear it between cases or count on from the earlier
    // entries.
    std::vector<ErrorMessageDetails> shown;
    ErrorWorld() {
        // The callback captures this object, so an ErrorWorld must stay where it was built.
        errors.OnShowErrorMessage.Subscribe(this, [this](const ErrorMessageDetails& d) { shown.push_back(d); });
    }
};

TEST(ErrorMessages, BeforeGameDataTheBuiltInTableServes) {
    ErrorWorld world;
    // Created before the first ShowError so that it can receive the popup events checked below.
    auto* analytics = Korvel::Engine::GameObject::Create("Analytics")
                          ->AddComponent<EngineServicesHub::HushlingAnalyticsHandler>();
    bool closed = false;
    // The two flags are the need to restart and the automatic close: (true, false) gives
    // IsNeedToRestart and no countdown, (false, true) gives a countdown of 4 seconds.
    world.errors.ShowError("1000004", true, false, [&] { closed = true; });
    ASSERT_EQ(world.shown.size(), 1u);
    const auto& details = world.shown[0];
    EXPECT_FALSE(details.IsLocalizationKey);
    ASSERT_NE(details.ErrorCodeInfo, nullptr);
    EXPECT_EQ(details.ErrorCodeInfo->Message, "Fail to connect to the backend.");
    // The seven digits split into a module of three and a code of four: 1000004 is "100" and
    // "0004".
    EXPECT_EQ(details.ErrorCodeInfo->Module, "100");
    EXPECT_EQ(details.ErrorCodeInfo->Code, "0004");
    EXPECT_EQ(details.ErrorCodeInfo->LocalizationTitleKey, "error-text/network/default-connection-issue/header");
    EXPECT_TRUE(details.IsNeedToRestart);
    EXPECT_FALSE(details.CloseCountdownSec.has_value());
    // The caller's callback travels inside the details. No popup exists here, so the test closes
    // it by hand.
    details.OnClosedCallback();
    EXPECT_TRUE(closed);

    world.errors.ShowError("2000404", false, true);
    ASSERT_EQ(world.shown.size(), 2u);
    // The popup falls back to the general record, while the analytics event keeps the code that
    // was asked for, so the real cause is not lost.
    EXPECT_EQ(world.shown[1].ErrorCodeInfo->ErrorCode, "9999999") << "unknown to the built-in table";
    EXPECT_EQ(world.shown[1].CloseCountdownSec, 4.0f);
    EXPECT_TRUE(world.Logged("Fail to get errorCode 2000404 in fallbackErrorCodeInfos."));
    EXPECT_EQ(analytics->SentEvents().back(), "Generic_errorPopup errorCode=2000404") << "the code asked for";

    world.errors.ShowError("", false, false);
    // An empty code is logged and publishes nothing, so the count stays at two.
    EXPECT_EQ(world.shown.size(), 2u);
    EXPECT_TRUE(world.Logged("errorCode cannot be null or empty."));
    EXPECT_EQ(world.errors.FallbackErrorCodeInfos().size(), 10u);
}

TEST(ErrorMessages, AfterGameDataItsTableServesWithItsDefault) {
    ErrorWorld world;
    // The first call to GameData creates the manager and steps frames until it is ready, so the
    // errors below meet a loaded table.
    ASSERT_TRUE(world.GameData().IsInitialized());
    world.errors.ShowError("2000404", false, false);
    world.errors.ShowError("1234567", false, false);
    ASSERT_EQ(world.shown.size(), 2u);
    // Texts from the game data are localization keys, whereas the built-in table delivers plain
    // text.
    EXPECT_TRUE(world.shown[0].IsLocalizationKey);
    EXPECT_EQ(world.shown[0].ErrorCodeInfo->ErrorCode, "2000404");
    EXPECT_TRUE(world.shown[1].IsLocalizationKey);
    EXPECT_EQ(world.shown[1].ErrorCodeInfo->ErrorCode, "9999999");
    EXPECT_TRUE(world.Logged("Fail to get errorCode 1234567 from gameDataManager."));
    std::shared_ptr<const GameData::ErrorCodeData> info;
    EXPECT_TRUE(world.errors.TryGetErrorCodeInfo("2000403", info));
    // The lookup itself reports an unknown code as missing; the replacement by 9999999 belongs to
    // ShowError.
    EXPECT_FALSE(world.errors.TryGetErrorCodeInfo("1234567", info));
}

TEST(ErrorMessages, EveryCodeHasAGameDataRecordAndLocalizedTexts) {
    BackendDataTest::World world;
    auto& gameData = world.GameData();
    nlohmann::json localization;
    std::string error;
    ASSERT_TRUE(Korvel::Hushling::Json::TryParse(
        Korvel::Hushling::LocalFile::LocalFileManager::LoadTextAssetFromResource("localizations").value_or(""),
        localization, error));
    // The part before the first slash names the group, but the group is indexed by the full key:
    // "error-text/network/default-connection-issue/header" is looked up whole inside "error-text".
    auto known = [&](const std::string& key) {
        auto group = localization.find(key.substr(0, key.find('/')));
        return group != localization.end() && group->contains(key);
    };
    // A code added to kAll needs a game data record and both localized texts, or this loop fails.
    for (std::string_view code : ErrorCodes::kAll) {
        SCOPED_TRACE(std::string(code));
        std::shared_ptr<const GameData::ErrorCodeData> info;
        // This has to be an ASSERT, because info is dereferenced right after it.
        ASSERT_TRUE(gameData.TryGetErrorCodeInfo(code, info));
        EXPECT_TRUE(known(info->LocalizationTitleKey)) << info->LocalizationTitleKey;
        EXPECT_TRUE(known(info->LocalizationMessageKey)) << info->LocalizationMessageKey;
    }
}

TEST(ErrorMessages, QueueFailuresAndUnsupportedVersionsShowRestartingErrors) {
    ErrorWorld world;
    Korvel::Testing::MisbehavingServer server;
    world.Serve(server.Port());
    // The answer is a success and still carries 1000007: the code alone must raise the popup.
    server.SetBody("api/Player/update_name", R"({"IsSuccess": true, "ErrorCode": "1000007",
        "Data": {"Id": "p1", "Wallet": {}}})");
    // An ordinary refusal, and the unreadable body below, are left to the caller and show no
    // popup.
    server.SetBody("api/Player/delete", R"({"IsSuccess": false, "ErrorCode": "3000404"})");
    server.SetBody("api/Room/leave", "not json");
    struct Case {
        std::function<std::shared_ptr<Korvel::Generic::NetworkBackend::NetworkBackendRequestBase>()> make;
        // The codes expected to be shown, in order; empty when no popup may appear.
        std::vector<std::string> codes;
    };
    auto ignore = [](bool, const auto*) {};
    const Case cases[] = {
        {[&] { return std::make_shared<NetworkBackend::UpdatePlayerNameBackendRequest>("p1", "Ann", ignore); },
         {"1000007"}},
        {[&] { return std::make_shared<NetworkBackend::DeleteUserBackendRequest>("p1", ignore); }, {}},
        {[&] { return std::make_shared<NetworkBackend::LeaveRoomBackendRequest>("p1", "r", ignore); }, {}},
    };
    for (const auto& c : cases) {
        world.shown.clear();
        auto request = c.make();
        request->RequestToBackend();
        // Real frames and real time must pass for the local server to answer. The wait ends after
        // three seconds at the latest, and the assertion then stops the test.
        ASSERT_TRUE(world.StepUntil([&] { return !request->IsRequesting(); }));
        std::vector<std::string> codes;
        for (const auto& d : world.shown) {
            codes.push_back(d.errorCode);
            EXPECT_TRUE(d.IsNeedToRestart);
        }
        EXPECT_EQ(codes, c.codes) << request->RequestName();
    }

    // The server refuses to connect: a transport failure.
    world.manager->localServerUri = "http://127.0.0.1:1";
    // As in Serve, the address is set first and the configuration is applied after it.
    world.manager->OnGameConfigGenerateSuccessCallback(
        std::make_shared<GameEnvironment::GameEnvironmentConfig>(GameEnvironment::GameEnvironmentConfig::ForLocalStack(1)));
    world.shown.clear();
    auto failing = std::make_shared<NetworkBackend::DeleteUserBackendRequest>("p1", ignore);
    failing->RequestToBackend();
    ASSERT_TRUE(world.StepUntil([&] { return !failing->IsRequesting(); }));
    ASSERT_EQ(world.shown.size(), 1u);
    EXPECT_EQ(world.shown[0].errorCode, "1000001");
    EXPECT_TRUE(world.shown[0].IsNeedToRestart);
}

}  // namespace

namespace {

// The game booted from its boot scene: the root's own error controller, with the root's restart events.
TEST(ErrorMessages, RestartingErrorsRaiseTheRootsEventOncePerRestart) {
    // Uses a bare runtime instead of a World, because the boot scene brings up its own game root
    // and controllers.
    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR,
                                                                            .echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    runtime.Scenes().LoadSceneAsync("InitialLoading");
    MainGame::GameController* root = nullptr;
    // Loading is asynchronous, so frames are stepped until the root appears in the shared context,
    // at most 120 of them, or two seconds of game time.
    for (int i = 0; i < 120 && root == nullptr; ++i) {
        runtime.StepFor(1, 1.0 / 60);
        root = Korvel::Utilities::SharedContext::Get<MainGame::GameController>();
    }
    ASSERT_NE(root, nullptr);
    int raised = 0;
    root->OnRestartErrorOccured.Subscribe(&raised, [&] { ++raised; });
    auto* errors = root->GetErrorMessageController();
    errors->ShowError("1000001", true, false);
    errors->ShowError("1000004", true, false);
    errors->ShowError("2000404", false, false);
    // Three errors raise one event: the second restarting error comes while a restart is already
    // pending, and 2000404 does not ask for one.
    EXPECT_EQ(raised, 1);
    // The pre-restart event arms the controller again, so the next restarting error counts as new
    // and brings the total to 2.
    root->OnPreRestart.Invoke();
    errors->ShowError("1000001", true, false);
    EXPECT_EQ(raised, 2);
    // The callback refers to the local counter, which is destroyed before the runtime, so it is
    // removed by the same key while both still exist.
    root->OnRestartErrorOccured.Unsubscribe(&raised);
}

}  // namespace

/*
 * Checks how JSON text becomes environment records and what those records then yield: field
 * values, defaults, and the backend and hub addresses built from them. The JSON goes through
 * GameDataJson::TryRead, often by way of Read, and fields are compared with literals. Tests that
 * build addresses or use the shared context first create a World, whose runtime must stay alive
 * while they run. The last test follows a controller through registration, a refused second
 * registration and removal.
 */
#include <gtest/gtest.h>

#include "game/backend/environment/GameEnvironmentConfig.h"
#include "game/backend/environment/GameEnvironmentController.h"
#include "game/backend/environment/GameEnvironmentMaintenance.h"
#include "game/backend/environment/GameEnvironmentStore.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace {

using Korvel::Engine::LogCapture;
using Korvel::Engine::LogSeverity;
using Korvel::Engine::Runtime;
using Korvel::Hushling::GameEnvironment::GameEnvironmentConfig;
using Korvel::Hushling::GameEnvironment::GameEnvironmentController;
using Korvel::Hushling::GameEnvironment::GameEnvironmentMaintenance;
using Korvel::Hushling::GameEnvironment::GameEnvironmentStore;
using Korvel::Hushling::Json::GameDataJson;

// Member order matters: runtime is built before scope, which refers to it, and is destroyed after
// it.
struct World {
    // The options come from a lambda called on the spot, so one setting can be changed inside a
    // member initialiser while the rest keep their defaults.
    Runtime runtime{nullptr, [] {
                        Korvel::Engine::RuntimeOptions o;
                        o.echoLog = false;
                        return o;
                    }()};
    Runtime::Scope scope{runtime};
};

// A failed read marks the test as failed but does not end it, and the caller still gets the
// config. ASSERT_TRUE would not compile here, because it needs a function returning void.
GameEnvironmentConfig Read(const std::string& json) {
    GameEnvironmentConfig config;
    std::string error;
    EXPECT_TRUE(GameDataJson::TryRead(std::string_view(json), config, error)) << error;
    return config;
}

TEST(GameEnvironmentConfig, OnlyTheApiMembersLeaveEveryOtherMemberAtItsDefault) {
    // The unknown member holds an array, so the reader has to skip a whole nested value, not just
    // a scalar, and still succeed.
    const auto config = Read(R"({"api": "backend.example", "api_port": "8443", "unknown_member": [1, 2]})");
    EXPECT_EQ(config.API, "backend.example");
    EXPECT_EQ(config.APIPort, "8443");
    EXPECT_FALSE(config.IsVersionSupported);
    EXPECT_FALSE(config.IsBypassMaintenance);
    EXPECT_FALSE(config.IsSSL);
    // From here the expected defaults are mostly non-zero, so a reader that cleared absent members
    // would be caught.
    EXPECT_EQ(config.RequestTimeOutSec, 60);
    EXPECT_EQ(config.ConnectionTimeOutSec, 20);
    EXPECT_EQ(config.MaxRetriesGetRequest, 1);
    EXPECT_EQ(config.PhotonEnvironmentServer, "dev");
    EXPECT_EQ(config.PhotonEnvironmentPort, 5055);
    EXPECT_EQ(config.PhotonKeepAliveInBackground, 60);
    EXPECT_EQ(config.LocalizationVersion, "1.0.0.0");
    EXPECT_FLOAT_EQ(config.GameDataSize, 1.0f);
    EXPECT_FLOAT_EQ(config.GameLocalizationSize, 0.7f);
    // Absence is tested with has_value, which keeps a missing member apart from one sent as zero
    // or as an empty string.
    EXPECT_FALSE(config.PhotonDisconnectTimeout.has_value());
    EXPECT_FALSE(config.TCP.has_value());
    EXPECT_FALSE(config.GameDataVersion.has_value());
    EXPECT_FALSE(config.LogChannelAllowed.has_value());
}

TEST(GameEnvironmentConfig, EverySnakeCaseMemberIsRead) {
    // Values such as 5 for request_time_out_sec and 3 for max_retries_get_request differ from the
    // defaults 60 and 1, so a name that was not mapped would show up as its default.
    const auto config = Read(R"({
        "is_version_supported": true, "is_bypass_maintenance": true, "is_ssl": true, "tcp": "t", "tcp_port": "1",
        "api": "a", "api_port": "2", "signalr": "s", "signalr_port": "3", "signalr_hub_name": "Hub",
        "localization_version": "2.0", "localization_url": "http://l", "game_data_version": "3.1",
        "game_data_url": "http://g", "request_time_out_sec": 5, "connection_time_out_sec": 4,
        "max_retries_get_request": 3, "photon_environment_server": "10.0.0.2", "photon_environment_port": 5056,
        "photon_disconnect_timeout": 9000, "photon_keep_alive_bg_sec": 30, "game_data_size": 2.5,
        "game_localization_size": 0.5, "log_channel": "staging,development"})");
    EXPECT_TRUE(config.IsVersionSupported && config.IsBypassMaintenance && config.IsSSL);
    EXPECT_EQ(config.TCP, "t");
    EXPECT_EQ(config.SignalRHubName, "Hub");
    EXPECT_EQ(config.GameDataUrl, "http://g");
    EXPECT_EQ(config.RequestTimeOutSec, 5);
    EXPECT_EQ(config.ConnectionTimeOutSec, 4);
    EXPECT_EQ(config.MaxRetriesGetRequest, 3);
    EXPECT_EQ(config.PhotonEnvironmentServer, "10.0.0.2");
    // Comparing an optional with a plain value is false when it is empty, so this checks presence
    // and value together.
    EXPECT_EQ(config.PhotonDisconnectTimeout, 9000);
    EXPECT_FLOAT_EQ(config.GameLocalizationSize, 0.5f);
    // The JSON name is log_channel, not a snake-case form of the whole member name, so renaming
    // either side needs the mapping kept in step.
    EXPECT_EQ(config.LogChannelAllowed, "staging,development");
}

TEST(GameEnvironmentConfig, AMemberOfTheWrongTypeFailsTheReadAndKeepsTheTarget) {
    GameEnvironmentConfig config;
    // Seven is neither the default 60 nor zero, so the last check can tell an untouched target
    // from one that was reset or cleared.
    config.RequestTimeOutSec = 7;
    std::string error;
    EXPECT_FALSE(GameDataJson::TryRead(std::string_view(R"({"request_time_out_sec": "sixty"})"), config, error));
    // The error has to name the JSON member, so that a bad document can be traced to its field.
    EXPECT_NE(error.find("request_time_out_sec"), std::string::npos) << error;
    EXPECT_EQ(config.RequestTimeOutSec, 7);
}

TEST(GameEnvironmentConfig, DefaultsPointAtTheLocalStack) {
    World world;
    // Nothing is read here: both addresses come from the record's initial values alone.
    const GameEnvironmentConfig config;
    EXPECT_EQ(config.GetBackendAPIUri(), "http://127.0.0.1:44345");
    EXPECT_EQ(config.GetSignalRHubUri(), "http://127.0.0.1:44345/LiveHub");
    EXPECT_FALSE(config.IsVersionSupported) << "a record nobody delivered lets nothing run";

    const auto local = GameEnvironmentConfig::ForLocalStack(5123);
    EXPECT_TRUE(local.IsVersionSupported);
    EXPECT_EQ(local.GetBackendAPIUri(), "http://127.0.0.1:5123");
}

TEST(GameEnvironmentConfig, AddressBuilders) {
    // An empty optional means that the builder must return no address and must also log its error.
    struct Case {
        const char* json;
        std::optional<std::string> backend;
        std::optional<std::string> hub;
    };
    const Case cases[] = {
        {R"({"api":"h","api_port":"80","signalr":"s","signalr_port":"81","signalr_hub_name":"Live"})", "http://h:80",
         "http://s:81/Live"},
        {R"({"is_ssl":true,"api":"h","api_port":"443","signalr":"s","signalr_port":"444","signalr_hub_name":"L"})",
         "https://h:443", "https://s:444/L"},
        {R"({"api_port":"","signalr_hub_name":""})", std::nullopt, std::nullopt},
        {R"({"api":null,"signalr":null})", std::nullopt, std::nullopt},
        {R"({"api":"","signalr_port":""})", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh runtime and capture, so an error logged for one row cannot satisfy
        // the check of another.
        World world;
        LogCapture log(world.runtime.Logs());
        const auto config = Read(c.json);
        EXPECT_EQ(config.GetBackendAPIUri(), c.backend) << c.json;
        EXPECT_EQ(config.GetSignalRHubUri(), c.hub) << c.json;
        // Comparing with the negated optional checks both directions: the error must appear when
        // there is no address and must be absent when there is one.
        EXPECT_EQ(log.Contains(LogSeverity::Error, "Fail to GetBaseBackendUriAPI() because API or APIPort is null."),
                  !c.backend)
            << c.json;
        EXPECT_EQ(log.Contains(LogSeverity::Error, "Fail to GetSignalRHubUri because"), !c.hub) << c.json;
    }
}

TEST(GameEnvironmentRecords, MaintenanceAndStoreReadTheirSnakeCaseNames) {
    GameEnvironmentMaintenance maintenance;
    std::string error;
    ASSERT_TRUE(GameDataJson::TryRead(
        std::string_view(
            R"({"is_maintenance":true,"titles":{"en":"Closed","th":"ปิด"},"messages":{"en":"Back soon","kr":null}})"),
        maintenance, error))
        << error;
    EXPECT_TRUE(maintenance.IsMaintenance);
    EXPECT_EQ(maintenance.Titles.EN, "Closed");
    // Thai text checks that multi-byte UTF-8 comes through the codec unchanged.
    EXPECT_EQ(maintenance.Titles.TH, "ปิด");
    EXPECT_EQ(maintenance.Messages.EN, "Back soon");
    // An explicit null leaves the member empty instead of turning it into an empty string.
    EXPECT_FALSE(maintenance.Messages.KR.has_value());

    GameEnvironmentStore store;
    ASSERT_TRUE(GameDataJson::TryRead(
        std::string_view(R"({"store_ios":"https://apps/1","store_android":"https://play/2"})"), store, error));
    EXPECT_EQ(store.StoreiOS, "https://apps/1");
    EXPECT_EQ(store.StoreAndroid, "https://play/2");
}

TEST(GameEnvironmentController, RegistersADefaultRecordOnceAndTakesItOutWhenGone) {
    // The World is declared outside the inner block so that the final lookup still has a live
    // runtime after both controllers are gone.
    World world;
    using Korvel::Utilities::SharedContext;
    {
        GameEnvironmentController controller;
        controller.Init();
        // The pointer is kept to compare identity later: an equal record put in its place would
        // have the same values but another address.
        const auto* registered = SharedContext::Get<GameEnvironmentConfig>();
        ASSERT_NE(registered, nullptr);
        EXPECT_EQ(registered->RequestTimeOutSec, 60);

        GameEnvironmentController second;
        second.Init();  // the key is taken: refused, the first record stays
        EXPECT_EQ(SharedContext::Get<GameEnvironmentConfig>(), registered);
        EXPECT_EQ(second.Registered(), nullptr);
    }
    // Both controllers have been destroyed by now, second before controller, and the entry must be
    // gone without an explicit call to remove it.
    EXPECT_EQ(SharedContext::Get<GameEnvironmentConfig>(), nullptr);
}

}  // namespace

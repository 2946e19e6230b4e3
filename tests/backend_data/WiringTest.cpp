#include <gtest/gtest.h>

#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/NetworkRequestCustomizeController.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

namespace {

using Korvel::Generic::NetworkBackend::NetworkBackendManager;
using Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController;
using Korvel::Utilities::SharedContext;

struct ServicesAddressReset {
    ~ServicesAddressReset() {
        std::string ignored;
        RemoteConfigController::SetServicesAddress("", ignored);
    }
};

TEST(BackendWiring, ServicesAddressForms) {
    ServicesAddressReset reset;
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"http://127.0.0.1:5000", true}, {"https://stack.local:443/", true}, {"", true},
        {"127.0.0.1:5000", false},       {"http://127.0.0.1", false},       {"http://:5000", false},
        {"http://a b:5000", false},      {"http://h:0", false},              {"http://h:65536", false},
        {"http://h:12ab", false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(RemoteConfigController::SetServicesAddress(c.url, error), c.accepted) << c.url;
        EXPECT_EQ(error.empty(), c.accepted) << c.url;
    }
}

// The game booted from its boot scene: the deployment document's record reaches the queue at the configuration
// fetch, with the services address in place of the document's.
TEST(BackendWiring, BootedGameQueueTakesTheGeneratedRecord) {
    ServicesAddressReset reset;
    std::string error;
    ASSERT_TRUE(RemoteConfigController::SetServicesAddress("http://127.0.0.1:45123", error));
    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR,
                                                                            .echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    runtime.Scenes().LoadSceneAsync("InitialLoading");
    NetworkBackendManager* manager = nullptr;
    for (int i = 0; i < 300 && (manager == nullptr || manager->GameConfig() == nullptr); ++i) {
        runtime.StepFor(1, 1.0 / 60);
        manager = SharedContext::Get<NetworkBackendManager>();
    }
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GameConfig(), nullptr);
    EXPECT_EQ(manager->BaseBackendAPIUri(), "http://127.0.0.1:45123");
    EXPECT_EQ(manager->GameConfig()->GetSignalRHubUri(), "http://127.0.0.1:45123/LiveHub");
    EXPECT_NE(runtime.FindObjectOfType<Korvel::Generic::NetworkBackend::NetworkRequestCustomizeController>(), nullptr)
        << "the header stamp is in the boot scene";
}

}  // namespace

/*
 * Checks which services addresses are accepted and that a booted game ends up using the address of
 * its own local stack. The address is static state shared by the tests, so both hold a guard that
 * puts it back. The boot test reads the address first, then loads the first scene and steps frames
 * until the manager has a configuration to compare with it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

// Works from the destructor because a failed ASSERT returns early, and a plain call at the end of
// the test would then be skipped.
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
    // An address needs the scheme, the host and a port from 1 to 65535, so 0, 65536 and 12ab are
    // refused. One closing slash is allowed, and an empty address is accepted too.
    const Case cases[] = {
        {"http://127.0.0.1:5000", true},  {"http://127.0.0.1:5000/", true}, {"", true},
        {"127.0.0.1:5000", false},        {"http://127.0.0.1", false},      {"http://:5000", false},
        {"http://a b:5000", false},       {"http://127.0.0.1:0", false},    {"http://127.0.0.1:65536", false},
        {"http://127.0.0.1:12ab", false},
        // Only the loopback stack over plain HTTP: another host, a name for this one, or TLS is refused.
        {"https://127.0.0.1:443", false}, {"http://localhost:5000", false}, {"http://10.0.0.7:5000", false},
        {"http://127.0.0.2:5000", false}, {"http://127.0.0.1.evil:5000", false}, {"http://0.0.0.0:5000", false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(RemoteConfigController::SetServicesAddress(c.url, error), c.accepted) << c.url;
        // The error text goes with the result: empty when accepted, filled when refused.
        EXPECT_EQ(error.empty(), c.accepted) << c.url;
    }
}

// The game booted from its boot scene with no services address: it starts the local stack in-process, whose
// record names that stack's own backend and hub.
TEST(BackendWiring, BootedGameQueueTakesTheEmbeddedStacksRecord) {
    ServicesAddressReset reset;
    const std::string services = RemoteConfigController::ServicesAddress();
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    ASSERT_EQ(services.rfind("http://127.0.0.1:", 0), 0u) << services;
    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = HUSHLING_DATA_DIR,
                                                                            .echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    runtime.Scenes().LoadSceneAsync("InitialLoading");
    NetworkBackendManager* manager = nullptr;
    // Frames are stepped without waiting for real time, so the 1 ms sleep gives the stack's
    // answers time to arrive. The limit of 3000 rounds is at least three seconds. The manager is
    // looked up again in each round because the scene creates it somewhere along the way.
    for (int i = 0; i < 3000 && (manager == nullptr || manager->GameConfig() == nullptr); ++i) {
        runtime.StepFor(1, 1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        manager = SharedContext::Get<NetworkBackendManager>();
    }
    // These two stop the test when the wait ran out, before the pointers are used.
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GameConfig(), nullptr);
    EXPECT_EQ(manager->BaseBackendAPIUri(), services);
    EXPECT_EQ(manager->GameConfig()->GetSignalRHubUri(), services + "/LiveHub");
    EXPECT_NE(runtime.FindObjectOfType<Korvel::Generic::NetworkBackend::NetworkRequestCustomizeController>(), nullptr)
        << "the header stamp is in the boot scene";
}

}  // namespace

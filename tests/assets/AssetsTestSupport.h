#pragma once

#include <string>

#include "platform/assets/AssetSystem.h"
#include "platform/engine/Runtime.h"

namespace AssetsTest {

inline std::string TestData() {
    return std::string(HUSHLING_TEST_SOURCE_DIR) + "/data";
}

// A runtime on its own manual clock over the test data, with its asset system.
struct World {
    Korvel::Engine::Runtime runtime{nullptr,
                                    Korvel::Engine::RuntimeOptions{.dataDirectory = TestData(), .echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Platform::Assets::AssetSystem& assets = Korvel::Platform::Assets::AssetSystem::Of(runtime);
    void Frame(int frames = 1) { runtime.StepFor(frames, 1.0 / 60); }
};

}  // namespace AssetsTest

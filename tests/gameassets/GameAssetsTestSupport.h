#pragma once

#include <string>

#include "game/core/assets/AssetManager.h"
#include "game/core/assets/pooling/PoolObject.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace GameAssetsTest {

// The pooled component of the test templates; counts its hooks.
class Spark final : public Korvel::Pooling::PoolObject<Spark> {
public:
    int rentedCalls = 0;
    int returnedCalls = 0;

protected:
    void OnRented() override {
        ++rentedCalls;
        PoolObject<void>::OnRented();
    }
    void OnReturned() override {
        ++returnedCalls;
        PoolObject<void>::OnReturned();
    }
};

// A runtime on its own manual clock over the test data, with its log captured.
struct World {
    Korvel::Engine::Runtime runtime{
        nullptr, Korvel::Engine::RuntimeOptions{.dataDirectory = std::string(HUSHLING_TEST_SOURCE_DIR) + "/data",
                                                .echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Engine::LogCapture log{runtime.Logs()};
    Korvel::Platform::Assets::AssetSystem& assets = Korvel::Platform::Assets::AssetSystem::Of(runtime);

    void Frame(double dt = 1.0 / 60) { runtime.StepFor(1, dt); }
    void Frames(int n, double dt = 1.0 / 60) { runtime.StepFor(n, dt); }
    // Steps until the task completes (at most `limit` frames).
    template <class T>
    bool Await(const Korvel::Engine::Task<T>& task, int limit = 10) {
        for (int i = 0; i < limit && !task.IsCompleted(); ++i)
            Frame();
        return task.IsCompleted();
    }
    int FilesRead() const { return assets.GetStats().filesRead; }
};

}  // namespace GameAssetsTest

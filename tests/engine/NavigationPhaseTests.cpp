/*
 * Records the order of work inside one frame: a component and two phase callbacks append to one
 * shared journal, which is then compared line by line.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "platform/engine/Runtime.h"

using namespace Korvel::Engine;

TEST(FramePhases, NavigationRunsOnceAFrameRightAfterThePerFrameHooks) {
    Runtime runtime(nullptr, RuntimeOptions{.echoLog = false});
    Runtime::Scope scope(runtime);
    std::vector<std::string> journal;
    EngineTest::Recorder::defaultJournal = &journal;
    GameObject::Create("R")->AddComponent<EngineTest::Recorder>();
    runtime.AddPhaseCallback(FramePhase::Navigation, [&] { journal.push_back("navigation"); });
    runtime.AddPhaseCallback(FramePhase::Animation, [&] { journal.push_back("animation"); });
    // AddComponent has already written the Awake and OnEnable lines.
    journal.clear();
    runtime.StepFor(1, 1.0 / 60);
    EngineTest::Recorder::defaultJournal = nullptr;
    std::vector<std::string> frame;
    // Whether a fixed step falls into this frame depends on the timestep, not on phase order.
    for (auto& line : journal)
        if (line != "R.FixedUpdate")
            frame.push_back(line);
    EXPECT_EQ(frame, (std::vector<std::string>{"R.Start", "R.Update", "navigation", "animation", "R.LateUpdate"}));
}

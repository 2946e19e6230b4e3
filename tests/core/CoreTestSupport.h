#pragma once

#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace CoreTest {

// A runtime on its own manual clock, current for the test's lifetime, with its log captured.
struct World {
    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Engine::LogCapture log{runtime.Logs()};

    void Frame(double dt = 1.0 / 60) { runtime.StepFor(1, dt); }
    void Frames(int n, double dt = 1.0 / 60) { runtime.StepFor(n, dt); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (auto& entry : log.Entries())
            lines.push_back(std::string(Korvel::Engine::ToString(entry.severity)) + ": " + entry.message);
        return lines;
    }
};

}  // namespace CoreTest

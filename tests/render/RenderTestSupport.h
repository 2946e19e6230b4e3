#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"

namespace RenderTest {

// Frames of 1/4 s: binary fractions, so normalised times add up exactly.
constexpr double Frame = 0.25;

struct World {
    Korvel::Engine::Runtime runtime{nullptr, Korvel::Engine::RuntimeOptions{.echoLog = false}};
    Korvel::Engine::Runtime::Scope scope{runtime};
    Korvel::Engine::LogCapture log{runtime.Logs()};

    void Frames(int n) { runtime.StepFor(n, Frame); }
    int FrameCount() const { return static_cast<int>(runtime.Clock().frameCount); }
};

// Declares "Step" and "Hit" (animation events) and "OnParticleSystemStopped"; records "<frame>:<method>:<arg>".
// With destroyOnCall it destroys its object from inside the first call.
class Receiver : public Korvel::Engine::Component {
public:
    std::vector<std::string> calls;
    // Where calls also go: a journal that outlives the receiver, for tests that destroy it.
    std::vector<std::string>* journal = nullptr;
    bool destroyOnCall = false;

    bool ReceiveNamedCall(std::string_view method, const std::string& argument) override {
        if (method != "Step" && method != "Hit" && method != "OnParticleSystemStopped")
            return false;
        calls.push_back(std::to_string(Korvel::Engine::Time::FrameCount()) + ":" + std::string(method) + ":" +
                        argument);
        if (journal != nullptr)
            journal->push_back(calls.back());
        if (destroyOnCall)
            Korvel::Engine::Object::Destroy(gameObject());
        return true;
    }
};

// A component with a float and a vector field for curves to write (registered as "Tests.Render.Fader").
class Fader : public Korvel::Engine::Component {
public:
    float alpha = 0.0f;
    Korvel::Engine::Vector3 offset;
    bool shown = false;
    void Fields(Korvel::Engine::FieldVisitor& v) override {
        v("alpha", alpha);
        v("offset", offset);
        v("shown", shown);
    }
};

// The controller most animator tests share: Idle (1 s loop, events "idle0" at 0 and "idle-half" at 0.5), Run
// (2 s loop, "run1" at 1), Jump (0.5 s once, "jump-end" at its end), Spin (Idle's clip, leaves for Run at 0.75 of
// a loop once "flag" holds).
inline nlohmann::json ControllerData() {
    return nlohmann::json::parse(R"({
      "name": "Test",
      "parameters": [
        {"name": "go", "type": "trigger"}, {"name": "flag", "type": "bool"},
        {"name": "speed", "type": "float"}, {"name": "count", "type": "int"}
      ],
      "clips": {
        "Idle": {"length": 1, "loop": true, "events": [
          {"time": 0, "function": "Step", "string": "idle0"}, {"time": 0.5, "function": "Step", "string": "idle-half"}]},
        "Run": {"length": 2, "loop": true, "events": [{"time": 1, "function": "Step", "string": "run1"}]},
        "Jump": {"length": 0.5, "loop": false, "events": [{"time": 0.5, "function": "Step", "string": "jump-end"}]}
      },
      "layers": [{"name": "Base Layer", "default_state": "Idle", "states": [
        {"name": "Idle", "clip": "Idle", "transitions": [
          {"to": "Run", "conditions": [{"parameter": "speed", "mode": "greater", "threshold": 0.5}]},
          {"to": "Jump", "conditions": [{"parameter": "go"}]},
          {"to": "Jump", "conditions": [{"parameter": "flag"}]},
          {"to": "Jump", "conditions": [{"parameter": "count", "mode": "equals", "threshold": 3}]}]},
        {"name": "Run", "clip": "Run", "transitions": [
          {"to": "Idle", "conditions": [{"parameter": "speed", "mode": "less", "threshold": 0.5}]}]},
        {"name": "Jump", "clip": "Jump", "transitions": [{"to": "Idle", "has_exit_time": true, "exit_time": 1}]},
        {"name": "Spin", "clip": "Idle", "transitions": [
          {"to": "Run", "has_exit_time": true, "exit_time": 0.75, "conditions": [{"parameter": "flag"}]}]}
      ]}]
    })");
}

inline std::shared_ptr<Korvel::Platform::Animation::AnimatorController> Controller(
    const nlohmann::json& data = ControllerData()) {
    return Korvel::Platform::Animation::AnimatorController::FromJson(data, "test.json", ".");
}

inline std::string StateName(const Korvel::Platform::Animation::Animator& a, int layer = 0) {
    auto info = a.GetCurrentAnimatorStateInfo(layer);
    for (const char* name : {"Idle", "Run", "Jump", "Spin", "A", "B"})
        if (info.IsName(name))
            return name;
    return "?";
}

}  // namespace RenderTest

// The cost of one frame with 1,000 animators on two layers that cross-fade and fire events, as a match with its
// players, weapons and effects animates. Reported per frame; the empty frame is the baseline of the same run.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/engine/Runtime.h"

using namespace Korvel::Engine;
using namespace Korvel::Platform::Animation;

namespace {

constexpr int Animators = 1000;

// Sits beside each Animator and counts the clip events that reach its object, which lets the
// benchmark report that events really fired.
class Receiver : public Component {
public:
    int calls = 0;
    // Accepts the two function names the clips below use and returns false for other names, which
    // are not counted. A clip event with a new name must be added here to show up in the counter.
    bool ReceiveNamedCall(std::string_view method, const std::string&) override {
        if (method != "Step" && method != "Hit")
            return false;
        ++calls;
        return true;
    }
};

std::shared_ptr<AnimatorController> CharacterController() {
    // The base layer swaps Idle and Jogging around a move-speed of 0.1; exactly 0.1 meets neither
    // condition, but the benchmark sets only 0 and 1. The upper layer goes from Aim to Attack on
    // the trigger and returns by exit time: 0.9 of the 0.5 s clip is 0.45 s, after the Hit event
    // at 0.25 s.
    return AnimatorController::FromJson(nlohmann::json::parse(R"({
      "parameters": [{"name": "move-speed", "type": "float"}, {"name": "attack-trigger", "type": "trigger"}],
      "clips": {
        "Idle": {"length": 1.0, "loop": true, "events": [
          {"time": 0.1, "function": "Step", "string": "l"}, {"time": 0.6, "function": "Step", "string": "r"}]},
        "Jogging": {"length": 0.8, "loop": true, "events": [
          {"time": 0.2, "function": "Step", "string": "l"}, {"time": 0.6, "function": "Step", "string": "r"}]},
        "Aim": {"length": 2.0, "loop": true},
        "Attack": {"length": 0.5, "events": [{"time": 0.25, "function": "Hit", "string": "Catch"}]}
      },
      "layers": [
        {"name": "Base Layer", "default_state": "Idle", "states": [
          {"name": "Idle", "clip": "Idle", "transitions": [{"to": "Jogging", "duration": 0.25,
            "conditions": [{"parameter": "move-speed", "mode": "greater", "threshold": 0.1}]}]},
          {"name": "Jogging", "clip": "Jogging", "transitions": [{"to": "Idle", "duration": 0.25,
            "conditions": [{"parameter": "move-speed", "mode": "less", "threshold": 0.1}]}]}]},
        {"name": "Upper", "weight": 1, "default_state": "Aim", "states": [
          {"name": "Aim", "clip": "Aim", "transitions": [{"to": "Attack", "fixed_duration": false, "duration": 0.1,
            "conditions": [{"parameter": "attack-trigger"}]}]},
          {"name": "Attack", "clip": "Attack", "transitions": [{"to": "Aim", "has_exit_time": true,
            "exit_time": 0.9, "fixed_duration": false, "duration": 0.2}]}]}
      ]})"),
                                      "bench", ".");
}

void BM_EmptyFrame(benchmark::State& state) {
    Runtime runtime(nullptr, RuntimeOptions{.echoLog = false});
    Runtime::Scope scope(runtime);
    // Uses the same 1/60 s step as BM_Animators, so the difference between the two is the
    // animators' cost.
    for (auto _ : state)
        runtime.StepFor(1, 1.0 / 60);
}
BENCHMARK(BM_EmptyFrame);

void BM_Animators(benchmark::State& state) {
    Runtime runtime(nullptr, RuntimeOptions{.echoLog = false});
    Runtime::Scope scope(runtime);
    auto controller = CharacterController();
    std::vector<Animator*> animators;
    std::vector<Receiver*> receivers;
    for (int i = 0; i < Animators; ++i) {
        GameObject* go = GameObject::Create("Character");
        receivers.push_back(go->AddComponent<Receiver>());
        Animator* a = go->AddComponent<Animator>();
        a->SetRuntimeAnimatorController(controller);
        // Seven speeds from 0.9 to about 1.07. With the ten start offsets from 0 to 0.9 on the
        // next line they give 70 combinations, which spreads the clip events over the frames
        // instead of bunching them.
        a->speed = 0.9f + 0.2f * static_cast<float>(i % 7) / 7.0f;
        a->Play("Idle", 0, static_cast<float>(i % 10) / 10.0f);
        animators.push_back(a);
    }
    // One simulated second of untimed warm-up. The receivers count during it too, which is why 60
    // is added to the frame count at the end.
    runtime.StepFor(60, 1.0 / 60);
    int frame = 0;
    int64_t fades = 0;
    // A character's turn to change speed comes every 30 frames, and frame / 30 has then grown by
    // one, so its value flips: character 0 gets 1 at frame 0 and 0 at frame 30. Character 1 first
    // gets 0 while already idle, so its first turn starts no fade.
    for (auto _ : state) {
        // Each frame a thirtieth of the characters start or stop walking and a forty-fifth attack.
        for (int i = frame % 30; i < Animators; i += 30)
            animators[i]->SetFloat("move-speed", (frame / 30 + i) % 2 == 0 ? 1.0f : 0.0f);
        // Each character attacks every 45 frames, or 0.75 s. Even at the slowest speed of 0.9 the
        // 0.5 s Attack clip takes about 0.56 s, so it fits between two triggers.
        for (int i = frame % 45; i < Animators; i += 45)
            animators[i]->SetTrigger("attack-trigger");
        runtime.StepFor(1, 1.0 / 60);
        // Looks only at the characters whose speed was just set, so it counts fades begun this
        // frame. A base fade lasts 0.25 s, or 15 frames, and is over before the same character's
        // next turn.
        for (int i = frame % 30; i < Animators; i += 30)
            fades += animators[i]->IsInTransition(0) ? 1 : 0;
        ++frame;
    }
    int64_t events = 0;
    for (Receiver* r : receivers)
        events += r->calls;
    state.counters["events/frame"] = benchmark::Counter(static_cast<double>(events) / (frame + 60));
    // The max keeps the division defined if no frame ran.
    state.counters["fades/frame"] = benchmark::Counter(static_cast<double>(fades) / std::max(frame, 1));
}
BENCHMARK(BM_Animators)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

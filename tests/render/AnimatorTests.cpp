/*
 * Pins down how an Animator steps its state machine: transitions, exit times, fades, clip events,
 * curves, clip overrides and the loading of controller data. Most tests build a Rig, change
 * parameters or call Play or CrossFade, step frames, and then read the state info or the calls
 * noted by the Receiver. The expected numbers rest on a frame of 0.25 s and on the fixture's
 * clips: Idle lasts 1 s, Run 2 s and Jump 0.5 s. Changing the frame step or a clip length
 * therefore shifts expectations in many tests at once. Noted calls read "frame:function:string".
 */
#include <gtest/gtest.h>

#include <functional>

#include "RenderTestSupport.h"
#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/AnimatorOverrideController.h"
#include "platform/engine/ComponentRegistry.h"

using namespace Korvel::Engine;
using namespace Korvel::Platform::Animation;
using namespace RenderTest;

// The curve data further down finds the component by this string, so the two must stay the same.
HUSHLING_REGISTER_COMPONENT(RenderTest::Fader, "Tests.Render.Fader")

namespace {

// An object with a Receiver and an Animator in a world of its own. Members are initialised in
// declaration order, so world has to stay first: the objects below it are created in its runtime.
struct Rig {
    World world;
    GameObject* object = GameObject::Create("Rig");
    Receiver* receiver = object->AddComponent<Receiver>();
    Animator* animator = object->AddComponent<Animator>();

    // Takes the base controller type, so an override controller can be passed as well as a plain
    // one. It is assigned before any frame runs, which makes the first stepped frame the first one
    // of the default state.
    explicit Rig(std::shared_ptr<const RuntimeAnimatorController> controller = Controller()) {
        animator->SetRuntimeAnimatorController(std::move(controller));
    }
    void Frames(int n) { world.Frames(n); }
};

}  // namespace

// FNV-1a starts from 0x811c9dc5 and mixes in one byte at a time, so the empty string yields that
// start value unchanged. The result is a signed int32_t, hence the casts: these constants are too
// large for a positive one.
TEST(AnimatorHash, StringToHashIsThirtyTwoBitFnv1a) {
    EXPECT_EQ(StringToHash(""), static_cast<int32_t>(0x811c9dc5u));
    EXPECT_EQ(StringToHash("a"), static_cast<int32_t>(0xe40c292cu));
    EXPECT_EQ(StringToHash("foobar"), static_cast<int32_t>(0xbf9cf968u));
    EXPECT_EQ(Animator::StringToHash("Base Layer.Idle"), StringToHash("Base Layer.Idle"));
}

// Each case starts in Idle and sets one parameter. The float cases lie on either side of the
// threshold, and the integer must match exactly: 3 leaves Idle, 2 does not. Setting an unknown
// name, or a float parameter as a bool, must change nothing.
TEST(AnimatorTransitions, ConditionsOfEachParameterTypeChooseTheNextState) {
    struct Case {
        const char* name;
        std::function<void(Animator&)> set;
        const char* expected;
    };
    const Case cases[] = {
        {"float above threshold", [](Animator& a) { a.SetFloat("speed", 1.0f); }, "Run"},
        {"float below threshold", [](Animator& a) { a.SetFloat("speed", 0.4f); }, "Idle"},
        {"trigger", [](Animator& a) { a.SetTrigger("go"); }, "Jump"},
        {"bool", [](Animator& a) { a.SetBool("flag", true); }, "Jump"},
        {"int equals", [](Animator& a) { a.SetInteger("count", 3); }, "Jump"},
        {"int differs", [](Animator& a) { a.SetInteger("count", 2); }, "Idle"},
        {"unknown parameter", [](Animator& a) { a.SetFloat("nope", 9.0f); }, "Idle"},
        {"wrong type", [](Animator& a) { a.SetBool("speed", true); }, "Idle"},
    };
    for (const Case& c : cases) {
        Rig rig;
        // Idle is entered and running before the parameter changes, so the single frame after it
        // must be enough to take the transition.
        rig.Frames(1);
        c.set(*rig.animator);
        rig.Frames(1);
        EXPECT_EQ(StateName(*rig.animator), c.expected) << c.name;
    }
}

// A trigger stays set until a transition that tests it is taken, however many frames that needs.
// GetBool reads whether it is still pending.
TEST(AnimatorTransitions, TriggerIsConsumedByTheTransitionThatTakesItAndKeptOtherwise) {
    Rig rig;
    rig.animator->SetTrigger("go");
    EXPECT_TRUE(rig.animator->GetBool("go"));
    rig.Frames(1);
    EXPECT_EQ(StateName(*rig.animator), "Jump");
    EXPECT_FALSE(rig.animator->GetBool("go")) << "taken, so cleared";
    // Jump lasts 0.5 s, which is two frames of 0.25 s, and then leaves without any parameter being
    // set.
    rig.Frames(2);
    EXPECT_EQ(StateName(*rig.animator), "Idle") << "Jump left at its exit time";
    rig.Frames(2);
    EXPECT_EQ(StateName(*rig.animator), "Idle") << "the consumed trigger does not fire again";

    rig.animator->SetFloat("speed", 1.0f);
    rig.Frames(1);
    ASSERT_EQ(StateName(*rig.animator), "Run");
    rig.animator->SetTrigger("go");
    // Three frames in Run would be enough to show a trigger that merely expires with time.
    rig.Frames(3);
    EXPECT_TRUE(rig.animator->GetBool("go")) << "no transition out of Run tests it";
    rig.animator->ResetTrigger("go");
    EXPECT_FALSE(rig.animator->GetBool("go"));
}

TEST(AnimatorTransitions, ExitTimeOfAOneShotAndOfALoopFraction) {
    Rig rig;
    rig.animator->Play("Jump");
    rig.Frames(1);
    EXPECT_EQ(StateName(*rig.animator), "Jump");
    EXPECT_FLOAT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    rig.Frames(1);
    EXPECT_EQ(StateName(*rig.animator), "Idle") << "normalised time reached 1";

    // Spin loops Idle's 1 s clip and may leave at 0.75 of any loop once "flag" holds.
    rig.animator->Play("Spin");
    rig.Frames(4);
    rig.animator->SetBool("flag", true);  // at 1.0: this loop's 0.75 has passed
    // Spin goes from 1.0 to 1.5, still short of 1.75, the exit point of its second loop.
    rig.Frames(2);
    EXPECT_EQ(StateName(*rig.animator), "Spin") << "waits for the next loop's exit point";
    rig.Frames(1);
    EXPECT_EQ(StateName(*rig.animator), "Run") << "left at 1.75";
}

// CrossFade measures its duration in lengths of the outgoing state, not in seconds. Both states
// advance during the fade, and the incoming one becomes current only when the fade is over.
TEST(AnimatorCrossFade, FadesOverAFractionOfTheSourceAndTheOutgoingStateFiresUntilTheFadeEnds) {
    Rig rig;
    rig.animator->SetFloat("speed", 1.0f);  // keeps Run from leaving again
    rig.animator->CrossFade("Run", 0.75f);  // Idle is 1 s long: a 0.75 s fade
    ASSERT_TRUE(rig.animator->IsInTransition(0));
    EXPECT_TRUE(rig.animator->GetNextAnimatorStateInfo(0).IsName("Run"));
    EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    rig.Frames(2);
    ASSERT_TRUE(rig.animator->IsInTransition(0));
    // After two frames 0.5 s have passed. Run is 2 s long, so it stands at 0.5 / 2 = 0.25, while
    // the fade itself stands at 0.5 / 0.75, two thirds.
    EXPECT_FLOAT_EQ(rig.animator->GetNextAnimatorStateInfo(0).normalizedTime, 0.25f);
    EXPECT_FLOAT_EQ(rig.animator->GetAnimatorTransitionInfo(0).normalizedTime, 0.5f / 0.75f);
    // The third frame completes the 0.75 s. Run keeps the time it gathered while fading in, 0.75 /
    // 2 = 0.375, rather than starting again at 0.
    rig.Frames(1);
    EXPECT_FALSE(rig.animator->IsInTransition(0));
    EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Run"));
    EXPECT_FLOAT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.375f);
    // With no transition running there is no next state, and its info carries hash 0.
    EXPECT_EQ(rig.animator->GetNextAnimatorStateInfo(0).shortNameHash, 0);
    rig.Frames(4);
    // Idle's events at 0 s and 0.5 s fall inside the fade. Its next one, at 1.0 s on frame 4,
    // comes after the fade ended on frame 3 and must not fire. Run's event at 1 s does fire on
    // that frame, as Run has been advancing since the fade began.
    EXPECT_EQ(rig.receiver->calls, (std::vector<std::string>{"1:Step:idle0", "2:Step:idle-half", "4:Step:run1"}))
        << "Idle's events stop with the fade";
}

// Here the duration is in seconds, whatever the length of the outgoing state. Only two states take
// part at a time: a new fade drops the old outgoing state at once.
TEST(AnimatorCrossFade, FixedTimeFadeAndAFadeDuringAFadeHandsOver) {
    Rig rig;
    rig.animator->CrossFadeInFixedTime("Run", 1.0f);
    rig.Frames(1);
    rig.animator->CrossFadeInFixedTime("Jump", 0.5f);
    EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Run")) << "the incoming state fades out";
    EXPECT_TRUE(rig.animator->GetNextAnimatorStateInfo(0).IsName("Jump"));
    // Two frames cover the 0.5 s fade. Jump has also played its full 0.5 s by then, yet it is
    // still the current state on the frame that ends the fade.
    rig.Frames(2);
    EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Jump"));
}

TEST(AnimatorEvents, LoopWrapsFireEveryEventOnTheFrameThatCrossesIt) {
    Rig rig;
    // Six frames reach 1.5 s. The event at 0 s fires on the first frame, the one at 0.5 s on frame
    // 2, the wrap at 1.0 s brings the first again on frame 4, and 1.5 s falls on frame 6.
    rig.Frames(6);
    EXPECT_EQ(rig.receiver->calls,
              (std::vector<std::string>{"1:Step:idle0", "2:Step:idle-half", "4:Step:idle0", "6:Step:idle-half"}));
}

TEST(AnimatorEvents, OneLongStepFiresEveryCrossedEventInTimeOrder) {
    Rig rig;
    // A step of 3.25 s crosses 0, 0.5, 1, 1.5, 2, 2.5 and 3 s, seven events in all. None may be
    // lost or reordered because several loops fit into one step.
    rig.animator->Update(3.25f);
    std::vector<std::string> args;
    // Update is called without stepping a frame, so the frame number says nothing here, and only
    // the text after the last colon is compared.
    for (const auto& c : rig.receiver->calls)
        args.push_back(c.substr(c.rfind(':') + 1));
    EXPECT_EQ(args, (std::vector<std::string>{"idle0", "idle-half", "idle0", "idle-half", "idle0", "idle-half",
                                              "idle0"}));
}

// The object has no Receiver, so nothing declares Step.
TEST(AnimatorEvents, AnEventNobodyDeclaresIsLoggedOncePerClip) {
    World world;
    GameObject* object = GameObject::Create("Mute");
    auto* animator = object->AddComponent<Animator>();
    animator->SetRuntimeAnimatorController(Controller());
    // Twelve frames are 3 s, in which Idle's events come due seven times, yet a single warning is
    // allowed.
    world.Frames(12);
    size_t warnings = 0;
    // Entries are counted one by one, since finding the text once would not show that it was not
    // repeated.
    for (const auto& e : world.log.Entries())
        if (e.message.find("has no receiver") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1u);
    EXPECT_TRUE(world.log.Contains("\"Step\" of clip \"Idle\""));
}

// An event handler may destroy the very object being stepped. The step must notice this after each
// call and not touch the animator or its receiver again.
TEST(AnimatorEvents, AHandlerThatDestroysTheObjectStopsTheRestOfTheStep) {
    Rig rig;
    // Kept outside the receiver, because the receiver goes away with its object.
    std::vector<std::string> journal;
    rig.receiver->journal = &journal;
    rig.receiver->destroyOnCall = true;
    // Taken beforehand, because the animator must not be dereferenced once the step has destroyed
    // it.
    ObjectId id = rig.animator->Id();
    // The same step fires seven events in the test above; here the first one ends it.
    rig.animator->Update(3.25f);
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_FALSE(rig.world.runtime.Objects().IsAlive(id));
    rig.Frames(2);
    EXPECT_EQ(journal.size(), 1u);
    // The system must have dropped the animator from its own list too, or later frames would step
    // a destroyed component.
    EXPECT_EQ(AnimationSystem::Of(rig.world.runtime).AnimatorCount(), 0u);
}

TEST(AnimatorPlay, PlayByNameAndPathKeepsOrSetsTime) {
    Rig rig;
    rig.animator->SetFloat("speed", 1.0f);
    // The third argument is a normalised time: 0.5 of Run's 2 s starts it at 1 s. Without that
    // argument, as in the later call by hash, a state that is already playing keeps its time.
    rig.animator->Play("Run", 0, 0.5f);
    auto info = rig.animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Run"));
    EXPECT_TRUE(info.IsName("Base Layer.Run"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.5f);
    EXPECT_FLOAT_EQ(info.length, 2.0f);
    // One frame adds 0.25 / 2 = 0.125, which gives the 0.625 expected below.
    rig.Frames(1);
    rig.animator->Play(StringToHash("Base Layer.Run"));
    EXPECT_FLOAT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.625f) << "kept";
    // An unknown state is refused with a warning, and the current one plays on.
    rig.animator->Play("Nowhere");
    EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Run"));
    EXPECT_TRUE(rig.world.log.Contains(LogSeverity::Warning, "no state of hash"));
}

TEST(AnimatorTime, UnscaledAnimatorsRunWhileTheGameIsPausedAndSpeedScales) {
    World world;
    auto* scaled = GameObject::Create("Scaled")->AddComponent<Animator>();
    auto* unscaled = GameObject::Create("Unscaled")->AddComponent<Animator>();
    auto* fast = GameObject::Create("Fast")->AddComponent<Animator>();
    for (Animator* a : {scaled, unscaled, fast})
        a->SetRuntimeAnimatorController(Controller());
    unscaled->updateMode = AnimatorUpdateMode::UnscaledTime;
    fast->speed = 2.0f;
    world.Frames(1);
    Time::SetTimeScale(0.0f);
    // At time scale 0 only the unscaled animator advances, from 0.25 to 0.75. The fast one keeps
    // the 0.25 s * 2 = 0.5 it gained in the first frame.
    world.Frames(2);
    EXPECT_FLOAT_EQ(scaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    EXPECT_FLOAT_EQ(unscaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f);
    EXPECT_FLOAT_EQ(fast->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
}

TEST(AnimatorOverride, ClipsSwapByNameAndAnUnknownNameChangesNothing) {
    auto controller = Controller();
    // The name is legal, as override is a keyword only in certain places of a declaration.
    auto override = std::make_shared<AnimatorOverrideController>(controller);
    // There is one entry per clip, not per state: Spin shares Idle's clip, so four states give
    // three entries. A replacement stays null until it is set.
    EXPECT_EQ(override->overridesCount(), 3);
    auto slow = AnimationClip::FromJson(nlohmann::json::parse(R"({"length": 2, "loop": true,
        "events": [{"time": 1, "function": "Hit", "string": "slow"}]})"),
                                        "slow.json", "SlowIdle");
    ASSERT_TRUE(slow);
    EXPECT_FALSE(override->Set("Nope", slow));
    for (const auto& [source, replacement] : override->GetOverrides())
        EXPECT_EQ(replacement, nullptr);
    EXPECT_TRUE(override->Set("Idle", slow));
    auto quick = AnimationClip::FromJson(nlohmann::json::parse(R"({"length": 0.5})"), "quick.json", "QuickRun");
    // ApplyOverrides is keyed by the original clip object, while Set takes its name. Applying the
    // pair for Run must leave the earlier one for Idle in place.
    override->ApplyOverrides({{controller->clips[controller->FindClip("Run")], quick}});
    EXPECT_EQ(override->Get("Run"), quick);

    Rig rig(override);
    EXPECT_FLOAT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).length, 2.0f);
    // Four frames reach 1 s, where the slow clip has its event. Idle's own Step events must not
    // show up, since the replacement brings its events along with its length.
    rig.Frames(4);
    EXPECT_EQ(rig.receiver->calls, (std::vector<std::string>{"4:Hit:slow"}));
    EXPECT_EQ(controller->Clip(0)->length, 1.0f) << "the controller itself keeps its clip";
}

TEST(AnimatorCurves, CurvesWriteDeclaredFieldsOfChildComponentsAndVectorMembers) {
    World world;
    GameObject* root = GameObject::Create("Panel");
    GameObject* child = GameObject::Create("Body", &root->transform());
    auto* fader = child->AddComponent<Fader>();
    // A path is relative to the animator's object, and the empty path is that object itself. A
    // field may name a member of a vector, as in "offset.y".
    auto data = nlohmann::json::parse(R"({
      "clips": {"Show": {"length": 1, "curves": [
        {"path": "Body", "component": "Tests.Render.Fader", "field": "alpha", "linear": true,
         "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]},
        {"path": "Body", "component": "Tests.Render.Fader", "field": "offset.y", "linear": true,
         "keys": [{"time": 0, "value": 10}, {"time": 1, "value": 20}]},
        {"path": "Body", "component": "Tests.Render.Fader", "field": "shown",
         "keys": [{"time": 0, "value": 0}, {"time": 0.4, "value": 1}]},
        {"path": "", "component": "Transform", "field": "localPosition.x", "linear": true,
         "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 4}]}]}},
      "layers": [{"states": [{"name": "Show", "clip": "Show"}]}]
    })");
    auto* animator = root->AddComponent<Animator>();
    animator->SetRuntimeAnimatorController(Controller(data));
    // Two frames reach 0.5 s, half way along the linear curves: 0 to 1 gives 0.5, 10 to 20 gives
    // 15, and 0 to 4 gives 2. The curve for shown is past its last key at 0.4 s, so the bool is
    // true.
    world.Frames(2);
    EXPECT_FLOAT_EQ(fader->alpha, 0.5f);
    EXPECT_FLOAT_EQ(fader->offset.y, 15.0f);
    EXPECT_TRUE(fader->shown);
    EXPECT_FLOAT_EQ(root->transform().localPosition().x, 2.0f);
    // This runs to 1.5 s, beyond the 1 s clip, which neither loops nor has a state to move on to.
    world.Frames(4);
    EXPECT_FLOAT_EQ(fader->alpha, 1.0f) << "a one-shot holds its last value";
}

// Each case spoils a single entry, expects an error that names it, and then checks what was kept.
// Loading is never given up as a whole.
TEST(AnimatorData, BadEntriesAreLoggedWithFileAndEntryAndTheRestLoads) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> spoil;
        const char* logged;
        std::function<void(const AnimatorController&)> check;
    };
    // Indices in the messages count from 0: Run has one good transition, so the added one is
    // number 1, and Idle has two good events, so the added one is number 2. The state indices used
    // here depend on the order of the fixture's states.
    const Case cases[] = {
        {"transition to an unknown state",
         [](nlohmann::json& d) { d["layers"][0]["states"][1]["transitions"].push_back({{"to", "Fly"}, {"has_exit_time", true}}); },
         "state \"Run\" transition 1 (to \"Fly\") names unknown state \"Fly\"",
         [](const AnimatorController& c) { EXPECT_EQ(c.layers[0].states[1].transitions.size(), 1u); }},
        {"condition on an unknown parameter",
         [](nlohmann::json& d) {
             d["layers"][0]["states"][0]["transitions"][0]["conditions"][0]["parameter"] = "velocity";
         },
         "names unknown parameter \"velocity\"",
         [](const AnimatorController& c) { EXPECT_EQ(c.layers[0].states[0].transitions.size(), 3u); }},
        {"missing clip file", [](nlohmann::json& d) { d["clips"]["Idle"] = "no-such-clip.json"; },
         "clip \"Idle\" names missing file no-such-clip.json",
         [](const AnimatorController& c) {
             // A clip that could not be loaded reads as null through Clip, while its state stays
             // in the layer.
             EXPECT_EQ(c.Clip(c.layers[0].states[0].clip), nullptr);
             EXPECT_NE(c.Clip(c.FindClip("Run")), nullptr);
         }},
        {"negative length", [](nlohmann::json& d) { d["clips"]["Jump"]["length"] = -0.5; },
         "clip \"Jump\" has length -0.5 (must be positive); skipped",
         [](const AnimatorController& c) { EXPECT_EQ(c.Clip(c.FindClip("Jump")), nullptr); }},
        {"event outside its clip",
         [](nlohmann::json& d) {
             // Idle's clip is 1 s long, so an event at 1.5 s could never be reached.
             d["clips"]["Idle"]["events"].push_back({{"time", 1.5}, {"function", "Late"}});
         },
         "clip \"Idle\" event 2 (\"Late\") at 1.500000 s lies outside the clip; skipped",
         [](const AnimatorController& c) { EXPECT_EQ(c.Clip(c.FindClip("Idle"))->events.size(), 2u); }},
        {"state naming an unknown clip", [](nlohmann::json& d) { d["layers"][0]["states"][3]["clip"] = "Twirl"; },
         "state \"Spin\" names unknown clip \"Twirl\"",
         [](const AnimatorController& c) { EXPECT_EQ(c.layers[0].states[3].clip, -1); }},
    };
    for (const Case& c : cases) {
        // Created before the controller is built, so that its log catches the errors of the load.
        World world;
        nlohmann::json data = ControllerData();
        c.spoil(data);
        auto controller = Controller(data);
        EXPECT_TRUE(world.log.Contains(LogSeverity::Error, c.logged)) << c.name;
        EXPECT_TRUE(world.log.Contains("test.json")) << c.name << ": the line names the file";
        // Whatever entry is bad, all four states stay, so the indices of the others do not shift.
        EXPECT_EQ(controller->layers.at(0).states.size(), 4u) << c.name;
        c.check(*controller);
    }
}

TEST(AnimatorData, ControllerFilesLoadOncePerRuntimeWithClipsBesideThem) {
    Runtime runtime(nullptr, RuntimeOptions{.dataDirectory = HUSHLING_TEST_SOURCE_DIR "/data", .echoLog = false});
    Runtime::Scope scope(runtime);
    LogCapture log(runtime.Logs());
    AnimationSystem& system = AnimationSystem::Of(runtime);
    // The check is on leaving the folder, even where the path would lead straight back into it, as
    // this one does.
    EXPECT_EQ(system.LoadController("../data/rig.controller.json"), nullptr)
        << "paths that leave the data folder are refused";
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "leaves the data folder"));
    // Drops the error just provoked, so that the last check of the test sees only what the valid
    // load and the steps log.
    log.Clear();
    auto loaded = system.LoadController("rig.controller.json");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(system.LoadController("rig.controller.json"), loaded) << "one copy per runtime";
    EXPECT_NE(loaded->Clip(loaded->FindClip("Wave")), nullptr) << "clip file found beside the controller";
    auto* animator = GameObject::Create("FromData")->AddComponent<Animator>();
    animator->SetRuntimeAnimatorController(loaded);
    EXPECT_EQ(animator->layerCount(), 2);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.0f);
    animator->SetTrigger("wave");
    runtime.StepFor(1, 0.25);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Wave"));
    runtime.StepFor(2, 0.25);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "the exit leads back to the default";
    EXPECT_FALSE(log.Contains(LogSeverity::Error, ""));
}

// The animator is not told directly: it has to notice that the controller under its override was
// exchanged and rebuild its layers and parameters.
TEST(AnimatorOverride, AnOverrideWhoseControllerChangesRestartsItsAnimatorsInTheNewShape) {
    auto override = std::make_shared<AnimatorOverrideController>(Controller());
    Rig rig(override);
    rig.Frames(1);
    override->SetRuntimeAnimatorController(Controller(nlohmann::json::parse(R"({
      "parameters": [{"name": "only", "type": "bool"}],
      "layers": [{"states": [{"name": "A"}]}, {"name": "Second", "states": [{"name": "B"}]}]})")));
    // Run and go exist only in the old controller. Using them right after the exchange, before the
    // next frame, must not reach into layers or parameters that are gone.
    rig.animator->Play("Run");
    rig.animator->SetTrigger("go");
    rig.Frames(1);
    EXPECT_EQ(rig.animator->layerCount(), 2);
    EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(1).IsName("B"));
}

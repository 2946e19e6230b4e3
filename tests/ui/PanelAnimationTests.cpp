/*
 * Plays the panel's real controller file on a small hierarchy and checks, row by row, the state,
 * fade, slide, activity and callbacks it produces. The Animator on the root drives the root's
 * CanvasGroup and the Content child, and the clips' key frames call back into the listener beside
 * it. One panel lives through the whole table, so a row starts from where the one before it ended
 * and the rows cannot be reordered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"

namespace {

using namespace UiTest;
using Korvel::Platform::Animation::Animator;
using Korvel::Platform::Animation::AnimatorController;

// Records the key-frame callbacks the panel's clips call on its root.
class PanelListener : public Korvel::Engine::Component {
public:
    std::vector<std::string> calls;
    // Returning false tells the caller that the name was not handled here. Accepted calls are
    // stored as method and argument, for example "OnPanelShown:show", so a repeated or misplaced
    // callback changes the list.
    bool ReceiveNamedCall(std::string_view method, const std::string& argument) override {
        if (method != "OnPanelShown" && method != "OnPanelHidden")
            return false;
        calls.push_back(std::string(method) + ":" + argument);
        return true;
    }
};

// The initialisers run in declaration order and build on one another, so world must stay first:
// the objects are created inside it, and it is destroyed last.
struct Panel {
    World world;
    GameObject* canvas = world.MakeCanvas("Canvas");
    GameObject* root = world.MakeRect("Panel", canvas, {800, 600});
    CanvasGroup* group = root->AddComponent<CanvasGroup>();
    GameObject* content = world.MakeRect("Content", root, {400, 300});
    PanelListener* listener = root->AddComponent<PanelListener>();
    Animator* animator = root->AddComponent<Animator>();

    Panel() {
        auto controller = AnimatorController::Load(std::string(HUSHLING_REPOSITORY_DATA) +
                                                   "/animation/UiPanel.controller.json");
        // A non-fatal check is used because a fatal googletest assertion cannot be used in a
        // constructor.
        EXPECT_NE(controller, nullptr);
        animator->SetRuntimeAnimatorController(controller);
    }
    std::string State() const {
        for (const char* s : {"Hidden", "Show", "Hide"})
            if (animator->GetCurrentAnimatorStateInfo(0).IsName(s))
                return s;
        // Any other state gives "?", which matches no row and so fails the comparison.
        return "?";
    }
    float ContentY() const { return content->GetComponent<RectTransform>()->anchoredPosition.y; }
};

enum class Act { None, Show, Hide, ShowThenHideThenReset, HideThenShow };

struct Row {
    const char* what;
    Act act;
    // Of 0.125 s; a trigger is taken at the end of the frame that sees it and the new state starts at 0 there.
    int frames;
    const char* state;
    float alpha;
    float contentY;
    bool contentActive;
    std::vector<std::string> calls;  // all so far
};

TEST(UiWidgets, PanelShowsAndHidesByTriggerWithKeyFrameCallbacks) {
    Panel p;
    // The hidden pose is at -200, so starting from 0 means the first row passes only if the
    // controller writes the position.
    p.content->GetComponent<RectTransform>()->anchoredPosition = {0, 0};
    // The show and hide clips last 0.5 s, four frames. In the show row the first frame takes the
    // trigger and the second plays 0.125 s, a quarter: alpha 0.25 and -200 + 50 = -150. Three more
    // frames reach the end. The last row needs five, one to take the trigger and four to play.
    const std::vector<Row> rows = {
        {"starts hidden", Act::None, 1, "Hidden", 0.0f, -200.0f, false, {}},
        {"triggers set then all reset: nothing plays", Act::ShowThenHideThenReset, 2, "Hidden", 0.0f, -200.0f, false, {}},
        {"show: content active, sliding up while fading in", Act::Show, 2, "Show", 0.25f, -150.0f, true, {}},
        {"show plays to its end and calls back once", Act::None, 3, "Show", 1.0f, 0.0f, true, {"OnPanelShown:show"}},
        {"hide fades out and slides down", Act::Hide, 2, "Hide", 0.75f, -50.0f, true, {"OnPanelShown:show"}},
        {"hide ends: content inactive, callback, back to hidden", Act::None, 4, "Hidden", 0.0f, -200.0f, false,
         {"OnPanelShown:show", "OnPanelHidden:hide"}},
        {"a hide asked before a show does not fire after it", Act::HideThenShow, 5, "Show", 1.0f, 0.0f, true,
         {"OnPanelShown:show", "OnPanelHidden:hide", "OnPanelShown:show"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        switch (r.act) {
        case Act::None: break;
        case Act::Show: p.animator->SetTrigger("panel-show"); break;
        case Act::Hide: p.animator->SetTrigger("panel-hide"); break;
        case Act::ShowThenHideThenReset:
            p.animator->SetTrigger("panel-show");
            p.animator->SetTrigger("panel-hide");
            // Clears both triggers before a frame has seen them, so no state change follows.
            p.animator->ResetAllTriggers();
            break;
        case Act::HideThenShow:
            p.animator->SetTrigger("panel-hide");
            p.animator->ResetAllTriggers();
            p.animator->SetTrigger("panel-show");
            break;
        }
        p.world.Step(r.frames, 0.125);
        EXPECT_EQ(p.State(), r.state);
        EXPECT_NEAR(p.group->alpha, r.alpha, 1e-4f);
        EXPECT_NEAR(p.ContentY(), r.contentY, 1e-3f);
        EXPECT_EQ(p.content->activeSelf(), r.contentActive);
        EXPECT_EQ(p.listener->calls, r.calls);
    }
}

}  // namespace

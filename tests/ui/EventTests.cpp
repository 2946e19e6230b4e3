/*
 * Drives the UI with simulated pointers and checks which objects receive which events, and in what
 * order. Scene builds targets whose Recorder components write to one shared journal; a test moves
 * or presses pointers through the driver, then compares what Take() returns. Tests on buttons and
 * scroll views count clicks instead. The last ones cover objects destroyed during or between
 * events, changes to a listener list while it runs, and what the driver reports when its target is
 * covered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "tests/ui/UiTestSupport.h"

using namespace UiTest;

namespace {

// Writes every pointer event it receives into a journal as "<object>.<event>".
class Recorder : public Korvel::Engine::Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    // Must be set before the first event, since Note() writes through it unchecked;
    // Scene::Target() does this.
    std::vector<std::string>* journal = nullptr;
    std::function<void()> onDown;
    void Note(const char* what) { journal->push_back(name() + "." + what); }
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
    void OnPointerDown(PointerEventData&) override {
        Note("down");
        // Runs after the note is written, so a callback that destroys this object still leaves
        // "down" in the journal.
        if (onDown)
            onDown();
    }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnBeginDrag(PointerEventData&) override { Note("begin"); }
    void OnDrag(PointerEventData&) override { Note("drag"); }
    void OnEndDrag(PointerEventData&) override { Note("end"); }
};

struct Scene : World {
    std::vector<std::string> journal;
    // The defaults centre a 200 by 200 target on its parent. Under a canvas that puts it at screen
    // point {960, 540}, where most tests press.
    Recorder* Target(const std::string& name, GameObject* parent, Vector2 size = {200, 200}, Vector2 at = {0, 0}) {
        auto* go = MakeRect(name, parent, size, at);
        // Gives the target a graphic, so that the pointer has something to hit.
        go->AddComponent<Image>();
        auto* r = go->AddComponent<Recorder>();
        r->journal = &journal;
        return r;
    }
    // Empties the journal as it returns it, so each check covers only the events since the
    // previous one.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

using Journal = std::vector<std::string>;

}  // namespace

// All three targets overlap at the screen centre, so drawing order alone decides. With equal
// canvas orders the later canvas High wins; with Low at 5 against 0 the winner is Low's last
// sibling, which is B, or A once B has been moved to the front of the list.
TEST(UiEvents, TheTopmostTargetTakesTheClickByCanvasOrderThenSiblingOrder) {
    struct Case {
        const char* name;
        int lowOrder, highOrder;  // sorting orders of canvases "Low" and "High" (High is created second)
        bool swapSiblings;         // puts B first inside Low, so A draws over it
        const char* expected;
    };
    const Case cases[] = {
        {"later sibling on top", 0, 0, false, "High.click"},
        {"higher canvas wins over creation order", 5, 0, false, "B.click"},
        {"sibling order inside a canvas", 5, 0, true, "A.click"},
    };
    for (const auto& c : cases) {
        Scene s;
        auto* low = s.MakeCanvas("Low", c.lowOrder);
        s.Target("A", low);
        s.Target("B", low);
        auto* high = s.MakeCanvas("High", c.highOrder);
        s.Target("High", high);
        if (c.swapSiblings)
            low->transform().Find("B")->SetSiblingIndex(0);
        s.driver.PointerAt({960, 540}, true);
        s.driver.PointerAt({960, 540}, false);
        Journal got = s.Take();
        EXPECT_NE(std::find(got.begin(), got.end(), c.expected), got.end()) << c.name;
        // Finding the expected click is not enough: a second target clicked underneath would also
        // be a failure.
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [](auto& e) { return e.ends_with(".click"); }), 1) << c.name;
    }
}

// Back lies behind Front at the same point, so the two counters tell a pointer that passes through
// from one that is swallowed. A group that does not block gives 0 and 1, while a blocking group or
// button that is not interactable gives 0 and 0: the front still takes the hit but does not act on
// it.
TEST(UiEvents, CanvasGroupsAndInteractableGateButtons) {
    struct Case {
        const char* name;
        bool groupBlocks, groupInteractable, buttonInteractable, panelActive;
        int frontClicks, backClicks;
    };
    const Case cases[] = {
        {"plain", true, true, true, true, 1, 0},
        {"group not blocking lets the pointer through", false, true, true, true, 0, 1},
        {"group not interactable keeps the click", true, false, true, true, 0, 0},
        {"button not interactable", true, true, false, true, 0, 0},
        {"inactive panel", true, true, true, false, 0, 1},
    };
    for (const auto& c : cases) {
        World w;
        auto* canvas = w.MakeCanvas("Canvas");
        auto* back = w.Make<Button>("Back", canvas, {400, 400});
        back->gameObject()->AddComponent<Image>();
        // Created after Back, so the panel and its button are drawn over it. The group sits on the
        // panel and acts on Front as its child.
        auto* panel = w.MakeRect("Panel", canvas, {400, 400});
        auto* group = panel->AddComponent<CanvasGroup>();
        group->blocksRaycasts = c.groupBlocks;
        group->interactable = c.groupInteractable;
        auto* front = w.Make<Button>("Front", panel);
        front->gameObject()->AddComponent<Image>();
        front->SetInteractable(c.buttonInteractable);
        panel->SetActive(c.panelActive);
        int frontClicks = 0, backClicks = 0;
        front->onClick.AddListener([&] { ++frontClicks; });
        back->onClick.AddListener([&] { ++backClicks; });
        w.driver.PointerAt({960, 540}, true);
        w.driver.PointerAt({960, 540}, false);
        EXPECT_EQ(frontClicks, c.frontClicks) << c.name;
        EXPECT_EQ(backClicks, c.backClicks) << c.name;
    }
}

TEST(UiEvents, ADragRunsBeginDragEndAndAReleaseElsewhereIsNoClick) {
    Scene s;
    auto* canvas = s.MakeCanvas("Canvas");
    s.Target("Pad", canvas, {400, 400});
    s.driver.PointerAt({960, 540}, false);
    s.driver.PointerAt({960, 540}, true);
    // Five pixels from the press: the journal must show nothing for this move.
    s.driver.PointerAt({965, 540}, true);  // under the drag threshold
    // Thirty pixels from the press starts the drag, and the same move also delivers the first
    // "drag" after "begin".
    s.driver.PointerAt({990, 540}, true);
    s.driver.PointerAt({1000, 540}, true);
    s.driver.PointerAt({1000, 540}, false);
    // The pad handles both the press and the drag and the release is still over it, so it gets a
    // click too, between "up" and "end".
    EXPECT_EQ(s.Take(), (Journal{"Pad.enter", "Pad.down", "Pad.begin", "Pad.drag", "Pad.drag", "Pad.up", "Pad.click", "Pad.end"}));

    s.driver.PointerAt({960, 540}, true);
    s.driver.PointerAt({1500, 540}, false);  // released off the pad
    // No "enter" comes first because the pointer never left the pad after the first part. It jumps
    // away and releases in a single step, so no drag begins, and the exit is delivered before the
    // up.
    EXPECT_EQ(s.Take(), (Journal{"Pad.down", "Pad.exit", "Pad.up"}));
}

// Here the press belongs to the button but the drag to the scroll view around it. That is what
// cancels the click, unlike the pad above, which handles both itself.
TEST(UiEvents, DraggingAScrollViewFromAButtonCancelsTheClick) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* view = w.Make<ScrollRect>("View", canvas, {400, 400});
    view->gameObject()->AddComponent<Image>();
    auto* content = w.MakeRect("Content", view->gameObject(), {400, 1000})->GetComponent<RectTransform>();
    // Pins the content by its top left corner, so anchoredPosition.y directly gives the distance
    // scrolled.
    content->anchorMin = content->anchorMax = content->pivot = {0, 1};
    view->content.Reset(content);
    auto* button = w.Make<Button>("Item", content->gameObject(), {400, 100}, {200, -50});
    button->gameObject()->AddComponent<Image>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    ASSERT_TRUE(w.driver.Drag("Canvas/View/Content/Item", {0, 120}));
    EXPECT_EQ(clicks, 0);
    // The content follows the pointer by the full 120, with nothing lost to the drag threshold.
    // The value is well inside the range of 1000 - 400 = 600.
    EXPECT_NEAR(content->anchoredPosition.y, 120, 1e-3);
    EXPECT_FALSE(view->IsDragging());
    // The cancelled click must not stick: the same button, now moved by the scroll, works on the
    // next press.
    ASSERT_TRUE(w.driver.Click("Canvas/View/Content/Item"));
    EXPECT_EQ(clicks, 1);
}

TEST(UiEvents, PointersAreTrackedApartAndThePrimaryOneCanBePolled) {
    Scene s;
    auto* canvas = s.MakeCanvas("Canvas");
    // An offset of -400 from the centre puts Left at x = 960 - 400 = 560, and +400 puts Right at
    // 1360.
    s.Target("Left", canvas, {200, 200}, {-400, 0});
    s.Target("Right", canvas, {200, 200}, {400, 0});
    s.driver.PointerAt({560, 540}, true, 0);
    s.driver.PointerAt({1360, 540}, true, 1);
    s.driver.PointerAt({1360, 540}, false, 1);
    auto& events = s.ui.Events();
    // Releasing pointer 1 must not disturb pointer 0, the primary one, which is still held over
    // Left.
    EXPECT_TRUE(events.Primary().pressed);
    EXPECT_TRUE(events.Primary().overUi);
    EXPECT_FALSE(events.Pointer(1).pressed);
    EXPECT_TRUE(events.Pointer(1).releasedThisFrame);
    s.driver.PointerAt({560, 540}, false, 0);
    EXPECT_TRUE(events.Primary().releasedThisFrame);
    EXPECT_EQ(s.Take(), (Journal{"Left.enter", "Left.down", "Right.enter", "Right.down", "Right.up", "Right.click",
                                 "Left.up", "Left.click"}));
    events.RemovePointer(1);
    events.Process();
    EXPECT_FALSE(events.Pointer(1).exists);
    // Pointer 1 still hovered over Right after its release, so taking it away has to send the
    // exit. Left gets none, because pointer 0 stays where it is.
    EXPECT_EQ(s.Take(), (Journal{"Right.exit"}));
}

TEST(UiEvents, AHandlerDestroyedWhilePressedGetsNothingMore) {
    Scene s;
    auto* canvas = s.MakeCanvas("Canvas");
    auto* target = s.Target("Doomed", canvas);
    // The target destroys its own object from inside the down event, while the event system still
    // has it as the pressed one.
    target->onDown = [target] { Korvel::Engine::Object::Destroy(target->gameObject()); };
    s.driver.PointerAt({960, 540}, true);
    s.driver.PointerAt({970, 560}, true);
    s.driver.PointerAt({960, 540}, false);
    // The later move and release lie within the old bounds, yet no drag, up, click or exit may
    // arrive.
    EXPECT_EQ(s.Take(), (Journal{"Doomed.enter", "Doomed.down"}));
    s.Step();  // the destroy completes and the UI lays out without it
    EXPECT_TRUE(s.ui.DrawList().empty());
}

TEST(UiEvents, ClickListenersRunInOrderOverASnapshotAndDeadOwnersAreSkipped) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* button = w.Make<Button>("Button", canvas);
    button->gameObject()->AddComponent<Image>();
    auto* owner = w.MakeRect("Owner", canvas, {1, 1});
    std::vector<int> calls;
    // Captured by reference because the first listener is added before the id it will remove
    // exists.
    int second = 0;
    button->onClick.AddListener([&] {
        calls.push_back(1);
        button->onClick.RemoveListener(second);  // still runs this time
        button->onClick.AddListener([&] { calls.push_back(9); });
    });
    second = button->onClick.AddListener([&] { calls.push_back(2); });
    button->onClick.AddListener(owner, [&] { calls.push_back(3); });
    ASSERT_TRUE(w.driver.Click("Canvas/Button"));
    // The removal of 2 and the addition of 9 take effect from the next click, since this one runs
    // over the list as it stood when it began.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));

    calls.clear();
    Korvel::Engine::Object::Destroy(owner);
    ASSERT_TRUE(w.driver.Click("Canvas/Button"));
    // Listener 2 has been removed and 3 is skipped with its destroyed owner. Listener 1 adds
    // another 9 during this click, but only the one from the first click runs.
    EXPECT_EQ(calls, (std::vector<int>{1, 9}));
}

TEST(UiEvents, TheDriverSaysWhatCoversItsTarget) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* button = w.Make<Button>("Button", canvas);
    button->gameObject()->AddComponent<Image>();
    // A later sibling and 300 by 300, so it lies over the button where the driver would click.
    w.Make<Image>("Cover", canvas, {300, 300});
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    auto result = w.driver.Click("Canvas/Button");
    EXPECT_FALSE(result);
    // The error must name the path of the covering object, so that a failed click in another test
    // explains itself.
    EXPECT_NE(result.error.find("Canvas/Cover"), std::string::npos) << result.error;
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(w.driver.Click("Canvas/Missing"));
}

TEST(UiEvents, AGraphicDestroyedAtOnceLeavesTheDrawListBeforeTheNextLayout) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* image = w.Make<Image>("Image", canvas);
    w.ui.Layout();
    // Proves that the point hits the image first; without this the null result after the destroy
    // would mean nothing.
    ASSERT_NE(w.ui.Raycast({960, 540}), nullptr);
    w.runtime.DestroyImmediate(image->gameObject());
    // No layout runs between the destroy and this call, so the draw list itself must already have
    // dropped the image.
    EXPECT_EQ(w.ui.Raycast({960, 540}), nullptr);
    EXPECT_TRUE(w.ui.DrawList().empty());
}

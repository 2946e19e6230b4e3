/*
 * Drives a smoothing progress bar and two draggable components through simulated frames and
 * pointer input, then checks the values, positions and events that come out. World frames advance
 * the bar; GameObjectDragable gets its begin, drag and end calls directly, while UIDragable is
 * reached through a UiDriver that plays gestures on a canvas. Recorder subscribes to a dragable's
 * three events, so it has to be in place before the gesture starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "game/core/utilities/GameObjectDragable.h"
#include "game/core/utilities/UIDragable.h"
#include "game/core/utilities/UISmoothProgressBar.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiDriver.h"

using namespace Korvel;
using namespace Korvel::Hushling::Utilities;
using Engine::GameObject;
using Engine::Vector2;
using Engine::Vector3;
using Platform::Ui::PointerEventData;
using Platform::Ui::RectTransform;

namespace {

// What a dragable raised, in order.
struct Recorder {
    std::vector<std::string> events;
    template <class D>
    explicit Recorder(D* dragable) {
        dragable->DragStarted.Subscribe(this, [this] { events.push_back("started"); });
        dragable->Draging.Subscribe(this, [this] { events.push_back("drag"); });
        dragable->DragEnded.Subscribe(this, [this] { events.push_back("ended"); });
    }
    // The handlers capture this, so a copy would miss later events while the first object kept
    // receiving them.
    Recorder(const Recorder&) = delete;
};
using Events = std::vector<std::string>;

PointerEventData At(Vector2 screen) {
    PointerEventData e;
    e.position = screen;
    return e;
}

// A 1920x1080 reference canvas holding a board rect and a draggable piece at its centre.
struct Board {
    // Declared before driver, which is constructed from world.runtime; members are initialised in
    // declaration order.
    CoreTest::World world;
    Platform::Ui::UiDriver driver{world.runtime};
    RectTransform* board = nullptr;
    UIDragable<>* piece = nullptr;

    // screen and boardPivot vary what a pointer position has to be converted through;
    // initBeforeLayout calls Init before the first frame has run.
    Board(Vector2 screen, Vector2 boardPivot, bool initBeforeLayout = false) {
        Engine::ScreenState::Of(world.runtime).SetResolution(int(screen.x), int(screen.y));
        auto* canvas = GameObject::Create("Canvas")->AddComponent<Platform::Ui::Canvas>();
        // At a 960x540 screen one pixel is worth two of these units, which the half-size case
        // relies on.
        canvas->referenceResolution = {1920, 1080};
        GameObject* boardObject = GameObject::Create("Board", &canvas->transform());
        board = boardObject->AddComponent<RectTransform>();
        board->sizeDelta = {800, 600};
        board->pivot = boardPivot;
        GameObject* pieceObject = GameObject::Create("Piece", &boardObject->transform());
        pieceObject->AddComponent<RectTransform>()->sizeDelta = {100, 100};
        pieceObject->AddComponent<Platform::Ui::Image>();
        // Starting away from zero separates a piece that moves by the pointer's travel from one
        // that merely takes the travel as its position.
        pieceObject->GetComponent<RectTransform>()->anchoredPosition = {30, -20};
        piece = pieceObject->AddComponent<UIDragable<>>();
        if (initBeforeLayout)
            piece->Init(board);
        world.Frame();
        if (!initBeforeLayout)
            piece->Init(board);
    }
    Vector2 Anchored() const { return piece->gameObject()->GetComponent<RectTransform>()->anchoredPosition; }
};

}  // namespace

// Follows one ease up to 1, then the clamp and the jump. Four frames after the first SetValue the
// value must still be on its way, and sixty more must bring it to the target.
TEST(UISmoothProgressBar, EasesToTheTargetAndKeepsTheFirstSettingsStartTime) {
    CoreTest::World world;
    auto* bar = GameObject::Create("Bar")->AddComponent<UISmoothProgressBar>();
    bar->speed = 1.0f;
    int notified = 0;
    bar->onValueChanged.AddListener([&](float) { ++notified; });
    world.Frame();
    bar->SetValue(1.0f);
    float start = bar->StartTime();
    world.Frame();
    // Asking again for the target already being eased to must not restart the clock; a caller that
    // repeats its value each frame would otherwise keep setting the ease back to its start.
    bar->SetValue(1.0f);
    EXPECT_FLOAT_EQ(bar->StartTime(), start) << "the same target keeps its start time";
    world.Frames(3);
    EXPECT_GT(bar->value(), 0.0f);
    EXPECT_LT(bar->value(), 1.0f);
    EXPECT_GT(notified, 0) << "the shown value moves as the slider's value";
    world.Frames(60);
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);

    bar->SetValue(5.0f);
    EXPECT_FLOAT_EQ(bar->TargetValue(), 1.0f) << "held to the range the shown value can reach";
    bar->speed = 0.0f;
    bar->SetValue(0.25f);
    world.Frame();
    EXPECT_FLOAT_EQ(bar->value(), 0.25f) << "no speed: jumps";
}

TEST(UISmoothProgressBar, AValuePlacedBeforeStartStaysThere) {
    CoreTest::World world;
    auto* bar = GameObject::Create("Bar")->AddComponent<UISmoothProgressBar>();
    // Set before the first frame, the value has to become the target as well; with the target left
    // elsewhere, thirty frames of easing would pull the bar away from 0.7.
    bar->SetValueWithoutNotify(0.7f);
    world.Frames(30);
    EXPECT_FLOAT_EQ(bar->value(), 0.7f);
    EXPECT_FLOAT_EQ(bar->TargetValue(), 0.7f);
}

TEST(EngineHelperComponents, ScenesNameTheBarAndTheDragables) {
    for (const char* name : {"Korvel.Hushling.Utilities.UISmoothProgressBar",
                             "Korvel.Hushling.Utilities.GameObjectDragable", "Korvel.Hushling.Utilities.UIDragable"})
        EXPECT_TRUE(Engine::ComponentRegistry::Global().Has(name)) << name;
    // The registered name carries no template arguments, and the component made from it is the
    // default GameObjectDragable<>.
    auto made = Engine::ComponentRegistry::Global().Create("Korvel.Hushling.Utilities.GameObjectDragable");
    EXPECT_NE(dynamic_cast<GameObjectDragable<>*>(made.get()), nullptr);
}

TEST(GameObjectDragable, FollowsThePointerOnThePlaneFacingTheCameraAtTheObjectsHeight) {
    CoreTest::World world;
    Engine::ScreenState::Of(world.runtime).SetResolution(1920, 1080);
    GameObject* eye = GameObject::Create("Eye");
    eye->transform().SetPosition({0, 5, -10});
    // The camera looks straight at the crate, so the crate lies under the screen centre (960,
    // 540), where the drag begins, and the grab has no offset to account for.
    eye->transform().LookAt({1, 0, 2});
    auto* camera = eye->AddComponent<Platform::Render::Camera>();
    GameObject* crate = GameObject::Create("Crate");
    crate->transform().SetPosition({1, 0, 2});
    auto* drag = crate->AddComponent<GameObjectDragable<>>();
    drag->SetCamera(camera);
    Recorder recorder(drag);

    auto e = At({960, 540});
    drag->OnBeginDrag(e);
    EXPECT_TRUE(Engine::Approximately(drag->startPosition, {1, 0, 2}, 1e-5f));
    // Distance along the view direction: the offset is (1, -5, 12) and forward points the same
    // way, so depth is its length, the square root of 170, about 13.04.
    float depth = Vector3::Dot(Vector3(1, 0, 2) - eye->transform().position(), eye->transform().forward());
    Vector3 expected = camera->ScreenToWorldPoint({1300, 800, depth});
    // The pointer's point is taken at that depth, but the crate keeps its own height, which is 0.
    expected.y = 0;
    e = At({1300, 800});
    drag->OnDrag(e);
    EXPECT_TRUE(Engine::Approximately(crate->transform().position(), expected, 1e-3f))
        << crate->transform().position().x << "," << crate->transform().position().y << ","
        << crate->transform().position().z;
    drag->OnEndDrag(e);
    EXPECT_FALSE(drag->isDraging);
    EXPECT_EQ(recorder.events, (Events{"started", "drag", "ended"}));
}

// Both cases drag an object for which no world point can be found, and it must not move. The eye
// exists in each, so what sets the first apart is that SetCamera is not called.
TEST(GameObjectDragable, WithNoPointUnderThePointerTheObjectStays) {
    struct Case {
        const char* name;
        bool withCamera;
        Vector3 object;
    };
    const Case cases[] = {{"no camera", false, {0, 0, 10}}, {"behind the camera", true, {0, 0, -20}}};
    for (const Case& c : cases) {
        CoreTest::World world;
        Engine::ScreenState::Of(world.runtime).SetResolution(1920, 1080);
        auto* camera = GameObject::Create("Eye")->AddComponent<Platform::Render::Camera>();
        GameObject* crate = GameObject::Create("Crate");
        crate->transform().SetPosition(c.object);
        auto* drag = crate->AddComponent<GameObjectDragable<>>();
        if (c.withCamera)
            drag->SetCamera(camera);
        auto e = At({960, 540});
        drag->OnBeginDrag(e);
        e = At({1500, 900});
        drag->OnDrag(e);
        EXPECT_TRUE(Engine::Approximately(crate->transform().position(), c.object, 1e-5f)) << c.name;
        // The missing camera must leave a line in the log, while an object behind the camera is
        // passed over silently.
        EXPECT_EQ(world.Lines().empty(), c.withCamera) << c.name;
    }
}

TEST(UIDragable, FollowsThePointerInItsParentWhateverThePivotAndScale) {
    struct Case {
        const char* name;
        Vector2 screen;
        Vector2 boardPivot;
        bool initBeforeLayout;
        Vector2 delta;  // screen pixels
        Vector2 moved;  // reference units
    };
    // delta is in pixels and moved in canvas units: at 960x540 the scale is 0.5, so 100 by 50
    // pixels become 200 by 100 units and the piece ends at (230, 80). On the full-size screens the
    // two are equal.
    const Case cases[] = {
        {"centred board", {1920, 1080}, {0.5f, 0.5f}, false, {200, 100}, {200, 100}},
        {"board pivot at its corner", {1920, 1080}, {0, 0}, false, {200, 100}, {200, 100}},
        {"half-size screen", {960, 540}, {1, 1}, false, {100, 50}, {200, 100}},
        {"init before the first layout", {1920, 1080}, {0, 1}, true, {-120, 60}, {-120, 60}},
    };
    for (const Case& c : cases) {
        Board b(c.screen, c.boardPivot, c.initBeforeLayout);
        Recorder recorder(b.piece);
        ASSERT_TRUE(b.driver.Drag("Canvas/Board/Piece", c.delta)) << c.name;
        EXPECT_TRUE(Engine::Approximately(b.piece->startPosition, {30, -20, 0}, 1e-4f)) << c.name;
        Vector2 at = b.Anchored();
        EXPECT_NEAR(at.x, 30 + c.moved.x, 1e-2) << c.name;
        EXPECT_NEAR(at.y, -20 + c.moved.y, 1e-2) << c.name;
        // front() and back() need a non-empty list. Only the ends are compared, so the number of
        // drag events in between is left open.
        ASSERT_FALSE(recorder.events.empty()) << c.name;
        EXPECT_EQ(recorder.events.front(), "started") << c.name;
        EXPECT_EQ(recorder.events.back(), "ended") << c.name;
    }
}

// The value of dragable when the drag begins decides the whole gesture: switching it back on
// halfway neither raises events nor moves the piece. The next gesture starts afresh and takes x
// from 30 to 80.
TEST(UIDragable, ADragBegunWhileNotDragableRaisesAndMovesNothing) {
    Board b({1920, 1080}, {0.5f, 0.5f});
    Recorder recorder(b.piece);
    b.piece->dragable = false;
    Vector2 centre;
    ASSERT_TRUE(b.driver.CenterOf("Canvas/Board/Piece", centre));
    b.driver.PointerAt(centre, true);
    b.driver.PointerAt(centre + Vector2(40, 0), true);  // past the threshold: the drag begins here
    b.piece->dragable = true;
    b.driver.PointerAt(centre + Vector2(120, 30), true);
    b.driver.PointerAt(centre + Vector2(120, 30), false);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(b.piece->isDraging);
    EXPECT_EQ(b.Anchored(), Vector2(30, -20));

    ASSERT_TRUE(b.driver.Drag("Canvas/Board/Piece", {50, 0})) << "the next gesture drags";
    EXPECT_NEAR(b.Anchored().x, 80, 1e-2);
}

// The missing parent is the rect that Init would supply; the piece still sits under the canvas.
// The gesture raises started all the same, yet the position stays put.
TEST(UIDragable, WithoutAParentADragMovesNothing) {
    CoreTest::World world;
    Platform::Ui::UiDriver driver{world.runtime};
    Engine::ScreenState::Of(world.runtime).SetResolution(1920, 1080);
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Platform::Ui::Canvas>();
    GameObject* pieceObject = GameObject::Create("Piece", &canvas->transform());
    pieceObject->AddComponent<RectTransform>()->anchoredPosition = {30, -20};
    pieceObject->AddComponent<Platform::Ui::Image>();
    auto* piece = pieceObject->AddComponent<UIDragable<>>();
    Recorder recorder(piece);
    world.Frame();
    ASSERT_TRUE(driver.Drag("Canvas/Piece", {100, 0}));
    EXPECT_EQ(pieceObject->GetComponent<RectTransform>()->anchoredPosition, Vector2(30, -20));
    EXPECT_EQ(recorder.events.front(), "started");
}

/*
 * Builds small canvases in a fresh World, runs layout and compares the resulting world rects with
 * rects worked out by hand; it also checks text wrapping and a scene loaded from JSON. World rects
 * are in screen pixels from the bottom left corner, so a larger y is higher up. Tests change
 * anchors, sizes, groups or parents first and call Layout() afterwards, and the expected rects are
 * those of the pass that follows the last change. Where the screen keeps its 1920x1080 default,
 * the canvas scale is 1 and canvas units equal pixels.
 */
#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/TextMeasure.h"
#include "tests/ui/UiTestSupport.h"

using namespace UiTest;

namespace {

void ExpectRect(const UiRect& actual, const UiRect& expected, const std::string& what) {
    constexpr float eps = 1e-2f;
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
    EXPECT_NEAR(actual.width, expected.width, eps) << what;
    EXPECT_NEAR(actual.height, expected.height, eps) << what;
}

struct AnchorCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, position, size;
    UiRect at1080p, at720p, atWide;  // 1920x1080, 1280x720, 2560x1080 against a 1920x1080 reference
};

}  // namespace

TEST(UiLayout, AnchorsPivotsAndOffsetsScaleToFitAtThreeResolutions) {
    // At 1920x1080 the centred case has its anchor at (960, 540), the position moves the pivot to
    // (1060, 590), and taking off half the size gives (960, 540). With anchors 0 and 1 the size is
    // added to the parent's, so the stretched width is 1920 - 40 = 1880 and its left edge 960 - 10
    // - 940 = 10. The corner case hangs from its own top right: 1920 - 10 - 300 = 1610.
    const AnchorCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {200, 100},
         {960, 540, 200, 100}, {640, 360, 133.333f, 66.667f}, {1280, 540, 200, 100}},
        {"stretched with offsets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-10, -10}, {-40, -60},
         {10, 20, 1880, 1020}, {6.667f, 13.333f, 1253.333f, 680}, {10, 20, 2520, 1020}},
        {"top right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {300, 50},
         {1610, 1020, 300, 50}, {1073.333f, 680, 200, 33.333f}, {2250, 1020, 300, 50}},
    };
    // The canvas scale is the smaller of the two screen to reference ratios. At 1280x720 both are
    // 2/3, so a width of 200 becomes 133.333. At 2560x1080 the smaller one is 1, so sizes stay and
    // the canvas gets wider instead: its centre moves to 1280 and the stretched rect grows to
    // 2520.
    const struct {
        int w, h;
        UiRect AnchorCase::*expected;
    } screens[] = {{1920, 1080, &AnchorCase::at1080p}, {1280, 720, &AnchorCase::at720p}, {2560, 1080, &AnchorCase::atWide}};

    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    // The rects are set up once and not touched between screens, so the second and third results
    // must come from the resolution change alone. Names have to differ, because the loop below
    // finds the rects again by path.
    for (const auto& c : cases) {
        auto* rt = w.MakeRect(c.name, canvas)->GetComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.size;
    }
    for (const auto& s : screens) {
        w.SetScreen(s.w, s.h);
        w.ui.Layout();
        for (const auto& c : cases) {
            auto* rt = w.driver.Find(std::string("Canvas/") + c.name)->GetComponent<RectTransform>();
            ExpectRect(rt->WorldRect(), c.*(s.expected), std::string(c.name) + " at " + std::to_string(s.w));
        }
    }
}

TEST(UiLayout, OffsetsRoundTripAndLocalScaleGrowsTheSubtreeAroundThePivot) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* parent = w.MakeRect("Parent", canvas, {200, 200});
    // The scale doubles the parent around its centred pivot at (960, 540): 200 becomes 400 and the
    // lower left corner goes to (760, 340). The child sits on that corner and is doubled with it,
    // from 50 to 100.
    parent->transform().SetLocalScale({2, 2, 1});
    auto* child = w.MakeRect("Child", parent, {50, 50})->GetComponent<RectTransform>();
    child->anchorMin = child->anchorMax = child->pivot = {0, 0};

    auto* rt = parent->GetComponent<RectTransform>();
    // Moving one offset must leave the opposite edge alone. The rect starts with offsets -100 and
    // 100, so a left edge at -150 makes it 250 wide and its right edge still reads 100.
    rt->SetOffsetMin({-150, -100});
    EXPECT_NEAR(rt->offsetMin().x, -150, 1e-4);
    EXPECT_NEAR(rt->offsetMax().x, 100, 1e-4);
    // Puts the rect back to 200x200 around the centre, which the expected rects below rely on.
    rt->SetOffsetMin({-100, -100});
    rt->SetOffsetMax({100, 100});

    w.ui.Layout();
    ExpectRect(rt->WorldRect(), {760, 340, 400, 400}, "scaled parent");
    ExpectRect(child->WorldRect(), {760, 340, 100, 100}, "child of a scaled parent");
    // The local rect leaves out the scale, so it is still 200 wide while the world rect is 400.
    EXPECT_NEAR(rt->rect().width, 200, 1e-3);
}

TEST(UiLayout, LayoutGroupsPlaceChildrenWithPaddingSpacingAndAlignment) {
    struct Case {
        const char* name;
        std::function<LayoutGroup*(World&, GameObject*)> make;
        Vector2 groupSize;
        std::vector<Vector2> childSizes;
        std::vector<Vector2> expectedMins;
    };
    const Case cases[] = {
        {"horizontal upper left",
         [](World& w, GameObject* g) {
             auto* h = g->AddComponent<HorizontalLayoutGroup>();
             // Padding runs left, right, top, bottom. The 500x100 group spans x 710 to 1210 and y
             // 490 to 590, so the first child starts at 710 + 10 = 720 and its lower edge is 590 -
             // 5 - 50 = 535. The second follows at 720 + 100 + 20 = 840.
             h->padding = {10, 0, 5, 0};
             h->spacing = 20;
             return h;
         },
         {500, 100}, {{100, 50}, {50, 50}}, {{720, 535}, {840, 535}}},
        {"horizontal middle centre",
         [](World& w, GameObject* g) {
             auto* h = g->AddComponent<HorizontalLayoutGroup>();
             h->padding = {10, 0, 5, 0};
             h->spacing = 20;
             // Centring happens inside the padding. The row is 100 + 20 + 50 = 170 wide in 490
             // free units, so it starts at 720 + 160 = 880. Vertically 95 - 50 = 45 is split in
             // two, which gives 590 - 5 - 22.5 - 50 = 512.5.
             h->childAlignment = TextAnchor::MiddleCenter;
             return h;
         },
         {500, 100}, {{100, 50}, {50, 50}}, {{880, 512.5f}, {1000, 512.5f}}},
        {"vertical",
         [](World& w, GameObject* g) {
             auto* v = g->AddComponent<VerticalLayoutGroup>();
             // Children stack downwards from the group's top at 690: 690 - 10 - 40 = 640, then 640
             // - 10 - 60 = 570.
             v->padding = {10, 0, 10, 0};
             v->spacing = 10;
             return v;
         },
         {200, 300}, {{100, 40}, {80, 60}}, {{870, 640}, {870, 570}}},
        {"grid of two columns",
         [](World& w, GameObject* g) {
             auto* grid = g->AddComponent<GridLayoutGroup>();
             // The cell size replaces the children's own 1x1: the first lower edge is 690 - 100 =
             // 590, where an unsized child would be at 689. With two columns the third child wraps
             // to the next row, at 590 - 10 - 100 = 480.
             grid->cellSize = {100, 100};
             grid->spacing = {10, 10};
             grid->constraint = GridConstraint::FixedColumnCount;
             grid->constraintCount = 2;
             return grid;
         },
         {300, 300}, {{1, 1}, {1, 1}, {1, 1}}, {{810, 590}, {920, 590}, {810, 480}}},
    };
    for (const auto& c : cases) {
        World w;
        auto* canvas = w.MakeCanvas("Canvas");
        auto* group = w.MakeRect("Group", canvas, c.groupSize);
        c.make(w, group);
        std::vector<RectTransform*> children;
        for (size_t i = 0; i < c.childSizes.size(); ++i)
            children.push_back(w.MakeRect("C" + std::to_string(i), group, c.childSizes[i])->GetComponent<RectTransform>());
        w.ui.Layout();
        for (size_t i = 0; i < children.size(); ++i) {
            EXPECT_NEAR(children[i]->WorldRect().x, c.expectedMins[i].x, 1e-2) << c.name << " child " << i;
            EXPECT_NEAR(children[i]->WorldRect().y, c.expectedMins[i].y, 1e-2) << c.name << " child " << i;
        }
    }
}

TEST(UiLayout, ContentSizeFitterSizesAGroupToItsChildrenAndSkipsInactiveOnes) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* content = w.MakeRect("Content", canvas, {200, 10});
    auto* v = content->AddComponent<VerticalLayoutGroup>();
    v->padding = {0, 0, 10, 5};
    v->spacing = 10;
    // The preferred height replaces the initial 10: padding 10 + 5, heights 40 + 60 and one gap of
    // 10 make 125. Counting the hidden child would add its 500 and another gap.
    content->AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    w.MakeRect("A", content, {100, 40});
    w.MakeRect("B", content, {100, 60});
    w.MakeRect("Hidden", content, {100, 500})->SetActive(false);
    w.ui.Layout();
    EXPECT_NEAR(content->GetComponent<RectTransform>()->WorldRect().height, 125, 1e-3);
}

TEST(UiLayout, SceneDataBuildsTheTreeAndBadFieldsAreLoggedWhileTheRestLoads) {
    const char* scene = R"({"name": "UiScene", "objects": [
      {"name": "Canvas", "components": [{"type": "Korvel.Platform.UI.Canvas", "fields": {"sortingOrder": 3}}],
       "children": [
        {"name": "Play", "components": [
          {"type": "Korvel.Platform.UI.RectTransform", "fields": {"sizeDelta": [300, 80], "anchoredPosition": [0, -100]}},
          {"type": "Korvel.Platform.UI.Image", "fields": {"colour": [1, 0, 0, 1], "fillMethod": "Spiral",
                                                          "fillAmount": 0.5}},
          {"type": "Korvel.Platform.UI.Button", "fields": {"targetGraphic": "Canvas/Play"}}]},
        {"name": "Title", "components": [
          {"type": "Korvel.Platform.UI.Label", "fields": {"text": "Hushling", "font": "NoSuchFont", "fontSize": 40}}]}
       ]}]})";
    World w;
    Korvel::Engine::LogCapture log(w.runtime.Logs());
    Korvel::Engine::SceneData data;
    std::string error;
    // Parsing succeeds even though the scene holds an unknown field and a bad enumeration value;
    // those show up as logged errors and do not stop the load.
    ASSERT_TRUE(Korvel::Engine::SceneData::Parse(scene, data, error)) << error;
    w.runtime.Scenes().LoadSceneNow(data, Korvel::Engine::LoadSceneMode::Single);

    EXPECT_TRUE(log.Contains(Korvel::Engine::LogSeverity::Error, "'colour'")) << "unknown field";
    EXPECT_TRUE(log.Contains("Play")) << "the object is named";
    EXPECT_TRUE(log.Contains(Korvel::Engine::LogSeverity::Error, "'fillMethod'")) << "bad enumeration value";
    // The missing font is looked for after a frame has run, unlike the field errors above, which
    // are there as soon as the load returns.
    w.Step();
    EXPECT_TRUE(log.Contains(Korvel::Engine::LogSeverity::Error, "Canvas/Title")) << "missing font";

    auto* play = w.driver.Find("Canvas/Play");
    ASSERT_NE(play, nullptr);
    auto* image = play->GetComponent<Image>();
    EXPECT_EQ(image->fillMethod, FillMethod::Radial360) << "a bad value keeps the default";
    // This field comes after both bad ones in the same component, so it shows that reading goes on
    // past them.
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.5f);
    // The scene gives an object path, and the reference resolves to the Image on that object.
    EXPECT_EQ(play->GetComponent<Button>()->targetGraphic.Get(), image);
    auto* title = w.driver.Find("Canvas/Title")->GetComponent<Label>();
    EXPECT_EQ(title->text(), "Hushling");
    EXPECT_GT(title->PreferredSize().x, 0) << "the default font measures the text";
    w.ui.Layout();
    ExpectRect(play->GetComponent<RectTransform>()->WorldRect(), {810, 400, 300, 80}, "loaded rect");
}

TEST(UiLayout, TextMeasureBreaksLatinAtSpacesAndThaiBetweenCharacters) {
    World w;
    auto& measure = TextMeasure::Of(w.runtime);
    ASSERT_TRUE(measure.LoadFont("DejaVuSans"));
    ASSERT_TRUE(measure.LoadFont("Loma")) << "fonts-thai-tlwg is installed by scripts/install-deps.sh";

    float word = measure.Width("hide", "DejaVuSans", 20);
    float space = measure.Width(" ", "DejaVuSans", 20);
    EXPECT_GT(word, 0);
    EXPECT_NEAR(measure.Width("hide hide", "DejaVuSans", 20), 2 * word + space, 1e-3);

    // The limit falls inside "seek", so the whole word moves down, and the space at the break
    // belongs to neither line.
    TextLayout latin = measure.Layout("hide and seek now", "DejaVuSans", 20, true, measure.Width("hide and s", "DejaVuSans", 20));
    ASSERT_EQ(latin.lines.size(), 2u);
    EXPECT_EQ(latin.lines[0].text, "hide and");
    EXPECT_EQ(latin.lines[1].text, "seek now");
    EXPECT_GT(latin.lineHeight, 20);

    // A newline breaks the line even with wrapping off, and the width of 0 is then no limit.
    TextLayout explicitBreak = measure.Layout("a\nb", "DejaVuSans", 20, false, 0);
    EXPECT_EQ(explicitBreak.lines.size(), 2u);

    // "ซ่อนหา" (hide-and-seek): the tone mark stays on its consonant wherever the line breaks.
    const std::string thai = "\u0E0B\u0E48\u0E2D\u0E19\u0E2B\u0E32";
    float full = measure.Width(thai, "Loma", 20);
    EXPECT_GT(full, 0);
    TextLayout wrapped = measure.Layout(thai, "Loma", 20, true, full * 0.6f);
    ASSERT_GE(wrapped.lines.size(), 2u);
    for (auto& line : wrapped.lines) {
        EXPECT_LE(line.width, full * 0.6f + 1e-3);
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test: 0 means the line begins with the mark.
        EXPECT_NE(line.text.rfind("\u0E48", 0), 0u) << "a line starts with a tone mark";
    }
    // Joining the lines must give back the input, so a break between Thai characters neither drops
    // nor adds anything.
    EXPECT_EQ(wrapped.lines[0].text + wrapped.lines[1].text + (wrapped.lines.size() > 2 ? wrapped.lines[2].text : ""),
              thai);
}

TEST(UiLayout, ReparentingActivationAndLateRectTransformsAreFollowed) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* left = w.MakeRect("Left", canvas, {200, 200}, {-500, 0});
    auto* right = w.MakeRect("Right", canvas, {200, 200}, {500, 0});
    auto* item = w.MakeRect("Item", left, {50, 50});
    w.ui.Layout();
    ExpectRect(item->GetComponent<RectTransform>()->WorldRect(), {435, 515, 50, 50}, "under Left");

    // Passing false keeps the local placement, so the item stays centred in its parent and moves
    // from 460 - 25 = 435 to 1460 - 25 = 1435.
    item->transform().SetParent(&right->transform(), false);
    auto* plain = GameObject::Create("Late", &right->transform());
    w.ui.Layout();
    ExpectRect(item->GetComponent<RectTransform>()->WorldRect(), {1435, 515, 50, 50}, "under Right");

    plain->AddComponent<RectTransform>()->sizeDelta = {10, 10};
    // A pass runs while the branch is inactive, so the rect added under it must still be picked up
    // once the branch is active again. Its centre is Right's, (1460, 540), less half of 10.
    right->SetActive(false);
    w.ui.Layout();
    right->SetActive(true);
    w.ui.Layout();
    ExpectRect(plain->GetComponent<RectTransform>()->WorldRect(), {1455, 535, 10, 10}, "a rect added later");
}

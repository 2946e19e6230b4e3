/*
 * Drives each widget through simulated pointer, key and text input, or through its setters, and
 * checks the values, events and looks that come out. A test builds its widgets in a World of its
 * own, connects listeners that collect events in vectors, and then acts through the driver or the
 * event system. The order of the actions matters, since later checks build on the state that
 * earlier ones left. Pointer positions are screen pixels from the bottom left, and at the default
 * screen size (960, 540) is the centre of a centred widget.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/DebugButtons.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputAxes.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Utf8.h"
#include "platform/ui/VirtualJoystick.h"
#include "tests/ui/UiTestSupport.h"

using namespace UiTest;

TEST(UiWidgets, FillsShowThePartUpToFillAmount) {
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        Vector2 point;  // 0..1 inside the rect
        bool filled;
    };
    // For the radial fill origin 2 is the top and 0 the bottom. A quarter clockwise from the top
    // covers the upper right, so (0.9, 0.6) is filled and (0.1, 0.6) is not. Half a turn clockwise
    // from the bottom passes through the left side. Horizontally, origin 1 starts at the right, so
    // 0.3 covers x from 0.7 to 1.
    const Case cases[] = {
        {"radial from the top, clockwise: right side", FillMethod::Radial360, 2, true, 0.25f, {0.9f, 0.6f}, true},
        {"radial from the top, clockwise: left side", FillMethod::Radial360, 2, true, 0.25f, {0.1f, 0.6f}, false},
        {"radial from the top, counter-clockwise: left side", FillMethod::Radial360, 2, false, 0.25f, {0.1f, 0.6f}, true},
        {"radial from the bottom, half: left side", FillMethod::Radial360, 0, true, 0.5f, {0.1f, 0.5f}, true},
        {"radial from the bottom, half: right side", FillMethod::Radial360, 0, true, 0.5f, {0.9f, 0.5f}, false},
        {"radial empty", FillMethod::Radial360, 2, true, 0, {0.9f, 0.9f}, false},
        {"horizontal from the left", FillMethod::Horizontal, 0, true, 0.3f, {0.2f, 0.5f}, true},
        {"horizontal from the left beyond", FillMethod::Horizontal, 0, true, 0.3f, {0.4f, 0.5f}, false},
        {"horizontal from the right", FillMethod::Horizontal, 1, true, 0.3f, {0.8f, 0.5f}, true},
    };
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* image = w.Make<Image>("Cooldown", canvas, {100, 100});
    image->type = ImageType::Filled;
    for (const auto& c : cases) {
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillClockwise = c.clockwise;
        image->SetFillAmount(c.amount);
        w.ui.Layout();
        const UiRect& r = image->rectTransform()->WorldRect();
        // Turns the 0..1 point into screen pixels: in the 100x100 rect at (910, 490), the point
        // (0.9, 0.6) is (1000, 550).
        EXPECT_EQ(image->IsFilledAt({r.x + c.point.x * r.width, r.y + c.point.y * r.height}), c.filled) << c.name;
    }
    // NaN compares false with everything, so a plain range clamp could let it through; here it
    // must come out as 0. Values above 1 are cut to 1.
    image->SetFillAmount(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(image->fillAmount(), 0) << "a 0/0 fill shows empty";
    image->SetFillAmount(3);
    EXPECT_EQ(image->fillAmount(), 1);
}

TEST(UiWidgets, CrossFadeAlphaComposesWithColourAlphaOnTheScaledClock) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* group = canvas->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    auto* image = w.Make<Image>("Frame", canvas);
    image->color.a = 0.8f;
    w.Step();
    Korvel::Engine::Time::SetTimeScale(0.5f);
    image->CrossFadeAlpha(0.4f, 0.15f);
    w.Step(9, 1.0 / 60);  // 0.15 s real, 0.075 s of game time: half way
    EXPECT_NEAR(image->alphaMultiplier(), 0.7f, 1e-3);
    // The drawn alpha is the product of the colour's alpha, the fade and the group: 0.8 * 0.7 *
    // 0.5 = 0.28. The fade is at 0.7 because it is half way from 1 to 0.4.
    EXPECT_NEAR(image->EffectiveColor().a, 0.8f * 0.7f * 0.5f, 1e-3);
    image->color.a = 1;  // setting the colour's alpha leaves the fade alone
    w.Step(9, 1.0 / 60);
    EXPECT_NEAR(image->alphaMultiplier(), 0.4f, 1e-3);
    EXPECT_FALSE(image->IsFading());
    EXPECT_NEAR(image->EffectiveColor().a, 0.4f * 0.5f, 1e-3);

    // The last argument makes the fade run on real time. It starts from the current 0.4, so half
    // way to 1 is 0.7 again; on the scaled clock it would be at 0.55.
    image->CrossFadeAlpha(1, 0.1f, true);
    w.Step(3, 1.0 / 60);  // 0.05 s real: half way despite the time scale
    EXPECT_NEAR(image->alphaMultiplier(), 0.7f, 1e-3);
}

TEST(UiWidgets, TextInputCountsCharactersReplacesInvalidBytesAndFilters) {
    struct Case {
        const char* name;
        ContentType type;
        int limit;
        std::string typed;
        std::string expected;
    };
    // A limit of 0 means no limit. Characters are code points, so the Thai vowel sign U+0E31 uses
    // up one of the four although it is drawn on its consonant. A broken sequence gives one U+FFFD
    // for all its bytes, as with the two bytes of the truncated and overlong forms, while the
    // valid "(" after the stray lead byte is kept.
    const Case cases[] = {
        {"limit counts characters, not bytes", ContentType::Standard, 4, "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", "\u0E2A\u0E27\u0E31\u0E2A"},
        {"emoji is one character", ContentType::Standard, 2, "a\U0001F600b", "a\U0001F600"},
        {"invalid bytes become U+FFFD", ContentType::Standard, 0, "a\xC3(b\xFF", "a\uFFFD(b\uFFFD"},
        {"truncated sequence at the end", ContentType::Standard, 0, "ok\xE0\xB8", "ok\uFFFD"},
        {"overlong form", ContentType::Standard, 0, "\xC0\xAF", "\uFFFD"},
        {"integer keeps digits and a leading minus", ContentType::IntegerNumber, 0, "-12a-3.4", "-1234"},
        {"decimal keeps one point", ContentType::DecimalNumber, 0, "3.1.4", "3.14"},
        {"pin is digits", ContentType::Pin, 4, "12x345", "1234"},
        {"control characters never enter", ContentType::Standard, 0, "a\nb\tc", "abc"},
    };
    for (const auto& c : cases) {
        // A new World for each case gives an empty field, so text, caret and event count start
        // from nothing.
        World w;
        auto* canvas = w.MakeCanvas("Canvas");
        auto* field = w.Make<InputField>("Field", canvas, {400, 60});
        field->gameObject()->AddComponent<Image>();
        field->characterLimit = c.limit;
        field->contentType = c.type;
        std::vector<std::string> changes;
        field->onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
        ASSERT_TRUE(w.driver.Type("Canvas/Field", c.typed)) << c.name;
        EXPECT_EQ(field->text(), c.expected) << c.name;
        // The caret ends behind the last accepted character and counts characters: 2 for "a" and
        // an emoji, which take five bytes.
        EXPECT_EQ(field->caretPosition(), static_cast<int>(Utf8::Length(c.expected))) << c.name;
        // The whole typed string is one edit, so it raises one change event even when characters
        // are filtered out.
        EXPECT_EQ(changes.size(), 1u) << c.name;
    }
}

TEST(UiWidgets, TextInputEditsAtTheCaretAndSubmits) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* field = w.Make<InputField>("Field", canvas, {400, 60});
    field->gameObject()->AddComponent<Image>();
    auto* label = w.Make<Label>("Text", field->gameObject());
    field->textComponent.Reset(label);
    field->characterLimit = 5;
    std::vector<std::string> submitted, ended;
    field->onSubmit.AddListener([&](const std::string& s) { submitted.push_back(s); });
    field->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });

    ASSERT_TRUE(w.driver.Type("Canvas/Field", "\u0E01bc"));
    EXPECT_TRUE(field->isFocused());
    // Typing leaves the caret at 3, two steps left bring it to 1, and Backspace then removes the
    // character before it. The caret is now at 0, which is why the next text goes in front of
    // "bc".
    w.driver.Key(UiKey::Left);
    w.driver.Key(UiKey::Left);
    w.driver.Key(UiKey::Backspace);  // removes the Thai character: carets count characters
    EXPECT_EQ(field->text(), "bc");
    w.ui.Events().SendText("xyz9");  // the limit of 5 lets three in
    EXPECT_EQ(field->text(), "xyzbc");
    EXPECT_EQ(label->text(), "xyzbc");
    w.driver.Key(UiKey::Submit);
    EXPECT_EQ(submitted, (std::vector<std::string>{"xyzbc"}));
    // The field covers x 760 to 1160 and y 510 to 570, so (10, 10) is well outside it.
    w.driver.PointerAt({10, 10}, true);  // a press elsewhere ends the edit
    w.driver.PointerAt({10, 10}, false);
    EXPECT_FALSE(field->isFocused());
    // There are two entries because Submit raises the end of edit event too, before the press
    // outside raises it again.
    EXPECT_EQ(ended, (std::vector<std::string>{"xyzbc", "xyzbc"}));

    field->contentType = ContentType::Password;
    field->SetText("pw\xFF");
    EXPECT_EQ(field->text(), "pw\uFFFD");
    // The mask has one star per character: the text is three characters long but five bytes, as
    // U+FFFD takes three.
    EXPECT_EQ(label->text(), "***");
}

TEST(UiWidgets, JoystickPublishesAxesBeyondItsDeadZone) {
    struct Case {
        const char* name;
        Vector2 offset;  // pixels from the centre of a 200 px stick (radius 100)
        float horizontal, vertical;
    };
    // Beyond the dead zone the length is rescaled to start from 0: 60 of 100 pixels gives (0.6 -
    // 0.2) / (1 - 0.2) = 0.5. On the diagonal the same rule applies to the length, not to each
    // axis: (0.8 - 0.2) / 0.8 = 0.75, times 0.7071 gives 0.5303 on both.
    const Case cases[] = {
        {"inside the dead zone", {15, 0}, 0, 0},
        {"half way right, rescaled past the dead zone", {60, 0}, 0.5f, 0},
        {"full up", {0, 100}, 0, 1},
        {"past the rim is clamped", {0, -300}, 0, -1},
        {"diagonal keeps its direction", {80 * 0.70710678f, 80 * 0.70710678f}, 0.5303301f, 0.5303301f},
    };
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* stick = w.Make<VirtualJoystick>("Stick", canvas, {200, 200});
    stick->gameObject()->AddComponent<Image>();
    auto* thumb = w.Make<Image>("Thumb", stick->gameObject(), {60, 60});
    // Keeps the thumb out of pointer hits, so a press over it reaches the stick's own image.
    thumb->raycastTarget = false;
    stick->thumb.Reset(thumb->rectTransform());
    stick->deadZone = 0.2f;
    auto& axes = InputAxes::Of(w.runtime);
    for (const auto& c : cases) {
        w.driver.PointerAt({960, 540}, true);
        w.driver.PointerAt(Vector2{960, 540} + c.offset, true);
        EXPECT_NEAR(axes.Get("Horizontal"), c.horizontal, 1e-4) << c.name;
        // The static call must see the same axes as the instance, which works because World makes
        // its runtime the current one.
        EXPECT_NEAR(InputAxes::GetAxis("Vertical"), c.vertical, 1e-4) << c.name;
        w.driver.PointerAt(Vector2{960, 540} + c.offset, false);
        EXPECT_EQ(axes.Get("Horizontal"), 0) << c.name << ": release";
        EXPECT_EQ(axes.Get("Vertical"), 0) << c.name << ": release";
    }
    // A press off the centre moves the thumb at once, without a drag. The stick is then held at
    // (0.5 - 0.2) / 0.8 = 0.375, so the disabling below has a value to clear.
    w.driver.PointerAt({1010, 540}, true);
    EXPECT_NEAR(thumb->rectTransform()->anchoredPosition.x, 50, 1e-3);
    stick->SetEnabled(false);
    EXPECT_EQ(axes.Get("Horizontal"), 0) << "disabling releases the stick";
    stick->SetOpacity(0.3f);
    EXPECT_FLOAT_EQ(stick->gameObject()->GetComponent<Image>()->color.a, 0.3f);
}

TEST(UiWidgets, TogglesInAGroupExcludeEachOtherAndCodeSetsRaiseTheEvent) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* group = canvas->AddComponent<ToggleGroup>();
    std::vector<std::string> events;
    std::vector<Toggle*> toggles;
    for (int i = 0; i < 3; ++i) {
        auto* t = w.Make<Toggle>("T" + std::to_string(i), canvas, {100, 100}, {-300.0f + 300 * i, 0});
        t->gameObject()->AddComponent<Image>();
        auto* check = w.Make<Image>("Check", t->gameObject(), {20, 20});
        check->raycastTarget = false;
        t->graphic.Reset(check);
        t->SetGroup(group);
        // The index is captured by value, as the loop variable is gone when the event fires; the
        // vector is captured by reference because it outlives the loop.
        t->onValueChanged.AddListener([&events, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(t);
    }
    toggles[0]->SetIsOn(true);
    ASSERT_TRUE(w.driver.Click("Canvas/T2"));
    // The order is part of the check: the toggle that was on reports its change before the newly
    // chosen one does.
    EXPECT_EQ(events, (std::vector<std::string>{"0+", "0-", "2+"}));
    EXPECT_FALSE(toggles[0]->graphic->enabled());
    EXPECT_TRUE(toggles[2]->graphic->enabled());
    ASSERT_TRUE(w.driver.Click("Canvas/T2"));
    EXPECT_TRUE(toggles[2]->isOn()) << "the group keeps one on";
    group->allowSwitchOff = true;
    ASSERT_TRUE(w.driver.Click("Canvas/T2"));
    // With switching off allowed, the same click that was refused above leaves the group with
    // nothing on.
    EXPECT_FALSE(group->AnyTogglesOn());
    toggles[1]->SetIsOnWithoutNotify(true);
    // The last event is still the "2-" of the click before, so the silent setter raised none.
    EXPECT_EQ(events.back(), "2-");
}

TEST(UiWidgets, SliderScrollViewAndDropdownFollowThePointer) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* slider = w.Make<Slider>("Volume", canvas, {400, 40}, {0, 300});
    slider->gameObject()->AddComponent<Image>();
    slider->maxValue = 100;
    slider->wholeNumbers = true;
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    // The drag starts at the slider's centre, 200 of 400 pixels, which is 50. It ends at 301 of
    // 400, which is 75.25 and is rounded to 75 by wholeNumbers; the odd pixel is there to show the
    // rounding.
    ASSERT_TRUE(w.driver.Drag("Canvas/Volume", {101, 0}, 2));
    EXPECT_EQ(values.front(), 50) << "the press sets the value";
    EXPECT_EQ(slider->value(), 75);
    slider->SetValue(500);
    EXPECT_EQ(slider->value(), 100);

    auto* view = w.Make<ScrollRect>("List", canvas, {300, 200}, {0, -200});
    view->gameObject()->AddComponent<Image>();
    auto* content = w.MakeRect("Content", view->gameObject(), {300, 600})->GetComponent<RectTransform>();
    // Anchoring the content by its top left makes y = 0 the top of the list, and a positive y
    // scrolls down.
    content->anchorMin = content->anchorMax = content->pivot = {0, 1};
    view->content.Reset(content);
    w.ui.Layout();
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);
    // The content is 600 high in a view of 200, so it can travel 400. The drag asks for 1000 and
    // is stopped there.
    ASSERT_TRUE(w.driver.Drag("Canvas/List", {0, 1000}));
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0) << "clamped at the bottom";
    view->SetVerticalNormalizedPosition(0.5f);
    // The normalized position is 1 at the top and 0 at the bottom, so 0.5 puts the content at (1 -
    // 0.5) * 400 = 200.
    EXPECT_NEAR(content->anchoredPosition.y, 200, 1e-3);

    auto* dropdown = w.Make<Dropdown>("Quality", canvas, {300, 50}, {-500, 0});
    dropdown->gameObject()->AddComponent<Image>();
    auto* caption = w.Make<Label>("Caption", dropdown->gameObject());
    caption->raycastTarget = false;
    dropdown->captionText.Reset(caption);
    dropdown->AddOptions({"Low", "Medium", "High"});
    std::vector<int> chosen;
    dropdown->onValueChanged.AddListener([&](int i) { chosen.push_back(i); });
    ASSERT_TRUE(w.driver.Click("Canvas/Quality"));
    ASSERT_TRUE(dropdown->IsExpanded());
    // The item can be found by path once the first click has opened the list. Items count from 0,
    // so Item 2 is "High".
    ASSERT_TRUE(w.driver.Click("Canvas/Quality/Dropdown List/Item 2"));
    // A single entry shows that opening the list raises no event.
    EXPECT_EQ(chosen, (std::vector<int>{2}));
    EXPECT_EQ(caption->text(), "High");
    EXPECT_FALSE(dropdown->IsExpanded());
}

TEST(UiWidgets, ButtonLooksFollowPressAndDisable) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* button = w.Make<Button>("Button", canvas);
    auto* image = button->gameObject()->AddComponent<Image>();
    button->targetGraphic.Reset(image);
    button->pressedColor = {0.5f, 0.5f, 0.5f, 1};
    button->disabledColor = {0.2f, 0.2f, 0.2f, 0.5f};
    w.Step();
    ASSERT_TRUE(w.driver.Press("Canvas/Button"));
    EXPECT_EQ(button->State(), SelectionState::Pressed);
    EXPECT_EQ(image->Tint(), button->pressedColor);
    ASSERT_TRUE(w.driver.Release("Canvas/Button"));
    // The pointer is still over the button after the release, so it goes to Highlighted.
    EXPECT_EQ(button->State(), SelectionState::Highlighted);
    canvas->AddComponent<CanvasGroup>()->interactable = false;
    w.Step();
    EXPECT_EQ(button->State(), SelectionState::Disabled) << "a group's change shows within a frame";
    EXPECT_EQ(image->Tint(), button->disabledColor);
}

TEST(UiWidgets, LabelsAppendCharactersAndWrapAtTheirWidth) {
    World w;
    auto* canvas = w.MakeCanvas("Canvas");
    auto* label = w.Make<Label>("Label", canvas, {10, 100});
    label->fontSize = 20;
    label->SetText("hide");
    label->AppendCharacter(U' ');
    label->Append("seek");
    EXPECT_EQ(label->text(), "hide seek");
    // The width is measured with the label's font and size and ends inside the second word, so
    // "hide" fits and "seek" has to wrap.
    float width = TextMeasure::Of(w.runtime).Width("hide s", Label::defaultFont, 20);
    label->rectTransform()->sizeDelta.x = width;
    w.ui.Layout();
    TextLayout lines = label->Lines();
    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_EQ(lines.lines[1].text, "seek");
}

TEST(UiWidgets, DebugButtonsClickOnReleaseInsideTheirPixelRect) {
    World w;
    w.SetScreen(800, 600);
    int clicks = 0;
    auto ask = [&] {
        if (DebugButtons::Button({10, 10, 100, 30}, "Skip"))  // top-left origin: y 10..40 from the top
            ++clicks;
    };
    // Pointer y counts from the bottom while the button's rect counts from the top: 600 - 575 =
    // 25, which lies within 10 to 40.
    w.ui.Events().SetPointer(0, {50, 575}, true);
    // Tick takes in the pointer state before the button is asked, and the press needs a tick of
    // its own ahead of the release for a click to be seen.
    w.ui.Tick();
    ask();
    w.ui.Events().SetPointer(0, {50, 575}, false);
    w.ui.Tick();
    ask();
    EXPECT_EQ(clicks, 1);
    // The button has been asked for twice by now but is listed once.
    EXPECT_EQ(DebugButtons::Of(w.runtime).Buttons().size(), 1u);
    w.ui.Events().SetPointer(0, {50, 575}, true);
    w.ui.Tick();
    // The press began inside the rect, but the release at (500, 300) is outside, so the count
    // stays at 1.
    w.ui.Events().SetPointer(0, {500, 300}, false);
    w.ui.Tick();
    ask();
    EXPECT_EQ(clicks, 1) << "released outside";
}

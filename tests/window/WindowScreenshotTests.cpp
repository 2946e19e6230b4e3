// Pictures of the real window under Xvfb: the game's start-up screens as the game itself shows them, and a stage
// of props drawn through the cameras, checked for colours in known places and for text where labels stand.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "WindowTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputAxes.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/window/GameWindow.h"

using namespace Korvel;
using WindowTest::Picture;

namespace {

using WindowTest::Box;
using WindowTest::Centred;
using WindowTest::ExpectNotBlankOrBlack;

// Runs the built game as its own process for `frames` frames and hands back the picture it wrote.
// The checks here are EXPECTs because gtest's fatal ASSERTs need a void function, so after a
// failed run the caller still gets a Picture; if no file was written its size stays 0x0, and the
// caller must check the size before sampling pixels.
Picture Shot(const std::string& name, int frames, const std::string& extra = "") {
    const std::string path = WindowTest::OutputPath(name);
    // A picture left by an earlier run would load just as well and hide a run that wrote nothing.
    std::remove(path.c_str());
    int code = WindowTest::RunGame(
        "--fast --window 1280x720 --frames " + std::to_string(frames) + " --screenshot '" + path + "' " + extra,
        name + ".log");
    EXPECT_EQ(code, 0) << "see " << WindowTest::OutputPath(name + ".log");
    Picture p;
    std::string error;
    EXPECT_TRUE(p.Load(path, error)) << error;
    return p;
}

}  // namespace

TEST(WindowScreenshots, TheGameProgramWritesItsLastFrameAsAPicture) {
    Picture p = Shot("login.png", 240);
    // The size is checked with ASSERT because the login checks work out their boxes for a 1280x720
    // picture only.
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 720);
    WindowTest::ExpectLoginScreen(p);
}

namespace {

// A stage: a camera, a red box on the left, a blue sphere on the right, a white box made see-through in front of
// a green one, a renderer with no mesh, and an English and a Thai label over all of it.
struct Stage {
    // Members are built from the top down and destroyed from the bottom up, so the window goes
    // first, then the scope, then the runtime that both were made from. Keep this order when
    // adding members.
    Engine::Runtime runtime{nullptr,
                            Engine::RuntimeOptions{.dataDirectory = HUSHLING_REPOSITORY_DATA, .echoLog = false}};
    Engine::Runtime::Scope scope{runtime};
    std::unique_ptr<Platform::Window::GameWindow> window;
    // These stay null until Open has run to its end, and Pixel goes through `camera` unchecked, so
    // a test must stop when Open returns false.
    Platform::Render::Camera* camera = nullptr;
    Engine::GameObject* red = nullptr;
    Engine::GameObject* blue = nullptr;
    Engine::GameObject* green = nullptr;
    Engine::GameObject* veil = nullptr;
    Engine::GameObject* unmeshed = nullptr;

    // Makes one object with a primitive mesh, scaled alike on all axes. Each call makes a new
    // Material, so a colour or a fade set on one prop does not show on another.
    Engine::GameObject* Prop(const char* name, Platform::Render::MeshKind kind, Engine::Vector3 at,
                             Platform::Render::Color color, float scale = 1.5f) {
        using namespace Platform::Render;
        Engine::GameObject* go = Engine::GameObject::Create(name);
        go->transform().SetPosition(at);
        go->transform().SetLocalScale(Engine::Vector3(scale, scale, scale));
        go->AddComponent<MeshFilter>()->SetSharedMesh(RenderSystem::Of(runtime).Primitive(kind));
        auto material = std::make_shared<Material>("Standard");
        material->SetColor(color);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
        return go;
    }

    // Opens the window and builds the scene. If the window cannot be opened it returns false
    // before any object is made, with the reason in `error`.
    bool Open(std::string& error) {
        window = Platform::Window::GameWindow::Open(runtime, {.width = 1280, .height = 720, .vsync = false}, error);
        if (!window)
            return false;
        using namespace Platform::Render;
        Engine::GameObject* eye = Engine::GameObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        // The camera stands at z = -10 and looks towards +z, slightly down, so a smaller z is
        // nearer to it. That is what puts the veil at z = -2 in front of the green box at z = 2.
        eye->transform().SetPosition(Engine::Vector3(0, 2, -10));
        eye->transform().LookAt(Engine::Vector3(0, 0.5f, 0));
        camera = eye->AddComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color(0.55f, 0.75f, 0.95f, 1);
        Prop("Floor", MeshKind::Plane, {0, 0, 0}, Color(0.45f, 0.4f, 0.35f, 1), 1.0f);
        red = Prop("Red", MeshKind::Box, {-3, 0.75f, 0}, Color(0.9f, 0.1f, 0.1f, 1));
        blue = Prop("Blue", MeshKind::Sphere, {3, 0.75f, 0}, Color(0.1f, 0.2f, 0.95f, 1));
        green = Prop("Green", MeshKind::Box, {0, 0.75f, 2}, Color(0.1f, 0.85f, 0.2f, 1));
        // An occluder faded by the see-through look: strength 0.912 with alpha allowed.
        veil = Prop("Veil", MeshKind::Box, {0, 0.75f, -2}, Color(1, 1, 1, 1), 2.0f);
        // Prop gave the veil a material that no other prop shares, so these two settings fade the
        // veil alone.
        auto own = veil->GetComponent<MeshRenderer>()->material();
        own->SetFloat("_DisableAlpha", 0.0f);
        own->SetFloat("_TransParentFX", 0.912f);
        // This one is built by hand and not through Prop, because Prop would add a MeshFilter with
        // a mesh.
        unmeshed = Engine::GameObject::Create("Unmeshed");
        unmeshed->transform().SetPosition(Engine::Vector3(0, 3.5f, 0));
        unmeshed->AddComponent<MeshRenderer>();

        Engine::GameObject* canvas = Engine::GameObject::Create("Canvas");
        canvas->AddComponent<Platform::Ui::Canvas>();
        Engine::GameObject* title = Engine::GameObject::Create("Title", &canvas->transform());
        auto* rt = title->AddComponent<Platform::Ui::RectTransform>();
        // Both anchors sit at the middle of the canvas's top edge, so the -80 below means 80 units
        // down from that edge. Measured from the centre of a 1080 unit high canvas this is 540 -
        // 80 = 460, the value the test gives to Centred.
        rt->anchorMin = rt->anchorMax = Engine::Vector2(0.5f, 1.0f);
        rt->sizeDelta = Engine::Vector2(900, 100);
        rt->anchoredPosition = Engine::Vector2(0, -80);
        auto* label = title->AddComponent<Platform::Ui::Label>();
        label->SetText("Seekers: 1  Hiders: 3");
        label->fontSize = 60;
        label->alignment = Platform::Ui::TextAnchor::MiddleCenter;
        label->color = {0.05f, 0.05f, 0.1f, 1};
        // Thai from the fallback font, marks above and below their consonants.
        Engine::GameObject* thai = Engine::GameObject::Create("Thai", &canvas->transform());
        auto* thaiRect = thai->AddComponent<Platform::Ui::RectTransform>();
        // Anchored to the middle of the bottom edge, so +120 goes upwards: -540 + 120 = -420 from
        // the centre.
        thaiRect->anchorMin = thaiRect->anchorMax = Engine::Vector2(0.5f, 0.0f);
        thaiRect->sizeDelta = Engine::Vector2(900, 100);
        thaiRect->anchoredPosition = Engine::Vector2(0, 120);
        auto* thaiLabel = thai->AddComponent<Platform::Ui::Label>();
        thaiLabel->SetText("ผู้ซ่อนที่เก่งที่สุด");
        thaiLabel->fontSize = 60;
        thaiLabel->alignment = Platform::Ui::TextAnchor::MiddleCenter;
        thaiLabel->color = {0.05f, 0.05f, 0.1f, 1};
        return true;
    }

    // Pixel (from the top left) where a world point shows.
    std::pair<int, int> Pixel(Engine::Vector3 world) const {
        // Screen points count y from the bottom and pictures count rows from the top, hence the
        // flip: a y of 700 becomes row 720 - 1 - 700 = 19. The 720 must match the height given in
        // Open.
        Engine::Vector3 s = camera->WorldToScreenPoint(world);
        return {static_cast<int>(s.x), 720 - 1 - static_cast<int>(s.y)};
    }
};

}  // namespace

TEST(WindowScreenshots, AStageOfPropsIsDrawnThroughTheCameraWithSeeThroughOccluders) {
    Stage stage;
    std::string error;
    ASSERT_TRUE(stage.Open(error)) << error;
    stage.runtime.StepFor(2, 1.0 / 60.0);
    const std::string path = WindowTest::OutputPath("stage.png");
    // The request has to come before the step whose frame it should catch; the picture is expected
    // to be on disk after just one more step.
    stage.window->RequestScreenshot(path);
    stage.runtime.StepFor(1, 1.0 / 60.0);
    ASSERT_TRUE(stage.window->screenshotWritten()) << stage.window->screenshotError();
    Picture p;
    ASSERT_TRUE(p.Load(path, error)) << error;
    ExpectNotBlankOrBlack(p);

    // Averages the 5x5 pixels centred on the point, from x - 2 to x + 2, so that one odd pixel
    // cannot decide a check.
    auto colourAt = [&](Engine::Vector3 world) {
        auto [x, y] = stage.Pixel(world);
        return p.Mean(x - 2, y - 2, 5, 5);
    };
    auto red = colourAt(stage.red->transform().position());
    // The bounds are loose on purpose of shading: 0.9 red is about 229 of 255 at full strength,
    // and anything over 120 passes as long as green stays low.
    EXPECT_GT(red[0], 120);
    EXPECT_LT(red[1], 60);
    auto blue = colourAt(stage.blue->transform().position());
    EXPECT_GT(blue[2], 120);
    EXPECT_LT(blue[0], 60);
    // The green box shows through the white occluder in front of it.
    auto through = colourAt(stage.green->transform().position());
    // A solid white box would give nearly equal red and green here, so a lead of 40 for green can
    // only come from the box behind.
    EXPECT_GT(through[1], through[0] + 40) << "green dominates: the occluder is faded";
    // Sky above the stage.
    auto sky = p.Mean(20, 200, 10, 10);
    // The camera's background has 0.95 blue, about 242 of 255. This sample is also the reference
    // colour for the label checks below.
    EXPECT_GT(sky[2], 180);
    // A renderer without a mesh is a marked magenta box.
    auto marked = colourAt(stage.unmeshed->transform().position());
    EXPECT_GT(marked[0], 100);
    EXPECT_GT(marked[2], 100);
    EXPECT_LT(marked[1], 50);
    // The label's dark text stands over the sky at the top.
    Box title = Centred(0, 540 - 80, 900, 100);
    // The title's rect comes to about 600x66 pixels starting near (340, 20). Glyphs cover only
    // part of it, so more than 500 pixels far from the sky colour are enough.
    EXPECT_GT(p.CountUnlike(title.x, title.y, title.w, title.h, sky, 80), 500);
    Box thai = Centred(0, -540 + 120, 900, 100);
    EXPECT_GT(p.CountUnlike(thai.x, thai.y, thai.w, thai.h, sky, 80), 500) << "the Thai label is drawn";
}

TEST(WindowScreenshots, ABadSizeOrAScreenshotWithoutAWindowIsRefusedClearly) {
    EXPECT_EQ(WindowTest::RunGame("--window 12by7 --frames 1", "bad-size.log"), 2);
    // A headless run has no window to take a picture of, so the arguments are refused with the
    // same exit code 2 as the malformed size.
    EXPECT_EQ(WindowTest::RunGame("--headless --frames 1 --screenshot x.png", "headless-shot.log"), 2);
    // Without a display the game still runs headless, saying why.
    EXPECT_EQ(WindowTest::RunGame("--fast --frames 3 --window 320x200", "no-display.log",
                                  "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"),
              0);
    // The searched text stops inside the bracket, so whatever the game adds after it does not
    // matter.
    EXPECT_NE(WindowTest::ReadText(WindowTest::OutputPath("no-display.log")).find("No window (no display"),
              std::string::npos);
}

// Works on a window in this process. Pushed events only wait in SDL's queue until PumpEvents
// handles them, so each push is followed by a pump before anything is read; no frame is stepped.
TEST(WindowScreenshots, KeysDriveTheMovementAxesAndMinimisingPausesTheGame) {
    Engine::Runtime runtime(nullptr, Engine::RuntimeOptions{.echoLog = false});
    Engine::Runtime::Scope scope(runtime);
    std::string error;
    auto window = Platform::Window::GameWindow::Open(runtime, {.width = 640, .height = 360, .vsync = false}, error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(Engine::Screen::width(), 640) << "the window sets the screen record";
    auto& axes = Platform::Ui::InputAxes::Of(runtime);
    // A key, the axis it should move and the value expected while it is held.
    struct Case {
        int scancode;
        const char* axis;
        float value;
    };
    // Letters and arrows are both tried, and each axis is driven to +1 and to -1.
    for (Case c : {Case{SDL_SCANCODE_W, "Vertical", 1}, Case{SDL_SCANCODE_S, "Vertical", -1},
                   Case{SDL_SCANCODE_A, "Horizontal", -1}, Case{SDL_SCANCODE_RIGHT, "Horizontal", 1},
                   Case{SDL_SCANCODE_UP, "Vertical", 1}}) {
        WindowTest::PushKey(c.scancode, true);
        window->PumpEvents();
        EXPECT_EQ(axes.Get(c.axis), c.value) << c.axis;
        // Releasing the key shows that the axis returns to 0, and it also keeps this key from
        // mixing with the next case, as W still held would with S.
        WindowTest::PushKey(c.scancode, false);
        window->PumpEvents();
        EXPECT_EQ(axes.Get(c.axis), 0.0f) << c.axis << " after the release";
    }
    // A joystick's value stands while no movement key changes.
    axes.Set("Horizontal", 0.5f);
    // Space is no movement key, so pumping its event must leave the 0.5 alone and not rewrite the
    // axis from the keyboard's state.
    WindowTest::PushKey(SDL_SCANCODE_SPACE, true);
    window->PumpEvents();
    EXPECT_EQ(axes.Get("Horizontal"), 0.5f);

    // The three window events build on each other: focus loss must leave the game running, so that
    // the pause seen next comes from minimising, and restoring must then lift that pause.
    WindowTest::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    window->PumpEvents();
    EXPECT_FALSE(runtime.IsPaused()) << "losing focus does not pause";
    WindowTest::PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    window->PumpEvents();
    EXPECT_TRUE(runtime.IsPaused());
    WindowTest::PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    window->PumpEvents();
    EXPECT_FALSE(runtime.IsPaused());
}

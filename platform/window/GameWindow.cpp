/*
 * Opens an SDL2 window with an OpenGL context and ties it to a runtime. Opening builds the window,
 * context and renderers step by step, then registers a render-phase callback that draws and
 * presents each frame; events are pumped separately. The pixel size in the shared state links
 * these paths: size events and the start of each draw refresh it, and the viewport, the renderers
 * and the screenshot use it. Closing starts by removing the callback and also cleans up after an
 * opening that stopped halfway.
 */
#include "platform/window/GameWindow.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Screen.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/GlTextures.h"
#include "platform/window/InputRouter.h"
#include "platform/window/SceneRenderer.h"
#include "platform/window/Screenshot.h"
#include "platform/window/UiRenderer.h"

namespace Korvel::Platform::Window {

struct GameWindow::State {
    explicit State(Engine::Runtime& runtime) : runtime(runtime), input(runtime) {}
    Engine::Runtime& runtime;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoStarted = false;
    InputRouter input;
    std::unique_ptr<GlTextures> textures;
    std::unique_ptr<SceneRenderer> scene;
    std::unique_ptr<UiRenderer> ui;
    ScenePlan scenePlan;
    UiPlan uiPlan;
    // 0 means that no callback is registered, which is how the destructor tells an opening that
    // failed early.
    int phaseToken = 0;
    int pixelWidth = 1, pixelHeight = 1;
    // Set only when minimising itself raised the pause, so that restoring does not lift a pause
    // that came from elsewhere.
    bool pausedByMinimise = false;
    bool followScreenSettings = false;
    std::string screenshotPath;

    // Window size and drawable size differ on high-DPI displays. The input router gets both,
    // because SDL reports mouse positions in window units while the frame is drawn in pixels.
    void ReadSizes() {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &pixelWidth, &pixelHeight);
        input.SetSizes(ww, wh, pixelWidth, pixelHeight);
    }

    // The screen record always tells the size drawn: a resolution the settings chose since the last frame is
    // applied to the window (or, with a fixed size, undone), and the record then takes the window's real size.
    void ApplyScreenSettings() {
        Engine::ScreenState& screen = Engine::ScreenState::Of(runtime);
        // Some window systems resize the window without a size event.
        const int drawnWidth = pixelWidth, drawnHeight = pixelHeight;
        ReadSizes();
        // A size the window system changed on its own is recorded first, so the check below then
        // compares against what the window really has.
        if (pixelWidth != drawnWidth || pixelHeight != drawnHeight)
            screen.SetResolution(pixelWidth, pixelHeight);
        if (screen.width == pixelWidth && screen.height == pixelHeight)
            return;
        // The window takes the chosen size and stays a window: a full-screen switch is left to the desktop, since
        // without a window manager (Xvfb) the switch changes the picture but not the size the window reports.
        if (followScreenSettings) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window, &ww, &wh);
            // The record counts pixels, the window's size screen points.
            const double perPixel = pixelWidth > 0 ? static_cast<double>(ww) / pixelWidth : 1.0;
            // With a 1280-point window drawn at 2560 pixels, perPixel is 0.5, so a chosen width of
            // 1920 pixels asks for 960 points. The height uses the same ratio, and neither side
            // goes below 1.
            SDL_SetWindowSize(window, std::max(1, static_cast<int>(screen.width * perPixel)),
                              std::max(1, static_cast<int>(screen.height * perPixel)));
            // Read back, because the window system may grant a size other than the one asked for.
            ReadSizes();
        }
        screen.SetResolution(pixelWidth, pixelHeight);
    }
};

GameWindow::GameWindow(Engine::Runtime& runtime) : state(std::make_unique<State>(runtime)) {}

// Each step checks that its resource exists, since Open drops a half-built window on any failure.
// The callback goes first because it holds a raw pointer to this window. The renderers and
// textures must go while their context is current, the context before its window, and the video
// subsystem last.
GameWindow::~GameWindow() {
    if (state->phaseToken != 0)
        state->runtime.RemovePhaseCallback(state->phaseToken);
    if (state->context != nullptr) {
        SDL_GL_MakeCurrent(state->window, state->context);
        state->ui.reset();
        state->scene.reset();
        state->textures.reset();
        SDL_GL_DeleteContext(state->context);
    }
    if (state->window != nullptr)
        SDL_DestroyWindow(state->window);
    if (state->videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<GameWindow> GameWindow::Open(Engine::Runtime& runtime, const WindowOptions& options,
                                             std::string& error) {
    // The constructor is private, so std::make_unique cannot reach it. From here on, each early
    // return destroys w and thereby releases whatever was already set up.
    std::unique_ptr<GameWindow> w(new GameWindow(runtime));
    State& s = *w->state;
    // The game keeps its own SIGINT/SIGTERM handling; touches stay touches, and the mouse stays the mouse.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    s.videoStarted = true;
    // SDL falls back to drawing off screen when no display answers; unless asked for, that is no display.
    const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && (asked == nullptr || driver != asked)) {
        error = "no display (SDL found only its '" + driver +
                "' video driver; set DISPLAY, or SDL_VIDEODRIVER=" + driver + " to draw off screen)";
        return nullptr;
    }
    // SDL applies these attributes when the window and context are created, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const int width = options.width > 0 ? options.width : 1280;
    const int height = options.height > 0 ? options.height : 720;
    s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (s.window == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    s.context = SDL_GL_CreateContext(s.window);
    if (s.context == nullptr) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // epoxy reports the version as ten times the major number plus the minor one, so 33 stands for
    // 3.3 and the message splits it back with / 10 and % 10.
    if (epoxy_gl_version() < 33) {
        error = "the OpenGL driver offers version " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10) + ", below 3.3";
        return nullptr;
    }
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    // Creating the context also made it current, which the texture uploads and shader builds here
    // depend on.
    s.textures = std::make_unique<GlTextures>();
    s.scene = std::make_unique<SceneRenderer>();
    s.ui = std::make_unique<UiRenderer>();
    if (!s.scene->Init(error) || !s.ui->Init(error))
        return nullptr;

    s.followScreenSettings = options.followScreenSettings;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(s.window, &ww, &wh);
    SDL_GL_GetDrawableSize(s.window, &s.pixelWidth, &s.pixelHeight);
    s.input.SetSizes(ww, wh, s.pixelWidth, s.pixelHeight);
    Engine::ScreenState& screen = Engine::ScreenState::Of(runtime);
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(s.window), &desktop) == 0 && desktop.w > 0 &&
        desktop.h > 0) {
        screen.nativeWidth = desktop.w;
        screen.nativeHeight = desktop.h;
    }
    screen.SetResolution(s.pixelWidth, s.pixelHeight, false);
    float dpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(s.window), &dpi, nullptr, nullptr) == 0 && dpi > 0)
        screen.dpi = dpi;
    else
        screen.dpi = 96.0f * static_cast<float>(s.pixelWidth) / static_cast<float>(ww > 0 ? ww : 1);

    // The render and UI systems hook into the frame first, so the draw sees this frame's cameras and layout.
    Render::RenderSystem::Of(runtime);
    Ui::UiSystem::Of(runtime);
    // The raw pointer stays valid when the unique_ptr is moved to the caller, since the window
    // object itself does not move.
    GameWindow* self = w.get();
    s.phaseToken = runtime.AddPhaseCallback(Engine::FramePhase::Render, [self] {
        self->Submit();
        self->Present();
    });
    Engine::Log::Info("Window open: " + std::to_string(s.pixelWidth) + "x" + std::to_string(s.pixelHeight) +
                      " pixels, OpenGL " + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " (" +
                      reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ")");
    return w;
}

void GameWindow::PumpEvents() {
    State& s = *state;
    SDL_Event e;
    // Drains the whole queue. A quit request does not stop the loop, so events queued behind it
    // are still handled.
    while (SDL_PollEvent(&e) != 0) {
        if (e.type == SDL_QUIT) {
            s.runtime.Quit();
            continue;
        }
        if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    s.ReadSizes();
                    Engine::ScreenState::Of(s.runtime).SetResolution(s.pixelWidth, s.pixelHeight);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    // If the runtime is already paused, nothing is marked, and the matching
                    // restore leaves that pause in place.
                    if (!s.runtime.IsPaused()) {
                        s.pausedByMinimise = true;
                        s.runtime.SetPaused(true);
                    }
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                // A minimised window may come back maximised, so either event lifts the pause. The
                // flag makes a second one harmless.
                case SDL_WINDOWEVENT_MAXIMIZED:
                    if (s.pausedByMinimise) {
                        s.pausedByMinimise = false;
                        s.runtime.SetPaused(false);
                    }
                    break;
                default:
                    break;
            }
            continue;
        }
        // Only events other than quit and window events get this far; the router decides what to
        // do with them.
        s.input.Handle(e);
    }
}

// Only stores the path; the next Present does the writing. A second request before that frame
// replaces the first, and the previous result is cleared so that it cannot be taken for the new
// one.
void GameWindow::RequestScreenshot(std::string path) {
    state->screenshotPath = std::move(path);
    shotWritten = false;
    shotError.clear();
}

void GameWindow::Submit() {
    State& s = *state;
    // The draw calls below go to whichever context is current, so this window's own is selected
    // first.
    SDL_GL_MakeCurrent(s.window, s.context);
    s.ApplyScreenSettings();
    glViewport(0, 0, s.pixelWidth, s.pixelHeight);
    // glClear obeys the depth mask. If an earlier draw had left depth writes off, the depth buffer
    // would keep the last frame's values.
    glDepthMask(GL_TRUE);
    // Behind every camera (and behind a screen with none): a dark studio blue.
    glClearColor(0.07f, 0.08f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    auto t0 = Clock::now();
    // Built after the screen settings are applied, so the plan and the viewport agree on the size.
    s.scenePlan.Build(s.runtime, s.pixelWidth, s.pixelHeight);
    auto t1 = Clock::now();
    s.scene->Draw(s.scenePlan, *s.textures);
    auto t2 = Clock::now();
    // Laid out again so that what this frame's updates changed (a fade, a screen shown) is drawn this frame.
    Ui::UiSystem::Of(s.runtime).Layout();
    auto t3 = Clock::now();
    s.uiPlan.Build(s.runtime);
    auto t4 = Clock::now();
    s.ui->Draw(s.uiPlan, *s.textures, s.pixelWidth, s.pixelHeight);
    auto t5 = Clock::now();
    // Differences between neighbouring time stamps, in the field order of SubmitTimes. They cover
    // the CPU side only, as the GL may carry out the commands later.
    times = {seconds(t0, t1), seconds(t1, t2), seconds(t2, t3), seconds(t3, t4), seconds(t4, t5)};
}

void GameWindow::Present() {
    State& s = *state;
    if (!s.screenshotPath.empty()) {
        // The path is taken out before writing, so each request is tried once; a failure is logged
        // and kept in shotError, not repeated every frame.
        std::string path = std::move(s.screenshotPath);
        s.screenshotPath.clear();
        shotWritten = WriteFramebufferPng(s.pixelWidth, s.pixelHeight, path, shotError);
        if (shotWritten)
            Engine::Log::Info("Screenshot written to " + path);
        else
            Engine::Log::Error("Screenshot not written: " + shotError);
    }
    // Comes after the screenshot, because the back buffer's contents are undefined once it has
    // been swapped.
    SDL_GL_SwapWindow(s.window);
    // Textures of vanished pages are dropped every 600 frames, about every ten seconds at 60
    // frames per second.
    if (s.runtime.Clock().frameCount % 600 == 0)
        s.textures->Purge();
}

void GameWindow::Finish() {
    glFinish();
}

bool GameWindow::PacesFrames(int framesPerSecond) const {
    // An interval of 0 means that swapping does not wait for the display, so the caller has to
    // pace the frames itself.
    if (SDL_GL_GetSwapInterval() == 0)
        return false;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(state->window), &mode) != 0 || mode.refresh_rate <= 0)
        return false;  // a display that names no rate (a virtual one) may not wait at all
    // The spare 1 absorbs rates rounded to whole numbers. For a target of 60, a display at 60 or
    // 61 Hz paces the frames, while one at 144 Hz does not.
    return mode.refresh_rate <= framesPerSecond + 1;
}

int GameWindow::pixelWidth() const {
    return state->pixelWidth;
}
int GameWindow::pixelHeight() const {
    return state->pixelHeight;
}

}  // namespace Korvel::Platform::Window

#pragma once

#include <memory>
#include <string>

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Platform::Window {

struct WindowOptions {
    int width = 1280;  // in screen points; high-DPI displays give more pixels
    int height = 720;
    std::string title = "Hushling";
    bool vsync = true;
    // Whether the player's resolution setting (the screen record's size) sizes the window; off when the size was
    // asked for explicitly, which then holds.
    bool followScreenSettings = false;
};

// The game's window over one runtime: an SDL2 window with an OpenGL 3.3 core context. It sets the runtime's
// screen record to its size in pixels (and its density), draws every frame in the runtime's render phase (the
// cameras' views of the scene, then the UI on top) and presents it, and turns SDL events into the input records
// the game reads: pointers (mouse as pointer 0, touches from 1) and text into the UI event system, WASD and the
// arrow keys into the "Horizontal" and "Vertical" axes. Minimising raises the application pause and restoring
// lowers it; closing the window quits the runtime. Main thread only; the runtime must outlive the window.
class GameWindow {
public:
    // nullptr with the reason when there is no display or no OpenGL 3.3 core context.
    static std::unique_ptr<GameWindow> Open(Engine::Runtime& runtime, const WindowOptions& options, std::string& error);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Handles the events waiting since the last call (the loop calls it before each step).
    void PumpEvents();

    // The next presented frame is also written to `path` as a PNG.
    void RequestScreenshot(std::string path);
    // True once a requested screenshot is written; the reason it failed otherwise.
    bool screenshotWritten() const { return shotWritten; }
    const std::string& screenshotError() const { return shotError; }

    // The frame's draw: builds the scene's and the UI's draw calls and issues them (the render phase calls this,
    // then Present).
    void Submit();
    // Writes a requested screenshot and shows the frame.
    void Present();
    // True when showing a frame waits for the display (vsync) and the display refreshes no faster than
    // `framesPerSecond`: then each presented frame already takes a frame's time.
    bool PacesFrames(int framesPerSecond) const;
    // Waits for the GL to finish what was submitted (benchmarks).
    void Finish();

    // Seconds the last Submit spent in each of its parts, on the CPU.
    struct SubmitTimes {
        double scenePlan = 0, sceneDraw = 0, uiLayout = 0, uiPlan = 0, uiDraw = 0;
    };
    const SubmitTimes& lastSubmit() const { return times; }

    int pixelWidth() const;
    int pixelHeight() const;

private:
    struct State;
    explicit GameWindow(Engine::Runtime& runtime);
    std::unique_ptr<State> state;
    SubmitTimes times;
    bool shotWritten = false;
    std::string shotError;
};

}  // namespace Korvel::Platform::Window

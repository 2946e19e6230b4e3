/*
 * Reads the game's command line and runs its frame loop. Parsing checks each option by itself,
 * then the combinations, and keeps script files as text already known to parse. The run builds a
 * clock, a runtime, optional script objects and an optional window, in that order, then starts
 * loading the boot scene and steps frames until something asks the runtime to quit. Signals, the
 * frame budget, a failed boot scene and a script's quit step all end in the same Quit call, so
 * cleanup after the loop happens in one place. The exit code gathers boot, script and screenshot
 * failures.
 */
#include "GameLoop.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/devtools/input/ScriptedInputSource.h"
#include "game/devtools/script/ScriptedRun.h"
#include "platform/audio/AudioEngine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/window/GameWindow.h"
#include "platform/window/SdlAudioOutput.h"

namespace Korvel::Hushling::App {

namespace {
// The handler can interrupt the loop at any point, so it does nothing but set this flag;
// RunGameLoop looks at it once a frame.
std::atomic<bool> stopRequested = false;
void OnSignal(int) {
    stopRequested = true;
}
// Used while the runtime's target frame rate is zero or negative.
constexpr int DefaultFrameRate = 60;
}  // namespace

// Options may come in any order and a repeated one replaces the earlier value, so rules that
// involve two options wait until the loop has seen them all.
std::optional<GameLoopOptions> ParseGameLoopOptions(const std::vector<std::string>& args, std::string& error) {
    GameLoopOptions options;
    // The whole text of a script file named by `flag`, read when the options are.
    auto readScript = [&](const char* flag, const std::string& path, std::string& text) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        // Tests the file, not the string stream: an empty file puts only the stream in a failed
        // state, and passes here as empty text.
        if (!file) {
            error = std::string(flag) + ": cannot read '" + path + "'";
            return false;
        }
        text = content.str();
        return true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i to the value so the outer loop skips it; call it once per option. The pointer
        // refers into args, and the next argument is taken even when it looks like an option.
        auto value = [&](const char* flag) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = std::string(flag) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--headless") {
            options.headless = true;
        } else if (a == "--fast") {
            options.fast = true;
        } else if (a == "--frames") {
            const std::string* v = value("--frames");
            if (v == nullptr)
                return std::nullopt;
            try {
                size_t used = 0;
                long n = std::stol(*v, &used);
                // stol stops quietly at the first character that is no digit: "12abc" gives 12
                // with used at 2 of 5 characters. The throw sends that case and negative numbers
                // to the same handler as stol's own failures.
                if (used != v->size() || n < 0)
                    throw std::invalid_argument(*v);
                options.frames = n;
            } catch (const std::exception&) {
                error = "--frames needs a whole number of frames, not '" + *v + "'";
                return std::nullopt;
            }
        } else if (a == "--data") {
            const std::string* v = value("--data");
            if (v == nullptr)
                return std::nullopt;
            options.dataDirectory = *v;
        } else if (a == "--services") {
            const std::string* v = value("--services");
            if (v == nullptr)
                return std::nullopt;
            options.servicesAddress = *v;
        } else if (a == "--screenshot") {
            const std::string* v = value("--screenshot");
            if (v == nullptr)
                return std::nullopt;
            options.screenshotPath = *v;
        } else if (a == "--window") {
            const std::string* v = value("--window");
            if (v == nullptr)
                return std::nullopt;
            int w = 0, h = 0;
            char tail = 0;
            // The extra %c catches trailing text: "1280x720" fills two fields and passes,
            // "1280x720p" fills three and "1280" only one, so both are refused.
            if (std::sscanf(v->c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 16384 || h > 16384) {
                error = "--window needs a size like 1280x720, not '" + *v + "'";
                return std::nullopt;
            }
            options.windowWidth = w;
            options.windowHeight = h;
            options.windowSizeGiven = true;
        } else if (a == "--input-script") {
            const std::string* v = value("--input-script");
            std::string text;
            if (v == nullptr || !readScript("--input-script", *v, text))
                return std::nullopt;
            // Parsed only to report mistakes before anything starts. The options keep the text,
            // and RunGameLoop parses it again.
            Hushling::DevTools::InputScript script;
            std::string why;
            if (!Hushling::DevTools::InputScript::TryParse(text, script, why)) {
                error = "--input-script: '" + *v + "' is no script of match steps: " + why;
                return std::nullopt;
            }
            options.inputScript = std::move(text);
        } else if (a == "--script") {
            const std::string* v = value("--script");
            std::string text;
            if (v == nullptr || !readScript("--script", *v, text))
                return std::nullopt;
            Hushling::DevTools::RunScript script;
            std::string why;
            if (!Hushling::DevTools::RunScript::TryParse(text, script, why)) {
                error = "--script: '" + *v + "': " + why;
                return std::nullopt;
            }
            options.runScript = std::move(text);
        } else if (a == "--report") {
            const std::string* v = value("--report");
            if (v == nullptr)
                return std::nullopt;
            options.reportPath = *v;
        } else if (a == "--scene") {
            const std::string* v = value("--scene");
            if (v == nullptr)
                return std::nullopt;
            options.bootScene = *v;
        } else {
            error = "unknown option '" + a +
                    "' (options: --headless, --frames N, --data DIR, --fast, --scene NAME, --services URL, "
                    "--window WxH, --screenshot FILE, --input-script FILE, --script FILE, --report FILE)";
            return std::nullopt;
        }
    }
    if (!options.runScript.empty() && !options.inputScript.empty()) {
        error = "--script FILE holds the match steps itself: give it or --input-script FILE, not both";
        return std::nullopt;
    }
    // A picture needs a window and a known frame to take it on: --frames 1 or more, or a script.
    // So --screenshot with --frames 0 and no script is refused, and with --headless it is refused
    // in any case.
    if (!options.screenshotPath.empty() &&
        (options.headless || (options.runScript.empty() && (!options.frames || *options.frames < 1)))) {
        error = "--screenshot FILE needs the window and --frames N (the last frame is written) or --script FILE "
                "(the frame its quit step is reached on)";
        return std::nullopt;
    }
    return options;
}

int RunGameLoop(const GameLoopOptions& options) {
    using Engine::Runtime;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::shared_ptr<Engine::ClockSource> clock;
    // Set only with --fast, where it is the same object as clock, so advancing it moves the
    // runtime's time. The loop also tests it to know that it must not wait.
    std::shared_ptr<Engine::ManualClock> simulated;
    if (options.fast) {
        simulated = std::make_shared<Engine::ManualClock>();
        clock = simulated;
    } else {
        clock = std::make_shared<Engine::RealClock>();
    }
    Engine::RuntimeOptions runtimeOptions;
    runtimeOptions.dataDirectory = options.dataDirectory;
    Runtime runtime(clock, runtimeOptions);
    // Opened before any game object is created, since Create is given no runtime. Declared after
    // the runtime, it also ends before the runtime is destroyed.
    Runtime::Scope scope(runtime);
    if (!options.inputScript.empty()) {
        Hushling::DevTools::InputScript script;
        std::string why;
        // The result is not checked because ParseGameLoopOptions already accepted this text;
        // options built in another way must hold a script that parses.
        Hushling::DevTools::InputScript::TryParse(options.inputScript, script, why);
        // Kept across scene loads: the source plays its steps in every match.
        Engine::GameObject* holder = Engine::GameObject::Create("ScriptedInput");
        Engine::Object::DontDestroyOnLoad(holder);
        holder->AddComponent<Hushling::DevTools::ScriptedInputSource>()->SetScript(std::move(script));
    }
    // A run with a script or a report follows the game's flow from the first frame, across scene loads.
    auto runOutcome = std::make_shared<Hushling::DevTools::RunOutcome>();
    // With --frames the picture is of the last budgeted frame instead, so this holds only when the
    // script alone decides the end. The outcome object is shared with the scripted run:
    // programQuits tells it that this loop does the quitting, and quitDue brings the moment back.
    const bool pictureAtQuit = !options.screenshotPath.empty() && !options.runScript.empty() && !options.frames;
    runOutcome->programQuits = pictureAtQuit;
    if (!options.runScript.empty() || !options.reportPath.empty()) {
        Hushling::DevTools::RunScript script;
        std::string why;
        // With --report alone the script stays empty and the run is still added, to write the
        // report.
        if (!options.runScript.empty())
            Hushling::DevTools::RunScript::TryParse(options.runScript, script, why);
        Engine::GameObject* holder = Engine::GameObject::Create("ScriptedRun");
        Engine::Object::DontDestroyOnLoad(holder);
        holder->AddComponent<Hushling::DevTools::ScriptedRun>()->Begin(std::move(script), options.reportPath,
                                                                       runOutcome);
    }
    std::unique_ptr<Platform::Window::GameWindow> window;
    if (!options.headless) {
        std::string why;
        Platform::Window::WindowOptions windowOptions;
        windowOptions.width = options.windowWidth;
        windowOptions.height = options.windowHeight;
        // A size given with --window wins over the game's own screen settings.
        windowOptions.followScreenSettings = !options.windowSizeGiven;
        window = Platform::Window::GameWindow::Open(runtime, windowOptions, why);
        // A missing window or sound device is only a warning, and the game goes on without it.
        // Sound is tried only once a window is open.
        if (!window) {
            Engine::Log::Warning("No window (" + why + "): running headless");
        } else if (auto speaker = Platform::Window::SdlAudioOutput::Open(why)) {
            Platform::Audio::AudioEngine::Of(runtime).SetOutput(speaker);
        } else {
            Engine::Log::Warning("No sound (" + why + "): the mixer stays silent");
        }
    }
    // Past this point a screenshot path implies a window, which the check after the loop relies on
    // when it uses the pointer untested.
    if (!options.screenshotPath.empty() && !window) {
        Engine::Log::Error("No window to take the screenshot from");
        return 1;
    }

    // Only starts the load; the result is picked up in the loop after a Step.
    auto boot = runtime.Scenes().LoadSceneAsync(options.bootScene);
    int exitCode = 0;
    long frame = 0;
    auto next = std::chrono::steady_clock::now();
    while (!runtime.IsQuitting()) {
        // The frame's input; closing the window quits.
        if (window)
            window->PumpEvents();
        if (stopRequested)
            runtime.Quit();
        if (options.frames && frame >= *options.frames)
            runtime.Quit();
        // Checked again so that a stop found just above doesn't run one more frame. With --frames
        // 0 the loop leaves here without a single Step.
        if (runtime.IsQuitting())
            break;
        // Read anew each frame, so a change of the target rate takes effect on the next one.
        int fps = runtime.targetFrameRate > 0 ? runtime.targetFrameRate : DefaultFrameRate;
        if (simulated)
            simulated->Advance(1.0 / fps);
        // Requested before the Step that makes the frame: with --frames 3 this happens while frame
        // is 2, ahead of the third and last Step.
        if (window && !options.screenshotPath.empty() && options.frames && frame + 1 == *options.frames)
            window->RequestScreenshot(options.screenshotPath);
        // Copied before Step so that the request and the Quit below belong to the same frame. If
        // the flag is raised during a Step, the next pass steps one more frame, takes the picture
        // of it and then quits.
        const bool quitAfterFrame = runOutcome->quitDue;
        if (quitAfterFrame && window)
            window->RequestScreenshot(options.screenshotPath);
        runtime.Step();
        ++frame;
        if (quitAfterFrame)
            runtime.Quit();
        // Handled once: dropping the handle keeps later frames from testing it again.
        if (boot && boot->isDone()) {
            if (boot->failed()) {
                Engine::Log::Error("Could not load the boot scene '" + options.bootScene + "'");
                exitCode = 1;
                runtime.Quit();
            }
            boot.reset();
        }
        if (options.frames && frame >= *options.frames)
            continue;  // the budget is spent: quit without waiting out a frame period
        // A window showing frames in step with the display paces the loop itself.
        const bool displayPaces = window && window->PacesFrames(fps);
        if (!simulated && !displayPaces) {
            // The deadline grows by a fixed period, 16,666,666 ns at 60 fps, instead of being
            // counted from now, so a sleep that ends late shortens the next wait and the delay
            // doesn't add up.
            next += std::chrono::nanoseconds(1000000000LL / fps);
            auto now = std::chrono::steady_clock::now();
            if (next > now)
                std::this_thread::sleep_until(next);
            else
                next = now;  // running late: don't try to catch up with a burst of frames
        } else {
            // Keeps the deadline current while something else sets the pace, so that a return to
            // sleeping starts from the present.
            next = std::chrono::steady_clock::now();
        }
    }
    Engine::Log::Info("Hushling stopped after " + std::to_string(frame) + " frames");
    if (runOutcome->failed && exitCode == 0)
        exitCode = 1;
    if (!options.screenshotPath.empty() && !window->screenshotWritten() && exitCode == 0) {
        // An empty error text means no write was reported as failed, so the log says why the frame
        // was never reached. Either way the exit code becomes 1.
        if (window->screenshotError().empty()) {
            if (options.frames)
                Engine::Log::Error("The game stopped before frame " + std::to_string(*options.frames) +
                                   ": no screenshot written");
            else
                Engine::Log::Error("The script did not reach its quit step: no screenshot written");
        }
        exitCode = 1;
    }
    // The mixer lets go of the device before the window closes the display.
    Platform::Audio::AudioEngine::Of(runtime).SetOutput(nullptr);
    window.reset();
    return exitCode;
}

}  // namespace Korvel::Hushling::App

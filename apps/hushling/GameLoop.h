#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Korvel::Hushling::App {

struct GameLoopOptions {
    bool headless = false;
    // Frames to run before quitting; nullopt runs until the game quits (or SIGINT/SIGTERM).
    std::optional<long> frames;
    std::string dataDirectory;
    // Step on a simulated clock (1/target seconds a frame) without waiting for real time.
    bool fast = false;
    std::string bootScene = "InitialLoading";
    // "http(s)://host:port" of the local service stack; "" keeps the deployment document's.
    std::string servicesAddress;
    // Window size in screen points (--window WxH).
    int windowWidth = 1280;
    int windowHeight = 720;
    bool windowSizeGiven = false;
    // A PNG of the last of --frames frames, or with --script of the frame its "quit" step is reached on, is written
    // here (needs the window).
    std::string screenshotPath;
    // The match steps of --input-script FILE (checked when the options are read), played for this client's player.
    std::string inputScript;
    // The text of --script FILE (checked when the options are read): the flow and match steps of a headless run.
    std::string runScript;
    // JSON lines of what happens (--report FILE).
    std::string reportPath;
};

// Parses the command line; on failure returns nullopt and writes the reason to `error`.
std::optional<GameLoopOptions> ParseGameLoopOptions(const std::vector<std::string>& args, std::string& error);

// Runs the game until it quits or the frame budget is spent; returns the process exit code.
int RunGameLoop(const GameLoopOptions& options);

}  // namespace Korvel::Hushling::App

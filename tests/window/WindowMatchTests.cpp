// A match in progress in the real window: the service stack program and a headless partner play a quick match
// with a windowed game program driven by a run script, which pictures the frame its script quits on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"

// POSIX leaves it to the program to declare this variable; Program reads it to pass the test's own
// environment on.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// A program started with its output in a file and environment values of its own; killed when dropped.
class Program {
public:
    // The first argument must be the path of the program, since posix_spawn does not search PATH.
    // The arguments are taken by value because argv needs writable strings.
    Program(std::vector<std::string> args, const fs::path& output, std::vector<std::string> extraEnvironment) {
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
            environment.emplace_back(*e);
        for (auto& e : extraEnvironment)
            environment.push_back(std::move(e));
        // These hold pointers into the strings above, so both string vectors must be complete
        // before this point and live until the spawn. A null pointer ends each list.
        std::vector<char*> envp, argv;
        for (auto& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The order matters: output is first sent to the file, then errors are made a copy of it,
        // so both end up in the same file.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // A failed start leaves pid at -1: Running then returns false, Code stays -1 and the
        // destructor has nothing to stop.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid > 0 && !ended) {
            ::kill(pid, SIGTERM);
            // Allows 100 waits of 20 ms, about two seconds, for the program to end by itself
            // before it is killed. The wait that follows the kill collects the process so that no
            // zombie stays behind.
            for (int i = 0; i < 100 && Running(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (Running())
                ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // A copy would stop the same process a second time, which is why the clients are held by
    // pointer.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Asks without blocking. The system hands out an exit status only once, so the call that
    // receives it stores the result, and later calls answer from `ended`.
    bool Running() {
        if (pid <= 0 || ended)
            return false;
        int raw = 0;
        if (::waitpid(pid, &raw, WNOHANG) == pid) {
            ended = true;
            // A program ended by a signal has no exit status and reports -1, the same as one that
            // never started.
            code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        return !ended;
    }
    // Has the exit code only after Running has returned false.
    int Code() const { return code; }

private:
    pid_t pid = -1;
    bool ended = false;
    int code = -1;
};

// Both players share the steps up to the start of the match; `end` holds the steps by which they
// differ. The seeds 1 and 2 keep the two from wandering alike.
Json Script(bool host, const Json& end) {
    Json steps = Json::array({{{"step", "signIn"}, {"name", host ? "Host" : "Window"}},
                              {{"step", "quickMatch"}, {"timeout", 60}},
                              {{"step", "ready"}},
                              {{"step", "start"}, {"players", 2}, {"timeout", 60}}});
    for (const auto& step : end)
        steps.push_back(step);
    return {{"steps", steps}, {"match", Json::array({{{"step", "wander"}, {"seed", host ? 1 : 2}, {"seconds", 60}}})}};
}

}  // namespace

TEST(WindowScreenshots, AScriptedMatchInProgressIsDrawnInTheWindow) {
    const fs::path folder = WindowTest::OutputPath("match");
    // Results of an earlier run must go, or an old report or picture could pass for a new one.
    fs::remove_all(folder);
    fs::create_directories(folder / "stack");
    std::ifstream in(fs::path(HUSHLING_REPOSITORY_DATA) / "hushling-gamedata.json");
    Json data = Json::parse(in);
    // With minimum and maximum both at 2 the room is full once the two clients have joined, which
    // fits the two players their scripts start with.
    data["game_info"]["max_player_per_room"] = 2;
    data["game_info"]["min_player_per_room"] = 2;
    data["game_info"]["start_match_countdown_duration"] = 1.0;
    // Only the named phases are replaced; the rest of the configuration stays as read.
    data["gameplay_phase_config"].update({{"phase_pre_day1", 2}, {"phase_play_day1", 30}, {"phase_pre_night1", 2},
                                          {"phase_play_night1", 5}, {"phase_play_day2", 5}, {"phase_transition", 1}});
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the services start.
    std::ofstream(folder / "stack" / "hushling-gamedata.json") << data.dump();

    // Declared before the clients and so destroyed after them: the services outlast the programs
    // that use them.
    Program stack({HUSHLING_SERVICES_PROGRAM}, folder / "stack" / "out.txt",
                  {"HUSHLING_DATA=" + (folder / "stack").string()});
    std::string address;
    const std::regex line("services (http://127\\.0\\.0\\.1:[0-9]+)");
    // Reads the output again every 50 ms until the services have printed where they listen, for at
    // most 20 seconds. The port is not known beforehand, so the clients get the address from this
    // line.
    for (auto until = Clock::now() + std::chrono::seconds(20); address.empty() && Clock::now() < until;) {
        std::smatch found;
        const std::string out = WindowTest::ReadText((folder / "stack" / "out.txt").string());
        if (std::regex_search(out, found, line))
            address = found[1];
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(address.empty()) << WindowTest::ReadText((folder / "stack" / "out.txt").string());

    // Two players, each with its own stored guest; the windowed one quits two seconds into the first day.
    std::vector<std::unique_ptr<Program>> clients;
    const fs::path picture = folder / "match.png";
    for (int i = 0; i < 2; ++i) {
        const fs::path home = folder / ("client-" + std::to_string(i));
        fs::create_directories(home / "home");
        // Client 0 is the headless host and client 1 the windowed player.
        const bool windowed = i == 1;
        // The windowed client waits for state 4 and two seconds more before it quits. Its partner
        // stays until the match ends, so that the match does not lose it before the picture is
        // taken.
        const Json end = windowed ? Json::array({{{"step", "waitFor"}, {"event", "gameplayState"}, {"state", 4},
                                                  {"timeout", 90}},
                                                 {{"step", "wait"}, {"seconds", 2}},
                                                 {{"step", "quit"}}})
                                  : Json::array({{{"step", "waitFor"}, {"event", "matchEnd"}, {"timeout", 120}},
                                                 {{"step", "quit"}}});
        std::ofstream(home / "script.json") << Script(!windowed, end).dump(2);
        std::vector<std::string> args{HUSHLING_PROGRAM, "--data", HUSHLING_REPOSITORY_DATA, "--services", address,
                                      "--script", (home / "script.json").string(), "--report",
                                      (home / "report.jsonl").string()};
        if (windowed) {
            args.insert(args.end(), {"--window", "1280x720", "--screenshot", picture.string()});
        } else {
            args.push_back("--headless");
        }
        // The script was written and closed above, since the program can start reading it at once.
        // Each client has its own sound file and log as well, so they do not overwrite each
        // other's.
        clients.push_back(std::make_unique<Program>(
            args, home / "log.txt",
            std::vector<std::string>{"XDG_DATA_HOME=" + (home / "home").string(),
                                     "SDL_DISKAUDIOFILE=" + (home / "sound.f32").string()}));
    }
    auto& window = *clients[1];
    // Running also collects the exit status, so the check of Code below depends on this loop. The
    // headless client is not waited for; it is stopped when `clients` goes out of scope.
    for (auto until = Clock::now() + std::chrono::seconds(150); window.Running() && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(window.Running()) << "the windowed client never quit";
    // Read before the checks so that a failure can show what the script did.
    const std::string report = WindowTest::ReadText((folder / "client-1" / "report.jsonl").string());
    ASSERT_EQ(window.Code(), 0) << report << WindowTest::ReadText((folder / "client-1" / "log.txt").string());
    EXPECT_NE(report.find("\"matchStarted\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"state\":4"), std::string::npos) << report;

    WindowTest::Picture p;
    std::string error;
    ASSERT_TRUE(p.Load(picture.string(), error)) << error;
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 720);
    WindowTest::ExpectNotBlankOrBlack(p);
    // The stage through the player's camera: its ground (green) covers a good part of the picture, and the
    // obstacles and characters on it give many colours.
    long ground = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const unsigned char* c = p.At(x, y);
            // Green must lead both red and blue by more than 30: (60, 120, 50) counts, the greyer
            // (100, 120, 90) does not.
            ground += c[1] > c[0] + 30 && c[1] > c[2] + 30;
        }
    // A twentieth of 1280 * 720 is 46080 pixels, so ground must cover more than 5 % of the
    // picture.
    EXPECT_GT(ground, static_cast<long>(p.width) * p.height / 20) << "no ground in sight";
    // Ground alone could pass the check above; more than 20 colours show that something else is
    // drawn with it.
    EXPECT_GT(p.DistinctColours(), 20);
    std::cout << "match picture: " << picture << "\n";
}

// `hushling --input-script FILE`: the steps are checked before the game starts, and a script it cannot play is
// refused with a message naming the file and the fault.
#ifdef HUSHLING_GAME_PROGRAM

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

struct GameRun {
    int exitCode = -1;
    std::string output;
};

// The command goes through a shell, so `arguments` is split at spaces and several options fit in
// one string. Error output is merged into the normal output, which lets the tests search both at
// once.
GameRun RunGame(const std::string& arguments) {
    GameRun run;
    const std::string command = std::string(HUSHLING_GAME_PROGRAM) + " --headless --fast --data " +
                                HUSHLING_DATA_DIR + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> chunk{};
    // Reads to the end of the output before pclose waits for the program. The chunk has no
    // terminating zero, so the count is passed along.
    for (size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
        run.output.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string WriteScript(const std::string& name, const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() / ("hushling-" + name + ".json");
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is handed to the game. The same name overwrites the earlier file.
    std::ofstream(path) << text;
    return path.string();
}

TEST(InputScriptOption, AScriptOfMatchStepsIsPlayedAndOneThatCannotBeIsRefusedByName) {
    const GameRun good = RunGame("--frames 5 --input-script " +
                             WriteScript("good", R"({"players": {"player1": [{"step": "walk", "direction": [1, 0],
                                                                               "seconds": 1}]}})"));
    EXPECT_EQ(good.exitCode, 0) << good.output;

    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    // The scripts are written while this array is built, before the first refused run. The rows
    // fail at different stages: a step name, the parsing, and opening the file.
    const Case cases[] = {
        {"unknown step", WriteScript("unknown", R"({"players": {"player1": [{"step": "fly"}]}})"),
         "unknown step \"fly\""},
        {"not JSON", WriteScript("broken", "{\"players\": ["), "is no script of match steps"},
        {"missing file", "/nonexistent/hushling-script.json", "cannot read"},
    };
    for (const Case& c : cases) {
        const GameRun run = RunGame("--frames 5 --input-script " + c.path);
        // Exit code 2 tells a refusal from a normal end (0) and from a crash or failed start (-1).
        EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.path), std::string::npos) << c.name << ": " << run.output;
    }
}

}  // namespace

#endif

// Matches between separate processes: the service stack program and four headless game programs, each driven by
// a run script and writing a report, over real UDP and HTTP on this machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/lobby/process/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

using ChildProcess::Process;

// A report's lines up to its run's end ("done"): what a quit in the middle of a load raises comes after it.
std::vector<Json> ReadReport(const fs::path& path) {
    std::vector<Json> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Parsing with exceptions off turns a broken line into a discarded value. Reports are also
        // read while their clients are still writing, so the last line can be incomplete; it is
        // skipped now and read whole the next time.
        Json record = Json::parse(line, nullptr, false);
        if (record.is_discarded())
            continue;
        lines.push_back(std::move(record));
        if (lines.back().value("event", "") == "done")
            break;
    }
    return lines;
}

// A file that cannot be opened gives an empty string, so callers may poll for output that has not
// been written yet.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stack program and the game clients of one test, in a folder of their own.
class ProcessMatch {
public:
    // Gives the stack its own game data, starts it and waits up to ten seconds for the address it
    // prints. If none appears, `address` stays empty, and the tests assert on that before they
    // start a client.
    explicit ProcessMatch(const std::string& name, const std::function<void(Json& gameData)>& adjust) {
        // The process id keeps test runs side by side apart. Anything an earlier run left under
        // the same name is removed first.
        folder = fs::temp_directory_path() / ("hushling-process-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "stack");
        std::ifstream in(fs::path(HUSHLING_DATA_DIR) / "hushling-gamedata.json");
        Json data = Json::parse(in);
        // Set before `adjust` runs, so a test can still override these values.
        data["game_info"]["max_player_per_room"] = 4;
        data["game_info"]["min_player_per_room"] = 2;
        data["game_info"]["start_match_countdown_duration"] = 2.0;
        adjust(data);
        // The temporary stream is destroyed at the end of this statement, so the file is complete
        // and closed before the stack starts to read it.
        std::ofstream(folder / "stack" / "hushling-gamedata.json") << data.dump();
        // The stack's game data comes from its HUSHLING_DATA; room connections that fall silent drop sooner.
        stack = std::make_unique<Process>(std::vector<std::string>{HUSHLING_SERVICES_PROGRAM},
                                          folder / "stack" / "out.txt",
                                          std::vector<std::pair<std::string, std::string>>{
                                              {"HUSHLING_DATA", (folder / "stack").string()}});
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        std::smatch found;
        const std::regex line("services (http://127\\.0\\.0\\.1:[0-9]+)");
        // Also ends when the stack exits early, so a failed start does not use up the whole ten
        // seconds.
        while (Clock::now() < deadline && address.empty() && stack->Running()) {
            const std::string out = ReadText(folder / "stack" / "out.txt");
            if (std::regex_search(out, found, line))
                address = found[1];
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~ProcessMatch() {
        // Clients go first, so none of them is left running without its services. The stack then
        // gets 100 waits of 20 ms, about two seconds, to end after SIGTERM before reset kills it.
        clients.clear();
        if (stack) {
            stack->Terminate();
            for (int i = 0; i < 100 && stack->Running(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stack.reset();
        // After a failure the folder stays, with the scripts, logs and reports needed to find the
        // cause.
        if (!::testing::Test::HasFailure()) {
            std::error_code quiet;
            fs::remove_all(folder, quiet);
        }
    }

    fs::path Report(int i) const { return folder / ("client-" + std::to_string(i)) / "report.jsonl"; }
    std::string Log(int i) const {
        const std::string text = ReadText(folder / ("client-" + std::to_string(i)) / "log.txt");
        return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
    }

    // Processes are appended to `clients`, while folders are named by `i`. Clients must therefore
    // be started in the order 0, 1, 2 and so on, or clients[i] and Report(i) would belong to
    // different programs.
    void Start(int i, const Json& script) {
        const fs::path home = folder / ("client-" + std::to_string(i));
        // A data home for each client keeps whatever the programs save there from being shared
        // between them.
        fs::create_directories(home / "home");
        std::ofstream(home / "script.json") << script.dump(2);
        clients.push_back(std::make_unique<Process>(
            std::vector<std::string>{HUSHLING_GAME_PROGRAM, "--headless", "--services", address, "--script",
                                     (home / "script.json").string(), "--report", Report(i).string()},
            home / "log.txt",
            std::vector<std::pair<std::string, std::string>>{{"XDG_DATA_HOME", (home / "home").string()}}));
    }

    // Waits until every client has ended or `seconds` passed; true when all ended.
    bool WaitAll(double seconds, const std::function<void()>& meanwhile = {}) {
        // `meanwhile` runs about every 50 ms for as long as a client is running, on the test's own
        // thread, so it can use `clients` without a lock. After a time-out the remaining clients
        // keep running until the destructor kills them.
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            bool running = false;
            for (auto& c : clients)
                running = running || c->Running();
            if (!running)
                return true;
            if (meanwhile)
                meanwhile();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    fs::path folder;
    std::string address;
    std::unique_ptr<Process> stack;
    std::vector<std::unique_ptr<Process>> clients;
};

// The values a report gives for `event`, field `field`.
std::vector<Json> Values(const std::vector<Json>& report, const std::string& event, const std::string& field) {
    // The order of the report is kept, so front() is the first value reported and back() the
    // latest. Lines without the field are passed over.
    std::vector<Json> values;
    for (const auto& line : report)
        if (line.value("event", "") == event && line.contains(field))
            values.push_back(line[field]);
    return values;
}

// Builds the script of one client: `steps` for the run and `match` for what it does during play,
// empty unless given.
Json Steps(std::initializer_list<Json> steps, Json match = Json::array()) {
    return Json{{"steps", Json(steps)}, {"match", std::move(match)}};
}

// One client creates a private room; the other three read its code from its report and join; all four reach the
// room and the host's start brings every one of them into the same match.
TEST(MultiProcessMatch, FourProcessesJoinAPrivateRoomByItsCodeAndStart) {
    ProcessMatch match("private", [](Json&) {});
    ASSERT_FALSE(match.address.empty()) << ReadText(match.folder / "stack" / "out.txt");
    // The JSON library reads a brace list of pairs that begin with a string as an object and other
    // lists as an array, so this is an array of step objects. Host and guests all get it after
    // their own first steps.
    const Json tail = {{{"step", "ready"}},
                       {{"step", "start"}, {"players", 4}},
                       {{"step", "waitFor"}, {"event", "matchStarted"}, {"timeout", 30}},
                       {{"step", "waitFor"}, {"event", "gameplay"}, {"timeout", 30}},
                       {{"step", "quit"}}};
    Json host = Steps({{{"step", "signIn"}, {"name", "Host"}}, {{"step", "createRoom"}, {"private", true}}});
    for (const auto& s : tail)
        host["steps"].push_back(s);
    match.Start(0, host);
    for (int i = 1; i < 4; ++i) {
        // The room code does not exist yet when this script is written, so the guest is given the
        // path of the host's report to read it from.
        Json guest = Steps({{{"step", "signIn"}, {"name", "Guest" + std::to_string(i)}},
                            {{"step", "joinRoom"}, {"fromReport", match.Report(0).string()}}});
        for (const auto& s : tail)
            guest["steps"].push_back(s);
        match.Start(i, guest);
    }
    ASSERT_TRUE(match.WaitAll(40)) << match.Log(0);
    // Each client adds its value to these sets, so a size of 1 at the end means that all four
    // agree.
    std::set<std::string> codes, matchIds;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        EXPECT_EQ(match.clients[i]->ExitCode(), 0) << match.Log(i);
        const auto report = ReadReport(match.Report(i));
        const auto rooms = Values(report, "room", "code");
        ASSERT_FALSE(rooms.empty()) << match.Log(i);
        codes.insert(rooms.front().get<std::string>());
        EXPECT_EQ(Values(report, "room", "private").front(), true);
        const auto stages = Values(report, "matchStarted", "stage");
        ASSERT_EQ(stages.size(), 1u);
        EXPECT_EQ(stages.front(), "random_stage_2x3");
        matchIds.insert(Values(report, "matchStarted", "matchId").front().get<std::string>());
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(Values(report, "error", "code").empty()) << Values(report, "error", "code").front();
        // The first value is compared because the role can move to another client later, when the
        // match starts.
        EXPECT_EQ(Values(report, "master", "master").front(), i == 0) << "the creator is the room's first master";
    }
    EXPECT_EQ(codes.size(), 1u) << "one room";
    EXPECT_EQ(matchIds.size(), 1u) << "one match, started by the backend";
    // Four empty ids would also make a set of size 1, so the id itself has to be checked too.
    EXPECT_FALSE(matchIds.begin()->empty());
}

// Four processes quick-match and play a short match of wandering players; once it is under way the current master
// is killed (kill -9), and the other three carry the match on to its validated result and its end.
TEST(MultiProcessMatch, AQuickMatchOutlivesItsMasterBeingKilled) {
    ProcessMatch match("quick", [](Json& data) {
        // Short phases bring the match to its end within the 60 second wait in the scripts. The
        // update replaces the listed keys and keeps the others of the section.
        data["gameplay_phase_config"].update({{"phase_pre_day1", 2}, {"phase_play_day1", 6}, {"phase_pre_night1", 2},
                                              {"phase_play_night1", 3}, {"phase_play_day2", 3}, {"phase_transition", 1},
                                              {"finish_gameplay_duration", 1.0}});
    });
    ASSERT_FALSE(match.address.empty()) << ReadText(match.folder / "stack" / "out.txt");
    // All four get the same script apart from name and seed, since nobody knows beforehand who
    // will be master. Wandering is set to 120 seconds, longer than the 60 second wait for the end,
    // so the players do not stop early.
    for (int i = 0; i < 4; ++i)
        match.Start(i, Steps({{{"step", "signIn"}, {"name", "Quick" + std::to_string(i)}},
                              {{"step", "quickMatch"}, {"timeout", 30}},
                              {{"step", "ready"}},
                              {{"step", "start"}, {"players", 4}},
                              {{"step", "waitFor"}, {"event", "matchStarted"}, {"timeout", 30}},
                              {{"step", "waitFor"}, {"event", "matchEnd"}, {"timeout", 60}},
                              {{"step", "quit"}}},
                             Json::array({{{"step", "wander"}, {"seed", i + 1}, {"seconds", 120}}})));
    // The master while the match plays (after the hand-over to the first seeker): the last master line of its
    // report says so, and every client has reached the first day.
    int killed = -1;
    // Called in each round of WaitAll. It reads all reports afresh and returns at once if any
    // client has not yet reported state 4, so the kill comes neither before the hand-over nor
    // while a client is still loading. Once `killed` is set it does nothing more.
    auto killTheMaster = [&] {
        if (killed >= 0)
            return;
        int master = -1;
        for (int i = 0; i < 4; ++i) {
            const auto report = ReadReport(match.Report(i));
            const auto states = Values(report, "gameplayState", "state");
            if (std::find(states.begin(), states.end(), Json(4)) == states.end())
                return;
            // Roles change during a run, so the latest line counts. A client that reported true at
            // first and false later is not taken for the master.
            const auto masters = Values(report, "master", "master");
            if (!masters.empty() && masters.back() == true)
                master = i;
        }
        if (master >= 0) {
            killed = master;
            // Kill also waits for the process to end, so the next round of WaitAll already counts
            // it as finished. Its exit code is -1, which is why the checks below leave it out.
            match.clients[master]->Kill();
        }
    };
    ASSERT_TRUE(match.WaitAll(90, killTheMaster)) << match.Log(0);
    ASSERT_GE(killed, 0) << "the match reached its first day with a master\n" << match.Log(0);
    std::set<std::string> matchIds, resultTables;
    for (int i = 0; i < 4; ++i) {
        if (i == killed)
            continue;
        SCOPED_TRACE("client " + std::to_string(i));
        EXPECT_EQ(match.clients[i]->ExitCode(), 0) << match.Log(i);
        const auto report = ReadReport(match.Report(i));
        const auto states = Values(report, "gameplayState", "state");
        EXPECT_NE(std::find(states.begin(), states.end(), Json(9)), states.end()) << "the match reached its result";
        EXPECT_TRUE(Values(report, "failed", "reason").empty());
        matchIds.insert(Values(report, "matchStarted", "matchId").front().get<std::string>());
        // The backend settled the survivors' reports into one table, the same for each.
        const auto tables = Values(report, "result", "table");
        ASSERT_EQ(tables.size(), 1u) << "one validated result table";
        EXPECT_TRUE(tables.front().is_object()) << tables.front().dump();
        // The library keeps object keys sorted, so equal tables give equal text and can be
        // compared as strings in the set.
        resultTables.insert(tables.front().dump());
    }
    EXPECT_EQ(matchIds.size(), 1u);
    EXPECT_EQ(resultTables.size(), 1u);
}

// A script that does not read is refused before the game starts, naming its line; a services address off this
// machine is refused too.
TEST(MultiProcessMatch, BadScriptsAndAddressesAreRefusedAtStart) {
    const fs::path folder = fs::temp_directory_path() / ("hushling-process-bad-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    struct Case {
        const char* name;
        std::string script;
        std::string services;
        std::string expected;
    };
    const Case cases[] = {
        {"unknown step", "{\"steps\": [\n  {\"step\": \"signIn\"},\n  {\"step\": \"dance\"}\n]}", "",
         "line 3, step 1: unknown step \"dance\""},
        {"wrong type", "{\"steps\": [\n  {\"step\": \"createRoom\", \"private\": \"yes\"}\n]}", "",
         "line 2, step 0: \"private\" is no true or false"},
        {"bad match step", "{\"steps\": [],\n \"match\": [\n  {\"step\": \"walk\"}\n ]}", "", "line 3, match step 0"},
        {"unknown key", "{\"steps\": [], \"cheat\": true}", "", "unknown key \"cheat\""},
        {"not JSON", "{\"steps\": [", "", "no JSON"},
        {"remote services", "{\"steps\": []}", "http://10.1.2.3:5000", "must be 127.0.0.1"},
        {"services by name", "{\"steps\": []}", "http://localhost:5000", "must be 127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder / "script.json") << c.script;
        std::vector<std::string> args{HUSHLING_GAME_PROGRAM, "--headless", "--frames", "1", "--script",
                                      (folder / "script.json").string()};
        if (!c.services.empty()) {
            args.push_back("--services");
            args.push_back(c.services);
        }
        // The output file is truncated at each start, so the text found below comes from this case
        // alone. The process is dropped at the end of the round, before the script is written
        // again.
        Process game(args, folder / "out.txt", {{"XDG_DATA_HOME", (folder / "home").string()}});
        ASSERT_TRUE(game.Started());
        std::optional<int> code;
        // Waits up to 200 times 20 ms, about four seconds. If the program is still running then,
        // `code` is empty, which does not equal 2, and the check fails.
        for (int i = 0; i < 200 && !(code = game.ExitCode()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(code, 2);
        const std::string out = ReadText(folder / "out.txt");
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    }
    // With an error code passed in, a folder that cannot be removed does not throw and fail the
    // test.
    std::error_code quiet;
    fs::remove_all(folder, quiet);
}

}  // namespace

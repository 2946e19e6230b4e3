#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/devtools/input/ScriptedInputSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::DevTools {

// One step of a headless run's flow. Each waits until its state or event is reached (the sign-in for the login
// screen, the room steps for the main menu or the room), acts once and ends when its outcome is seen; a step that
// is not over within its time-out fails the run.
struct FlowStep {
    enum class Kind { SignIn, QuickMatch, CreateRoom, JoinRoom, Ready, Start, Pause, Resume, Leave, WaitFor, Wait, Quit };
    enum class Until { InRoom, Players, MatchStarted, Gameplay, GameplayState, MatchEnd, MainMenu, LeftRoom };
    Kind kind = Kind::Wait;
    std::string name;        // SignIn: the player's name ("" keeps the one the backend gave)
    bool isPrivate = false;  // CreateRoom
    std::string code;        // JoinRoom: the room code
    std::string fromReport;  // JoinRoom: another client's report, whose last room line gives the code
    Until until = Until::InRoom;  // WaitFor
    int count = 0;           // WaitFor players: at least this many in the room; Start: the least to start with
    int gameplayState = 0;   // WaitFor gameplayState
    float seconds = 0;       // Wait
    float timeout = 0;       // the longest time the step may take
    int line = 0;            // the script line the step starts on

    static const char* NameOf(Kind kind);
};

// A headless run: the flow steps in order, and the match steps the players' scripted input source plays ("match":
// this client's own player, whatever its id; "players": by player id, as in a file of match steps only).
struct RunScript {
    std::vector<FlowStep> steps;
    std::vector<ScriptStep> ownMatchSteps;
    InputScript match;

    // {"steps": [{"step": "signIn", "name": "Fox"}, {"step": "quickMatch"}, ...], "match": [...], "players": {...}}.
    // Flow steps: "signIn" (name), "quickMatch", "createRoom" (private), "joinRoom" (code, or fromReport),
    // "ready", "start" (players: the least the host waits for), "pause", "resume", "leave", "waitFor" (event:
    // "inRoom", "players" with count, "matchStarted", "gameplay", "gameplayState" with state, "matchEnd",
    // "mainMenu", "leftRoom"), "wait" (seconds), "quit"; each may carry "timeout" (seconds). Match steps are those
    // of ScriptedInputSource. A text with an unknown key or step or a value of the wrong type is refused whole;
    // the reason names the script's line.
    static bool TryParse(std::string_view text, RunScript& script, std::string& error);
};

// What a finished run tells the program that started it.
struct RunOutcome {
    bool failed = false;
    std::string reason;
    // Set by the program when it pictures the run's last frame: a "quit" step then leaves the quit to the program,
    // raising `quitDue`, so the frame showing the game as the script left it is drawn and written first.
    bool programQuits = false;
    bool quitDue = false;
};

// Plays a RunScript through the game's own controllers, as its screens would, and writes what happens to the
// report as JSON lines (application and gameplay states, the room code, master or not, the match, the result
// table, error codes, each step's end). Kept across scene loads. Main thread only.
class ScriptedRun final : public Engine::Component {
public:
    static constexpr float kDefaultStepTimeout = 120.0f;

    // `reportPath` "" writes no report.
    void Begin(RunScript value, std::string reportPath, std::shared_ptr<RunOutcome> outcome);
    size_t CurrentStep() const { return stepIndex; }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    enum class Progress { Waiting, Acted, Done, Failed };
    Progress RunStep(const FlowStep& step);
    void Observe();
    void Fail(const std::string& reason);
    void Report(const std::string& event, const std::string& fieldsJson = "");
    float Now() const;

    RunScript script;
    std::shared_ptr<RunOutcome> outcome;
    std::ofstream report;
    std::string reportPath;
    bool begun = false;
    bool finished = false;
    size_t stepIndex = 0;
    float stepStarted = 0;
    bool acted = false;
    float lastPress = 0;
    // What the step that acted has learnt from its events.
    bool stepSucceeded = false;
    bool stepRefused = false;
    std::string stepReason;
    bool matchScriptSet = false;
    enum class Rename { None, Asked, Renamed, Refused };
    Rename rename = Rename::None;

    // Last states seen, for the report's change lines.
    int appState = -100;
    int gameplayState = -100;
    const void* gameplaySeen = nullptr;
    // The current match's result shown (after its validation), heard from the gameplay's result event.
    std::shared_ptr<void> resultConnection;
    bool resultShown = false;
    std::string roomId;
    int masterSeen = -1;
    int matchesStarted = 0;
    int matchEnds = 0;
    bool reachedEnd = false;
    const void* rootSeen = nullptr;
    // Event connections, each released (and so never called again) when this run goes.
    std::vector<std::shared_ptr<void>> rootConnections;
    std::vector<std::shared_ptr<void>> stepConnections;
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
};

}  // namespace Korvel::Hushling::DevTools

/*
 * Drives a game client through flow steps read from JSON, from sign-in through rooms and matches
 * to quitting, and writes what happens to a report, one JSON object per line. RunScript::TryParse
 * checks the text whole, and Begin takes the script and opens the report. Each frame, Update lets
 * Observe report what changed since the last frame, then calls RunStep on the current step until
 * one has to wait. Signal handlers leave flags and counters that RunStep reads on a later call.
 * Match steps go to a ScriptedInputSource once the player's id is known. A step that fails or
 * outlasts its timeout ends the run through Fail.
 */
#include "game/devtools/script/ScriptedRun.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "game/backend/errors/ErrorMessageController.h"
#include "game/backend/network/models/MatchModels.h"
#include "game/backend/userdata/UserDataManager.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/app/GameController.h"
#include "game/core/app/GameStateController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/gameplay/GameplayState.h"
#include "game/multiplayer/lobby/LobbyController.h"
#include "game/multiplayer/lobby/RoomController.h"
#include "game/ui/screens/LoginController.h"
#include "game/ui/tutorial/StarterTutorialController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::DevTools::ScriptedRun, "Korvel.Hushling.DevTools.ScriptedRun")

namespace Korvel::Hushling::DevTools {

using ::Korvel::Utilities::SharedContext;
using Json = nlohmann::json;
using MainGame::GameStateType;

namespace {

// The line each element of the top-level array `key` starts on (1-based), found by a scan that follows strings
// and nesting; the parser has already accepted the text.
std::vector<int> ElementLines(std::string_view text, std::string_view key) {
    // For a text whose first line is {"steps": [ and whose next two lines hold one step object
    // each, the result is 2 and 3. The lines are in element order, so callers index them with the
    // step's own index.
    std::vector<int> lines;
    // `depth` counts open brackets: 1 is inside the top-level object, 2 inside one of its values.
    // A key is thus read at depth 1, and the elements of the wanted array start at depth 2.
    int line = 1, depth = 0;
    bool inKey = false;
    std::string lastString, currentKey;
    bool expectValue = false;  // inside the wanted array, before an element
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            continue;
        }
        if (c == '"') {
            std::string value;
            // Strings are consumed whole, so brackets, commas and colons within them do not
            // disturb the depth. Skipping the character after a backslash keeps an escaped quote
            // from ending the string early. No line is counted here, since JSON allows no raw line
            // break in a string.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
                else
                    value += text[i];
            }
            // A string value at this depth lands here too, but the next key replaces it before its
            // colon is reached.
            if (depth == 1)
                lastString = value;
            // A string that is itself an element of the array. It is no valid step, but its line
            // is still needed for the error message.
            if (depth == 2 && inKey && expectValue) {
                lines.push_back(line);
                expectValue = false;
            }
            continue;
        }
        if (c == ':' && depth == 1)
            currentKey = lastString;
        if (c == '[' || c == '{') {
            // Must be tested before the depth goes up: the bracket that opens an element still
            // stands at depth 2.
            if (depth == 2 && inKey && expectValue) {
                lines.push_back(line);
                expectValue = false;
            }
            ++depth;
            // Requiring an array opened from depth 1 keeps a nested key of the same name from
            // matching.
            if (depth == 2 && c == '[' && currentKey == key) {
                inKey = true;
                expectValue = true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
            // Back at depth 1 the wanted array, or some other top-level value, has closed.
            if (depth == 1)
                inKey = false;
        } else if (c == ',' && depth == 2 && inKey) {
            expectValue = true;
        } else if (depth == 2 && inKey && expectValue && c != ' ' && c != '\t' && c != '\r') {
            lines.push_back(line);
            expectValue = false;
        }
    }
    return lines;
}

// Refuses keys a step does not use, so that a misspelt "timout" is reported rather than silently
// leaving the default in force. "step" and "timeout" are allowed on every step.
void CheckKeys(const Json& step, std::initializer_list<const char*> allowed) {
    std::set<std::string> known{"step", "timeout"};
    for (const char* k : allowed)
        known.insert(k);
    for (const auto& [k, v] : step.items())
        if (!known.contains(k))
            throw std::runtime_error("unknown key \"" + k + "\"");
}

// Takes 0 to 86400 seconds. The fallback applies only to an absent key; a present but bad value
// throws even when the key is optional.
float Seconds(const Json& step, const char* key, bool required, float fallback) {
    auto found = step.find(key);
    if (found == step.end()) {
        if (required)
            throw std::runtime_error(std::string("missing \"") + key + "\"");
        return fallback;
    }
    if (!found->is_number())
        throw std::runtime_error(std::string("\"") + key + "\" is no number");
    const double value = found->get<double>();
    if (!std::isfinite(value) || value < 0 || value > 24 * 3600)
        throw std::runtime_error(std::string("\"") + key + "\" is no number of seconds from 0 to a day");
    return static_cast<float>(value);
}

// Only the presence and the type are checked. An empty string passes even when required, and for
// an optional key it cannot be told from an absent one.
std::string Text(const Json& step, const char* key, bool required) {
    auto found = step.find(key);
    if (found == step.end()) {
        if (required)
            throw std::runtime_error(std::string("missing \"") + key + "\"");
        return {};
    }
    if (!found->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" is no text");
    return found->get<std::string>();
}

// An absent optional key gives 0 even where `low` is higher, so the caller can read 0 as "not
// given". The range is checked as long long before narrowing to int.
int Count(const Json& step, const char* key, bool required, int low, int high) {
    auto found = step.find(key);
    if (found == step.end()) {
        if (required)
            throw std::runtime_error(std::string("missing \"") + key + "\"");
        return 0;
    }
    if (!found->is_number_integer() || found->get<long long>() < low || found->get<long long>() > high)
        throw std::runtime_error(std::string("\"") + key + "\" is no whole number from " + std::to_string(low) +
                                 " to " + std::to_string(high));
    return found->get<int>();
}

// Turns one JSON object into a FlowStep and throws on the first problem; RunScript::TryParse adds
// the line and index. Each branch checks its keys first, so a key that belongs to another step is
// refused.
FlowStep ReadFlowStep(const Json& json) {
    if (!json.is_object())
        throw std::runtime_error("a step is no object");
    const std::string name = Text(json, "step", true);
    FlowStep step;
    step.timeout = Seconds(json, "timeout", false, ScriptedRun::kDefaultStepTimeout);
    using K = FlowStep::Kind;
    if (name == "signIn") {
        CheckKeys(json, {"name"});
        step.kind = K::SignIn;
        step.name = Text(json, "name", false);
        if (step.name.size() > 64)
            throw std::runtime_error("\"name\" is longer than 64 characters");
    } else if (name == "quickMatch") {
        CheckKeys(json, {});
        step.kind = K::QuickMatch;
    } else if (name == "createRoom") {
        CheckKeys(json, {"private"});
        step.kind = K::CreateRoom;
        if (auto p = json.find("private"); p != json.end()) {
            if (!p->is_boolean())
                throw std::runtime_error("\"private\" is no true or false");
            step.isPrivate = p->get<bool>();
        }
    } else if (name == "joinRoom") {
        CheckKeys(json, {"code", "fromReport"});
        step.kind = K::JoinRoom;
        step.code = Text(json, "code", false);
        step.fromReport = Text(json, "fromReport", false);
        // Equal means both are empty or both are filled, so exactly one source of the code gets
        // through.
        if (step.code.empty() == step.fromReport.empty())
            throw std::runtime_error("\"joinRoom\" needs either \"code\" or \"fromReport\"");
    } else if (name == "ready") {
        CheckKeys(json, {});
        step.kind = K::Ready;
    } else if (name == "start") {
        CheckKeys(json, {"players"});
        step.kind = K::Start;
        // Left out, this is 0, and the start step then sets no minimum of its own on the number of
        // players.
        step.count = Count(json, "players", false, 1, 64);
    } else if (name == "pause") {
        CheckKeys(json, {});
        step.kind = K::Pause;
    } else if (name == "resume") {
        CheckKeys(json, {});
        step.kind = K::Resume;
    } else if (name == "leave") {
        CheckKeys(json, {});
        step.kind = K::Leave;
    } else if (name == "wait") {
        CheckKeys(json, {"seconds"});
        step.kind = K::Wait;
        step.seconds = Seconds(json, "seconds", true, 0);
        // The wait must be able to finish before its own limit: a wait of 30 seconds with a
        // timeout of 10 gets a timeout of 31.
        step.timeout = std::max(step.timeout, step.seconds + 1);
    } else if (name == "quit") {
        CheckKeys(json, {});
        step.kind = K::Quit;
    } else if (name == "waitFor") {
        CheckKeys(json, {"event", "count", "state"});
        step.kind = K::WaitFor;
        const std::string event = Text(json, "event", true);
        using U = FlowStep::Until;
        if (event == "inRoom") {
            step.until = U::InRoom;
        } else if (event == "players") {
            step.until = U::Players;
            step.count = Count(json, "count", true, 1, 64);
        } else if (event == "matchStarted") {
            step.until = U::MatchStarted;
        } else if (event == "gameplay") {
            step.until = U::Gameplay;
        } else if (event == "gameplayState") {
            step.until = U::GameplayState;
            // The state is given as a number, and the enum's first and last values used here bound
            // what is accepted.
            step.gameplayState = Count(json, "state", true, State::GameplayState::Loading, State::GameplayState::End);
        } else if (event == "matchEnd") {
            step.until = U::MatchEnd;
        } else if (event == "mainMenu") {
            step.until = U::MainMenu;
        } else if (event == "leftRoom") {
            step.until = U::LeftRoom;
        } else {
            throw std::runtime_error("unknown event \"" + event + "\"");
        }
    } else {
        throw std::runtime_error("unknown step \"" + name + "\"");
    }
    return step;
}

// Gives the text as a JSON string with its quotes and escapes. Bytes that are not valid UTF-8 are
// replaced, because dump would throw on them by default and a report line must not end the run.
std::string Quoted(const std::string& text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

const char* AppStateName(int state) {
    return MainGame::GameStateName(state);
}

}  // namespace

// The names are the ones ReadFlowStep accepts, so reports and failure messages speak in the
// script's own words. A new kind needs an entry in both.
const char* FlowStep::NameOf(Kind kind) {
    switch (kind) {
        case Kind::SignIn: return "signIn";
        case Kind::QuickMatch: return "quickMatch";
        case Kind::CreateRoom: return "createRoom";
        case Kind::JoinRoom: return "joinRoom";
        case Kind::Ready: return "ready";
        case Kind::Start: return "start";
        case Kind::Pause: return "pause";
        case Kind::Resume: return "resume";
        case Kind::Leave: return "leave";
        case Kind::WaitFor: return "waitFor";
        case Kind::Wait: return "wait";
        case Kind::Quit: return "quit";
    }
    return "?";
}

// Returns false with the reason in `error` and leaves `script` untouched, or true with it
// replaced.
bool RunScript::TryParse(std::string_view text, RunScript& script, std::string& error) {
    // Parsed without exceptions first; only a broken text is parsed again, this time for the
    // message that the exception carries.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        try {
            const Json again = Json::parse(text);
            error = "no JSON object";
        } catch (const std::exception& e) {
            error = std::string("no JSON: ") + e.what();
        }
        return false;
    }
    if (!json.is_object()) {
        error = "line 1: the script is no object";
        return false;
    }
    for (const auto& [k, v] : json.items())
        if (k != "steps" && k != "match" && k != "players") {
            error = "unknown key \"" + k + "\" (keys: steps, match, players)";
            return false;
        }
    auto steps = json.find("steps");
    if (steps == json.end() || !steps->is_array()) {
        error = "missing \"steps\", the list of flow steps";
        return false;
    }
    RunScript read;
    const auto lines = ElementLines(text, "steps");
    for (size_t k = 0; k < steps->size(); ++k) {
        // The scan and the parser should agree on the number of elements; if they do not, the line
        // is given as 0 rather than read past the end.
        const int line = k < lines.size() ? lines[k] : 0;
        try {
            read.steps.push_back(ReadFlowStep((*steps)[k]));
            read.steps.back().line = line;
        } catch (const std::exception& e) {
            error = "line " + std::to_string(line) + ", step " + std::to_string(k) + ": " + e.what();
            return false;
        }
    }
    // The match steps are read by the players' own reader, so both forms of a run take the same steps.
    Json matchDocument = {{"players", json.value("players", Json::object())}};
    if (auto own = json.find("match"); own != json.end()) {
        if (!own->is_array()) {
            error = "\"match\" is no list of match steps";
            return false;
        }
        if (matchDocument["players"].is_object())
            matchDocument["players"]["\x01own"] = *own;
    }
    InputScript match;
    std::string why;
    if (!InputScript::TryParse(matchDocument.dump(), match, why)) {
        const auto matchLines = ElementLines(text, "match");
        std::string where;
        const std::string ownPrefix = "player \"\x01own\", step ";
        if (why.rfind(ownPrefix, 0) == 0) {
            const size_t index = std::stoul(why.substr(ownPrefix.size()));
            where = "line " + std::to_string(index < matchLines.size() ? matchLines[index] : 0) + ", match step " +
                    std::to_string(index) + why.substr(why.find(':'));
        } else {
            where = "\"players\": " + why;
        }
        error = where;
        return false;
    }
    if (auto own = match.players.find("\x01own"); own != match.players.end()) {
        read.ownMatchSteps = std::move(own->second);
        match.players.erase(own);
    }
    read.match = std::move(match);
    script = std::move(read);
    return true;
}

// Starts a run from its first step. After this `outcome` is never null, which Fail and the quit
// step rely on. A report that cannot be opened is logged, and the run goes on without one.
void ScriptedRun::Begin(RunScript value, std::string path, std::shared_ptr<RunOutcome> result) {
    script = std::move(value);
    outcome = result ? std::move(result) : std::make_shared<RunOutcome>();
    reportPath = std::move(path);
    if (!reportPath.empty()) {
        report.open(reportPath, std::ios::out | std::ios::trunc);
        if (!report)
            Engine::Log::Error("ScriptedRun: cannot write the report '" + reportPath + "'");
    }
    begun = true;
    finished = false;
    stepIndex = 0;
    acted = false;
    // The first step's timeout runs from here, not from the first Update.
    stepStarted = Now();
    Report("script", "\"steps\":" + std::to_string(script.steps.size()));
}

float ScriptedRun::Now() const {
    return Engine::Time::RealtimeSinceStartup();
}

// `fields` must be finished JSON members without a leading comma, with texts already passed
// through Quoted. A call such as Report("master", "\"master\":true") at 2.5 seconds writes
// {"time":2.500,"event":"master","master":true}.
void ScriptedRun::Report(const std::string& event, const std::string& fields) {
    if (!report.is_open())
        return;
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", Now());
    report << "{\"time\":" << time << ",\"event\":" << Quoted(event) << (fields.empty() ? "" : ",") << fields << "}\n";
    // Flushed line by line, because another client may be reading this file for a room code while
    // the run goes on.
    report.flush();
}

// Ends the run as failed. Only the first reason is kept: once `finished` is set, further calls
// return at once and Update does nothing more. The outcome is filled before the runtime is told to
// quit.
void ScriptedRun::Fail(const std::string& reason) {
    if (finished)
        return;
    finished = true;
    outcome->failed = true;
    outcome->reason = reason;
    Engine::Log::Error("ScriptedRun: " + reason);
    Report("failed", "\"reason\":" + Quoted(reason));
    if (auto* runtime = GetRuntime())
        runtime->Quit();
}

// The handlers behind these connections capture `this`, so the connections are let go together
// with the component.
void ScriptedRun::OnDestroy() {
    resultConnection.reset();
    rootConnections.clear();
    stepConnections.clear();
}

// Follows what the report tells: states, the room, the master role, the match and its end, error codes.
void ScriptedRun::Observe() {
    auto* root = SharedContext::Get<MainGame::GameController>();
    // A new root controller brings new error, lobby and room objects, so the old connections are
    // dropped and made afresh. With the same root this block is passed over, which keeps handlers
    // from being connected twice.
    if (root != rootSeen) {
        rootSeen = root;
        rootConnections.clear();
        if (root != nullptr) {
            if (auto* errors = root->GetErrorMessageController())
                rootConnections.push_back(std::make_shared<decltype(errors->OnShowErrorMessage)::Connection>(
                    errors->OnShowErrorMessage.Connect([this](const ErrorMessage::ErrorMessageDetails& details) {
                        Report("error", "\"code\":" + Quoted(details.errorCode));
                    })));
            if (auto* lobby = root->GetLobbyController()) {
                auto* room = lobby->GetRoomController();
                rootConnections.push_back(std::make_shared<decltype(room->MatchStarted)::Connection>(
                    room->MatchStarted.Connect([this, room](const std::string& stage) {
                        ++matchesStarted;
                        Report("matchStarted",
                               "\"stage\":" + Quoted(stage) + ",\"matchId\":" + Quoted(room->GetMatchId()));
                    })));
                rootConnections.push_back(std::make_shared<decltype(room->MatchEnded)::Connection>(
                    room->MatchEnded.Connect([this](const NetworkBackend::MatchResultResponseModel& result) {
                        // A received result and a failed match end both count here, so a step
                        // waiting for the end of the match is not left hanging by a failure.
                        ++matchEnds;
                        nlohmann::ordered_json table;
                        std::string why;
                        // A result that cannot be written is reported as null, which keeps the
                        // line valid JSON.
                        if (!Hushling::Json::BackendJson::TryWrite(result, table, why))
                            table = nullptr;
                        Report("result", "\"table\":" + table.dump(-1, ' ', false,
                                                                   nlohmann::ordered_json::error_handler_t::replace));
                    })));
                rootConnections.push_back(std::make_shared<decltype(room->MatchEndFailed)::Connection>(
                    room->MatchEndFailed.Connect([this](const std::string& code) {
                        ++matchEnds;
                        Report("matchEndFailed", "\"code\":" + Quoted(code));
                    })));
                rootConnections.push_back(std::make_shared<decltype(room->StartMatchFailed)::Connection>(
                    room->StartMatchFailed.Connect([this](Lobby::RoomController::ResultFailureCause cause) {
                        Report("startMatchFailed", "\"cause\":" + std::to_string(static_cast<int>(cause)));
                    })));
            }
        }
    }
    if (root == nullptr)
        return;
    // An empty state is passed over without touching the last one seen.
    if (auto state = root->CurrentStateType(); state && *state != appState) {
        appState = *state;
        Report("state", "\"state\":" + Quoted(AppStateName(appState)));
    }
    auto* lobby = root->GetLobbyController();
    auto* room = lobby != nullptr ? lobby->GetRoomController() : nullptr;
    const bool inRoom = lobby != nullptr && lobby->InRoom();
    // Reads as empty outside a room, so entering, leaving and changing rooms all show up as one
    // comparison. Going straight from room A to room B reports leftRoom for A and then room for B.
    const std::string id = inRoom && room != nullptr ? room->GetRoomId() : std::string();
    if (id != roomId) {
        if (!roomId.empty())
            Report("leftRoom", "\"code\":" + Quoted(roomId));
        roomId = id;
        // Neither 0 nor 1, so the master role is reported once for each new room, whichever it is.
        masterSeen = -1;
        if (!id.empty())
            Report("room", "\"code\":" + Quoted(id) + ",\"private\":" + (room->IsPrivateRoom() ? "true" : "false") +
                               ",\"players\":" + std::to_string(room->GetPlayerAmount()));
    }
    if (!roomId.empty()) {
        // `room` cannot be null here: `roomId` now equals `id`, and that is filled only when a
        // room exists.
        const int master = room->IsRoomMaster() ? 1 : 0;
        if (master != masterSeen) {
            masterSeen = master;
            Report("master", std::string("\"master\":") + (master != 0 ? "true" : "false"));
        }
    }
    auto* gameplay = SharedContext::Get<Gameplay::GameplayController>();
    if (gameplay != gameplaySeen) {
        gameplaySeen = gameplay;
        // A value set apart from the states, so the first state of a new match is reported.
        gameplayState = -100;
        // The connection belongs to the previous match's controller, and a result shown there must
        // not count for the new one.
        resultConnection.reset();
        resultShown = false;
        if (gameplay != nullptr)
            resultConnection = std::make_shared<decltype(gameplay->OnResultState)::Connection>(
                gameplay->OnResultState.Connect(
                    [this](const std::string&, const auto&) { resultShown = true; }));
    }
    if (gameplay != nullptr)
        if (auto state = gameplay->CurrentStateType(); state && *state != gameplayState) {
            gameplayState = *state;
            // The match is over once it ends (End); its result is there once shown, after its validation.
            if (gameplayState == State::GameplayState::End)
                reachedEnd = true;
            Report("gameplayState", "\"state\":" + std::to_string(gameplayState));
        }
}

void ScriptedRun::Update() {
    if (!begun || finished)
        return;
    // Runs before the steps so that they see this frame's changes, and keeps running after the
    // last step if the script has no quit step.
    Observe();
    if (finished)
        return;
    // A new player goes through the starter tutorial first; a scripted player has no hands to play it.
    if (auto* tutorial = script.steps.empty() ? nullptr : SharedContext::Get<Tutorial::StarterTutorialController>();
        tutorial != nullptr && !tutorial->IsFinishedStarterTutorial())
        tutorial->SetFinished();
    // The match steps of this client's own player, once its id is known.
    if (!matchScriptSet) {
        auto* users = SharedContext::Get<UserData::UserDataManager>();
        auto* data = users != nullptr ? users->UserData() : nullptr;
        if (data != nullptr && data->PlayerData && !data->PlayerData->Id.empty() &&
            (!script.ownMatchSteps.empty() || !script.match.players.empty())) {
            // Set once so only one input source is made. It restarts its script itself when a new
            // match begins, so later matches need nothing from here.
            matchScriptSet = true;
            InputScript match = script.match;
            // The steps under "match" replace any list that "players" gives for the same id.
            if (!script.ownMatchSteps.empty())
                match.players[data->PlayerData->Id] = script.ownMatchSteps;
            Engine::GameObject* holder = Engine::GameObject::Create("ScriptedRunInput");
            // The holder has to outlive scene changes, as it is made after sign-in and its steps
            // play later, in the match.
            Engine::Object::DontDestroyOnLoad(holder);
            holder->AddComponent<ScriptedInputSource>()->SetScript(std::move(match));
        }
    }
    // Several steps may end in one frame; each acts at most once per frame.
    while (!finished && stepIndex < script.steps.size()) {
        const FlowStep& step = script.steps[stepIndex];
        // Acted and Waiting both end this frame's work; Done lets the next step run at once. Since
        // Done is looked at before the time limit, a step that finishes in the very frame its
        // limit passes still counts as done.
        const Progress progress = RunStep(step);
        if (progress == Progress::Failed) {
            Fail(std::string(FlowStep::NameOf(step.kind)) + " (line " + std::to_string(step.line) +
                 "): " + stepReason);
            return;
        }
        if (progress != Progress::Done) {
            if (Now() - stepStarted > step.timeout) {
                Fail(std::string(FlowStep::NameOf(step.kind)) + " (line " + std::to_string(step.line) +
                     ") not over within " + std::to_string(static_cast<int>(step.timeout)) + " s");
            }
            return;
        }
        Report("step", "\"index\":" + std::to_string(stepIndex) + ",\"step\":" + Quoted(FlowStep::NameOf(step.kind)));
        // Dropped before the next step starts, so a late signal meant for this step cannot mark
        // the next one as refused.
        stepConnections.clear();
        ++stepIndex;
        acted = false;
        stepSucceeded = stepRefused = false;
        stepReason.clear();
        // Each step's timeout is counted from the end of the step before it.
        stepStarted = Now();
        if (step.kind == FlowStep::Kind::Quit) {
            // Setting this first stops later frames from doing anything more. If the surrounding
            // program does its own quitting, it is told through `quitDue`; otherwise the runtime
            // is asked to quit.
            finished = true;
            Report("done", "\"ok\":true");
            if (outcome->programQuits)
                outcome->quitDue = true;
            else if (auto* runtime = GetRuntime())
                runtime->Quit();
            return;
        }
    }
}

// Called once a frame for the current step until it gives Done or Failed. `acted` separates the
// first part, which waits for the right moment and sends the request, from the second, which waits
// for the effect to show in the game's state.
ScriptedRun::Progress ScriptedRun::RunStep(const FlowStep& step) {
    using K = FlowStep::Kind;
    using U = FlowStep::Until;
    auto* root = SharedContext::Get<MainGame::GameController>();
    auto* lobby = root != nullptr ? root->GetLobbyController() : nullptr;
    auto* room = lobby != nullptr ? lobby->GetRoomController() : nullptr;
    const bool inMenu = root != nullptr && root->CurrentStateType() == static_cast<int>(GameStateType::MainMenu);
    // Asks for the room's id as well, so a step that needs the room does not go on before it can
    // be named.
    const bool inRoom = lobby != nullptr && lobby->InRoom() && !room->GetRoomId().empty();
    auto* gameplay = SharedContext::Get<Gameplay::GameplayController>();
    const int gameplayNow = gameplay != nullptr ? gameplay->CurrentStateType().value_or(-1) : -1;
    // Set by the signal handlers of the current step, so a refusal ends it before any other
    // condition is tried.
    if (stepRefused)
        return Progress::Failed;
    switch (step.kind) {
        case K::SignIn: {
            auto* users = SharedContext::Get<UserData::UserDataManager>();
            const bool signedIn = users != nullptr && users->VeriftyPlayerData();
            if (!acted) {
                // A player signed in by itself at start-up (a stored guest) is past the login screen already.
                if (!signedIn || !inMenu) {
                    auto* login = SharedContext::Get<UI::LoginController>();
                    if (login == nullptr || root->CurrentStateType() != static_cast<int>(GameStateType::Login))
                        return Progress::Waiting;
                    stepConnections.push_back(std::make_shared<decltype(login->OnAuthenticationProcessSuccess)::Connection>(
                        login->OnAuthenticationProcessSuccess.Connect([this, login] {
                            stepSucceeded = true;
                            login->SetLogin();
                        })));
                    stepConnections.push_back(std::make_shared<decltype(login->OnAuthenticationProcessFailure)::Connection>(
                        login->OnAuthenticationProcessFailure.Connect(
                            [this](const std::string& code, bool, const std::function<void()>&) {
                                stepRefused = true;
                                stepReason = "the guest sign-in failed with " + code;
                            })));
                    // The handlers are connected before the call, so an answer that comes at once
                    // is not missed.
                    login->SignInGuest();
                    acted = true;
                    return Progress::Acted;
                }
                acted = true;
                stepSucceeded = true;
            }
            if (!inMenu || !signedIn)
                return Progress::Waiting;
            auto* data = users->UserData();
            // No name in the script, or the name the player already has, skips the rename
            // altogether.
            if (!step.name.empty() && data->PlayerData->Name != step.name) {
                if (rename == Rename::None) {
                    // Marked before the call, so an answer given during it is kept and handled in
                    // this same frame.
                    rename = Rename::Asked;
                    // The answer may arrive after this component is destroyed. The token has
                    // expired by then, and the callback leaves `this` alone.
                    std::weak_ptr<int> alive = aliveToken;
                    data->UpdatePlayerName(step.name, [this, alive](bool ok) {
                        if (!alive.expired())
                            rename = ok ? Rename::Renamed : Rename::Refused;
                    });
                }
                if (rename == Rename::Asked)
                    return Progress::Waiting;
                const bool renamed = rename == Rename::Renamed;
                // Reset so that a later sign-in step can ask for another name.
                rename = Rename::None;
                if (!renamed) {
                    stepReason = "the backend refused the name \"" + step.name + "\"";
                    return Progress::Failed;
                }
            }
            Report("signedIn", "\"player\":" + Quoted(data->PlayerData->Id) + ",\"name\":" +
                                   Quoted(data->PlayerData->Name));
            return Progress::Done;
        }
        case K::QuickMatch:
        case K::CreateRoom:
        case K::JoinRoom: {
            if (!acted) {
                if (!inMenu || lobby == nullptr || lobby->InRoom())
                    return Progress::Waiting;
                std::string code = step.code;
                if (step.kind == K::JoinRoom && code.empty()) {
                    // The code another client's report gives, once it has written its room line.
                    std::ifstream other(step.fromReport);
                    std::string line;
                    // The whole file is read and the last room line wins, so a client that has
                    // changed rooms is followed to its newest one. A line still being written does
                    // not parse and is passed over; an absent file gives no code, and the step
                    // tries again next frame.
                    while (std::getline(other, line)) {
                        Json record = Json::parse(line, nullptr, false);
                        if (record.is_object() && record.value("event", "") == "room" && record.contains("code") &&
                            record["code"].is_string())
                            code = record["code"].get<std::string>();
                    }
                    if (code.empty())
                        return Progress::Waiting;
                }
                stepConnections.push_back(std::make_shared<decltype(lobby->OnMatchMakingTimeoutOrErrorOccured)::Connection>(
                    lobby->OnMatchMakingTimeoutOrErrorOccured.Connect([this] {
                        stepRefused = true;
                        stepReason = "matchmaking timed out or failed";
                    })));
                stepConnections.push_back(std::make_shared<decltype(lobby->CreateRoomFinished)::Connection>(
                    lobby->CreateRoomFinished.Connect([this](bool ok) {
                        // Only a failure is noted. Success is read from the room itself, so the
                        // step is not done before the room has its id.
                        if (!ok) {
                            stepRefused = true;
                            stepReason = "no room was made";
                        }
                    })));
                if (step.kind == K::JoinRoom)
                    stepConnections.push_back(std::make_shared<decltype(lobby->JoinRoomFinished)::Connection>(
                        lobby->JoinRoomFinished.Connect([this](bool ok, bool) {
                            if (!ok) {
                                stepRefused = true;
                                stepReason = "the room refused the join";
                            }
                        })));
                if (step.kind == K::QuickMatch) {
                    lobby->MatchMaking();
                } else if (step.kind == K::CreateRoom) {
                    // CreateRoom takes no argument, so whether the room is private has to be set
                    // beforehand.
                    lobby->SetPrivateRoom(step.isPrivate);
                    lobby->CreateRoom();
                } else {
                    Report("joining", "\"code\":" + Quoted(code));
                    lobby->JoinRoom(code);
                }
                acted = true;
                return Progress::Acted;
            }
            return inRoom ? Progress::Done : Progress::Waiting;
        }
        case K::Ready: {
            if (!inRoom)
                return Progress::Waiting;
            if (room->IsLocalPlayerReady())
                return Progress::Done;
            // The button works once the room's record lists this player; pressed again while no ready comes back.
            const auto players = room->GetPlayerTeamInfo();
            const std::string me = room->GetLocalPlayerId();
            const bool listed = std::any_of(players.begin(), players.end(),
                                            [&](const auto& p) { return p.PlayerId == me; });
            // `lastPress` means nothing until the first press, hence the test of `acted`. A press
            // at 10.0 s that brings no ready state is repeated from 11.0 s on.
            if (listed && (!acted || Now() - lastPress >= 1.0f)) {
                room->SetReadyToStart(true);
                acted = true;
                lastPress = Now();
            }
            return Progress::Waiting;
        }
        case K::Start: {
            // Every client of a quick match may carry the step: on the others it ends when the host's start does.
            if (matchesStarted > 0 || gameplay != nullptr)
                return Progress::Done;
            if (!inRoom || !room->IsRoomMaster() || !room->IsAllPlayersReady() || !room->IsEnoughPlayer() ||
                room->GetPlayerAmount() < step.count)
                return Progress::Waiting;
            // Done means that the start was asked for, not that the match runs; a waitFor step
            // with matchStarted waits for that.
            room->SetMatchReadyToStart(true);
            Report("startRequested", "\"players\":" + std::to_string(room->GetPlayerAmount()));
            return Progress::Done;
        }
        case K::Pause:
        case K::Resume:
            if (auto* runtime = GetRuntime())
                runtime->SetPaused(step.kind == K::Pause);
            Report(step.kind == K::Pause ? "paused" : "resumed");
            return Progress::Done;
        case K::Leave:
            if (!acted) {
                if (!inRoom)
                    return Progress::Waiting;
                lobby->LeaveRoom();
                acted = true;
            }
            // If the room is left at once, the step ends in the same frame it asked; otherwise
            // later frames check again without asking twice.
            return lobby->InRoom() ? Progress::Waiting : Progress::Done;
        case K::Wait:
            // Measured from the end of the previous step, so time that step took is not counted.
            return Now() - stepStarted >= step.seconds ? Progress::Done : Progress::Waiting;
        case K::Quit:
            return Progress::Done;
        case K::WaitFor:
            switch (step.until) {
                case U::InRoom: return inRoom ? Progress::Done : Progress::Waiting;
                // Also true for a client that was never in a room, as long as the lobby exists.
                case U::LeftRoom: return lobby != nullptr && !lobby->InRoom() ? Progress::Done : Progress::Waiting;
                case U::Players:
                    return inRoom && room->GetPlayerAmount() >= step.count ? Progress::Done : Progress::Waiting;
                case U::MatchStarted: return matchesStarted > 0 ? Progress::Done : Progress::Waiting;
                case U::Gameplay: return gameplay != nullptr ? Progress::Done : Progress::Waiting;
                case U::GameplayState:
                    // Only the current state counts, so a state that has already passed is not
                    // recognised.
                    return gameplayNow == step.gameplayState ? Progress::Done : Progress::Waiting;
                case U::MatchEnd:
                    // Any one of three signs is enough: the room's result or its failure, the End
                    // state, or the result being shown.
                    return matchEnds > 0 || reachedEnd || resultShown ? Progress::Done : Progress::Waiting;
                case U::MainMenu: return inMenu ? Progress::Done : Progress::Waiting;
            }
    }
    // Reached only by a value without a case of its own; such a step waits until its timeout fails
    // the run.
    return Progress::Waiting;
}

}  // namespace Korvel::Hushling::DevTools

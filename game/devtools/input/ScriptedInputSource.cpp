/*
 * Plays a list of timed steps for the local player of a running match by calling the input
 * controller each frame. A JSON text is read whole into an InputScript first, so a bad step is
 * refused before play starts. Update finds the local player's list and hands the current step to
 * RunStep, which answers true once that step is over; the index then moves on, within the same
 * frame if it can. What a step must remember between frames (its elapsed time, the wander state,
 * the reroll progress, whether Idle was sent) lives in fields that Restart and, in part, Update
 * reset.
 */
#include "game/devtools/input/ScriptedInputSource.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "game/core/utilities/Guid.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gameplay/GameplayController.h"
#include "game/match/view/CameraController.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/agents/PlayerGroupController.h"
#include "game/players/input/InputController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "game/match/gamedata/HidingObjectData.h"
#include "game/match/rules/HidingObjectController.h"
#include "platform/render/Camera.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::DevTools::ScriptedInputSource,
                            "Korvel.Hushling.DevTools.ScriptedInputSource")

namespace Korvel::Hushling::DevTools {

using ::Korvel::Utilities::SharedContext;
using Json = nlohmann::json;

namespace {

// The stick direction whose view-relative walk goes along `world` (horizontal): the view's right and its
// forward laid flat, the forward's part stretched by the view's pitch, which the walk takes off again.
Engine::Vector3 StickFor(const Engine::Vector3& world) {
    auto* camera = Gameplay::CameraController::MainCamera();
    // Without a main camera there is no view to convert to, so the world direction itself serves
    // as the stick.
    if (camera == nullptr)
        return world;
    const Engine::Vector3 right = camera->transform().right();
    const Engine::Vector3 forward = camera->transform().forward();
    const Engine::Vector3 flatRight(right.x, 0, right.z);
    const Engine::Vector3 flatForward(forward.x, 0, forward.z);
    // A view straight down has no horizontal forward, and dividing by its length would blow up;
    // the world direction is used then.
    if (flatRight.Magnitude() < 1e-3f || flatForward.Magnitude() < 1e-3f)
        return world;
    // Normalizing gives the share of `world` along the axis, and the second division makes up for
    // the axis being shorter than 1 once flattened. With the view pitched 60 degrees down, the
    // flat forward is 0.5 long, so a world direction of 0.707 right and 0.707 forward gives x =
    // 0.707 and z = 1.414.
    const float x = Engine::Vector3::Dot(world, flatRight.Normalized()) / flatRight.Magnitude();
    const float z = Engine::Vector3::Dot(world, flatForward.Normalized()) / flatForward.Magnitude();
    Engine::Vector3 stick(x, 0, z);
    const float length = stick.Magnitude();
    // Only the ratio of x to z was wanted from the stretch, so the stick gets the length of
    // `world` back: (0.707, 1.414) becomes about (0.447, 0.894), of length 1. A zero direction
    // stays zero instead of being divided by its length.
    return length > 0 ? stick * (world.Magnitude() / length) : stick;
}


// Reads a number that must be zero or more. An absent key gives 0 only if it is not required; a
// present key of the wrong type throws either way.
float FiniteNumber(const Json& step, const char* key, bool required) {
    auto found = step.find(key);
    if (found == step.end()) {
        if (required)
            throw std::runtime_error(std::string("missing \"") + key + "\"");
        return 0;
    }
    if (!found->is_number())
        throw std::runtime_error(std::string("\"") + key + "\" is no number");
    double value = found->get<double>();
    if (!std::isfinite(value) || value < 0)
        throw std::runtime_error(std::string("\"") + key + "\" is negative or not finite");
    return static_cast<float>(value);
}

// An absent key, a value of another type and an empty string all throw the same "missing" error,
// so a returned text is never empty.
std::string Text(const Json& step, const char* key) {
    auto found = step.find(key);
    if (found == step.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
        throw std::runtime_error(std::string("missing \"") + key + "\"");
    return found->get<std::string>();
}

// Turns one JSON object into a ScriptStep and throws on the first problem. The messages carry no
// position, since InputScript::TryParse catches them and adds the player and the step index.
ScriptStep ReadStep(const Json& json) {
    if (!json.is_object())
        throw std::runtime_error("a step is no object");
    std::string name = Text(json, "step");
    ScriptStep step;
    if (name == "waitState") {
        step.kind = ScriptStep::Kind::WaitState;
        auto state = json.find("state");
        // Only a JSON integer passes: 3 is taken, while 3.0 is held as a floating-point number and
        // refused.
        if (state == json.end() || !state->is_number_integer())
            throw std::runtime_error("missing \"state\"");
        step.state = state->get<int>();
    } else if (name == "wait") {
        step.kind = ScriptStep::Kind::WaitSeconds;
        step.seconds = FiniteNumber(json, "seconds", true);
    } else if (name == "walk") {
        step.kind = ScriptStep::Kind::Walk;
        step.seconds = FiniteNumber(json, "seconds", true);
        auto direction = json.find("direction");
        if (direction == json.end() || !direction->is_array() || direction->size() != 2 ||
            !(*direction)[0].is_number() || !(*direction)[1].is_number())
            throw std::runtime_error("\"direction\" is no [x, z]");
        float x = (*direction)[0].get<float>(), z = (*direction)[1].get<float>();
        if (!std::isfinite(x) || !std::isfinite(z))
            throw std::runtime_error("\"direction\" is not finite");
        // The two numbers go to x and z with the height left at 0. The direction is not
        // normalized, so its length reaches the input controller through StickFor.
        step.direction = Engine::Vector3(x, 0, z);
    } else if (name == "walkTo") {
        step.kind = ScriptStep::Kind::WalkTo;
        step.seconds = FiniteNumber(json, "seconds", true);
        auto point = json.find("point");
        if (point == json.end() || !point->is_array() || point->size() != 2 || !(*point)[0].is_number() ||
            !(*point)[1].is_number())
            throw std::runtime_error("\"point\" is no [x, z]");
        float x = (*point)[0].get<float>(), z = (*point)[1].get<float>();
        if (!std::isfinite(x) || !std::isfinite(z))
            throw std::runtime_error("\"point\" is not finite");
        // `direction` holds a world position here, not a direction; RunStep subtracts the player's
        // position from it on each frame.
        step.direction = Engine::Vector3(x, 0, z);
    } else if (name == "walkToPlayer") {
        step.kind = ScriptStep::Kind::WalkToPlayer;
        step.seconds = FiniteNumber(json, "seconds", true);
        step.id = Text(json, "player");
    } else if (name == "wander") {
        step.kind = ScriptStep::Kind::Wander;
        step.seconds = FiniteNumber(json, "seconds", true);
        auto seed = json.find("seed");
        // The parser stores integers of zero or more as unsigned, so this refuses negative seeds
        // as well as fractions.
        if (seed == json.end() || !seed->is_number_unsigned())
            throw std::runtime_error("missing \"seed\"");
        step.seed = seed->get<std::uint32_t>();
    } else if (name == "stand") {
        step.kind = ScriptStep::Kind::Stand;
        step.seconds = FiniteNumber(json, "seconds", true);
    } else if (name == "transform") {
        step.kind = ScriptStep::Kind::Transform;
    } else if (name == "select") {
        step.kind = ScriptStep::Kind::Select;
        step.id = Text(json, "id");
    } else if (name == "select-first") {
        step.kind = ScriptStep::Kind::SelectFirst;
    } else if (name == "reroll") {
        step.kind = ScriptStep::Kind::Reroll;
    } else if (name == "catch") {
        step.kind = ScriptStep::Kind::Catch;
    } else if (name == "boost") {
        step.kind = ScriptStep::Kind::Boost;
        step.id = Text(json, "id");
    } else {
        throw std::runtime_error("unknown step \"" + name + "\"");
    }
    return step;
}

}  // namespace

// Gives back true with `script` replaced, or false with `error` filled. Syntax errors from the
// parser and the errors thrown below end in the same catch, so no std::exception leaves this
// method.
bool InputScript::TryParse(std::string_view text, InputScript& script, std::string& error) {
    try {
        Json json = Json::parse(text);
        auto players = json.find("players");
        if (!json.is_object() || players == json.end() || !players->is_object())
            throw std::runtime_error("missing \"players\"");
        InputScript read;
        for (const auto& [id, steps] : players->items()) {
            if (id.empty() || !steps.is_array())
                throw std::runtime_error("the steps of \"" + id + "\" are no list");
            auto& list = read.players[id];
            for (size_t k = 0; k < steps.size(); ++k) {
                try {
                    list.push_back(ReadStep(steps[k]));
                } catch (const std::exception& e) {
                    // The step index counts from 0, as in: player "p1", step 2: missing "state".
                    // RunScript::TryParse picks this text apart to find the source line, so its
                    // wording and punctuation must change in both places together.
                    throw std::runtime_error("player \"" + id + "\", step " + std::to_string(k) + ": " + e.what());
                }
            }
        }
        // The script is handed over only once every player has been read, so a refused text leaves
        // the caller's old script as it was.
        script = std::move(read);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

void ScriptedInputSource::SetScript(InputScript value) {
    script = std::move(value);
    Restart();
}

// Goes back to the first step but keeps the script. `sentIdle` starts as true because nothing has
// been pushed yet, so a leading stand step sends no Idle.
void ScriptedInputSource::Restart() {
    checkedPlayers = false;
    playerId.clear();
    stepIndex = 0;
    stepTime = 0;
    sentIdle = true;
    wanderTurnIn = 0;
    rerollProgress = RerollProgress::None;
}

void ScriptedInputSource::Update() {
    auto* gameplay = SharedContext::Get<Gameplay::GameplayController>();
    auto* input = SharedContext::Get<GameInput::InputController>();
    auto* group = gameplay != nullptr ? gameplay->GetPlayerGroupController() : nullptr;
    if (group == nullptr || input == nullptr) {
        // Forgetting the match here makes the next one count as new even if its controller gets
        // the same address. The pointer is only compared, never followed.
        matchSeen = nullptr;
        return;
    }
    if (matchSeen != gameplay) {
        matchSeen = gameplay;
        Restart();
    }
    Players::PlayerController* me = group->MyPlayer();
    if (!checkedPlayers && group->IsAllPlayerCreated()) {
        // The check is made once per match, and only when all players exist; earlier, a player
        // still being created would be logged as absent.
        checkedPlayers = true;
        for (const auto& [id, steps] : script.players)
            if (group->GetPlayer(id) == nullptr)
                Engine::Log::Error("ScriptedInputSource: the script's player \"" + id +
                                   "\" is not in the match; its steps are refused");
    }
    // The own player may appear later than the match. No step runs and no step time passes until
    // it does.
    if (me == nullptr)
        return;
    playerId = me->PlayerId();
    auto steps = script.players.find(playerId);
    if (steps == script.players.end())
        return;
    float deltaTime = Engine::Time::DeltaTime();
    // Several steps may end in one frame (actions, waits already met); each runs at most once per frame.
    while (stepIndex < steps->second.size()) {
        // A step that needs more time ends this frame's work. With a list of transform, select,
        // walk, all three run in one frame, and the walk gets the full frame time.
        if (!RunStep(steps->second[stepIndex], deltaTime))
            return;
        ++stepIndex;
        // The next step counts its own time from 0. A wander step also takes a time of 0 as its
        // sign to load the seed, and a spent turn timer makes it pick a direction at once.
        stepTime = 0;
        wanderTurnIn = 0;
    }
}

// Runs one frame of a step and returns true when it is over. Update must have checked the match,
// the group, the input controller and the own player just before, as they are used here without a
// null check.
bool ScriptedInputSource::RunStep(const ScriptStep& step, float deltaTime) {
    auto* gameplay = SharedContext::Get<Gameplay::GameplayController>();
    auto* input = SharedContext::Get<GameInput::InputController>();
    Players::PlayerController* me = gameplay->GetPlayerGroupController()->MyPlayer();
    // Sends Idle once after a walk or crouch; further calls do nothing until `push` has sent a
    // movement again.
    auto stand = [&] {
        if (!sentIdle) {
            input->Idle(playerId);
            sentIdle = true;
        }
    };
    // The HUD's rule: walk while the player may, else crouch, else stand. Steps name world directions; the stick
    // is read against the gameplay view, so the direction is given as the view sees it.
    auto push = [&](const Engine::Vector3& world) {
        // Converted anew on every frame, so the player keeps its world direction while the view
        // turns.
        const Engine::Vector3 direction = StickFor(world);
        if (!me->IsMovable()) {
            stand();
        } else if (me->IsWalkAble()) {
            input->Walk(playerId, direction);
            sentIdle = false;
        } else if (me->IsCrouchAble()) {
            input->Crouch(playerId, direction);
            sentIdle = false;
        }
    };
    auto walkToward = [&](const Engine::Vector3& target) {
        // Taken from the current position each frame, so the path corrects itself. Height is
        // dropped: from (0, 0, 0) to (3, 2, 4) the distance counts as 5 and the direction as (0.6,
        // 0, 0.8).
        Engine::Vector3 toward = target - me->Position();
        toward.y = 0;
        stepTime += deltaTime;
        // Being near enough and running out of time both end the step as done, so the following
        // steps run even if the point was not reached. The check also keeps a zero vector from
        // being normalized below.
        if (toward.Magnitude() <= 0.5f || stepTime >= step.seconds) {
            stand();
            return true;
        }
        push(toward.Normalized());
        return false;
    };
    switch (step.kind) {
        case ScriptStep::Kind::WalkTo:
            return walkToward(step.direction);
        case ScriptStep::Kind::WalkToPlayer: {
            // Looked up on every frame, so the walk follows a moving player and ends if that
            // player is gone.
            auto* target = gameplay->GetPlayerGroupController()->GetPlayer(step.id);
            if (target == nullptr) {
                Engine::Log::Error("ScriptedInputSource: no player \"" + step.id + "\" to walk to; the step ends");
                stand();
                return true;
            }
            return walkToward(target->Position());
        }
        case ScriptStep::Kind::Wander: {
            // xorshift maps 0 to 0 forever, so a seed of 0 is replaced by 1.
            if (stepTime == 0)
                wanderState = step.seed != 0 ? step.seed : 1;
            wanderTurnIn -= deltaTime;
            if (wanderTurnIn <= 0) {
                // xorshift32: the same seed walks the same way on every run.
                wanderState ^= wanderState << 13;
                wanderState ^= wanderState >> 17;
                wanderState ^= wanderState << 5;
                // Tenths of a degree turned into radians. Seed 1 gives the state 270369 on its
                // first turn; modulo 3600 that is 369, or 36.9 degrees, a direction of about (0.8,
                // 0, 0.6).
                float angle = static_cast<float>(wanderState % 3600) * (6.2831853f / 3600);
                wanderDirection = Engine::Vector3(std::cos(angle), 0, std::sin(angle));
                // Each direction is held for 1 to 2.98 seconds. The state 270369 shifted right by
                // 12 is 66, so that first direction lasts 1 + 66 / 50 = 2.32 seconds.
                wanderTurnIn = 1.0f + static_cast<float>((wanderState >> 12) % 100) / 50;
            }
            push(wanderDirection);
            stepTime += deltaTime;
            if (stepTime < step.seconds)
                return false;
            stand();
            return true;
        }
        case ScriptStep::Kind::WaitState:
            // Compares with the current state only: a state that came and went before this step
            // began is not remembered, and the step has no time limit of its own.
            return gameplay->CurrentStateType() == step.state;
        case ScriptStep::Kind::WaitSeconds:
            stepTime += deltaTime;
            return stepTime >= step.seconds;
        case ScriptStep::Kind::Walk:
            // The push comes before the time check, so a walk of 0 seconds still sends one frame
            // of movement before it stands.
            push(step.direction);
            stepTime += deltaTime;
            if (stepTime < step.seconds)
                return false;
            stand();
            return true;
        case ScriptStep::Kind::Stand:
            stand();
            stepTime += deltaTime;
            return stepTime >= step.seconds;
        case ScriptStep::Kind::Transform:
            input->Trans(playerId, true, true);
            return true;
        case ScriptStep::Kind::Select:
            input->Select(playerId, step.id, false);
            return true;
        case ScriptStep::Kind::SelectFirst: {
            auto* hiding = gameplay->GetHidingObjectController();
            // Wait for an offer, since front() on an empty list is undefined.
            if (hiding == nullptr || hiding->HidingObjectChoices().empty())
                return false;
            input->Select(playerId, hiding->HidingObjectChoices().front()->ID, false);
            return true;
        }
        case ScriptStep::Kind::Reroll: {
            auto* hiding = gameplay->GetHidingObjectController();
            // The callback only marks the answer; the step ends here on a later call. Going back
            // to None lets a following reroll step ask again.
            if (rerollProgress == RerollProgress::Answered) {
                rerollProgress = RerollProgress::None;
                return true;
            }
            if (rerollProgress == RerollProgress::Asked || hiding == nullptr || hiding->HidingObjectChoices().empty())
                return false;
            if (!hiding->CanReroll()) {
                Engine::Log::Warning("ScriptedInputSource: no reroll is left; the step ends");
                return true;
            }
            // Marked before the call, so an answer given while Reroll is still running is not
            // overwritten by Asked, which would leave the step waiting.
            rerollProgress = RerollProgress::Asked;
            // The answer may come after this component is gone, so the callbacks hold a handle and
            // check it instead of capturing `this`. Both callbacks ignore their arguments: a
            // refusal ends the step just like a success.
            Engine::Ref<ScriptedInputSource> self(this);
            auto answered = [self] {
                if (auto* source = self.Get())
                    source->rerollProgress = RerollProgress::Answered;
            };
            hiding->Reroll([answered](bool, const Currency::CurrencyId&, int32_t) { answered(); },
                           [answered](bool) { answered(); });
            return false;
        }
        case ScriptStep::Kind::Catch:
            input->Catch(playerId);
            return true;
        case ScriptStep::Kind::Boost:
            input->Boost(playerId, step.id, Utilities::Guid::NewGuid());
            return true;
    }
    return true;
}

}  // namespace Korvel::Hushling::DevTools

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace Korvel::Hushling::DevTools {

// One step of a scripted player. Waits end when their state is entered or their seconds have passed; Walk and
// Stand last their seconds; the actions are sent once.
struct ScriptStep {
    enum class Kind { WaitState, WaitSeconds, Walk, WalkTo, WalkToPlayer, Wander, Stand, Transform, Select, SelectFirst, Reroll, Catch,
                      Boost };
    Kind kind = Kind::WaitSeconds;
    int state = 0;            // WaitState: the gameplay state to wait for
    float seconds = 0;          // WaitSeconds, Walk, Wander, Stand; WalkTo and WalkToPlayer: the longest walk
    Engine::Vector3 direction;  // Walk: the stick (x horizontal, z vertical); WalkTo: the point (x, 0, z)
    std::string id;             // Select: the hiding object; Boost: the booster; WalkToPlayer: the player
    std::uint32_t seed = 0;     // Wander: the seed of its turns
};

// The match steps of a run: per player id, the steps in order.
struct InputScript {
    std::map<std::string, std::vector<ScriptStep>> players;

    // Reads {"players": {"<id>": [{"step": "walk", "direction": [x, z], "seconds": s}, ...]}}. Steps: "waitState"
    // (state), "wait" (seconds), "walk" (direction, seconds), "walkTo" (point [x, z], seconds), "walkToPlayer"
    // (player, seconds), "wander" (seed, seconds), "stand" (seconds), "transform", "select" (id), "select-first"
    // (the first hiding object offered, once an offer is there), "reroll" (new offers bought once an offer is there;
    // the step ends with the backend's answer), "catch", "boost" (id). A walk to a point or a player ends within half a unit of it or after its seconds. A text with an unknown step or a bad value is refused whole, the
    // reason in `error`.
    static bool TryParse(std::string_view text, InputScript& script, std::string& error);
};

// Plays the script's steps of this client's own player through the input controller, as the HUD sends them: Walk
// while the player may walk, else Crouch while it may crouch, Idle once when it may not move. Steps of a player
// that is not in the match are refused and logged once the match has all its players. Runs every frame while a
// match is on; a new match starts the script again.
class ScriptedInputSource final : public Engine::Component {
public:
    void SetScript(InputScript value);
    const InputScript& Script() const { return script; }
    // The index of the local player's current step; the number of its steps once done.
    size_t CurrentStep() const { return stepIndex; }

protected:
    void Update() override;

private:
    void Restart();
    bool RunStep(const ScriptStep& step, float deltaTime);

    InputScript script;
    const void* matchSeen = nullptr;
    bool checkedPlayers = false;
    std::string playerId;
    size_t stepIndex = 0;
    float stepTime = 0;
    bool sentIdle = true;
    std::uint32_t wanderState = 0;
    Engine::Vector3 wanderDirection;
    float wanderTurnIn = 0;
    enum class RerollProgress { None, Asked, Answered };
    RerollProgress rerollProgress = RerollProgress::None;
};

}  // namespace Korvel::Hushling::DevTools

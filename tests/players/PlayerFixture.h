#pragma once

#include <memory>
#include <string>

#include "game/players/agents/PlayerController.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"

// A match player without an agent, on an object of its own in the current runtime. The handle takes the object
// down at once when it goes, so the player never outlives the team rules the test gave it.
namespace PlayersTest {

struct PlayerObjectDeleter {
    void operator()(Korvel::Hushling::Players::PlayerController* player) const {
        auto* runtime = Korvel::Engine::Runtime::Current();
        if (player != nullptr && runtime != nullptr && !player->IsDestroyed())
            runtime->DestroyImmediate(player->gameObject());
    }
};
using PlayerHandle = std::unique_ptr<Korvel::Hushling::Players::PlayerController, PlayerObjectDeleter>;

inline PlayerHandle MakePlayer(const std::string& id, bool isLocal, Korvel::Hushling::Team::TeamController* teams,
                               Korvel::Hushling::Gameplay::GameplayController* gameplay = nullptr) {
    auto* object = Korvel::Engine::GameObject::Create("Player " + id);
    auto* player = object->AddComponent<Korvel::Hushling::Players::PlayerController>();
    player->InitWithoutAgent(id, isLocal, teams, gameplay);
    return PlayerHandle(player);
}

}  // namespace PlayersTest

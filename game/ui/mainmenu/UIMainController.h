#pragma once

#include <cstdint>
#include <optional>

#include "game/backend/userdata/PlayerEquipmentData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::MainGame {
class GameController;
}
namespace Korvel::Hushling::Character {
class PlayerShowcaseController;
}

namespace Korvel::Hushling::UI {

// The main page of the main menu: shows the player's showcase figure in the current loadout. The figure is built
// once per scene and afterwards only re-dressed, and only when one of the seven socket ids changed; a newer
// request supersedes a build still running (a figure that a superseded build still delivers is destroyed).
class UIMainController final : public Engine::Component {
public:
    // Editor field: playerCharacterMainPos (an object path), where the figure stands.
    void Fields(Engine::FieldVisitor& visitor) override;

    void EnterMain();
    void SetPlayerCharacter();

    Character::PlayerShowcaseController* PlayerCharacter() const { return playerCharacter.Get(); }
    // True while a build or re-dress runs.
    bool IsBuildingCharacter() const { return static_cast<bool>(characterCoroutine); }

    Engine::Ref<Engine::GameObject> playerCharacterMainPos;

protected:
    void Start() override;

private:
    Engine::Routine CreateCharacterRoutine(Generic::NetworkBackend::PlayerEquipmentData data, uint64_t build);
    Engine::Routine UpdateCharacterRoutine(Generic::NetworkBackend::PlayerEquipmentData data, uint64_t build);
    void MoveCharacterToMainPos();

    MainGame::GameController* gameController = nullptr;
    Engine::Ref<Character::PlayerShowcaseController> playerCharacter;
    std::optional<Generic::NetworkBackend::PlayerEquipmentData> shownEquipment;
    Engine::RoutineHandle characterCoroutine;
    uint64_t buildCount = 0;
};

}  // namespace Korvel::Hushling::UI

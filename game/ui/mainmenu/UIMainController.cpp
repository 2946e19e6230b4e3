/*
 * Keeps the main menu's figure dressed in the player's current equipment preset. Entering the page
 * compares that preset with the one last requested and, if they differ, starts a coroutine that
 * creates the figure or re-dresses the existing one. Each request takes a new build number, by
 * which later steps tell whether they still belong to the newest request. A failed build clears
 * the remembered preset, so the next call tries again.
 */
#include "game/ui/mainmenu/UIMainController.h"

#include <exception>

#include "game/core/app/GameController.h"
#include "game/core/utilities/CoroutineHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/players/builder/PlayerBuilder.h"
#include "game/players/builder/PlayerShowcaseController.h"
#include "game/players/equipment/EquipmentManager.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Log.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::UI::UIMainController, "Korvel.Hushling.UI.UIMainController")

namespace Korvel::Hushling::UI {

using Character::PlayerShowcaseController;
using Generic::NetworkBackend::PlayerEquipmentData;

void UIMainController::Fields(Engine::FieldVisitor& v) {
    v("playerCharacterMainPos", playerCharacterMainPos);
}

void UIMainController::Start() {
    gameController = ::Korvel::Utilities::SharedContext::Get<MainGame::GameController>();
    EnterMain();
}

// Also serves a return to the page: an existing figure is woken first, then SetPlayerCharacter
// decides whether it needs new equipment. Before Start has found the game controller, that last
// step does nothing.
void UIMainController::EnterMain() {
    gameObject()->SetActive(true);
    if (auto* character = playerCharacter.Get()) {
        // Deactivating the figure ended its idle loop.
        character->gameObject()->SetActive(true);
        character->PlayIdle();
    }
    SetPlayerCharacter();
}

void UIMainController::MoveCharacterToMainPos() {
    auto* character = playerCharacter.Get();
    auto* place = playerCharacterMainPos.Get();
    if (character == nullptr || place == nullptr)
        return;
    character->transform().SetPositionAndRotation(place->transform().position(), place->transform().rotation());
}

void UIMainController::SetPlayerCharacter() {
    auto* equipment = gameController != nullptr ? gameController->GetEquipmentManager() : nullptr;
    PlayerEquipmentData* current = equipment != nullptr ? equipment->GetMyPresetData() : nullptr;
    // A non-null preset implies that gameController was found, so the second test can use it
    // without a check of its own.
    if (current == nullptr || gameController->GetPlayerBuilder() == nullptr)
        return;
    // The preset is remembered when it is requested, not when it is shown, so asking again for the
    // same one during a build does not start a second build.
    if (shownEquipment && shownEquipment->Equals(*current)) {
        MoveCharacterToMainPos();
        return;
    }
    shownEquipment = current->Clone();
    auto* helper = Utilities::CoroutineHelper::Get();
    if (helper == nullptr)
        return;
    uint64_t build = ++buildCount;
    // The figure is unset until a first build delivers, so a change of preset during that build
    // starts another creation, not a re-dress. The routine gets its own clone because
    // shownEquipment can change while it waits.
    Engine::Routine routine = playerCharacter ? UpdateCharacterRoutine(shownEquipment->Clone(), build)
                                              : CreateCharacterRoutine(shownEquipment->Clone(), build);
    characterCoroutine = helper->Restart(characterCoroutine, std::move(routine), this);
}

Engine::Routine UIMainController::CreateCharacterRoutine(PlayerEquipmentData data, uint64_t build) {
    auto task = gameController->GetPlayerBuilder()->CreateShowcaseCharacter<PlayerShowcaseController>(
        "MainMenuCharacter", data, nullptr);
    // A build superseded before it delivers gives a figure nobody shows: it goes when it arrives.
    Engine::Ref<UIMainController> self(this);
    // This callback belongs to the task and does not depend on the coroutine still waiting. If
    // build 1 is running when a new request raises the count to 2, its figure arrives with 1 != 2
    // and is destroyed; the same happens when the page itself is gone, which is why it is held by
    // a Ref. A faulted task has no figure to remove.
    task.OnCompleted([self, task, build] {
        if (task.IsFaulted())
            return;
        UIMainController* page = self.Get();
        if (page != nullptr && page->buildCount == build)
            return;
        if (PlayerShowcaseController* orphan = task.Result().Get())
            Engine::Object::Destroy(orphan->gameObject());
    });
    Engine::WaitUntil built{[task] { return task.IsCompleted(); }};
    co_await built;
    // Only the newest build may clear the handle. An older one would wipe the handle of its
    // successor, and IsBuildingCharacter would report false while that still runs.
    if (build == buildCount)
        characterCoroutine = {};
    try {
        // Reading the result rethrows a failure of the build, so it has to stay inside the try.
        playerCharacter = task.Result();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("UIMainController: the main-menu character was not built: ") + e.what());
        // With the old value kept, the next SetPlayerCharacter would find the presets equal and
        // never retry.
        shownEquipment.reset();
        co_return;
    }
    if (auto* character = playerCharacter.Get()) {
        // Init runs once, for a new figure; a re-dress repeats only Setup and PlayIdle.
        character->Init();
        character->Setup(data);
        character->PlayIdle();
    }
    MoveCharacterToMainPos();
}

Engine::Routine UIMainController::UpdateCharacterRoutine(PlayerEquipmentData data, uint64_t build) {
    Engine::Ref<Engine::GameObject> avatar(playerCharacter ? playerCharacter->gameObject() : nullptr);
    auto task = gameController->GetPlayerBuilder()->UpdateCharacterAvatar(avatar, data);
    Engine::WaitUntil built{[task] { return task.IsCompleted(); }};
    co_await built;
    if (build == buildCount)
        characterCoroutine = {};
    try {
        // Read only to surface a failure: the figure is changed in place, so there is no new
        // object to store.
        task.Result();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("UIMainController: the main-menu character was not re-dressed: ") + e.what());
        shownEquipment.reset();
        co_return;
    }
    if (auto* character = playerCharacter.Get()) {
        character->Setup(data);
        character->PlayIdle();
    }
}

}  // namespace Korvel::Hushling::UI

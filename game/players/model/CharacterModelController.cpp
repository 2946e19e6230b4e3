#include "game/players/model/CharacterModelController.h"

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/WeaponData.h"
#include "game/players/agents/PlayerController.h"
#include "game/players/equipment/EquipmentPreset.h"
#include "game/players/weapons/WeaponController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Character {

HUSHLING_REGISTER_COMPONENT(CharacterModelController, "Korvel.Hushling.Character.CharacterModelController")

void CharacterModelController::Fields(Engine::FieldVisitor& visitor) {
    visitor("weaponContainer", weaponContainer);
}

void CharacterModelController::Init(Players::PlayerController* value) {
    player.Reset(value);
    backupLayer = gameObject()->layer();
}

Engine::Transform* CharacterModelController::WeaponContainer() {
    if (auto* container = weaponContainer.Get())
        return &container->transform();
    return transform().Find(WeaponContainerName);
}

Engine::Task<Engine::Ref<Weapon::WeaponController>> CharacterModelController::SetupWeapon(
    std::shared_ptr<const Equipment::EquipmentPreset> preset) {
    auto keepAlive = KeepAlive();
    if (preset == nullptr || preset->Weapon() == nullptr)
        co_return Engine::Ref<Weapon::WeaponController>();
    const std::string address = preset->Weapon()->WeaponPrefabName();
    auto* assets = ::Korvel::Utilities::SharedContext::Get<::Korvel::AssetManagement::AssetManager>();
    if (assets == nullptr) {
        Engine::Log::Error("CharacterModelController: no asset manager to load the weapon \"" + address + "\"");
        co_return Engine::Ref<Weapon::WeaponController>();
    }
    Engine::Ref<Engine::GameObject> copy;
    try {
        auto making = assets->Instantiate(address, WeaponContainer());
        copy = co_await making;
    } catch (const std::exception& e) {
        Engine::Log::Error("CharacterModelController: the weapon \"" + address + "\" could not be made: " + e.what());
        co_return Engine::Ref<Weapon::WeaponController>();
    }
    Engine::GameObject* live = copy.Get();
    if (IsDestroyed()) {
        if (live != nullptr)
            Engine::Object::Destroy(live);
        co_return Engine::Ref<Weapon::WeaponController>();
    }
    if (live == nullptr) {
        Engine::Log::Error("CharacterModelController: the weapon \"" + address + "\" could not be made");
        co_return Engine::Ref<Weapon::WeaponController>();
    }
    auto* weapon = live->GetComponent<Weapon::WeaponController>();
    if (weapon == nullptr) {
        Engine::Log::Error("CharacterModelController: the weapon \"" + address + "\" has no WeaponController");
        Engine::Object::Destroy(live);
        co_return Engine::Ref<Weapon::WeaponController>();
    }
    weaponObject.Reset(live);
    live->SetActive(isWeaponShown);
    co_return Engine::Ref<Weapon::WeaponController>(weapon);
}

void CharacterModelController::ShowWeapon(bool isShow) {
    isWeaponShown = isShow;
    if (auto* weapon = weaponObject.Get())
        weapon->SetActive(isShow);
}

void CharacterModelController::ShowCharacter() {
    isCharacterShown = true;
}

void CharacterModelController::LoadHidingObject(const std::string& /*name*/) {}

void CharacterModelController::ShowHidingObject() {
    isCharacterShown = false;
}

void CharacterModelController::HideAllObject() {
    isCharacterShown = false;
    ShowWeapon(false);
}

void CharacterModelController::SetMappingLayer(bool isEnter, const std::string& layer) {
    const int number = isEnter ? Engine::LayerMask::NameToLayer(layer) : backupLayer;
    if (number < 0) {
        Engine::Log::Warning("CharacterModelController: no layer \"" + layer + "\"");
        return;
    }
    mappingLayer = isEnter ? layer : std::string();
    gameObject()->SetLayer(number);
}

void CharacterModelController::SetBackupLayer() {
    backupLayer = gameObject()->layer();
}

}  // namespace Korvel::Hushling::Character

/*
 * Turns a loadout into two lists of asset names through the equipment manager and re-dresses an
 * existing character with them. GetSkin is the shared first step: the creation templates in the
 * header call it before they start building, and UpdateCharacterAvatar calls it before it looks
 * for a skeleton. The dressing itself is left to the avatar factory.
 */
#include "game/players/builder/PlayerBuilder.h"

#include "game/players/equipment/EquipmentManager.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Character {

std::pair<PlayerBuilder::PathList, PlayerBuilder::PathList> PlayerBuilder::GetSkin(
    const Generic::NetworkBackend::PlayerEquipmentData& data) const {
    // Without an equipment manager both lists are empty, and the callers carry on with them.
    if (equipmentManager == nullptr)
        return {std::vector<std::string>{}, std::vector<std::string>{}};
    auto [parts, additional] = equipmentManager->GetSkinsFromEquipmentPreset(data);
    if (parts.size() < 3)
        Engine::Log::Warning("PlayerBuilder: the loadout has " + std::to_string(parts.size()) +
                             " known body skins of 3; the figure is built with those");
    return {std::move(parts), std::move(additional)};
}

Engine::Task<> PlayerBuilder::UpdateCharacterAvatar(Engine::Ref<Engine::GameObject> avatar,
                                                    Generic::NetworkBackend::PlayerEquipmentData data) {
    auto [parts, additional] = GetSkin(data);
    Engine::GameObject* live = avatar.Get();
    // The raw pointers taken from here on are used only before the co_await; the factory gets a
    // Ref to the skeleton instead.
    if (live == nullptr)
        co_return;
    auto* skeleton = live->GetComponent<Avatar::AvatarSkeleton>();
    if (skeleton == nullptr)
        skeleton = live->GetComponentInChildren<Avatar::AvatarSkeleton>(true);
    if (skeleton == nullptr) {
        Engine::Log::Error("PlayerBuilder: \"" + live->name() + "\" has no AvatarSkeleton to re-dress");
        co_return;
    }
    auto dressing = Avatar::AvatarFactory::UpdateBaseAvatar(Engine::Ref<Avatar::AvatarSkeleton>(skeleton),
                                                            std::move(parts), std::move(additional));
    co_await dressing;
}

}  // namespace Korvel::Hushling::Character

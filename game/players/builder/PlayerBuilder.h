#pragma once

#include <string>
#include <utility>

#include "game/backend/userdata/PlayerEquipmentData.h"
#include "game/players/avatar/AvatarFactory.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Equipment {
class EquipmentManager;
}

namespace Korvel::Hushling::Character {

// Makes a player's visible character from a loadout: the match character and the menus' showcase figure, dressed
// by the avatar factory with the loadout's skins and extras, placed at the origin of its container and named.
class PlayerBuilder {
public:
    enum class CharacterType { Gameplay = 0, Showcase = 1 };
    using PathList = Avatar::AvatarFactory::PathList;

    explicit PlayerBuilder(Equipment::EquipmentManager* equipmentManager) : equipmentManager(equipmentManager) {}

    template <class T>
    Engine::Task<Engine::Ref<T>> CreateGameplayCharacter(std::string characterName,
                                                         const Generic::NetworkBackend::PlayerEquipmentData& data,
                                                         Engine::Transform* container) {
        auto [parts, additional] = GetSkin(data);
        return Instantiate<T>(CharacterType::Gameplay, std::move(characterName), std::move(parts),
                              std::move(additional), container);
    }
    template <class T>
    Engine::Task<Engine::Ref<T>> CreateShowcaseCharacter(std::string characterName,
                                                         const Generic::NetworkBackend::PlayerEquipmentData& data,
                                                         Engine::Transform* container) {
        auto [parts, additional] = GetSkin(data);
        return Instantiate<T>(CharacterType::Showcase, std::move(characterName), std::move(parts),
                              std::move(additional), container);
    }
    // Re-dresses a character: the skeleton on the object or below it (inactive ones included).
    Engine::Task<> UpdateCharacterAvatar(Engine::Ref<Engine::GameObject> avatar,
                                         Generic::NetworkBackend::PlayerEquipmentData data);

    // The skin asset names (hat, upper body, lower body, each that is equipped and known) and the extra-part asset
    // names. A loadout missing a body part still gives the lists it has, so the figure is built with the parts
    // there are rather than not at all.
    std::pair<PathList, PathList> GetSkin(const Generic::NetworkBackend::PlayerEquipmentData& data) const;

private:
    template <class T>
    static Engine::Task<Engine::Ref<T>> Instantiate(CharacterType type, std::string characterName, PathList parts,
                                                    PathList additional, Engine::Transform* container) {
        Engine::Ref<Engine::GameObject> parent(container != nullptr ? container->gameObject() : nullptr);
        Engine::Ref<T> character;
        if (type == CharacterType::Gameplay) {
            auto building = Avatar::AvatarFactory::GetGameplayAvatar<T>(std::move(parts), std::move(additional));
            character = co_await building;
        } else if (type == CharacterType::Showcase) {
            auto building = Avatar::AvatarFactory::GetShowcaseAvatar<T>(std::move(parts), std::move(additional));
            character = co_await building;
        } else {
            co_return Engine::Ref<T>();
        }
        if (T* live = character.Get()) {
            Engine::Transform& t = live->transform();
            if (Engine::GameObject* p = parent.Get())
                t.SetParent(&p->transform(), true);
            if (!characterName.empty())
                live->gameObject()->SetName(characterName);
            t.SetLocalPosition({0, 0, 0});
            t.SetLocalEulerAngles({0, 0, 0});
        }
        co_return character;
    }
    Equipment::EquipmentManager* equipmentManager;
};

}  // namespace Korvel::Hushling::Character

#pragma once

#include <array>
#include <string>
#include <string_view>
#include <type_traits>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Utilities {

// Character templates exist once per use, told apart by a prefix in parentheses: "(Player)BasePlayer01" in a
// match, "(Showcase)BasePlayer01" in the showcase.
class PlayerHelper {
public:
    class CreateMode final : public Korvel::Utilities::KVStringEnum<CreateMode> {
    public:
        static constexpr std::string_view kTypeName = "CreateMode";
        static const CreateMode Player;
        static const CreateMode Showcase;
        static const std::array<const CreateMode*, 2> kMembers;

        constexpr std::string_view PrefabPrefix() const { return prefabPrefix; }

    private:
        constexpr CreateMode(std::string_view value, std::string_view prefix)
            : KVStringEnum(value), prefabPrefix(prefix) {}
        std::string_view prefabPrefix;
    };

    static constexpr std::string_view prefabFormat = "({0}){1}";

    // The name with its mode's prefix: any text up to and including the first ")" is replaced (a name with "("
    // but no ")" keeps its whole text after the new prefix).
    static std::string GetFullPrefabName(std::string_view prefabName, const CreateMode& createMode);

    // A copy of the character template for the mode under `container`; none for an empty name. Loads through
    // the registered asset manager; without one the task fails.
    template <class T>
    static Engine::Task<Engine::Ref<T>> CreateCharacter(std::string prefabName, Engine::Transform* container,
                                                        const CreateMode& createMode) {
        if (prefabName.empty())
            co_return Engine::Ref<T>();
        std::string fullName = GetFullPrefabName(prefabName, createMode);
        if constexpr (std::is_same_v<T, Engine::GameObject>) {
            auto making = Instantiate(fullName, container);
            co_return co_await making;
        } else {
            auto making = Instantiate<T>(fullName, container);
            co_return co_await making;
        }
    }

    // A copy of the template named `fullPrefabName` under `container`, named after it, at local position zero.
    static Engine::Task<Engine::Ref<Engine::GameObject>> Instantiate(std::string fullPrefabName,
                                                                     Engine::Transform* container);

    // As above through component T of the copy, also at local rotation zero.
    template <class T>
    static Engine::Task<Engine::Ref<T>> Instantiate(std::string fullPrefabName, Engine::Transform* container) {
        auto making = Assets().template Instantiate<T>(AssetManagement::AssetKey(fullPrefabName), container);
        Engine::Ref<T> copy = co_await making;
        if (T* component = copy.Get()) {
            component->gameObject()->SetName(fullPrefabName);
            component->transform().SetLocalPosition(Engine::Vector3::zero);
            component->transform().SetLocalRotation(Engine::Quaternion::identity);
        }
        co_return copy;
    }

private:
    static AssetManagement::AssetManager& Assets();
};

inline constexpr PlayerHelper::CreateMode PlayerHelper::CreateMode::Player{"player", "Player"};
inline constexpr PlayerHelper::CreateMode PlayerHelper::CreateMode::Showcase{"showcase", "Showcase"};
inline constexpr std::array<const PlayerHelper::CreateMode*, 2> PlayerHelper::CreateMode::kMembers{&Player, &Showcase};

}  // namespace Korvel::Hushling::Utilities

/*
 * Builds mode-prefixed template names and instantiates templates through the asset manager, which
 * is looked up in the SharedContext on each call.
 */
#include "game/core/utilities/PlayerHelper.h"

#include <stdexcept>

namespace Korvel::Hushling::Utilities {

std::string PlayerHelper::GetFullPrefabName(std::string_view prefabName, const CreateMode& createMode) {
    std::string_view rest = prefabName;
    if (rest.find('(') != std::string_view::npos) {
        // For Showcase, "(Player)BasePlayer01" is cut to "BasePlayer01" and becomes
        // "(Showcase)BasePlayer01"; a name without "(" is kept whole.
        if (size_t close = rest.find(')'); close != std::string_view::npos)
            rest.remove_prefix(close + 1);
    }
    return "(" + std::string(createMode.PrefabPrefix()) + ")" + std::string(rest);
}

// The name is taken by value so that the coroutine still owns it after the await.
Engine::Task<Engine::Ref<Engine::GameObject>> PlayerHelper::Instantiate(std::string fullPrefabName,
                                                                        Engine::Transform* container) {
    auto making = Assets().Instantiate(fullPrefabName, container);
    Engine::Ref<Engine::GameObject> copy = co_await making;
    // An empty reference skips the setup and is returned as it is.
    if (Engine::GameObject* object = copy.Get()) {
        object->SetName(fullPrefabName);
        object->transform().SetLocalPosition(Engine::Vector3::zero);
    }
    co_return copy;
}

AssetManagement::AssetManager& PlayerHelper::Assets() {
    auto* manager = Korvel::Utilities::SharedContext::Get<AssetManagement::AssetManager>();
    if (manager == nullptr)
        throw std::logic_error("PlayerHelper: no asset manager is registered");
    return *manager;
}

}  // namespace Korvel::Hushling::Utilities

#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "game/core/assets/AddressableService.h"
#include "game/core/assets/IAssetServiceProvider.h"

namespace Korvel::AssetManagement {

// The one facade through which the game loads and copies assets: each operation is the provider's operation of
// the same name, completing with its result or its error unchanged. It holds no cache of its own. The boot
// object makes it over an AddressableService and registers it in the SharedContext. Main thread only.
class AssetManager {
public:
    explicit AssetManager(std::unique_ptr<IAssetServiceProvider> provider) : serviceProvider(std::move(provider)) {}

    void SetServiceProvider(std::unique_ptr<IAssetServiceProvider> provider) { serviceProvider = std::move(provider); }
    IAssetServiceProvider* Provider() const { return serviceProvider.get(); }

    Engine::Task<Engine::Ref<Engine::GameObject>> Instantiate(const std::string& key,
                                                              Engine::Transform* parent = nullptr) {
        return Require().Instantiate(AssetKey(key), parent);
    }
    template <class T>
    Engine::Task<Engine::Ref<T>> Instantiate(AssetKey key, Engine::Transform* parent = nullptr) {
        return Require().template Instantiate<T>(std::move(key), parent);
    }
    template <class T>
    Engine::Task<std::shared_ptr<const T>> Load(AssetKey key) {
        return Require().template Load<T>(std::move(key));
    }
    template <class T>
    Engine::Task<Engine::Ref<T>> LoadComponent(AssetKey key) {
        return Require().template LoadComponent<T>(std::move(key));
    }
    void Release(AssetKey key) {
        if (serviceProvider)
            serviceProvider->Release(std::move(key));
    }

private:
    IAssetServiceProvider& Require() const {
        if (!serviceProvider)
            throw std::logic_error("AssetManager has no service provider");
        return *serviceProvider;
    }

    std::unique_ptr<IAssetServiceProvider> serviceProvider;
};

}  // namespace Korvel::AssetManagement

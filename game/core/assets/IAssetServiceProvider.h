#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "game/core/assets/AssetKey.h"
#include "platform/assets/AssetHandle.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::AssetManagement {

// What the asset manager loads from. Every task completes on the main thread, with its result or with the error
// that stopped it (an unknown key, a failed load with nothing to copy, an asset of another type); the awaiting
// caller receives the error unchanged. Main thread only.
//
// The typed operations are templates over the untyped virtual ones, so a provider implements four calls.
class IAssetServiceProvider {
public:
    virtual ~IAssetServiceProvider() = default;

    // A copy of the key's object template under `parent` (none: the root of the active scene). The copy is
    // counted until it is destroyed.
    virtual Engine::Task<Engine::Ref<Engine::GameObject>> Instantiate(AssetKey key, Engine::Transform* parent) = 0;
    // The cached load of the key, done (succeeded or failed). Plain loads are not counted.
    virtual Engine::Task<Platform::Assets::AssetHandle> LoadHandle(AssetKey key) = 0;
    // The key's object template itself as a live, inactive object kept by the provider while the load is cached
    // (what LoadComponent reads and what pools copy from). Errors when the load gave no template.
    virtual Engine::Task<Engine::Ref<Engine::GameObject>> LoadTemplateObject(AssetKey key) = 0;
    // Drops the cached load of the key; returns at once. Copies stay counted.
    virtual void Release(AssetKey key) = 0;

    // Component T of a new copy (none when the copy has no T; the copy is made and counted all the same).
    template <class T>
    Engine::Task<Engine::Ref<T>> Instantiate(AssetKey key, Engine::Transform* parent) {
        auto making = Instantiate(std::move(key), parent);  // named: see the co_await note in Task.h
        Engine::Ref<Engine::GameObject> copy = co_await making;
        co_return Engine::Ref<T>(copy ? copy->GetComponent<T>() : nullptr);
    }
    // The loaded asset as T: nullptr when the load gave no asset; an error when it gave an asset of another type.
    template <class T>
    Engine::Task<std::shared_ptr<const T>> Load(AssetKey key) {
        auto loading = LoadHandle(std::move(key));
        Platform::Assets::AssetHandle handle = co_await loading;
        if (!handle.Succeeded())
            co_return nullptr;
        if (!handle.template Is<T>())
            throw std::runtime_error("the asset '" + handle.Address() + "' is not of the requested type");
        co_return handle.template Get<T>();
    }
    // Component T of the object template itself (none when it has none). Nothing is copied or counted.
    template <class T>
    Engine::Task<Engine::Ref<T>> LoadComponent(AssetKey key) {
        auto loading = LoadTemplateObject(std::move(key));
        Engine::Ref<Engine::GameObject> prototype = co_await loading;
        co_return Engine::Ref<T>(prototype ? prototype->GetComponent<T>() : nullptr);
    }
};

}  // namespace Korvel::AssetManagement

#include "game/core/assets/pooling/PoolManager.h"

#include <algorithm>

#include "game/core/assets/pooling/PoolObject.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace Korvel::Pooling {

using ::Korvel::Utilities::SharedContext;

PoolManager* PoolManager::Create() {
    Engine::GameObject* object = Engine::GameObject::Create("PoolManager");
    Engine::Object::DontDestroyOnLoad(object);
    return object->AddComponent<PoolManager>();
}

PoolManager& PoolManager::GetOrCreate() {
    if (PoolManager* registered = SharedContext::Get<PoolManager>())
        return *registered;
    PoolManager* made = Create();
    made->registration = SharedContext::Register<PoolManager>(made);
    return *made;
}

Engine::Component* PoolManager::Counterpart(const Engine::Component* prefab, Engine::GameObject* copy) {
    if (prefab == nullptr || copy == nullptr || prefab->gameObject() == nullptr)
        return nullptr;
    const auto& originals = prefab->gameObject()->AllComponents();
    const auto& copies = copy->AllComponents();
    for (size_t i = 0; i < originals.size() && i < copies.size(); ++i)
        if (originals[i].get() == prefab)
            return copies[i].get();
    return nullptr;
}

Pool* PoolManager::FindPool(const PoolObject<void>* prefab) const {
    for (auto& [key, pool] : poolMap)
        if (key.Get() == prefab && prefab != nullptr)
            return pool.get();
    return nullptr;
}

Pool& PoolManager::PoolFor(PoolObject<void>* prefab) {
    if (Pool* existing = FindPool(prefab))
        return *existing;
    auto pool = std::make_shared<Pool>(prefab);
    pool->weakSelf = pool;
    poolMap.emplace_back(Engine::Ref<PoolObject<void>>(prefab), pool);
    return *pool;
}

void PoolManager::Update() {
    if (Engine::Time::time() > nextClean) {
        nextClean = Engine::Time::time() + cleanInterval;
        Sweep();
    }
}

void PoolManager::Sweep() {
    // A destroyed copy ends its own pool's count in its destroy hook, so the walk sees settled counts.
    std::shared_ptr<Pool> emptyPool;
    for (auto& [prefab, pool] : std::vector(poolMap)) {
        if (pool->IsEmpty())
            emptyPool = pool;  // the last empty pool met is the one dropped
        else
            pool->RemoveExpired();
    }
    if (!emptyPool)
        return;
    // Dropped even when its template is gone: such a pool can never be rented from again, and if it stayed it
    // would be the last empty pool met on every sweep and block the others from ever being dropped.
    emptyPool->MarkDestroyed();
    std::erase_if(poolMap, [&](const auto& entry) { return entry.second == emptyPool; });
}

void PoolManager::OnDestroy() {
    for (auto& [prefab, pool] : poolMap)
        pool->MarkDestroyed();
    // Unregistered, so the next rent makes and registers a new manager.
    registration.Release();
}

}  // namespace Korvel::Pooling

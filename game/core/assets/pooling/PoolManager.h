#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "game/core/assets/pooling/Pool.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace Korvel::Pooling {

template <class T>
class PoolObject;

// The pools of the run, one per object template, on its own "PoolManager" object kept across scene loads. Once a
// second of game time it sweeps: every pool with copies drops its expired free copies, and at most one pool
// without any copy (the last one met) is dropped. Made on first use and registered in the SharedContext. Main
// thread only.
class PoolManager final : public Engine::Component {
public:
    static constexpr float cleanInterval = 1.0f;

    // Makes the "PoolManager" object, keeps it across loads and adds the component (not registered).
    static PoolManager* Create();
    // The registered manager; made and registered when there is none.
    static PoolManager& GetOrCreate();

    // A copy from the template's pool, the pool made on first use.
    template <class T>
    T* Rent(T* prefab) {
        return dynamic_cast<T*>(PoolFor(prefab).Rent());
    }

    // The component of `copy` (a clone of the template's object) that stands where `prefab` stands on the
    // template's object, or nullptr.
    static Engine::Component* Counterpart(const Engine::Component* prefab, Engine::GameObject* copy);

    // The template's pool, or nullptr.
    Pool* FindPool(const PoolObject<void>* prefab) const;
    size_t PoolCount() const { return poolMap.size(); }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    Pool& PoolFor(PoolObject<void>* prefab);
    void Sweep();

    // In the order the pools were made (the sweep's order).
    std::vector<std::pair<Engine::Ref<PoolObject<void>>, std::shared_ptr<Pool>>> poolMap;
    float nextClean = 0.0f;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Pooling

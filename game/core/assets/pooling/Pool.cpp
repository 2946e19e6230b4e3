/*
 * Recycles the copies of one template: Rent takes from the back of the free list or clones the
 * prefab, and Return appends to the back, so the front stays the oldest and RemoveExpired can stop
 * early. PoolObject calls Return after setting its expiry, while PoolManager runs the expiry walk
 * and marks the pool destroyed when it drops it.
 */
#include "game/core/assets/pooling/Pool.h"

#include <stdexcept>

#include "game/core/assets/pooling/PoolManager.h"
#include "game/core/assets/pooling/PoolObject.h"
#include "game/core/utilities/TypeName.h"
#include "game/core/utilities/log/KVLogger.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"

namespace Korvel::Pooling {

Pool::Pool(PoolObject<void>* prefabObject) : prefab(prefabObject) {}

std::shared_ptr<Pool> Pool::Self() {
    // A copy holds shared ownership of its pool, so a pool whose weak pointer was not set throws
    // on its first new copy.
    auto self = weakSelf.lock();
    if (!self)
        throw std::logic_error("a pool is used without its manager's ownership");
    return self;
}

PoolObject<void>* Pool::Rent() {
    PoolObject<void>* object = nullptr;
    if (!freeObjects.empty()) {
        object = freeObjects.back().Get();  // null when the copy was destroyed while it waited
        freeObjects.pop_back();
    }
    // Reached with an empty free list or a destroyed entry. Only this path needs the template, so
    // live free copies can be rented after it is gone.
    if (object == nullptr) {
        PoolObject<void>* source = prefab.Get();
        if (source == nullptr)
            throw std::runtime_error("the object template of this pool no longer exists");
        Engine::GameObject* copy = Engine::Instantiate(source->gameObject(), nullptr);
        object = copy != nullptr ? dynamic_cast<PoolObject<void>*>(PoolManager::Counterpart(source, copy)) : nullptr;
        if (object == nullptr)
            throw std::runtime_error("the object template of this pool could not be copied");
        object->pool = Self();
        object->originalName = copy->name();
    }
    ++rentedCount;
    object->MarkRented();
    return object;
}

void Pool::Return(PoolObject<void>* object) {
    // Counted down before the existence test, because a copy destroyed while rented is also handed
    // back through here.
    --rentedCount;
    bool exists = object != nullptr && !object->Engine::Object::IsDestroyed();
    if (isDestroyed && exists) {
        Utilities::Log::KVLogger::Log(
            Utilities::SimpleTypeName(typeid(*object)) + " returned to a destroyed pool, the object will be destroyed",
            Utilities::Log::LogLevel::Info);
        // The whole copy goes: a pool object without its pool would wait inactive at the root forever.
        Engine::Object::Destroy(object->gameObject());
    } else if (exists) {
        freeObjects.emplace_back(object);
    }
}

void Pool::RemoveExpired() {
    size_t budget = freeObjects.size();
    float now = Engine::Time::time();
    while (budget-- > 0 && !freeObjects.empty()) {
        PoolObject<void>* oldest = freeObjects.front().Get();
        if (oldest == nullptr) {
            freeObjects.pop_front();
            continue;
        }
        // The comparison is strict: a copy with expiry 15 is kept at time 15 and goes only later.
        if (oldest->IsRented() || !(now > oldest->ExpireTime()))
            return;
        freeObjects.pop_front();
        Engine::Object::Destroy(oldest->gameObject());
    }
}

}  // namespace Korvel::Pooling

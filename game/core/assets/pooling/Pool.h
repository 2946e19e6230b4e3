#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "platform/engine/Ref.h"

namespace Korvel::Pooling {

template <class T>
class PoolObject;

// The copies of one object template: those handed out (counted) and the free ones, kept last in, first out, so
// the front holds the copy returned longest ago. Shared by the manager and the copies it made, so a copy can go
// back to a pool the manager has already dropped. Main thread only.
class Pool {
public:
    explicit Pool(PoolObject<void>* prefab);

    int32_t RentedCount() const { return rentedCount; }
    int FreeCount() const { return static_cast<int>(freeObjects.size()); }
    bool IsEmpty() const { return rentedCount + FreeCount() == 0; }
    bool IsDestroyed() const { return isDestroyed; }
    PoolObject<void>* Prefab() const { return prefab.Get(); }

    // The last free copy, or a new copy of the template at the scene root; marked rented. One destroyed free
    // entry is dropped per call. Throws std::runtime_error when the template is gone and nothing is free.
    PoolObject<void>* Rent();
    // Counts the copy back; a live copy joins the free list, or is destroyed when this pool is marked destroyed.
    void Return(PoolObject<void>* object);
    // Walks the free list from its oldest entry: drops destroyed entries and destroys expired copies, stopping at
    // the first live one that has not expired. Looks at no more entries than were free when it began.
    void RemoveExpired();
    void MarkDestroyed() { isDestroyed = true; }

private:
    std::shared_ptr<Pool> Self();

    int32_t rentedCount = 0;
    std::list<Engine::Ref<PoolObject<void>>> freeObjects;
    Engine::Ref<PoolObject<void>> prefab;
    bool isDestroyed = false;

    friend class PoolManager;
    std::weak_ptr<Pool> weakSelf;  // set by the manager that owns the pool
};

}  // namespace Korvel::Pooling

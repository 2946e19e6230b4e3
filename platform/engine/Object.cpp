/*
 * Keeps the table that decides which objects are alive, and passes destruction requests to the
 * owning runtime. An id resolves only while its generation matches its slot's, so retiring an
 * object invalidates old ids without touching their holders.
 */
#include "platform/engine/Object.h"

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Engine {

ObjectId ObjectTable::Register(Object* object) {
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    Slot& s = slots[slot];
    // Zero means "no object", so a wrapped counter skips it. A new slot starts at 1; Retire moves
    // it to 2 and reuse hands out 3, so the first id no longer matches.
    if (++s.generation == 0)
        s.generation = 1;
    s.object = object;
    ++liveCount;
    return ObjectId{slot, s.generation};
}

void ObjectTable::Retire(ObjectId id) {
    if (!IsAlive(id))
        return;
    Slot& s = slots[id.slot];
    s.object = nullptr;
    if (++s.generation == 0)
        s.generation = 1;
    freeSlots.push_back(id.slot);
    --liveCount;
}

Object::~Object() = default;

bool Object::IsDestroyed() const {
    return runtime == nullptr || !runtime->Objects().IsAlive(id);
}

void Object::Destroy(Object* object) {
    if (object == nullptr || object->runtime == nullptr)
        return;
    object->runtime->RequestDestroy(object);
}

void Object::Destroy(Object* object, float delaySeconds) {
    if (object == nullptr || object->runtime == nullptr)
        return;
    // A zero or negative delay takes the undelayed path.
    if (delaySeconds <= 0) {
        Destroy(object);
        return;
    }
    object->runtime->RequestDestroyAfter(object, delaySeconds);
}

void Object::DontDestroyOnLoad(Object* object) {
    if (object == nullptr || object->IsDestroyed())
        return;
    // The scene move takes a game object, so a component stands for the one it belongs to.
    GameObject* go = dynamic_cast<GameObject*>(object);
    if (go == nullptr) {
        if (auto* component = dynamic_cast<Component*>(object))
            go = component->gameObject();
    }
    if (go == nullptr)
        return;
    go->GetRuntime()->Scenes().MoveToDontDestroyOnLoad(go);
}

}  // namespace Korvel::Engine

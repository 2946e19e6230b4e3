#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Korvel::Engine {

class Runtime;
class GameObject;
class Component;

// A slot and a generation. The generation moves on the moment the object is destroyed, so a stale id (even one
// whose slot was reused) resolves to "not found", never to the successor.
struct ObjectId {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0: no object

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

class Object;

// The runtime's table of live objects. Main thread only.
class ObjectTable {
public:
    ObjectId Register(Object* object);
    // The id stops resolving at once; the slot may be reused by a later Register.
    void Retire(ObjectId id);
    bool IsAlive(ObjectId id) const {
        return id.generation != 0 && id.slot < slots.size() && slots[id.slot].generation == id.generation &&
               slots[id.slot].object != nullptr;
    }
    Object* Find(ObjectId id) const { return IsAlive(id) ? slots[id.slot].object : nullptr; }
    size_t LiveCount() const { return liveCount; }

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 0;
    };
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    size_t liveCount = 0;
};

// Base of game objects and components. Memory is shared-owned (the runtime owns game objects, a game object owns
// its components); liveness is the id, which ends when Destroy is called even though memory lives to the end of
// the frame or as long as a task holds it through KeepAlive().
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return id; }
    Runtime* GetRuntime() const { return runtime; }
    // True from the moment Destroy was called (or before the object was ever registered).
    bool IsDestroyed() const;

    // Keeps the memory (not the liveness) of this object for as long as the pointer lives: what an asynchronous
    // method holds across its awaits before it tests IsDestroyed().
    std::shared_ptr<Object> KeepAlive() { return shared_from_this(); }

    // Deferred to the end of the frame; the id stops resolving at once. Destroying twice is harmless.
    static void Destroy(Object* object);
    static void Destroy(Object* object, float delaySeconds);
    static void DontDestroyOnLoad(Object* object);

protected:
    Object() = default;

private:
    friend class Runtime;
    friend class GameObject;
    ObjectId id{};
    Runtime* runtime = nullptr;
    bool destroyRequested = false;
};

}  // namespace Korvel::Engine

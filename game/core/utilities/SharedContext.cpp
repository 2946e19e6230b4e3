/*
 * Keeps the type-keyed table behind the registry's templates. Each accepted add gets its own
 * ticket, which a Registration later presents to remove that entry and no other. Lookups and adds
 * check the liveness of engine objects, so a destroyed one needs no explicit removal before its
 * key is reused.
 */
#include "game/core/utilities/SharedContext.h"

#include "game/core/utilities/log/KVLogger.h"
#include "platform/engine/Ref.h"

#include <utility>

namespace Korvel::Utilities {

namespace {
// A null runtime marks a plain object, which counts as live until its entry is removed.
bool IsDeadEngineObject(const Engine::Runtime* runtime, Engine::ObjectId id) {
    return runtime != nullptr && !Engine::IsObjectAlive(runtime, id);
}
}  // namespace

uint64_t SharedContext::AddObject(std::type_index key, void* object, const Engine::Object* engineObject,
                                  std::string (*keyName)()) {
    auto it = objects.find(key);
    if (it != objects.end()) {
        if (!IsDeadEngineObject(it->second.engineRuntime, it->second.engineId)) {
            Log::KVLogger::Log("Object of same key detected: " + keyName(), Log::LogLevel::Error);
            return 0;
        }
        // The stale entry must go first, since emplace leaves an existing key untouched.
        objects.erase(it);
    }
    Entry entry;
    entry.object = object;
    if (engineObject != nullptr) {
        entry.engineRuntime = engineObject->GetRuntime();
        entry.engineId = engineObject->Id();
    }
    // Counting starts at 1, which leaves 0 to mean a refused add.
    entry.ticket = nextTicket++;
    objects.emplace(key, entry);
    return entry.ticket;
}

void* SharedContext::Find(std::type_index key) const {
    auto it = objects.find(key);
    if (it == objects.end())
        return nullptr;
    const Entry& entry = it->second;
    if (IsDeadEngineObject(entry.engineRuntime, entry.engineId))
        return nullptr;
    return entry.object;
}

void SharedContext::RemoveKey(std::type_index key) {
    objects.erase(key);
}

void SharedContext::RemoveTicket(std::type_index key, uint64_t ticket) {
    auto it = objects.find(key);
    // If ticket 1's object died and ticket 2 took the key, releasing ticket 1 leaves the new entry
    // in place.
    if (it != objects.end() && it->second.ticket == ticket)
        objects.erase(it);
}

SharedContext::Registration& SharedContext::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        // The entry held so far is removed before its ticket is overwritten.
        Release();
        context = std::move(other.context);
        key = other.key;
        // Zeroing the source's ticket keeps its destructor from removing the entry that moved
        // here.
        ticket = std::exchange(other.ticket, 0);
        other.context.reset();
    }
    return *this;
}

void SharedContext::Registration::Release() {
    if (ticket != 0)
        if (auto registry = context.lock())
            (*registry)->RemoveTicket(key, ticket);
    context.reset();
    ticket = 0;
}

}  // namespace Korvel::Utilities

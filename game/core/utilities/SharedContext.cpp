#include "game/core/utilities/SharedContext.h"

#include "game/core/utilities/log/KVLogger.h"
#include "platform/engine/Ref.h"

namespace Korvel::Utilities {

void SharedContext::AddObject(std::type_index key, void* object, const Engine::Object* engineObject,
                              std::string (*keyName)()) {
    if (objects.contains(key)) {
        Log::KVLogger::Log("Object of same key detected: " + keyName(), Log::LogLevel::Error);
        return;
    }
    Entry entry;
    entry.object = object;
    if (engineObject != nullptr) {
        entry.engineRuntime = engineObject->GetRuntime();
        entry.engineId = engineObject->Id();
    }
    objects.emplace(key, entry);
}

void* SharedContext::Find(std::type_index key) const {
    auto it = objects.find(key);
    if (it == objects.end())
        return nullptr;
    const Entry& entry = it->second;
    if (entry.engineRuntime != nullptr && !Engine::IsObjectAlive(entry.engineRuntime, entry.engineId))
        return nullptr;
    return entry.object;
}

void SharedContext::RemoveKey(std::type_index key) {
    objects.erase(key);
}

}  // namespace Korvel::Utilities

/*
 * Keeps the singleton registry as an extension of the current runtime and clears its singletons in
 * list order.
 */
#include "game/core/utilities/Singleton.h"

#include <stdexcept>

#include "platform/engine/Runtime.h"

namespace Korvel::Utilities {

SingletonBase::Registry& SingletonBase::CurrentRegistry() {
    auto* runtime = Engine::Runtime::Current();
    if (runtime == nullptr)
        throw std::logic_error("singletons need a current runtime");
    return runtime->Extension<Registry>();
}

void SingletonBase::ClearAllSingleton() {
    auto& registry = CurrentRegistry();
    // A Clear may make new singletons; those join the fresh list.
    auto listed = std::move(registry.singletonList);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before any Clear
    // can add to it.
    registry.singletonList.clear();
    for (auto& singleton : listed)
        singleton->Clear();
    // Retiring waits until every Clear has returned.
    for (auto& singleton : listed)
        registry.retired.push_back(std::move(singleton));
}

}  // namespace Korvel::Utilities

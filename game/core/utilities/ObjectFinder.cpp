/*
 * Gives game objects a non-template entry to the planar nearest search.
 */
#include "game/core/utilities/ObjectFinder.h"

namespace Korvel::Hushling::Utilities {

Engine::GameObject* ObjectFinder::FindNearest(const std::vector<Engine::GameObject*>& objects,
                                              const Engine::Vector3& pivot) {
    // The explicit template argument keeps this from calling itself.
    return FindNearest<Engine::GameObject>(objects, pivot);
}

}  // namespace Korvel::Hushling::Utilities

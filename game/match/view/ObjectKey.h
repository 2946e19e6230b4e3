#pragma once

#include <cstdint>

#include "platform/engine/Object.h"

namespace Korvel::Hushling::View {

// An object id as one map key: slot and generation together, so an entry of a destroyed object never answers for
// the object that reuses its slot.
inline uint64_t ObjectKey(Engine::ObjectId id) {
    return (static_cast<uint64_t>(id.slot) << 32) | id.generation;
}

}  // namespace Korvel::Hushling::View

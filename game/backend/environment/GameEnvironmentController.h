#pragma once

#include <memory>

#include "game/backend/environment/GameEnvironmentConfig.h"
#include "game/core/utilities/SharedContext.h"

namespace Korvel::Hushling::GameEnvironment {

// Puts an environment record into the service registry, under GameEnvironmentConfig, for scenes that run without
// the remote configuration (developer test scenes). The registry never owns: the controller keeps the record it
// registered alive and takes it out of the registry again when it is destroyed (if it is still the one there).
// Main thread only.
class GameEnvironmentController {
public:
    GameEnvironmentController() = default;
    ~GameEnvironmentController();
    GameEnvironmentController(const GameEnvironmentController&) = delete;
    GameEnvironmentController& operator=(const GameEnvironmentController&) = delete;

    // With no RemoteConfigController registered: registers a new record holding the defaults. With one: registers
    // a copy of its current record, nothing before its first fetch. A taken key is refused by the registry.
    void Init();
    // Registers `current` (none: nothing).
    void Init(std::shared_ptr<GameEnvironmentConfig> current);

    const GameEnvironmentConfig* Registered() const { return record.get(); }

private:
    std::shared_ptr<GameEnvironmentConfig> record;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::GameEnvironment

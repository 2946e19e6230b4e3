/*
 * Keeps the access password and the API token in a slot owned by the current runtime, so each
 * runtime has its own pair. Every accessor looks the slot up again through Slot(), which lets a
 * value set once reach later requests.
 */
#include "game/backend/network/BackendAccessSettings.h"

#include <cstdlib>

#include "game/backend/network/BackendParameters.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Generic::NetworkBackend {

namespace {
struct AccessSlot {
    AccessSlot() {
        // Read once, when the slot is built: changing the variable afterwards has no effect on
        // this slot. A variable that is set but empty counts as unset.
        const char* configured = std::getenv(BackendAccessSettings::kPasswordVariable);
        password = configured != nullptr && *configured != '\0'
                       ? std::string(configured)
                       : std::string(BackendAccessSettings::kLocalAccessPassword);
    }
    std::string password;
    std::string token;
};

// Outside a runtime there is nothing to hold the values: reads give constants, writes are dropped.
AccessSlot* Slot() {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    return runtime != nullptr ? &runtime->Extension<AccessSlot>() : nullptr;
}

// The accessors return references, so the values used without a runtime need static storage; a
// local string would dangle.
const std::string kNone;
const std::string kLocal{BackendAccessSettings::kLocalAccessPassword};
}  // namespace

const std::string& BackendAccessSettings::AccessPassword() {
    AccessSlot* slot = Slot();
    return slot != nullptr ? slot->password : kLocal;
}

void BackendAccessSettings::SetAccessPassword(std::string password) {
    if (AccessSlot* slot = Slot())
        slot->password = std::move(password);
}

const std::string& BackendAccessSettings::Token() {
    AccessSlot* slot = Slot();
    return slot != nullptr ? slot->token : kNone;
}

void BackendAccessSettings::SetToken(std::string token) {
    if (AccessSlot* slot = Slot())
        slot->token = std::move(token);
}

const std::string& BackendParameters::GAME_PASSWORD() {
    return BackendAccessSettings::AccessPassword();
}

}  // namespace Korvel::Generic::NetworkBackend

/*
 * Keeps the version text in a slot attached to the current runtime, so an override set in one
 * runtime does not show in another.
 */
#include "game/backend/environment/ApplicationVersion.h"

#include "platform/engine/Runtime.h"

namespace Korvel::Hushling::GameEnvironment {

namespace {
struct VersionSlot {
    std::string version{ApplicationVersion::kBuildVersion};
};

// Null when no runtime is current; both callers must handle that.
VersionSlot* Slot() {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    return runtime != nullptr ? &runtime->Extension<VersionSlot>() : nullptr;
}
}  // namespace

const std::string& ApplicationVersion::Get() {
    static const std::string kBuild{kBuildVersion};  // constant: outside a runtime the build's version
    VersionSlot* slot = Slot();
    return slot != nullptr ? slot->version : kBuild;
}

// Without a current runtime the text is dropped.
void ApplicationVersion::Set(std::string version) {
    if (VersionSlot* slot = Slot())
        slot->version = std::move(version);
}

}  // namespace Korvel::Hushling::GameEnvironment

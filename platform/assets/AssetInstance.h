#pragma once

#include <string>

#include "platform/assets/AssetHandle.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace Korvel::Platform::Assets {

// Added by AssetSystem::Instantiate to every copy it makes: names the address the copy came from and tells when
// the copy is destroyed (also when it goes with its scene). When it holds a handle, the handle is released right
// after `destroyed` has been raised, so the asset is unloaded with its last live copy.
class AssetInstance : public Engine::Component {
public:
    const std::string& Address() const { return address; }
    bool HoldsReference() const { return handle.IsValid(); }

    // (address, the copy's game object), raised once from the copy's destroy hook.
    Engine::Event<const std::string&, Engine::GameObject*> destroyed;

protected:
    void OnDestroy() override;

private:
    friend class AssetSystem;
    std::string address;
    AssetHandle handle;
};

}  // namespace Korvel::Platform::Assets

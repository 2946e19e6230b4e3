#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace Korvel::AssetManagement {

// Added by the asset provider to every copy it makes: names the address the copy came from and tells, once,
// when the copy is destroyed (also when it goes with its scene).
class NotifiableAsset final : public Engine::Component {
public:
    void Init(std::string key) { referenceKey = std::move(key); }
    const std::string& ReferenceKey() const { return referenceKey; }

    // (address, the copy's game object), raised from the copy's destroy hook.
    Engine::Event<const std::string&, Engine::GameObject*> Destroyed;

protected:
    void OnDestroy() override;

private:
    std::string referenceKey;
};

}  // namespace Korvel::AssetManagement

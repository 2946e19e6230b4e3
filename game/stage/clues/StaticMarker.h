#pragma once

#include <functional>
#include <string>

#include "game/stage/clues/BaseMarker.h"

namespace Korvel::Hushling::Utilities {
class ColliderTrigger3DHelper;
}

namespace Korvel::Hushling::Stage {

// The static clue's marker: it stays where its hider stood, and tells its callback when something that clears
// markers (a first-team seeker) walks into its trigger.
class StaticMarker final : public BaseMarker {
public:
    using Callback = std::function<void(const Utilities::Guid& markerId, const std::string& ownerId,
                                        const std::string& sourceId)>;

    // Editor fields: particle, colliderHelper (object paths).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Utilities::ColliderTrigger3DHelper> colliderHelper;

    void SetCallback(Callback callback) { onTriggeredCallback = std::move(callback); }
    void Subscribe() override;
    void Unsubscribe() override;
    void OnTriggerEntered(Engine::GameObject* object);

protected:
    void OnDestroy() override;

private:
    Callback onTriggeredCallback;
    bool triggerSubscribed = false;
};

}  // namespace Korvel::Hushling::Stage

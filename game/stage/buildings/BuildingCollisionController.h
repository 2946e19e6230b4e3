#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Utilities {
class ColliderTrigger3DHelper;
}

namespace Korvel::Hushling::Stage {

class IBuildingHandler;

// The trigger of a stage building: reports what enters and leaves it, as the thing's building handler (none when
// it has none).
class BuildingCollisionController final : public Engine::Component {
public:
    Engine::Event<IBuildingHandler*, bool> TargetTriggerBuilding;

    // Editor fields: colliderHelper (object path; its watched tags are the helper's own).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Utilities::ColliderTrigger3DHelper> colliderHelper;

    void Init();
    void OnTriggerArea(Engine::GameObject* object, bool isEnter);
    void Dispose();
    void Unsubscribe();

protected:
    void OnDestroy() override;

private:
    bool isSubscribed = false;
};

}  // namespace Korvel::Hushling::Stage

#pragma once

#include <memory>
#include <string>

#include "game/core/utilities/Guid.h"
#include "game/match/view/LayerController.h"
#include "game/stage/buildings/IBuildingHandler.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Render {
class ParticleSystem;
}

namespace Korvel::Hushling::Stage {

// The root component of a clue marker template: an effect in the world that points at a hider or a decoy for the
// clue's owner. Stopping it stops its particles; when they report stopped the marker removes its object (without
// particles at once). Inside a building it moves to the inside-building layer twins.
class BaseMarker : public Engine::Component, public IBuildingHandler {
public:
    ~BaseMarker() override;

    // Editor fields: particle (object path).
    void Fields(Engine::FieldVisitor& visitor) override;

    Utilities::Guid ID;
    std::string OwnerId;
    std::string SourceId;
    Engine::Ref<Platform::Render::ParticleSystem> particle;

    bool IsBuildingTargetLocalPlayer() const override { return false; }
    void SetTriggerBuilding(bool isEnter, const std::string& mappingLayer) override;
    virtual void Subscribe();
    virtual void Unsubscribe();

    void Init(const Utilities::Guid& id, const std::string& ownerId, const std::string& sourceId);
    void Stop();
    void Dispose();
    void SetPosition(const Engine::Vector3& position);
    Engine::Vector3 GetPosition() const;
    bool IsSubscribed() const { return isSubscribe; }

protected:
    void Start() override;
    bool ReceiveNamedCall(std::string_view method, const std::string& argument) override;

private:
    Layer::LayerController& Layers();
    void RemoveObject();

    std::unique_ptr<Layer::LayerController> layerController;
    bool isSubscribe = false;
};

}  // namespace Korvel::Hushling::Stage

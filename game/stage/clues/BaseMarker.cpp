/*
 * Keeps a clue marker's identity, layers and end of life. Init stores the ids and sets the
 * particle system to report its end; Stop then lets the particles run out, and the report removes
 * the object, whereas Dispose removes it at once. Init has to come before Stop for that report to
 * be set up.
 */
#include "game/stage/clues/BaseMarker.h"

#include "game/match/view/LayerController.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"
#include "platform/render/ParticleSystem.h"

namespace Korvel::Hushling::Stage {

BaseMarker::~BaseMarker() = default;

void BaseMarker::Fields(Engine::FieldVisitor& visitor) {
    visitor("particle", particle);
}

void BaseMarker::Start() {
    Layers();
}

// Made before the first frame, or at the first building the marker meets if that comes sooner.
Layer::LayerController& BaseMarker::Layers() {
    if (!layerController)
        layerController = std::make_unique<Layer::LayerController>(&transform(), gameObject()->layer(), true);
    return *layerController;
}

void BaseMarker::SetTriggerBuilding(bool isEnter, const std::string& mappingLayer) {
    Layers().SetMappingLayer(isEnter, mappingLayer);
}

void BaseMarker::Init(const Utilities::Guid& id, const std::string& ownerId, const std::string& sourceId) {
    ID = id;
    OwnerId = ownerId;
    SourceId = sourceId;
    Subscribe();
}

void BaseMarker::Subscribe() {
    isSubscribe = true;
    // Makes the particle system call OnParticleSystemStopped at its end. Without it a marker
    // stopped while playing would wait for a report that never comes and stay in the world.
    if (auto* system = particle.Get())
        system->stopAction = Platform::Render::ParticleSystemStopAction::Callback;
}

void BaseMarker::Unsubscribe() {
    isSubscribe = false;
}

void BaseMarker::Stop() {
    // While the particles play the object is kept, and ReceiveNamedCall finishes the removal
    // later.
    if (auto* system = particle.Get(); system != nullptr && system->isPlaying()) {
        system->Stop();
        return;
    }
    // Nothing left to play that would report its end.
    Unsubscribe();
    RemoveObject();
}

bool BaseMarker::ReceiveNamedCall(std::string_view method, const std::string&) {
    // Returning false tells the caller that the call was not handled here; the one name handled
    // completes what Stop began.
    if (method != "OnParticleSystemStopped")
        return false;
    Unsubscribe();
    RemoveObject();
    return true;
}

void BaseMarker::Dispose() {
    Unsubscribe();
    RemoveObject();
}

void BaseMarker::RemoveObject() {
    // A marker already destroyed, or one without a runtime, makes no request, so Dispose may
    // follow an earlier removal.
    if (Engine::Runtime* runtime = GetRuntime(); runtime != nullptr && !IsDestroyed())
        runtime->RequestDestroy(gameObject());
}

void BaseMarker::SetPosition(const Engine::Vector3& position) {
    transform().SetPosition(position);
}

Engine::Vector3 BaseMarker::GetPosition() const {
    return transform().position();
}

}  // namespace Korvel::Hushling::Stage

/*
 * Keeps a flat strip in front of a followed player and fits its length to what a sphere cast
 * meets. Each Update places and turns the strip from the player's transform, then looks for the
 * nearest hit with a blocking tag. The length ceiling grows toward that distance over time or
 * drops to it at once, and the result is written as the local z scale and the texture repeat. Init
 * supplies the quad and the configured reach, and each enable restarts the ceiling from zero.
 */
#include "game/effects/Indicator.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/SimpleMesh.h"
#include "game/match/gamedata/GameDataManager.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace Korvel::Hushling::Effects {

HUSHLING_REGISTER_COMPONENT(Indicator, "Korvel.Hushling.Effects.Indicator")

using Engine::Vector3;

void Indicator::Fields(Engine::FieldVisitor& v) {
    v("meshFilter", meshFilter);
    v("meshRenderer", meshRenderer);
    v("playercircleSize", playercircleSize);
    v("groundYOffsetDistance", groundYOffsetDistance);
    v("uvPerScale", uvPerScale);
    v("isSnap", isSnap);
    v("blockingRaycastTag", blockingRaycastTag);
    v("aimBulletRadius", aimBulletRadius);
    v("startFiringSpot", startFiringSpot);
    v("maxDistance", maxDistance);
    v("aimIndicatorGrowLongerSpeed", aimIndicatorGrowLongerSpeed);
}

void Indicator::Init() {
    // Awake and OnEnable both call Init; the flag makes later calls do nothing, so enabling again
    // neither rebuilds the mesh nor reads the configuration again.
    if (isInitMesh)
        return;
    isInitMesh = true;
    DrawPlanMesh(1.0f);
    raycastHits.fill(Engine::RaycastHit{});
    if (auto* gameData = ::Korvel::Utilities::SharedContext::Get<GameData::GameDataManager>()) {
        maxDistance = gameData->GetMaxDistanceAimIndicator();
        aimIndicatorGrowLongerSpeed = gameData->GetAimIndicatorGrowLongerSpeed();
    }
}

void Indicator::DrawPlanMesh(float size) {
    // The component's own object is searched only when no filter is set; if it has none either, no
    // mesh is assigned.
    if (!meshFilter)
        meshFilter.Reset(gameObject()->GetComponent<Platform::Render::MeshFilter>());
    if (auto* filter = meshFilter.Get())
        filter->SetSharedMesh(Utilities::SimpleMesh::Plan(size, Vector3(0, 0, -size * 0.5f)));
}

void Indicator::SetPlayerTransform(Engine::Transform* player) {
    playerObject.Reset(player != nullptr ? player->gameObject() : nullptr);
}

Engine::Transform* Indicator::PlayerTransform() const {
    auto* object = playerObject.Get();
    return object != nullptr ? &object->transform() : nullptr;
}

void Indicator::SetIndicator(const Vector3& playerPos, const Vector3& direction) {
    Engine::Transform& own = transform();
    // A zero direction gives no facing to turn to, so the strip keeps its last rotation and is
    // only moved.
    if (direction.Normalized() != Vector3::zero)
        own.SetRotation(Engine::Quaternion::LookRotation(direction));
    // Forward and up are read after the turn, so the offset follows the new facing. With a circle
    // size of 1 and a ground offset of 0.04, a player at the origin facing +z puts the strip at
    // (0, 0.04, 1).
    own.SetPosition(playerPos + own.forward() * playercircleSize + own.up() * groundYOffsetDistance);
}

void Indicator::SetIndicator(const Vector3& playerPos, const Vector3& axis, float angle) {
    Engine::Transform& own = transform();
    Vector3 position = playerPos + own.forward() * playercircleSize + own.up() * groundYOffsetDistance;
    own.SetPositionAndRotation(position, Engine::Quaternion::AngleAxis(angle, axis));
}

void Indicator::SetDistance(float distance) {
    // The distance counts from the player, but the strip starts at the circle's edge: 3 with a
    // circle size of 1 shows 2, and 0.5 shows 0 instead of a negative scale.
    SetIndicatorSize(std::max(distance - playercircleSize, 0.0f));
}

void Indicator::SetIndicatorSize(float unit) {
    if (isSnap) {
        if (uvPerScale > 0.0f && std::isfinite(uvPerScale)) {
            float step = 1.0f / uvPerScale;
            // Rounds up to a whole number of texture repeats: with uvPerScale 2 the step is 0.5,
            // so a length of 1.2 becomes 1.5.
            unit = step * std::ceil(unit / step);
        } else if (!isSnapRefusedLogged) {
            // A repeat of no length cannot be snapped to: the length is shown as it is.
            isSnapRefusedLogged = true;
            Engine::Log::Warning("[Indicator] uvPerScale " + std::to_string(uvPerScale) + " on '" +
                                 gameObject()->name() + "' cannot snap the length; it is not snapped");
        }
    }
    transform().SetLocalScale(Vector3(1, 1, unit));
    if (auto* renderer = meshRenderer ? meshRenderer.Get() : gameObject()->GetComponent<Platform::Render::MeshRenderer>())
        if (auto material = renderer->material())
            material->SetTextureScale(baseMapProperty, Engine::Vector2(1, transform().localScale().z * uvPerScale));
}

float Indicator::ShownLength() const {
    return transform().localScale().z;
}

void Indicator::GetStartAndEndPosForRaycast(float distance, Vector3& start, Vector3& end, Vector3& direction) const {
    Engine::Transform* player = PlayerTransform();
    Engine::GameObject* spot = startFiringSpot.Get();
    // The firing spot is used only together with a player, whose forward gives the direction; if
    // either is missing, both values come from the strip itself.
    if (player != nullptr && spot != nullptr) {
        start = spot->transform().position();
        direction = player->forward();
    } else {
        start = transform().position();
        direction = transform().forward();
    }
    end = start + direction * distance;
}

bool Indicator::IsBlockingRaycast(const Engine::GameObject* object) const {
    if (object == nullptr)
        return false;
    // One matching tag is enough; with an empty tag list nothing blocks and the strip can reach
    // its full distance.
    return std::any_of(blockingRaycastTag.begin(), blockingRaycastTag.end(),
                       [object](const std::string& tag) { return object->CompareTag(tag); });
}

bool Indicator::TryClosestHitRaycast(const Vector3& start, const Vector3& direction, float distance,
                                     Engine::RaycastHit& hit) {
    int count = Engine::Physics::SphereCastNonAlloc(start, aimBulletRadius, direction, std::span(raycastHits),
                                                    distance);
    bool found = false;
    // The hits are not assumed to be sorted, so all are compared. With an untagged hit at 2 and
    // tagged ones at 4 and 3, the result is the one at 3.
    for (int i = 0; i < count; ++i) {
        const Engine::RaycastHit& candidate = raycastHits[static_cast<size_t>(i)];
        if (!IsBlockingRaycast(candidate.gameObject()))
            continue;
        // Until something is found, the distance in hit means nothing, so found is tested first;
        // among equal distances the earlier entry stays.
        if (!found || candidate.distance < hit.distance) {
            hit = candidate;
            found = true;
        }
    }
    return found;
}

void Indicator::UpdateIndicatorDistance(float distance, bool useDistanceCeilingIncrement) {
    Vector3 start, end, direction;
    GetStartAndEndPosForRaycast(distance, start, end, direction);
    Engine::RaycastHit hit;
    float target = TryClosestHitRaycast(start, direction, distance, hit) ? hit.distance : distance;
    // Growth is limited per frame and shrinking is not. At speed 6 and a frame of 0.02 s the step
    // is 0.12: a ceiling of 1 becomes 1.12 for a target of 3, 1.05 for a target of 1.05, and 0.8
    // at once for a target of 0.8.
    if (target > currentDistanceCeiling)
        currentDistanceCeiling = std::min(currentDistanceCeiling + Engine::Time::DeltaTime() * aimIndicatorGrowLongerSpeed,
                                          target);
    else
        currentDistanceCeiling = target;
    // The ceiling is updated even when it is not used here, so a later call that does use it
    // continues from the current state.
    float shown = useDistanceCeilingIncrement ? currentDistanceCeiling : target;
    SetIndicatorSize(std::max(shown - playercircleSize, 0.0f));
}

void Indicator::Update() {
    Engine::Transform* player = PlayerTransform();
    if (player == nullptr)
        return;
    // The strip is placed before the cast because the cast may start from the strip's own
    // transform.
    SetIndicator(player->position(), player->forward());
    UpdateIndicatorDistance(maxDistance, true);
}

}  // namespace Korvel::Hushling::Effects

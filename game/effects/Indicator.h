#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Physics.h"

namespace Korvel::Platform::Render {
class MeshFilter;
class MeshRenderer;
}  // namespace Korvel::Platform::Render

namespace Korvel::Hushling::Effects {

// The aim strip of a ranged weapon: a flat quad on the ground in front of the player it follows, growing forward
// at a set speed up to the weapon's reach and cut at once at the nearest obstacle carrying a blocking tag. Its
// length is its local z scale; the "_BaseMap" texture repeats `uvPerScale` times per unit of length. It moves only
// while it has a player transform. Main thread only.
class Indicator final : public Engine::Component {
public:
    static constexpr int maxRaycastHits = 50;
    static constexpr const char* baseMapProperty = "_BaseMap";

    // Editor fields: meshFilter, meshRenderer, startFiringSpot (paths in the template), playercircleSize,
    // groundYOffsetDistance, uvPerScale, isSnap, blockingRaycastTag, aimBulletRadius, maxDistance,
    // aimIndicatorGrowLongerSpeed.
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Platform::Render::MeshFilter> meshFilter;
    Engine::Ref<Platform::Render::MeshRenderer> meshRenderer;
    float playercircleSize = 1.0f;
    float groundYOffsetDistance = 0.04f;
    float uvPerScale = 1.0801687f;
    bool isSnap = false;
    std::vector<std::string> blockingRaycastTag;
    float aimBulletRadius = 0.5f;
    Engine::Ref<Engine::GameObject> startFiringSpot;
    // Replaced at initialisation by the game configuration when the registry holds the game data.
    float maxDistance = 3.0f;
    float aimIndicatorGrowLongerSpeed = 6.0f;

    // Once per object: the quad, the hit buffer and the configured reach and speed.
    void Init();
    void DrawPlanMesh(float size);
    // The player it follows (kept by its object's liveness); none stops it where it is.
    void SetPlayerTransform(Engine::Transform* player);
    Engine::Transform* PlayerTransform() const;
    // Faces `direction` and stands `playercircleSize` ahead of the player, lifted off the ground.
    void SetIndicator(const Engine::Vector3& playerPos, const Engine::Vector3& direction);
    // Turns `angle` degrees about `axis`, placed from the forward and up it had before turning.
    void SetIndicator(const Engine::Vector3& playerPos, const Engine::Vector3& axis, float angle);
    void SetDistance(float distance);
    void SetIndicatorSize(float unit);
    void GetStartAndEndPosForRaycast(float distance, Engine::Vector3& start, Engine::Vector3& end,
                                     Engine::Vector3& direction) const;
    bool TryClosestHitRaycast(const Engine::Vector3& start, const Engine::Vector3& direction, float distance,
                              Engine::RaycastHit& hit);
    bool IsBlockingRaycast(const Engine::GameObject* object) const;
    void UpdateIndicatorDistance(float distance, bool useDistanceCeilingIncrement);

    float CurrentDistanceCeiling() const { return currentDistanceCeiling; }
    // The shown length (the local z scale).
    float ShownLength() const;

protected:
    void Awake() override { Init(); }
    void OnEnable() override {
        currentDistanceCeiling = 0.0f;
        Init();
    }
    void Update() override;

private:
    bool isInitMesh = false;
    bool isSnapRefusedLogged = false;
    std::array<Engine::RaycastHit, maxRaycastHits> raycastHits{};
    Engine::Ref<Engine::GameObject> playerObject;
    float currentDistanceCeiling = 0.0f;
};

}  // namespace Korvel::Hushling::Effects

#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Stage {

// The root of a pattern template: the spots of one group of obstacles (their local positions) and the chance
// that a spot gets an obstacle. The generator reads it from the loaded template without instancing it.
class ObstaclePatternController final : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::GameObject>> patternPoints;
    float obstacleCreatedRate = 1.0f;

    void Fields(Engine::FieldVisitor& visitor) override;

    // The spots' local positions, in list order (missing spots are skipped).
    std::vector<Engine::Vector3> PatternPoints() const;
    float ObstacleCreatedRate() const { return obstacleCreatedRate; }
    void SetParent(Engine::Transform* parent);
    void SetPosition(const Engine::Vector3& position);
    void SetRotation(const Engine::Vector3& eulerAngles);
};

}  // namespace Korvel::Hushling::Stage

/*
 * Defines the closed set of pattern kinds, each pairing an enum value with a template address. A
 * zone draws one from its availablePattern list, and GeneratePatternData loads the template found
 * under PatternName.
 */
#pragma once

#include <array>
#include <string_view>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Stage {

// The obstacle patterns a zone scatters; PatternName is the address of the pattern template.
class ObstaclePatternType final : public Korvel::Utilities::KVStringEnum<ObstaclePatternType> {
public:
    using Serializable = Korvel::Utilities::SerializableStringEnum<ObstaclePatternType>;
    static constexpr std::string_view kTypeName = "ObstaclePatternType";

    static const ObstaclePatternType SinglePattern;
    static const ObstaclePatternType TrianglePattern;
    static const ObstaclePatternType LShapePattern;
    static const ObstaclePatternType CoverCenterPattern;
    // The order matches the declarations above; a new pattern must be added here and the size
    // raised in both places.
    static const std::array<const ObstaclePatternType*, 4> kMembers;

    constexpr std::string_view PatternName() const { return patternName; }

private:
    // Both arguments are kept as views, so they must outlive the object; the string literals used
    // below do.
    constexpr ObstaclePatternType(std::string_view value, std::string_view patternName)
        : KVStringEnum(value), patternName(patternName) {}

    std::string_view patternName;
};

// The first string is the enum value and the second the address; they differ in spelling and are
// not interchangeable.
inline constexpr ObstaclePatternType ObstaclePatternType::SinglePattern{"single_pattern", "SinglePattern"};
inline constexpr ObstaclePatternType ObstaclePatternType::TrianglePattern{"triangle_pattern", "TrianglePattern"};
inline constexpr ObstaclePatternType ObstaclePatternType::LShapePattern{"l_shape_pattern", "LShapePattern"};
inline constexpr ObstaclePatternType ObstaclePatternType::CoverCenterPattern{"cover_center_pattern",
                                                                             "CoverCenterPattern"};
inline constexpr std::array<const ObstaclePatternType*, 4> ObstaclePatternType::kMembers{
    &SinglePattern, &TrianglePattern, &LShapePattern, &CoverCenterPattern};

}  // namespace Korvel::Hushling::Stage

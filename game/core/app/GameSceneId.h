/*
 * Pairs each scene-owning application state with the scene it loads. A state passes one of these
 * constants to its loading helper, which takes the scene name from it. The id is given twice, as
 * text for the string enum and as an int, and neither is derived from the other, so a new member
 * needs both to agree with GameStateType. It must also be added to kMembers by hand. Shop (4) has
 * no member here.
 */
#pragma once

#include <array>
#include <string_view>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::MainGame {

// The application states that own a scene: the value is the state id in decimal, SceneName the scene to load.
class GameSceneId final : public ::Korvel::Utilities::KVStringEnum<GameSceneId> {
public:
    using Serializable = ::Korvel::Utilities::SerializableStringEnum<GameSceneId>;
    static constexpr std::string_view kTypeName = "GameSceneId";

    static const GameSceneId Loading, FetchConfig, Login, MainMenu, Gameplay, Error, StarterTutorial;
    static const std::array<const GameSceneId*, 7> kMembers;

    constexpr std::string_view SceneName() const { return sceneName; }
    constexpr int StateId() const { return stateId; }

private:
    constexpr GameSceneId(std::string_view value, int stateId, std::string_view sceneName)
        : KVStringEnum(value), sceneName(sceneName), stateId(stateId) {}
    std::string_view sceneName;
    int stateId;
};

// The one member whose scene name differs from its own name.
inline constexpr GameSceneId GameSceneId::Loading{"0", 0, "InitialLoading"};
inline constexpr GameSceneId GameSceneId::FetchConfig{"1", 1, "FetchConfig"};
inline constexpr GameSceneId GameSceneId::Login{"2", 2, "Login"};
inline constexpr GameSceneId GameSceneId::MainMenu{"3", 3, "MainMenu"};
inline constexpr GameSceneId GameSceneId::Gameplay{"5", 5, "Gameplay"};
inline constexpr GameSceneId GameSceneId::Error{"-1", -1, "Error"};
inline constexpr GameSceneId GameSceneId::StarterTutorial{"6", 6, "StarterTutorial"};
inline constexpr std::array<const GameSceneId*, 7> GameSceneId::kMembers{
    &Loading, &FetchConfig, &Login, &MainMenu, &Gameplay, &Error, &StarterTutorial};

}  // namespace Korvel::Hushling::MainGame

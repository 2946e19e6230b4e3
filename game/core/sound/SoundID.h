/*
 * Defines the sound ids as named constants that the rest of the code passes around by pointer. An
 * id takes three steps here: a declaration in the class, a definition through the macro that turns
 * its name into its value, and an entry in kMembers. A new sound needs all three, and the array
 * size raised in both places. SoundLoader keys its maps on these addresses, so an id is looked up
 * by which object it is and not by its text.
 */
#pragma once

#include <array>
#include <string_view>

#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Sound {

// Every sound the game plays, by name; each member's value is its own name.
class SoundID final : public ::Korvel::Utilities::KVStringEnum<SoundID> {
public:
    using Serializable = ::Korvel::Utilities::SerializableStringEnum<SoundID>;
    static constexpr std::string_view kTypeName = "SoundID";

    // Only const here, because the class is still incomplete at this point and a constexpr member
    // of its own type could not be initialised; the definitions below add constexpr.
    static const SoundID None, BGM_MainGame_MainMenu, BGM_GameplayDay, BGM_GameplayNight, BGM_GameplaySurvival,
        SFX_AmbientStage_Forest, SFX_AmbientStage_Frog, SFX_AmbientStage_Owl1, SFX_AmbientStage_Owl2,
        SFX_AmbientStage_PondBugs, SFX_AmbientStage_Shack, SFX_AmbientStage_Wolf, SFX_UILobbyPlayerJoin,
        SFX_UILobbyPlayerLeave, SFX_UIPhaseChange, SFX_UIButtonClick, SFX_Walk, SFX_WeaponShortRange_Hit,
        SFX_WeaponLongRange_Hit, SFX_WeaponShortRange_Catch, SFX_WeaponLongRange_Catch,
        SFX_WeaponSlaughterMachine_Catch, SFX_CatchingEffect_Thunder, SFX_CatchingEffect_Jackpot, SFX_Mockup_BoosterUse,
        SFX_Mockup_RadarSonar, SFX_Mockup_Bloodlust, SFX_Mockup_Flashbang;
    // The 28 counts None too. With fewer entries than the size, the tail of the array would be
    // null pointers; with more, the code does not compile.
    static const std::array<const SoundID*, 28> kMembers;

private:
    // Private, so outside code cannot build an id from arbitrary text; the static member
    // definitions below still have access.
    constexpr explicit SoundID(std::string_view value) : KVStringEnum(value) {}
};

// HUSHLING_SOUND_ID(SFX_Walk) defines SoundID::SFX_Walk with the value "SFX_Walk". Being inline,
// each constant is one object with one address across all the sources that include this header,
// which lookups by pointer depend on.
#define HUSHLING_SOUND_ID(name) inline constexpr SoundID SoundID::name{#name};
HUSHLING_SOUND_ID(None)
HUSHLING_SOUND_ID(BGM_MainGame_MainMenu)
HUSHLING_SOUND_ID(BGM_GameplayDay)
HUSHLING_SOUND_ID(BGM_GameplayNight)
HUSHLING_SOUND_ID(BGM_GameplaySurvival)
HUSHLING_SOUND_ID(SFX_AmbientStage_Forest)
HUSHLING_SOUND_ID(SFX_AmbientStage_Frog)
HUSHLING_SOUND_ID(SFX_AmbientStage_Owl1)
HUSHLING_SOUND_ID(SFX_AmbientStage_Owl2)
HUSHLING_SOUND_ID(SFX_AmbientStage_PondBugs)
HUSHLING_SOUND_ID(SFX_AmbientStage_Shack)
HUSHLING_SOUND_ID(SFX_AmbientStage_Wolf)
HUSHLING_SOUND_ID(SFX_UILobbyPlayerJoin)
HUSHLING_SOUND_ID(SFX_UILobbyPlayerLeave)
HUSHLING_SOUND_ID(SFX_UIPhaseChange)
HUSHLING_SOUND_ID(SFX_UIButtonClick)
HUSHLING_SOUND_ID(SFX_Walk)
HUSHLING_SOUND_ID(SFX_WeaponShortRange_Hit)
HUSHLING_SOUND_ID(SFX_WeaponLongRange_Hit)
HUSHLING_SOUND_ID(SFX_WeaponShortRange_Catch)
HUSHLING_SOUND_ID(SFX_WeaponLongRange_Catch)
HUSHLING_SOUND_ID(SFX_WeaponSlaughterMachine_Catch)
HUSHLING_SOUND_ID(SFX_CatchingEffect_Thunder)
HUSHLING_SOUND_ID(SFX_CatchingEffect_Jackpot)
HUSHLING_SOUND_ID(SFX_Mockup_BoosterUse)
HUSHLING_SOUND_ID(SFX_Mockup_RadarSonar)
HUSHLING_SOUND_ID(SFX_Mockup_Bloodlust)
HUSHLING_SOUND_ID(SFX_Mockup_Flashbang)
#undef HUSHLING_SOUND_ID

inline constexpr std::array<const SoundID*, 28> SoundID::kMembers{
    &None,
    &BGM_MainGame_MainMenu,
    &BGM_GameplayDay,
    &BGM_GameplayNight,
    &BGM_GameplaySurvival,
    &SFX_AmbientStage_Forest,
    &SFX_AmbientStage_Frog,
    &SFX_AmbientStage_Owl1,
    &SFX_AmbientStage_Owl2,
    &SFX_AmbientStage_PondBugs,
    &SFX_AmbientStage_Shack,
    &SFX_AmbientStage_Wolf,
    &SFX_UILobbyPlayerJoin,
    &SFX_UILobbyPlayerLeave,
    &SFX_UIPhaseChange,
    &SFX_UIButtonClick,
    &SFX_Walk,
    &SFX_WeaponShortRange_Hit,
    &SFX_WeaponLongRange_Hit,
    &SFX_WeaponShortRange_Catch,
    &SFX_WeaponLongRange_Catch,
    &SFX_WeaponSlaughterMachine_Catch,
    &SFX_CatchingEffect_Thunder,
    &SFX_CatchingEffect_Jackpot,
    &SFX_Mockup_BoosterUse,
    &SFX_Mockup_RadarSonar,
    &SFX_Mockup_Bloodlust,
    &SFX_Mockup_Flashbang,
};

}  // namespace Korvel::Hushling::Sound

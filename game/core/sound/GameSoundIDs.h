/*
 * Defines two closed sets of named constants, the volume groups and the kinds of sound, and lets
 * the sound library read them as its own ids. Code passes the constants by pointer and the
 * configuration compares them by address, while their text is what the JSON holds. Both classes
 * follow one pattern: members declared in the class, defined below it and listed in kMembers.
 */
#pragma once

#include <array>
#include <string_view>

#include "game/core/sound/library/SoundConfig.h"
#include "game/core/utilities/KVStringEnum.h"
#include "game/core/utilities/SerializableStringEnum.h"

namespace Korvel::Hushling::Sound {

// The game's volume channels, as the sound library's group ids.
class GameSoundGroupID final : public ::Korvel::Utilities::KVStringEnum<GameSoundGroupID>,
                               public Korvel::Sound::IContainSoundGroupID {
public:
    using Serializable = ::Korvel::Utilities::SerializableStringEnum<GameSoundGroupID>;
    static constexpr std::string_view kTypeName = "GameSoundGroupID";
    // Only declared here, because the class is still incomplete inside its own body and cannot
    // define constexpr objects of itself.
    static const GameSoundGroupID Music, Ambient, SoundFX;
    static const std::array<const GameSoundGroupID*, 3> kMembers;

    std::string_view GetGroupID() const override { return Value(); }

private:
    // Private, so outside code cannot make further values from text of its own.
    constexpr explicit GameSoundGroupID(std::string_view value) : KVStringEnum(value) {}
};

// The text differs from the name: in the configuration a group_id of "BGM" means this group.
inline constexpr GameSoundGroupID GameSoundGroupID::Music{"BGM"};
inline constexpr GameSoundGroupID GameSoundGroupID::Ambient{"Ambient"};
inline constexpr GameSoundGroupID GameSoundGroupID::SoundFX{"SFX"};
// A new member has to be added here with the size raised; a size larger than the list would leave
// null pointers at the end.
inline constexpr std::array<const GameSoundGroupID*, 3> GameSoundGroupID::kMembers{
    &GameSoundGroupID::Music, &GameSoundGroupID::Ambient, &GameSoundGroupID::SoundFX};

// The game's kinds of sound, as the sound library's type ids; each value is its own name.
class GameSoundTypeID final : public ::Korvel::Utilities::KVStringEnum<GameSoundTypeID>,
                              public Korvel::Sound::IContainSoundTypeID {
public:
    using Serializable = ::Korvel::Utilities::SerializableStringEnum<GameSoundTypeID>;
    static constexpr std::string_view kTypeName = "GameSoundTypeID";
    static const GameSoundTypeID Music, Ambient, UI, Effect, CharacterAction, CharacterMovement;
    static const std::array<const GameSoundTypeID*, 6> kMembers;

    std::string_view GetSoundTypeID() const override { return Value(); }

private:
    constexpr explicit GameSoundTypeID(std::string_view value) : KVStringEnum(value) {}
};

inline constexpr GameSoundTypeID GameSoundTypeID::Music{"Music"};
// The same text as the group Ambient, but of another class, so overloads that take a type or a
// group tell the two apart.
inline constexpr GameSoundTypeID GameSoundTypeID::Ambient{"Ambient"};
inline constexpr GameSoundTypeID GameSoundTypeID::UI{"UI"};
inline constexpr GameSoundTypeID GameSoundTypeID::Effect{"Effect"};
inline constexpr GameSoundTypeID GameSoundTypeID::CharacterAction{"CharacterAction"};
inline constexpr GameSoundTypeID GameSoundTypeID::CharacterMovement{"CharacterMovement"};
inline constexpr std::array<const GameSoundTypeID*, 6> GameSoundTypeID::kMembers{
    &GameSoundTypeID::Music,  &GameSoundTypeID::Ambient,         &GameSoundTypeID::UI,
    &GameSoundTypeID::Effect, &GameSoundTypeID::CharacterAction, &GameSoundTypeID::CharacterMovement};

}  // namespace Korvel::Hushling::Sound

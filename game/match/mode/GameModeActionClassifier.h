#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Korvel::Hushling::GameMode {

// The action objects of a mode handler, in the handler's order.
enum class GameModeActionType { Photon = 0, Lobby = 1, Load = 2, Gameplay = 3 };

// Sorts received traffic: which action handles a property key or an event code, and which record type its value
// must be. Keys and codes without a row have no action (the room controller's own keys and codes 101 and 199
// pass through here without effect); codes outside 1..199 are never considered.
class GameModeActionClassifier {
public:
    std::optional<GameModeActionType> ClassifyKey(std::string_view key) const;
    std::optional<GameModeActionType> ClassifyCode(std::uint8_t code) const;
    // The "$type" name (without module) of the record a key or code carries; empty without a row.
    std::string_view RecordTypeOfKey(std::string_view key) const;
    std::string_view RecordTypeOfCode(std::uint8_t code) const;
};

}  // namespace Korvel::Hushling::GameMode

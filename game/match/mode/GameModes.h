#pragma once

#include <cstdint>

namespace Korvel::Hushling::GameMode {

// The game-mode flags. A mode whose bits all lie within SingleMode (no mode included) is single-player; only
// RavoDuzaz alone is multiplayer; a combination such as RavoDuzaz | Sandbox is neither.
enum class GameModes : std::int32_t { None = 0, Story = 1, Challenge = 2, RavoDuzaz = 4, Sandbox = 8, SingleMode = 11 };

}  // namespace Korvel::Hushling::GameMode

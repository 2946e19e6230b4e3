#pragma once

#include <optional>
#include <string_view>

namespace Korvel::Platform::Assets {

// What a catalogued file holds; decides which loader reads it. The names are the catalogue's "type" values.
enum class AssetType {
    Any,     // only as a request: accept whatever the catalogue says
    Scene,   // "scene": a scene file, loaded through the engine's scene manager
    Prefab,  // "prefab": an object template
    Text,    // "text": UTF-8 text
    Json,    // "json": a JSON document
    Audio,   // "audio": a WAV clip (decoded by the audio layer's loader)
    Sprite,  // "sprite": picture bytes (decoded by the render layer later)
    Binary,  // "binary": raw bytes
    Animation,  // "animation": an animation clip (decoded by the animation layer's loader)
};

std::string_view ToString(AssetType type);
// The type of a catalogue name; nullopt for unknown names ("any" is not a catalogue type).
std::optional<AssetType> ParseAssetType(std::string_view name);

}  // namespace Korvel::Platform::Assets

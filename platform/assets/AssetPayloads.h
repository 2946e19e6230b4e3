#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace Korvel::Platform::Assets {

// What the built-in loaders produce; read through AssetHandle::Get<T>(). Prefabs load as Engine::Template.
struct TextAsset {
    std::string text;
};
struct JsonAsset {
    nlohmann::json document;
};
// Sprites and binary entries until a decoder is installed for their type.
struct BinaryAsset {
    std::string bytes;
};
// A scene checked to parse; loading it into the world goes through AssetSystem::LoadSceneAsync.
struct SceneAsset {
    std::string sceneName;
    size_t rootCount = 0;
};

}  // namespace Korvel::Platform::Assets

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetHandle.h"
#include "platform/ui/Sprite.h"

namespace Korvel::Engine {
class Runtime;
class Object;
}  // namespace Korvel::Engine

namespace Korvel::Platform::Ui {

// A decoded atlas page: RGBA8 pixels, rows from the top.
struct AtlasPage {
    std::string address;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

// A loaded atlas: its page and sprite rectangles by name.
struct SpriteAtlas {
    std::string address;
    std::shared_ptr<const AtlasPage> page;
    std::map<std::string, Sprite, std::less<>> sprites;
    // nullptr when the atlas holds no sprite of that name.
    const Sprite* GetSprite(std::string_view name) const;
};

// The sprite atlases of one runtime, loaded through the asset catalogue. An atlas is a "json" entry
//   {"page": "<address of a sprite entry holding the PNG>", "sprites": {"name": [x, y, width, height], ...}}
// and its page a "sprite" entry (PNG, decoded with stb_image). Each atlas address is loaded once and shared by
// every image that names it until UnloadAll. Main thread only.
class SpriteLibrary {
public:
    using Done = std::function<void(const Sprite* sprite, const std::string& error)>;

    static SpriteLibrary& Of(Engine::Runtime& runtime);

    // Finds "<atlas address>/<sprite name>". `done` runs at once when the atlas is loaded (or known bad), else
    // when its load completes, and never after `requester` is destroyed. A missing atlas or entry passes nullptr
    // and the reason.
    void Request(const std::string& key, const Engine::Object* requester, Done done);
    // Loads an atlas (no-op when it is loading or loaded); `done` gets it or nullptr and the reason.
    void LoadAtlas(const std::string& address, const Engine::Object* requester,
                   std::function<void(const SpriteAtlas*, const std::string&)> done);
    // The atlas if loaded, else nullptr.
    const SpriteAtlas* Loaded(const std::string& address) const;
    // Drops every atlas; images keep the sprites they hold.
    void UnloadAll();

    // Decodes PNG bytes; false (with the reason) for anything that is not a PNG stb_image can read.
    static bool DecodePng(const std::string& bytes, AtlasPage& out, std::string& error);

    Engine::Runtime* runtime = nullptr;

private:
    struct Entry {
        Assets::AssetHandle index;
        Assets::AssetHandle page;
        std::shared_ptr<SpriteAtlas> atlas;
        std::string error;
        bool done = false;
        std::vector<std::function<void()>> waiting;
    };
    void Finish(const std::string& address);
    std::map<std::string, std::shared_ptr<Entry>, std::less<>> atlases;
};

}  // namespace Korvel::Platform::Ui

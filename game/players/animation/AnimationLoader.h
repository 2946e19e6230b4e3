#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Task.h"

namespace Korvel::AssetManagement {
class AssetManager;
}
namespace Korvel::Platform::Animation {
class AnimationClip;
}

namespace Korvel::Hushling::Animation {

// Loads animation clips by their path under "Animation/" through the asset manager and keeps each loaded clip
// under its path until ReleaseAssets, which releases every path it loaded once. A path that does not load (not
// catalogued, unreadable, not a clip) gives none, is logged with the path and is not kept, so it is never
// released and a later call tries again. Loads that complete after ReleaseAssets are released at once. Main
// thread only.
class AnimationLoader {
public:
    using ClipRef = std::shared_ptr<const Platform::Animation::AnimationClip>;

    static constexpr std::string_view defaultPath = "Animation/";

    // Takes the asset manager from the SharedContext.
    AnimationLoader();
    explicit AnimationLoader(AssetManagement::AssetManager* assetManager);
    ~AnimationLoader();
    AnimationLoader(const AnimationLoader&) = delete;
    AnimationLoader& operator=(const AnimationLoader&) = delete;

    // The cached clip of the path, else the asset manager's load of its full path (none when it fails).
    Engine::Task<ClipRef> LoadAnimation(std::string path);
    // Starts every load at once; the clips come back in the order of the paths.
    Engine::Task<std::vector<ClipRef>> LoadAnimations(std::vector<std::string> paths);
    void ReleaseAssets();
    void Dispose() { ReleaseAssets(); }

    // "Animation/" followed by the path.
    static std::string GetFullPath(std::string_view path);
    // The paths whose clips are kept, in path order.
    std::vector<std::string> CachedPaths() const;

private:
    struct State {
        AssetManagement::AssetManager* assetManager = nullptr;
        std::map<std::string, ClipRef, std::less<>> cacheClipByPath;
        // Moves on with every ReleaseAssets, so a load started before it does not fill the emptied cache.
        uint64_t generation = 0;
    };
    static Engine::Task<ClipRef> Load(std::shared_ptr<State> shared, std::string path);

    std::shared_ptr<State> state;
};

}  // namespace Korvel::Hushling::Animation

/*
 * Fetches clips through the asset manager and caches them by their short path, while the manager
 * is given the full path. The work runs in a static coroutine on a shared state block, so a load
 * in flight can finish after the loader itself is gone. A generation counter in that block tells a
 * finishing load whether the cache was emptied while it waited.
 */
#include "game/players/animation/AnimationLoader.h"

#include <exception>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimationClipLoader.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Hushling::Animation {

AnimationLoader::AnimationLoader()
    : AnimationLoader(::Korvel::Utilities::SharedContext::Get<AssetManagement::AssetManager>()) {}

AnimationLoader::AnimationLoader(AssetManagement::AssetManager* assetManager) : state(std::make_shared<State>()) {
    // Kept as a plain pointer, so a manager that is given must outlive this loader and its pending
    // loads. Null is accepted: each load then logs an error and gives no clip.
    state->assetManager = assetManager;
    // Clips are catalogued as their own asset type, read by the animation layer.
    if (auto* runtime = Engine::Runtime::Current())
        Platform::Animation::InstallClipLoader(Platform::Assets::AssetSystem::Of(*runtime));
}

AnimationLoader::~AnimationLoader() = default;

std::string AnimationLoader::GetFullPath(std::string_view path) {
    std::string full(defaultPath);
    full += path;
    return full;
}

Engine::Task<AnimationLoader::ClipRef> AnimationLoader::LoadAnimation(std::string path) {
    return Load(state, std::move(path));
}

Engine::Task<AnimationLoader::ClipRef> AnimationLoader::Load(std::shared_ptr<State> shared, std::string path) {
    if (auto it = shared->cacheClipByPath.find(path); it != shared->cacheClipByPath.end())
        co_return it->second;
    std::string fullPath = GetFullPath(path);
    if (shared->assetManager == nullptr) {
        Engine::Log::Error("[AnimationLoader] LoadAnimation : no asset manager to load '" + fullPath + "'");
        co_return nullptr;
    }
    // Read before the wait and compared after it: a load begun at 0 that then finds 1 was
    // overtaken by one ReleaseAssets, so its clip is returned but not cached.
    uint64_t generation = shared->generation;
    ClipRef clip;
    try {
        auto loading = shared->assetManager->Load<Platform::Animation::AnimationClip>(fullPath);
        clip = co_await loading;
    } catch (const std::exception& e) {
        Engine::Log::Error("[AnimationLoader] LoadAnimation : the clip '" + fullPath + "' was not loaded: " +
                           e.what());
        co_return nullptr;
    }
    if (!clip) {
        Engine::Log::Error("[AnimationLoader] LoadAnimation : the clip '" + fullPath + "' was not loaded");
        co_return nullptr;
    }
    // When a newer load has already cached the same path, the release is left to the next
    // ReleaseAssets, since that entry still needs the asset.
    if (generation != shared->generation) {
        // Released while it loaded: nobody will release it later.
        if (!shared->cacheClipByPath.contains(path))
            shared->assetManager->Release(fullPath);
        co_return clip;
    }
    shared->cacheClipByPath.try_emplace(path, clip);
    co_return clip;
}

Engine::Task<std::vector<AnimationLoader::ClipRef>> AnimationLoader::LoadAnimations(std::vector<std::string> paths) {
    std::vector<Engine::Task<ClipRef>> loads;
    loads.reserve(paths.size());
    for (auto& path : paths)
        loads.push_back(Load(state, path));
    std::vector<ClipRef> clips;
    clips.reserve(loads.size());
    // Awaited in path order, whichever load finishes first, and a failure keeps its place: paths
    // a, b and c with b failing give a clip, null and a clip.
    for (auto& load : loads) {
        ClipRef clip = co_await load;
        clips.push_back(std::move(clip));
    }
    co_return clips;
}

void AnimationLoader::ReleaseAssets() {
    ++state->generation;
    // Moving the map out first leaves the cache empty during the Release calls, while the local
    // map keeps its clips referenced until the loop is done.
    auto cached = std::move(state->cacheClipByPath);
    state->cacheClipByPath.clear();
    if (state->assetManager == nullptr)
        return;
    for (const auto& [path, clip] : cached)
        state->assetManager->Release(GetFullPath(path));
}

std::vector<std::string> AnimationLoader::CachedPaths() const {
    std::vector<std::string> out;
    for (const auto& [path, clip] : state->cacheClipByPath)
        out.push_back(path);
    return out;
}

}  // namespace Korvel::Hushling::Animation

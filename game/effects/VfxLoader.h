#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/utilities/OrderedMap.h"
#include "game/effects/VfxPoolObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Task.h"

namespace Korvel::AssetManagement {
class AssetManager;
}

namespace Korvel::Hushling::Effects {

// One effect player's cache of effect templates by address, which rents pooled copies of them. Each address is
// loaded once and held by one reference until ReleaseAssets, which lets go of each held address once. Calls for an
// address whose load is still under way share that load. The asset manager keeps one load per address for
// everyone, so the loaders of one asset manager count their references together and the address is released when
// the last loader that holds it lets go. An address whose load gave nothing (not catalogued, not
// a template, no effect on it) is logged once and stays cached as nothing: later calls give nothing at once. A
// held template that another holder's release destroyed is loaded again under the same reference. A load that
// ends after ReleaseAssets is released at once and gives nothing. Main thread only.
class VfxLoader {
public:
    using Effect = Engine::Ref<VfxPoolObject<>>;

    // Takes the asset manager from the SharedContext.
    VfxLoader();
    // Lets go of every address it still holds, as ReleaseAssets does.
    explicit VfxLoader(AssetManagement::AssetManager* assetManager);
    ~VfxLoader();
    VfxLoader(const VfxLoader&) = delete;
    VfxLoader& operator=(const VfxLoader&) = delete;

    // A rented copy (active, at the scene root) of the address's template, or none.
    Engine::Task<Effect> LoadVfx(std::string path);
    // The address's template itself (cached as LoadVfx caches it), or none; nothing is rented. For callers that
    // rent only once they know the copy is still wanted.
    Engine::Task<Effect> LoadPrefab(std::string path);
    // A rented copy of a template LoadPrefab gave, or none (the template is gone or its pool refused).
    static Effect Rent(const Effect& prefab);
    void ReleaseAssets();
    void Dispose() { ReleaseAssets(); }
    // The address itself: it starts with the empty default folder.
    std::string GetFullPath(std::string_view path) const;

    // The cached addresses in the order they were first asked for.
    std::vector<std::string> CachedPaths() const;
    // Template loads started through the asset manager since creation.
    int LoadCount() const { return state->loadCount; }

    std::string defaultPath;

private:
    struct Entry {
        Effect prefab;
        bool loaded = false;     // the load ended (with a template or with nothing)
        bool succeeded = false;  // it ended with a template
        bool released = false;   // ReleaseAssets dropped it
        Engine::Task<> loading;  // while not loaded
    };
    struct State {
        AssetManagement::AssetManager* assetManager = nullptr;
        // Taken from the registry: it is asked again before each release, since the manager may have gone first
        // (at shut-down the registry forgets it before it is destroyed).
        bool isRegistered = false;
        Utilities::OrderedMap<std::string, std::shared_ptr<Entry>> cacheVfxByPath;
        // Moves on with every ReleaseAssets, so a load started before it does not fill the emptied cache.
        uint64_t generation = 0;
        int loadCount = 0;
    };
    static Engine::Task<> LoadTemplate(std::weak_ptr<State> state, std::weak_ptr<Entry> entry, std::string path,
                                       std::string fullPath);
    static Engine::Task<> WaitFor(Engine::Task<> loading);
    static void Hold(const State& state, const std::string& fullPath);
    static void LetGo(const State& state, const std::string& fullPath);

    std::shared_ptr<State> state;
};

}  // namespace Korvel::Hushling::Effects

#include "game/effects/VfxLoader.h"

#include <exception>
#include <map>

#include "game/core/assets/AssetManager.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Log.h"

namespace Korvel::Hushling::Effects {

namespace {
// References per address of every loader over an asset manager. Main thread only, like the loaders.
std::map<const AssetManagement::AssetManager*, std::map<std::string, int, std::less<>>>& Holders() {
    static std::map<const AssetManagement::AssetManager*, std::map<std::string, int, std::less<>>> holders;
    return holders;
}
}  // namespace

void VfxLoader::Hold(const State& state, const std::string& fullPath) {
    if (state.assetManager != nullptr)
        ++Holders()[state.assetManager][fullPath];
}

void VfxLoader::LetGo(const State& state, const std::string& fullPath) {
    AssetManagement::AssetManager* assetManager = state.assetManager;
    if (assetManager == nullptr)
        return;
    auto& byPath = Holders()[assetManager];
    auto it = byPath.find(fullPath);
    if (it != byPath.end() && --it->second > 0)
        return;
    if (it != byPath.end())
        byPath.erase(it);
    if (byPath.empty())
        Holders().erase(assetManager);
    if (state.isRegistered &&
        ::Korvel::Utilities::SharedContext::Get<AssetManagement::AssetManager>() != assetManager)
        return;
    assetManager->Release(fullPath);
}

VfxLoader::VfxLoader() : VfxLoader(::Korvel::Utilities::SharedContext::Get<AssetManagement::AssetManager>()) {
    state->isRegistered = true;
}

VfxLoader::VfxLoader(AssetManagement::AssetManager* assetManager) : state(std::make_shared<State>()) {
    state->assetManager = assetManager;
}

VfxLoader::~VfxLoader() {
    ReleaseAssets();
}

std::string VfxLoader::GetFullPath(std::string_view path) const {
    if (path.starts_with(defaultPath))
        return std::string(path);
    std::string full = defaultPath;
    if (!full.empty() && full.back() != '/')
        full += '/';
    full += path;
    return full;
}

Engine::Task<> VfxLoader::WaitFor(Engine::Task<> loading) {
    // A task resumes one awaiting frame only, so every caller of a shared load waits on a completion of its own.
    // Only the load's callback holds that completion: a load abandoned at shut-down drops it, which ends this
    // frame and its callers too instead of leaving them suspended for good.
    Engine::Task<> done;
    {
        auto source = std::make_shared<Engine::TaskCompletionSource<>>();
        done = source->GetTask();
        loading.OnCompleted([source] { source->TrySetResult(); });
    }
    co_await done;
}

// The entry keeps this load's task, a task keeps its frame and the state keeps the entry: the frame holds both only
// weakly, so a load that never ends (its asset manager went) keeps neither alive.
Engine::Task<> VfxLoader::LoadTemplate(std::weak_ptr<State> weakState, std::weak_ptr<Entry> weakEntry,
                                       std::string path, std::string fullPath) {
    uint64_t generation = 0;
    AssetManagement::AssetManager* assetManager = nullptr;
    if (auto shared = weakState.lock()) {
        generation = shared->generation;
        assetManager = shared->assetManager;
        if (assetManager != nullptr)
            ++shared->loadCount;
    } else {
        co_return;
    }
    Effect prefab;
    if (assetManager == nullptr) {
        Engine::Log::Error("[VfxLoader] LoadVfx : no asset manager to load '" + fullPath + "'");
    } else {
        try {
            auto loading = assetManager->LoadComponent<VfxPoolObject<>>(fullPath);
            prefab = co_await loading;
            if (!prefab)
                Engine::Log::Error("[VfxLoader] LoadVfx : '" + fullPath + "' carries no pooled effect");
        } catch (const std::exception& e) {
            Engine::Log::Error("[VfxLoader] LoadVfx : the effect '" + fullPath + "' was not loaded: " + e.what());
        }
    }
    auto shared = weakState.lock();
    auto entry = weakEntry.lock();
    if (entry)
        entry->loaded = true;
    if (!shared)
        co_return;
    if (generation != shared->generation) {
        // Released while it loaded: its reference goes now.
        LetGo(*shared, fullPath);
        co_return;
    }
    if (!entry)
        co_return;
    entry->prefab = prefab;
    entry->succeeded = static_cast<bool>(prefab);
}

Engine::Task<VfxLoader::Effect> VfxLoader::LoadPrefab(std::string path) {
    std::shared_ptr<State> shared = state;
    std::shared_ptr<Entry> entry;
    if (auto* cached = shared->cacheVfxByPath.Find(path)) {
        entry = *cached;
        if (entry->loaded && entry->succeeded && !entry->prefab) {
            // Another holder released the address and its template went with it: load it again under the
            // reference this loader already holds.
            entry->loaded = false;
            entry->succeeded = false;
            entry->loading = LoadTemplate(shared, entry, path, GetFullPath(path));
        }
    } else {
        entry = std::make_shared<Entry>();
        shared->cacheVfxByPath.Set(path, entry);
        Hold(*shared, GetFullPath(path));
        entry->loading = LoadTemplate(shared, entry, path, GetFullPath(path));
    }
    if (!entry->loaded) {
        auto waiting = WaitFor(entry->loading);
        co_await waiting;
    }
    if (entry->released)
        co_return Effect();
    co_return entry->prefab;
}

VfxLoader::Effect VfxLoader::Rent(const Effect& prefab) {
    VfxPoolObject<>* source = prefab.Get();
    if (source == nullptr)
        return Effect();
    try {
        return Effect(source->Rent());
    } catch (const std::exception& e) {
        Engine::Log::Error("[VfxLoader] LoadVfx : no copy of '" + source->gameObject()->name() + "': " + e.what());
        return Effect();
    }
}

Engine::Task<VfxLoader::Effect> VfxLoader::LoadVfx(std::string path) {
    auto loading = LoadPrefab(std::move(path));
    Effect prefab = co_await loading;
    co_return Rent(prefab);
}

void VfxLoader::ReleaseAssets() {
    ++state->generation;
    auto cached = std::move(state->cacheVfxByPath);
    state->cacheVfxByPath.Clear();
    for (auto& [path, entry] : cached) {
        entry->released = true;
        // A load still under way releases its address when it ends.
        if (entry->loaded)
            LetGo(*state, GetFullPath(path));
    }
}

std::vector<std::string> VfxLoader::CachedPaths() const {
    std::vector<std::string> out;
    for (const auto& [path, entry] : state->cacheVfxByPath)
        out.push_back(path);
    return out;
}

}  // namespace Korvel::Hushling::Effects

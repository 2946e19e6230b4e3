#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/assets/AssetHandle.h"
#include "platform/assets/Catalog.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"

namespace Korvel::Engine {
class AsyncOperation;
class GameObject;
class Runtime;
class Transform;
}  // namespace Korvel::Engine

namespace Korvel::Platform::Assets {

// What a loader makes of a file: a payload of one C++ type, or an error.
struct LoadedAsset {
    std::shared_ptr<const void> payload;
    std::type_index type = typeid(void);
    std::string error;

    template <class T>
    static LoadedAsset Of(std::shared_ptr<const T> value) {
        LoadedAsset out;
        out.type = typeid(T);
        out.payload = std::move(value);
        return out;
    }
    static LoadedAsset Failure(std::string message) {
        LoadedAsset out;
        out.error = std::move(message);
        return out;
    }
};

// The result of InstantiateAsync: the copy, or why there is none. It holds no reference to the asset (the copy
// does), so keeping the task around keeps nothing loaded.
struct InstanceResult {
    Engine::Ref<Engine::GameObject> instance;
    std::string error;
    bool ok() const { return static_cast<bool>(instance); }
};

// The addressable asset system of one runtime (Of(runtime) makes it on first use and reads <data>/catalog.json).
// It owns the catalogue, keeps at most one load per address (shared through AssetHandle), reads files through
// per-type loaders, and serves the engine's template library and scene manager through the catalogue: once it
// exists, only catalogued templates and scenes are found. Loads start at once and complete at the start of a
// later frame (the frame's I/O phase, before fixed steps and updates), so tasks awaiting them resume within that
// frame. Main thread only.
class AssetSystem {
public:
    using Loader = std::function<LoadedAsset(const ResourceLocation& location, std::string bytes)>;
    struct Stats {
        int filesRead = 0;  // loads that reached the file system
        int unloads = 0;    // entries dropped with their last reference
    };

    static AssetSystem& Of(Engine::Runtime& runtime);
    AssetSystem() = default;
    ~AssetSystem();
    AssetSystem(const AssetSystem&) = delete;
    AssetSystem& operator=(const AssetSystem&) = delete;

    // Replaces the catalogue (entries loaded under the old one stay until released).
    void SetCatalog(Catalog catalog);
    const Catalog& GetCatalog() const { return catalog; }
    // Resolves a key without loading: the location, or nullptr with the reason.
    const ResourceLocation* Locate(std::string_view key, std::string* error = nullptr) const {
        return catalog.Locate(key, error);
    }

    // Starts (or joins) the load of a key. With an expected type other than Any, a catalogued entry of another
    // type gives a failed handle of its own and leaves the address's shared load alone.
    AssetHandle Load(std::string_view key, AssetType expected = AssetType::Any);
    // The live load of an address, if any (no new load, no new reference beyond the returned handle).
    AssetHandle Find(std::string_view address) const;
    // Installs the reader of a type (the audio layer installs its WAV decoder this way).
    void SetLoader(AssetType type, Loader loader);

    // Copies a loaded prefab under `parent`, or at the root of the active scene. The copy carries an
    // AssetInstance naming its address, whose destroyed event tells when it goes; with holdReference it also
    // holds a copy of the handle, so the asset is released with its last live copy. nullptr (logged) when the
    // handle holds no template.
    Engine::GameObject* Instantiate(const AssetHandle& prefab, Engine::Transform* parent = nullptr,
                                    bool holdReference = true);
    // Loads the prefab of a key and copies it (holding a reference). A parent destroyed meanwhile fails it.
    Engine::Task<InstanceResult> InstantiateAsync(std::string key, Engine::Transform* parent = nullptr);

    // Loads the catalogued scene of a key through the engine's scene manager. A key that is unknown, refused or
    // not a scene gives an operation that fails when the frame processes it; the reason goes to `error`.
    std::shared_ptr<Engine::AsyncOperation> LoadSceneAsync(std::string_view key, Engine::LoadSceneMode mode,
                                                           std::string* error = nullptr);

    const Stats& GetStats() const { return stats; }
    // Addresses with a live load, for diagnostics.
    std::vector<std::string> LoadedAddresses() const;

    // Internal: the last reference of an entry went away.
    static void DropReference(const std::shared_ptr<Detail::AssetEntry>& entry);

private:
    void Attach(Engine::Runtime& runtime);
    AssetHandle Enqueue(std::shared_ptr<Detail::AssetEntry> entry);
    AssetHandle Refuse(std::string key, std::string error);
    void CompleteDue();
    void Complete(const std::shared_ptr<Detail::AssetEntry>& entry);
    void Unload(Detail::AssetEntry& entry);
    std::optional<std::string> ReadCatalogued(const ResourceLocation& location, std::string& error) const;
    Engine::Task<InstanceResult> RunInstantiate(std::string key, Engine::Ref<Engine::GameObject> parent,
                                                bool hasParent);

    Engine::Runtime* runtime = nullptr;
    int phaseToken = 0;
    Catalog catalog;
    std::map<AssetType, Loader> loaders;
    std::map<std::string, std::shared_ptr<Detail::AssetEntry>, std::less<>> loads;  // shared loads by address
    std::vector<std::shared_ptr<Detail::AssetEntry>> pending;                       // not yet completed
    Stats stats;
};

}  // namespace Korvel::Platform::Assets

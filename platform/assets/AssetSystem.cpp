/*
 * Turns keys into shared, counted loads and finishes them from a frame phase callback. Load
 * resolves a key through the catalogue and reuses a live entry or queues a new one; CompleteDue
 * later picks entries from earlier frames, and Complete reads the file, decodes it and notifies
 * whoever waits. Refused keys go through the same queue, so callers see failures the same way as
 * results. When the last counted reference goes, DropReference unloads the entry. Of must attach
 * the runtime first, since file reads, scene loads and completion depend on it.
 */
#include "platform/assets/AssetSystem.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/assets/AssetInstance.h"
#include "platform/assets/AssetPayloads.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Template.h"

namespace Korvel::Platform::Assets {

namespace {
// Catalogued files are small authored data; anything bigger is refused rather than read into memory.
constexpr std::streamoff maximumFileBytes = 64LL * 1024 * 1024;

std::optional<std::string> ReadFileBounded(const std::string& path, std::string& error) {
    // Opening at the end makes tellg report the size, so the limit is checked before the buffer is
    // allocated.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot be read";
        return std::nullopt;
    }
    std::streamoff size = in.tellg();
    if (size < 0 || size > maximumFileBytes) {
        error = size < 0 ? "cannot be read" : "is larger than 64 MiB";
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    // An empty file skips the read and returns an empty string, which is a success and distinct
    // from nullopt.
    if (size > 0 && !in.read(bytes.data(), size)) {
        error = "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

LoadedAsset LoadText(const ResourceLocation&, std::string bytes) {
    return LoadedAsset::Of(std::make_shared<const TextAsset>(TextAsset{std::move(bytes)}));
}

LoadedAsset LoadJson(const ResourceLocation&, std::string bytes) {
    // The last argument turns parse exceptions off; a syntax error yields a discarded value
    // instead.
    auto document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded())
        return LoadedAsset::Failure("is not valid JSON");
    return LoadedAsset::Of(std::make_shared<const JsonAsset>(JsonAsset{std::move(document)}));
}

LoadedAsset LoadPrefab(const ResourceLocation& location, std::string bytes) {
    std::string error;
    auto tmpl = Engine::Template::Parse(bytes, location.address, error);
    if (!tmpl)
        return LoadedAsset::Failure("is not a valid template: " + error);
    return LoadedAsset::Of(tmpl);
}

LoadedAsset LoadScene(const ResourceLocation& location, std::string bytes) {
    Engine::SceneData data;
    std::string error;
    if (!Engine::SceneData::Parse(bytes, data, error))
        return LoadedAsset::Failure("is not a valid scene: " + error);
    // Only the catalogue's scene name and the root count are kept; the parsed data is dropped, as
    // the world loads scenes by name.
    return LoadedAsset::Of(std::make_shared<const SceneAsset>(SceneAsset{location.sceneName, data.roots.size()}));
}

LoadedAsset LoadBinary(const ResourceLocation&, std::string bytes) {
    return LoadedAsset::Of(std::make_shared<const BinaryAsset>(BinaryAsset{std::move(bytes)}));
}
}  // namespace

AssetSystem& AssetSystem::Of(Engine::Runtime& runtime) {
    auto& system = runtime.Extension<AssetSystem>();
    // A null runtime marks a newly made extension, so loaders, sources and the phase callback are
    // installed once and later calls leave replaced loaders alone.
    if (system.runtime == nullptr)
        system.Attach(runtime);
    return system;
}

void AssetSystem::Attach(Engine::Runtime& rt) {
    runtime = &rt;
    loaders[AssetType::Text] = LoadText;
    loaders[AssetType::Json] = LoadJson;
    loaders[AssetType::Prefab] = LoadPrefab;
    loaders[AssetType::Scene] = LoadScene;
    loaders[AssetType::Sprite] = LoadBinary;
    loaders[AssetType::Binary] = LoadBinary;

    std::string path = rt.DataDirectory() + "/catalog.json";
    std::string readError;
    if (auto text = ReadFileBounded(path, readError)) {
        std::vector<std::string> problems;
        catalog = Catalog::Parse(*text, problems);
        for (auto& problem : problems)
            Engine::Log::Error("Asset catalogue " + path + ": " + problem);
    } else {
        Engine::Log::Warning("Asset catalogue " + path + " " + readError + "; no asset is catalogued");
    }

    // Looks the address up on each call, so a catalogue set later applies without installing the
    // resolver again. Addresses of other asset types are treated as unknown.
    rt.Templates().SetResolver([this](std::string_view address) -> std::optional<std::string> {
        const ResourceLocation* location = catalog.Locate(address);
        if (location == nullptr || location->type != AssetType::Prefab)
            return std::nullopt;
        std::string error;
        return ReadCatalogued(*location, error);
    });
    rt.Scenes().SetSceneSource([this](std::string_view name) -> std::optional<std::string> {
        const ResourceLocation* location = catalog.FindScene(name);
        if (location == nullptr)
            return std::nullopt;
        std::string error;
        return ReadCatalogued(*location, error);
    });
    phaseToken = rt.AddPhaseCallback(Engine::FramePhase::Network, [this] { CompleteDue(); });
}

AssetSystem::~AssetSystem() {
    // Handles may outlive the system (held by longer-lived extensions): cut them loose so they release nothing.
    for (auto& [address, entry] : loads)
        entry->owner = nullptr;
    // Refused entries are in pending but not in loads, so both lists must be walked. The owner is
    // cleared before the callbacks, so a handle on this entry captured by one of them releases
    // nothing into the system.
    for (auto& entry : pending) {
        entry->owner = nullptr;
        entry->callbacks.clear();
        entry->waiters.clear();  // abandons the waiting tasks
    }
    if (runtime != nullptr && phaseToken != 0)
        runtime->RemovePhaseCallback(phaseToken);
}

void AssetSystem::SetCatalog(Catalog replacement) {
    // Existing entries hold their own copy of their location, so queued loads still read the old
    // path and live assets stay shared under their address. Cached templates are dropped because
    // their addresses may now lead to other text.
    catalog = std::move(replacement);
    if (runtime != nullptr)
        runtime->Templates().ClearCache();
}

void AssetSystem::SetLoader(AssetType type, Loader loader) {
    // Any is a wildcard for requests, not a type with a loader. Loaders are picked at completion,
    // so a replacement also serves loads already queued.
    if (type != AssetType::Any)
        loaders[type] = std::move(loader);
}

AssetHandle AssetSystem::Load(std::string_view key, AssetType expected) {
    std::string error;
    const ResourceLocation* location = catalog.Locate(key, &error);
    if (location == nullptr)
        return Refuse(std::string(key), error);
    if (expected != AssetType::Any && expected != location->type)
        return Refuse(std::string(key), "'" + location->address + "' is catalogued as " +
                                            std::string(ToString(location->type)) + ", not " +
                                            std::string(ToString(expected)));
    // Entries are keyed by the catalogued address, not the caller's key, so different keys for one
    // location share a load. The entry may still be loading or may have failed; a failed one is
    // read again only after its last handle is gone.
    if (auto it = loads.find(location->address); it != loads.end())
        return AssetHandle(it->second);

    auto entry = std::make_shared<Detail::AssetEntry>();
    entry->location = *location;
    entry->key = std::string(key);
    loads.emplace(location->address, entry);
    return Enqueue(std::move(entry));
}

AssetHandle AssetSystem::Find(std::string_view address) const {
    auto it = loads.find(address);
    return it == loads.end() ? AssetHandle() : AssetHandle(it->second);
}

AssetHandle AssetSystem::Refuse(std::string key, std::string error) {
    // The entry has no location and stays out of loads, so each refused call gets its own. The
    // error set here makes Complete skip the file and go straight to Failed.
    auto entry = std::make_shared<Detail::AssetEntry>();
    entry->key = std::move(key);
    entry->error = std::move(error);
    return Enqueue(std::move(entry));
}

AssetHandle AssetSystem::Enqueue(std::shared_ptr<Detail::AssetEntry> entry) {
    entry->owner = this;
    entry->requestFrame = runtime != nullptr ? runtime->Clock().frameCount : 0;
    // The queue's pointer is not a counted reference: if the last handle goes first, Unload clears
    // the owner and CompleteDue skips the entry.
    pending.push_back(entry);
    return AssetHandle(std::move(entry));
}

void AssetSystem::CompleteDue() {
    if (pending.empty())
        return;
    int64_t frame = runtime->Clock().frameCount;
    // Completion callbacks may start new loads: those wait for a later frame.
    std::vector<std::shared_ptr<Detail::AssetEntry>> due;
    std::vector<std::shared_ptr<Detail::AssetEntry>> later;
    for (auto& entry : pending) {
        if (entry->owner == nullptr)
            continue;  // released before it completed
        (entry->requestFrame < frame ? due : later).push_back(std::move(entry));
    }
    // The queue is replaced before any callback runs, so loads started there join the new list and
    // not the one being walked. An entry requested in frame 7 stays in later while the frame is 7
    // and completes in frame 8.
    pending = std::move(later);
    // The owner is tested again because a callback of an earlier entry may have released the last
    // handle on this one.
    for (auto& entry : due)
        if (entry->owner != nullptr)
            Complete(entry);
}

std::optional<std::string> AssetSystem::ReadCatalogued(const ResourceLocation& location, std::string& error) const {
    if (runtime == nullptr) {
        error = "the asset system is not attached to a runtime";
        return std::nullopt;
    }
    std::string reason;
    auto bytes = ReadFileBounded(runtime->DataDirectory() + "/" + location.path, reason);
    if (!bytes)
        error = "file '" + location.path + "' of '" + location.address + "' " + reason;
    return bytes;
}

void AssetSystem::Complete(const std::shared_ptr<Detail::AssetEntry>& entry) {
    // An error already present comes from Refuse, and there is no file to read.
    if (entry->error.empty()) {
        auto loader = loaders.find(entry->location.type);
        std::string error;
        if (loader == loaders.end() || !loader->second) {
            error = "no loader is installed for " + std::string(ToString(entry->location.type)) + " assets";
        } else {
            // Counted before the attempt, so a file that fails to open counts too.
            ++stats.filesRead;
            if (auto bytes = ReadCatalogued(entry->location, error)) {
                LoadedAsset loaded;
                // A loader that throws a standard exception fails only its own load; the remaining
                // due entries still complete.
                try {
                    loaded = loader->second(entry->location, std::move(*bytes));
                } catch (const std::exception& e) {
                    loaded = LoadedAsset::Failure(std::string("could not be decoded: ") + e.what());
                }
                // A loader that returns neither an error nor a payload counts as a failure, so a
                // succeeded handle has a payload.
                if (!loaded.error.empty() || !loaded.payload) {
                    error = "file '" + entry->location.path + "' of '" + entry->location.address + "' " +
                            (loaded.error.empty() ? std::string("gave no asset") : loaded.error);
                } else {
                    entry->payload = std::move(loaded.payload);
                    entry->payloadType = loaded.type;
                }
            }
        }
        entry->error = std::move(error);
    }
    // Set before anyone is notified: callbacks see a finished handle, and an OnCompleted or
    // WhenDone made inside one answers at once instead of joining the lists taken below.
    entry->status = entry->error.empty() ? AssetStatus::Succeeded : AssetStatus::Failed;
    if (entry->status == AssetStatus::Failed)
        Engine::Log::Warning("Asset load failed: " + entry->error);

    auto callbacks = std::move(entry->callbacks);
    auto waiters = std::move(entry->waiters);
    entry->callbacks.clear();
    entry->waiters.clear();
    // One pin per callback and waiter, matching the increments made in OnCompleted and WhenDone.
    int pins = static_cast<int>(callbacks.size() + waiters.size());
    AssetHandle self(entry);  // keeps the entry loaded while its waiters receive their copies
    for (auto& callback : callbacks) {
        try {
            callback(self);
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("Asset completion callback failed: ") + e.what());
        } catch (...) {
            Engine::Log::Error("Asset completion callback failed");
        }
    }
    for (auto& waiter : waiters)
        waiter.TrySetResult(self);
    // The pins go only after every waiter has been served, and self goes last. With one pending
    // callback and no handles left, the count is 1, then 2 with self, 1 after this line and 0 when
    // self is destroyed, which unloads the asset unless the callback kept a copy.
    entry->references -= pins;
}

void AssetSystem::DropReference(const std::shared_ptr<Detail::AssetEntry>& entry) {
    // A null owner means the entry was already unloaded or the system is gone, so only the count
    // changes.
    if (--entry->references > 0 || entry->owner == nullptr)
        return;
    entry->owner->Unload(*entry);
}

void AssetSystem::Unload(Detail::AssetEntry& entry) {
    // Cleared first, so later drops on this entry return early and a queued completion is skipped.
    entry.owner = nullptr;
    if (!entry.location.address.empty()) {
        auto it = loads.find(entry.location.address);
        // Removes the slot only if it holds this very entry. Refused entries have no address, so
        // they neither touch the map nor count as unloads.
        if (it != loads.end() && it->second.get() == &entry) {
            loads.erase(it);  // may free the entry: touch nothing of it after this
            ++stats.unloads;
            return;
        }
    }
}

std::vector<std::string> AssetSystem::LoadedAddresses() const {
    std::vector<std::string> out;
    for (auto& [address, entry] : loads)
        out.push_back(address);
    return out;
}

Engine::GameObject* AssetSystem::Instantiate(const AssetHandle& prefab, Engine::Transform* parent, bool holdReference) {
    // Null while the load is still running as well as after a failure or for another asset type,
    // so the handle must be done before this is called.
    auto tmpl = prefab.Get<Engine::Template>();
    if (!tmpl) {
        Engine::Log::Error("Instantiate: '" + prefab.Address() + "' holds no loaded template" +
                           (prefab.Failed() ? " (" + prefab.Error() + ")" : std::string()));
        return nullptr;
    }
    Engine::GameObject* copy = Engine::Instantiate(*tmpl, parent, false);
    if (copy == nullptr)
        return nullptr;
    auto* marker = copy->AddComponent<AssetInstance>();
    marker->address = prefab.Address();
    // Without the reference the copy still records its address, but the asset may unload while the
    // copy lives.
    if (holdReference)
        marker->handle = prefab;
    return copy;
}

Engine::Task<InstanceResult> AssetSystem::InstantiateAsync(std::string key, Engine::Transform* parent) {
    // The parent may be destroyed while the prefab loads, so it is held as a Ref rather than a
    // pointer. The separate flag tells a destroyed parent from none having been asked for, which
    // would otherwise put the copy at the root.
    Engine::Ref<Engine::GameObject> parentObject(parent != nullptr ? parent->gameObject() : nullptr);
    return RunInstantiate(std::move(key), parentObject, parent != nullptr);
}

Engine::Task<InstanceResult> AssetSystem::RunInstantiate(std::string key, Engine::Ref<Engine::GameObject> parent,
                                                         bool hasParent) {
    InstanceResult result;
    // The awaited copy holds the asset loaded until the function returns; by then the new instance
    // has its own reference.
    AssetHandle loaded = co_await Load(key, AssetType::Prefab).WhenDone();
    if (!loaded.Succeeded()) {
        result.error = loaded.Error();
        co_return result;
    }
    if (hasParent && !parent) {
        result.error = "the parent of '" + loaded.Address() + "' was destroyed before the copy was made";
        co_return result;
    }
    // Passing true makes the instance hold the asset, so it stays loaded after this local handle
    // is gone.
    Engine::GameObject* copy = Instantiate(loaded, hasParent ? &parent->transform() : nullptr, true);
    if (copy == nullptr) {
        result.error = "'" + loaded.Address() + "' could not be copied";
        co_return result;
    }
    result.instance.Reset(copy);
    co_return result;
}

std::shared_ptr<Engine::AsyncOperation> AssetSystem::LoadSceneAsync(std::string_view key, Engine::LoadSceneMode mode,
                                                                    std::string* error) {
    std::string reason;
    const ResourceLocation* location = catalog.Locate(key, &reason);
    // A wrong type only fills in the reason here, so both kinds of refusal share the path below.
    if (location != nullptr && location->type != AssetType::Scene)
        reason =
            "'" + location->address + "' is catalogued as " + std::string(ToString(location->type)) + ", not scene";
    // The scene manager gets the name, not the key, and can fetch the text through the source
    // installed in Attach. No asset entry or handle is involved.
    if (location != nullptr && location->type == AssetType::Scene)
        return runtime->Scenes().LoadSceneAsync(location->sceneName, mode);
    Engine::Log::Warning("Scene load refused: " + reason);
    if (error != nullptr)
        *error = reason;
    // The empty name is refused by the scene manager, which fails the operation from the frame like any load.
    return runtime->Scenes().LoadSceneAsync(std::string(), mode);
}

}  // namespace Korvel::Platform::Assets

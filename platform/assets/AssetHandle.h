#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/assets/ResourceLocation.h"
#include "platform/engine/Task.h"

namespace Korvel::Platform::Assets {

class AssetSystem;
class AssetHandle;

enum class AssetStatus { None, Loading, Succeeded, Failed };

namespace Detail {
// One load of one address, shared by every handle that names it. `references` counts live AssetHandle copies
// plus completion waiters; when it drops to zero the system unloads the entry. Main thread only.
struct AssetEntry {
    AssetSystem* owner = nullptr;  // null once unloaded or once the system is gone
    ResourceLocation location;
    std::string key;  // what the caller asked for (an address or an asset-reference id)
    AssetStatus status = AssetStatus::Loading;
    std::string error;
    std::shared_ptr<const void> payload;
    std::type_index payloadType = typeid(void);
    int references = 0;
    int64_t requestFrame = 0;
    std::vector<std::function<void(const AssetHandle&)>> callbacks;
    std::vector<Engine::TaskCompletionSource<AssetHandle>> waiters;
};
}  // namespace Detail

// A counted reference to the one load of an address. Every load of an address returns a handle on the same
// entry while any copy of a handle on it lives; copying a handle adds a reference, destroying or Release()-ing
// a copy drops one, and the last one unloads the asset (the next load reads it again). The asset data itself is
// handed out as shared_ptr, so what a caller took out stays valid after the unload.
// A handle completes from the frame (at the earliest in the frame after the first request), on the main thread;
// a failure (unknown or refused key, missing file, wrong type, parse error) completes it as Failed with a
// message. Main thread only.
class AssetHandle {
public:
    AssetHandle() = default;
    AssetHandle(const AssetHandle& other);
    AssetHandle(AssetHandle&& other) noexcept;
    AssetHandle& operator=(const AssetHandle& other);
    AssetHandle& operator=(AssetHandle&& other) noexcept;
    ~AssetHandle();

    // False for a default handle and after Release().
    bool IsValid() const { return entry != nullptr; }
    AssetStatus Status() const { return entry ? entry->status : AssetStatus::None; }
    bool IsDone() const { return Status() == AssetStatus::Succeeded || Status() == AssetStatus::Failed; }
    bool Succeeded() const { return Status() == AssetStatus::Succeeded; }
    bool Failed() const { return Status() == AssetStatus::Failed; }
    // Why the load failed; empty otherwise.
    const std::string& Error() const;
    // The primary key (the catalogued address); the requested key when it was not catalogued.
    const std::string& Address() const;
    // The catalogued location; nullptr when the key was unknown or refused.
    const ResourceLocation* Location() const;

    // The loaded asset as T: nullptr while loading, after a failure, or when the asset is not a T.
    template <class T>
    std::shared_ptr<const T> Get() const {
        if (!Succeeded() || entry->payloadType != std::type_index(typeid(T)))
            return nullptr;
        return std::static_pointer_cast<const T>(entry->payload);
    }
    template <class T>
    bool Is() const {
        return Succeeded() && entry->payloadType == std::type_index(typeid(T));
    }

    // Live references (handles and pending waiters) on this handle's entry; 0 for an invalid handle.
    int ReferenceCount() const { return entry ? entry->references : 0; }

    // A task that completes (never faults) with a copy of this handle once it is done; at once when it is.
    Engine::Task<AssetHandle> WhenDone() const;
    // Runs `callback` with a copy of this handle once done (at once when it is). A pending callback or task
    // keeps the load alive even if every handle is released before it completes.
    void OnCompleted(std::function<void(const AssetHandle&)> callback) const;

    // Drops this copy's reference; the handle becomes invalid.
    void Release();

    // Two handles are equal when they name the same load.
    friend bool operator==(const AssetHandle& a, const AssetHandle& b) { return a.entry == b.entry; }

private:
    friend class AssetSystem;
    explicit AssetHandle(std::shared_ptr<Detail::AssetEntry> entry);
    std::shared_ptr<Detail::AssetEntry> entry;
};

}  // namespace Korvel::Platform::Assets

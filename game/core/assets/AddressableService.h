#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "game/core/assets/IAssetServiceProvider.h"

namespace Korvel::Engine {
class Runtime;
}
namespace Korvel::Platform::Assets {
class AssetSystem;
}

namespace Korvel::AssetManagement {

// The asset provider over the runtime's addressable catalogue. It keeps one cached load per address (the primary
// key a string address and an asset reference of the same asset share) and counts the live copies it made from
// each, so the cached load is released with the last copy. A failed load stays cached (later loads of the
// address fail the same way) until Release. Plain loads are never counted. Main thread only; made in the runtime
// that is current at construction, and must not outlive it.
class AddressableService final : public IAssetServiceProvider {
public:
    AddressableService();
    ~AddressableService() override;
    AddressableService(const AddressableService&) = delete;
    AddressableService& operator=(const AddressableService&) = delete;

    using IAssetServiceProvider::Instantiate;
    Engine::Task<Engine::Ref<Engine::GameObject>> Instantiate(AssetKey key, Engine::Transform* parent) override;
    Engine::Task<Platform::Assets::AssetHandle> LoadHandle(AssetKey key) override;
    Engine::Task<Engine::Ref<Engine::GameObject>> LoadTemplateObject(AssetKey key) override;
    void Release(AssetKey key) override;

    // Diagnostics: whether an address has a cached load, and how many live copies of it are counted.
    bool HasCachedLoad(const std::string& address) const { return asyncOperationHandles.contains(address); }
    size_t LiveCopyCount(const std::string& address) const;

private:
    // The primary key of the key's location; throws when the catalogue has none (or refuses the key).
    std::string Resolve(const AssetKey& key) const;
    Engine::Task<Platform::Assets::AssetHandle> InternalLoad(std::string address);
    Engine::GameObject* InternalInstantiate(const Platform::Assets::AssetHandle& loaded, const std::string& address,
                                            Engine::Transform* parent);
    void OnDestroyed(const std::string& address, Engine::GameObject* instance);
    void ReleaseReference(const std::string& address);
    Platform::Assets::AssetSystem& Assets() const;

    Engine::Runtime* runtime = nullptr;
    // Tells destroy notifications arriving after this service is gone to do nothing.
    std::shared_ptr<AddressableService*> self;
    std::map<std::string, Platform::Assets::AssetHandle> asyncOperationHandles;
    // Live copies per address. A set, once made, stays (possibly empty). Entries leave in their destroy hook,
    // before their memory goes, so the pointers never dangle.
    std::map<std::string, std::set<const Engine::GameObject*>> objectReferences;
    // The inactive template objects LoadTemplateObject made, per address; destroyed with the cached load.
    std::map<std::string, Engine::Ref<Engine::GameObject>> templateObjects;
};

}  // namespace Korvel::AssetManagement

/*
 * Loads assets by catalogue address and makes counted copies of object templates. Keys are first
 * resolved to an address, so different keys for one asset share one cached handle. Each copy
 * carries a notifier whose destroy event comes back to OnDestroyed, and the last copy to go
 * releases the cached load. Loads suspend, so code that touches the service after a wait first
 * checks through the shared self pointer that it still exists.
 */
#include "game/core/assets/AddressableService.h"

#include <stdexcept>

#include "game/core/assets/NotifiableAsset.h"
#include "platform/assets/AssetSystem.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Template.h"

namespace Korvel::AssetManagement {

namespace Assets = Platform::Assets;

// self holds a pointer to this service in shared memory. Running coroutines keep a copy of it, so
// they can still read it after the service is gone.
AddressableService::AddressableService()
    : runtime(Engine::Runtime::Current()), self(std::make_shared<AddressableService*>(this)) {}

// The shared pointer is cleared first, so resumed loads and late destroy events find null and
// leave the members alone. The cached handles go with their map afterwards.
AddressableService::~AddressableService() {
    *self = nullptr;
    for (auto& [address, object] : templateObjects)
        if (object)
            Engine::Object::Destroy(object.Get());
}

Assets::AssetSystem& AddressableService::Assets() const {
    Engine::Runtime* rt = runtime != nullptr ? runtime : Engine::Runtime::Current();
    if (rt == nullptr)
        throw std::logic_error("the asset service has no runtime");
    return Assets::AssetSystem::Of(*rt);
}

// Uses find so that asking doesn't create an entry. An unknown address and an emptied set both
// give 0.
size_t AddressableService::LiveCopyCount(const std::string& address) const {
    auto it = objectReferences.find(address);
    return it == objectReferences.end() ? 0 : it->second.size();
}

std::string AddressableService::Resolve(const AssetKey& key) const {
    std::string error;
    const Assets::ResourceLocation* location = Assets().Locate(key.Text(), &error);
    if (location == nullptr)
        throw std::runtime_error("No resource location for key '" + key.Text() + "': " + error);
    return location->address;
}

Engine::Task<Assets::AssetHandle> AddressableService::InternalLoad(std::string address) {
    Assets::AssetHandle handle;
    if (auto it = asyncOperationHandles.find(address); it != asyncOperationHandles.end()) {
        handle = it->second;  // running, done or failed alike
    } else {
        // The handle is stored before the wait, so a second request made while the first still
        // loads finds it and joins it: two calls for one address start one load.
        handle = Assets().Load(address);
        asyncOperationHandles.emplace(address, handle);
    }
    // From here on only locals are used, so this routine can finish even if the service has been
    // destroyed meanwhile.
    auto waiting = handle.WhenDone();
    Assets::AssetHandle done = co_await waiting;
    co_return done;
}

Engine::Task<Assets::AssetHandle> AddressableService::LoadHandle(AssetKey key) {
    auto loading = InternalLoad(Resolve(key));
    Assets::AssetHandle done = co_await loading;
    co_return done;
}

Engine::Task<Engine::Ref<Engine::GameObject>> AddressableService::Instantiate(AssetKey key, Engine::Transform* parent) {
    // The parent may be destroyed during the load, so it is held as a Ref, not as a raw pointer.
    // hasParent remembers that one was asked for, which tells a destroyed parent (an error) from
    // none given.
    Engine::Ref<Engine::GameObject> parentObject(parent != nullptr ? parent->gameObject() : nullptr);
    bool hasParent = parent != nullptr;
    std::string address = Resolve(key);
    std::shared_ptr<AddressableService*> alive = self;
    auto loading = InternalLoad(address);
    Assets::AssetHandle loaded = co_await loading;
    // Has to come before any use of a member, since this may dangle once the wait is over.
    if (*alive == nullptr)
        throw std::runtime_error("the asset service was disposed while '" + address + "' loaded");
    // Catches both a failed load and an asset of another type. The load's own error is added only
    // in the first case.
    if (!loaded.Is<Engine::Template>())
        throw std::runtime_error("'" + address + "' gave no object template to copy" +
                                 (loaded.Failed() ? ": " + loaded.Error() : std::string()));
    if (hasParent && !parentObject)
        throw std::runtime_error("the parent of the copy of '" + address + "' was destroyed while it loaded");
    Engine::GameObject* copy = InternalInstantiate(loaded, address, hasParent ? &parentObject->transform() : nullptr);
    co_return Engine::Ref<Engine::GameObject>(copy);
}

Engine::GameObject* AddressableService::InternalInstantiate(const Assets::AssetHandle& loaded,
                                                            const std::string& address, Engine::Transform* parent) {
    // The copy holds no handle of its own: this service counts copies and releases the cached load itself.
    Engine::GameObject* copy = Assets().Instantiate(loaded, parent, false);
    if (copy == nullptr)
        throw std::runtime_error("'" + address + "' could not be copied");
    auto* notifier = copy->AddComponent<NotifiableAsset>();
    std::weak_ptr<AddressableService*> weak = self;
    // Copies can outlive the service, so the handler goes through the weak pointer: it acts only
    // if the shared pointer still exists and hasn't been cleared.
    notifier->Destroyed.Subscribe(this, [weak](const std::string& from, Engine::GameObject* instance) {
        if (auto owner = weak.lock(); owner && *owner != nullptr)
            (*owner)->OnDestroyed(from, instance);
    });
    notifier->Init(address);
    // Creates the address's set with the first copy. From now on the cached load depends on this
    // count.
    objectReferences[address].insert(copy);
    return copy;
}

Engine::Task<Engine::Ref<Engine::GameObject>> AddressableService::LoadTemplateObject(AssetKey key) {
    std::string address = Resolve(key);
    std::shared_ptr<AddressableService*> alive = self;
    auto loading = InternalLoad(address);
    Assets::AssetHandle loaded = co_await loading;
    if (*alive == nullptr)
        throw std::runtime_error("the asset service was disposed while '" + address + "' loaded");
    auto tmpl = loaded.Get<Engine::Template>();
    if (!tmpl)
        throw std::runtime_error("'" + address + "' gave no object template" +
                                 (loaded.Failed() ? ": " + loaded.Error() : std::string()));
    // Checked after the wait because several calls for one address may have waited together: the
    // first to resume builds the object and the others return it. An entry whose object was
    // destroyed elsewhere doesn't count, and a new one is built.
    if (auto it = templateObjects.find(address); it != templateObjects.end() && it->second)
        co_return it->second;
    // Built inactive, so none of its components wakes up: it is data to read and copy, not a scene object.
    Engine::ObjectData data = tmpl->Root();
    // Changes a copy of the root data, so the loaded template itself stays as it was.
    data.active = false;
    auto inactive = Engine::Template::FromData(std::move(data), address);
    Engine::GameObject* object = Engine::Instantiate(*inactive);
    if (object == nullptr)
        throw std::runtime_error("'" + address + "' could not be built");
    // Keeps the object across scene changes, as it belongs to the cache and not to a scene.
    Engine::Object::DontDestroyOnLoad(object);
    templateObjects[address] = Engine::Ref<Engine::GameObject>(object);
    co_return Engine::Ref<Engine::GameObject>(object);
}

// A key the catalogue doesn't know is ignored here, whereas the loading methods throw for it.
void AddressableService::Release(AssetKey key) {
    std::string error;
    const Assets::ResourceLocation* location = Assets().Locate(key.Text(), &error);
    if (location != nullptr)
        ReleaseReference(location->address);
}

// Drops the cached load and the template object without looking at the copy count. An address with
// neither passes through unchanged, so repeated calls do nothing more.
void AddressableService::ReleaseReference(const std::string& address) {
    if (auto it = asyncOperationHandles.find(address); it != asyncOperationHandles.end())
        asyncOperationHandles.erase(it);  // the handle's destructor releases it when it is still valid
    if (auto it = templateObjects.find(address); it != templateObjects.end()) {
        if (it->second)
            Engine::Object::Destroy(it->second.Get());
        templateObjects.erase(it);
    }
}

void AddressableService::OnDestroyed(const std::string& address, Engine::GameObject* instance) {
    // The asset system never made these copies as its own instances, so it declines to release them; the copy
    // is already going, so there is nothing left to destroy.
    if (instance != nullptr && !instance->IsDestroyed())
        Engine::Object::Destroy(instance);
    auto it = objectReferences.find(address);
    if (it == objectReferences.end())
        return;
    // With two copies, the first to go leaves one and the load stays cached. The second empties
    // the set and releases the load, together with the address's template object.
    it->second.erase(instance);
    if (it->second.empty())
        ReleaseReference(address);
}

}  // namespace Korvel::AssetManagement

/*
 * Counts the references on a shared load entry by hand, separately from the shared_ptr count,
 * because the asset system also holds entries and only live handles and waiters should keep an
 * asset loaded. Copies add one, moves carry the existing one over, and Release hands it back
 * through AssetSystem::DropReference.
 */
#include "platform/assets/AssetHandle.h"

#include "platform/assets/AssetSystem.h"

namespace Korvel::Platform::Assets {

namespace {
const std::string emptyText;

void AddReference(const std::shared_ptr<Detail::AssetEntry>& entry) {
    if (entry)
        ++entry->references;
}
}  // namespace

AssetHandle::AssetHandle(std::shared_ptr<Detail::AssetEntry> e) : entry(std::move(e)) {
    AddReference(entry);
}

AssetHandle::AssetHandle(const AssetHandle& other) : entry(other.entry) {
    AddReference(entry);
}

AssetHandle::AssetHandle(AssetHandle&& other) noexcept : entry(std::move(other.entry)) {}

AssetHandle& AssetHandle::operator=(const AssetHandle& other) {
    if (this != &other) {
        // The copy takes its reference before the old one is dropped, so assigning between handles
        // on the same entry cannot bring the count to zero and unload it.
        AssetHandle copy(other);
        *this = std::move(copy);
    }
    return *this;
}

AssetHandle& AssetHandle::operator=(AssetHandle&& other) noexcept {
    if (this != &other) {
        Release();
        entry = std::move(other.entry);
    }
    return *this;
}

AssetHandle::~AssetHandle() {
    Release();
}

void AssetHandle::Release() {
    if (!entry)
        return;
    // The local pointer keeps the entry alive while unloading removes it from the system's map.
    auto released = std::move(entry);
    entry.reset();
    AssetSystem::DropReference(released);
}

const std::string& AssetHandle::Error() const {
    return entry ? entry->error : emptyText;
}

const std::string& AssetHandle::Address() const {
    if (!entry)
        return emptyText;
    return entry->location.address.empty() ? entry->key : entry->location.address;
}

const ResourceLocation* AssetHandle::Location() const {
    return entry && !entry->location.address.empty() ? &entry->location : nullptr;
}

Engine::Task<AssetHandle> AssetHandle::WhenDone() const {
    if (!entry)
        return Engine::Task<AssetHandle>::FromResult(AssetHandle());
    if (IsDone())
        return Engine::Task<AssetHandle>::FromResult(*this);
    ++entry->references;  // the waiter's pin, dropped once it has its copy
    entry->waiters.emplace_back();
    return entry->waiters.back().GetTask();
}

void AssetHandle::OnCompleted(std::function<void(const AssetHandle&)> callback) const {
    if (!entry || !callback)
        return;
    if (IsDone()) {
        callback(*this);
        return;
    }
    // Pins the load for the pending callback; AssetSystem::Complete subtracts it after the
    // callbacks have run.
    ++entry->references;
    entry->callbacks.push_back(std::move(callback));
}

}  // namespace Korvel::Platform::Assets

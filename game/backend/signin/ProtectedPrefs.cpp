#include "game/backend/signin/ProtectedPrefs.h"

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/storage/DataFolders.h"
#include "platform/storage/ProtectedStorage.h"

namespace Korvel::Hushling::Authentication {

namespace {
struct ProtectedSlot {
    std::shared_ptr<Platform::Storage::ProtectedStorage> store;
};

ProtectedSlot& Slot() {
    static ProtectedSlot outsideAnyRuntime;
    Engine::Runtime* runtime = Engine::Runtime::Current();
    return runtime != nullptr ? runtime->Extension<ProtectedSlot>() : outsideAnyRuntime;
}
}  // namespace

std::shared_ptr<Platform::Storage::ProtectedStorage> ProtectedPrefs::Store() {
    ProtectedSlot& slot = Slot();
    if (!slot.store) {
        Platform::Storage::DataFolders folders;
        folders.EnsurePersistentFolder();
        slot.store = std::make_shared<Platform::Storage::ProtectedStorage>(
            folders.ProtectedStorageFile(),
            [](std::string_view message) { Engine::Log::Error("ProtectedPrefs: " + std::string(message)); });
    }
    return slot.store;
}

std::string ProtectedPrefs::GetString(std::string_view key) {
    return Store()->Get(key).value_or("");
}

bool ProtectedPrefs::HasKey(std::string_view key) {
    return Store()->Has(key);
}

void ProtectedPrefs::SetString(std::string_view key, std::string_view value) {
    Store()->Set(key, value);
}

void ProtectedPrefs::DeleteKey(std::string_view key) {
    Store()->Delete(key);
}

}  // namespace Korvel::Hushling::Authentication

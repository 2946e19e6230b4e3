/*
 * Keeps one lazily opened sealed store per runtime and offers string access to it by key. The
 * other methods go through Store, which opens the file on first use and afterwards returns the
 * same shared object. Callers may also take the store itself, as the sign-in manager does for its
 * hosted client.
 */
#include "game/backend/signin/ProtectedPrefs.h"

#include "platform/accounts/SealedStore.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/storage/DataFolders.h"
#include "platform/storage/ProtectedStorage.h"

namespace Korvel::Hushling::Authentication {

namespace {
struct ProtectedSlot {
    std::shared_ptr<Platform::Accounts::SealedStore> store;
};

// Code running without a current runtime shares one static slot, so it too gets a single store for
// the life of the process.
ProtectedSlot& Slot() {
    static ProtectedSlot outsideAnyRuntime;
    Engine::Runtime* runtime = Engine::Runtime::Current();
    return runtime != nullptr ? runtime->Extension<ProtectedSlot>() : outsideAnyRuntime;
}
}  // namespace

std::shared_ptr<Platform::Accounts::SealedStore> ProtectedPrefs::Store() {
    ProtectedSlot& slot = Slot();
    if (!slot.store) {
        Platform::Storage::DataFolders folders;
        // The folder is ensured before the storage and its key file, which both lie under it, are
        // opened.
        folders.EnsurePersistentFolder();
        const auto file = folders.ProtectedStorageFile();
        auto storage = std::make_shared<Platform::Storage::ProtectedStorage>(
            file, [](std::string_view message) { Engine::Log::Error("ProtectedPrefs: " + std::string(message)); });
        slot.store = std::make_shared<Platform::Accounts::SealedStore>(std::move(storage),
                                                                        file.parent_path() / "install.key");
    }
    return slot.store;
}

// A missing key and a stored empty text both read as ""; HasKey tells them apart.
std::string ProtectedPrefs::GetString(std::string_view key) {
    return Store()->Get(key).value_or("");
}

bool ProtectedPrefs::HasKey(std::string_view key) {
    return Store()->Has(key);
}

// The caller gets no result: a failed write shows only in the log.
void ProtectedPrefs::SetString(std::string_view key, std::string_view value) {
    if (!Store()->Set(key, value))
        Engine::Log::Error("ProtectedPrefs: \"" + std::string(key) + "\" could not be stored");
}

void ProtectedPrefs::DeleteKey(std::string_view key) {
    Store()->Delete(key);
}

}  // namespace Korvel::Hushling::Authentication

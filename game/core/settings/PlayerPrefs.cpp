/*
 * Forwards static preference calls to one Preferences store kept in a slot of the current runtime,
 * or in a process-wide slot when there is no runtime. A call finds the slot, opens the store on
 * first use and passes the key on; calls that change a value save right after. UseFile replaces
 * the store at once, so it belongs before the first read or write meant for that file.
 */
#include "game/core/settings/PlayerPrefs.h"

#include <memory>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/storage/DataFolders.h"

namespace Korvel::Hushling::Settings {

namespace {
struct PrefsSlot {
    std::unique_ptr<Platform::Storage::Preferences> store;
};

std::unique_ptr<Platform::Storage::Preferences> Open(const std::filesystem::path& file,
                                                     Platform::Storage::AtomicWriteOptions writeOptions = {}) {
    return std::make_unique<Platform::Storage::Preferences>(
        file, [](std::string_view message) { Engine::Log::Error("PlayerPrefs: " + std::string(message)); },
        std::move(writeOptions));
}

// The static slot serves callers outside a runtime, so a file chosen there does not carry over to
// a runtime that becomes current later.
PrefsSlot& Slot() {
    static PrefsSlot outsideAnyRuntime;
    Engine::Runtime* runtime = Engine::Runtime::Current();
    return runtime != nullptr ? runtime->Extension<PrefsSlot>() : outsideAnyRuntime;
}
}  // namespace

void PlayerPrefs::UseFile(const std::filesystem::path& file) {
    // The old store is destroyed by this assignment, so a reference taken earlier from Store()
    // must not be used afterwards.
    Slot().store = Open(file);
}

void PlayerPrefs::UseFile(const std::filesystem::path& file, Platform::Storage::AtomicWriteOptions writeOptions) {
    Slot().store = Open(file, std::move(writeOptions));
}

Platform::Storage::Preferences& PlayerPrefs::Store() {
    PrefsSlot& slot = Slot();
    // Opened on demand: after UseFile the default path is not asked for at all.
    if (!slot.store)
        slot.store = Open(Platform::Storage::DataFolders().PreferencesFile());
    return *slot.store;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return Store().GetString(key, defaultValue);
}
int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return Store().GetInt(key, defaultValue);
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return Store().GetFloat(key, defaultValue);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
    Store().Save();
}
void PlayerPrefs::SetInt(std::string_view key, int value) {
    Store().SetInt(key, value);
    Store().Save();
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Store().SetFloat(key, value);
    Store().Save();
}
bool PlayerPrefs::HasKey(std::string_view key) {
    return Store().HasKey(key);
}
void PlayerPrefs::DeleteKey(std::string_view key) {
    Store().DeleteKey(key);
    Store().Save();
}

}  // namespace Korvel::Hushling::Settings

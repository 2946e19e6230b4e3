/*
 * Forwards the game's local file calls to one DataFolders object kept per runtime. Folders makes
 * it with the default roots on first use, unless UseFolders has already installed one; either way
 * its errors go to the engine log through ReportError.
 */
#include "game/core/utilities/LocalFileManager.h"

#include <memory>
#include <stdexcept>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/storage/DataFolders.h"

namespace Korvel::Hushling::LocalFile {

namespace {
struct FoldersSlot {
    std::unique_ptr<Platform::Storage::DataFolders> folders;
};

void ReportError(std::string_view message) {
    Engine::Log::Error(message);
}

FoldersSlot& Slot() {
    auto* runtime = Engine::Runtime::Current();
    // A missing runtime throws, unlike file failures, which come back as false or nullopt.
    if (runtime == nullptr)
        throw std::logic_error("local files need a current runtime");
    auto& slot = runtime->Extension<FoldersSlot>();
    if (!slot.folders) {
        slot.folders = std::make_unique<Platform::Storage::DataFolders>(
            Platform::Storage::DataFolders::DefaultPersistentRoot(), runtime->DataDirectory(), ReportError);
    }
    return slot;
}
}  // namespace

Platform::Storage::DataFolders& LocalFileManager::Folders() {
    return *Slot().folders;
}

void LocalFileManager::UseFolders(std::filesystem::path persistentRoot, std::filesystem::path resourceRoot) {
    auto* runtime = Engine::Runtime::Current();
    if (runtime == nullptr)
        throw std::logic_error("local files need a current runtime");
    // The previous DataFolders is destroyed here, so a reference obtained earlier from Folders
    // must not be used afterwards.
    runtime->Extension<FoldersSlot>().folders = std::make_unique<Platform::Storage::DataFolders>(
        std::move(persistentRoot), std::move(resourceRoot), ReportError);
}

bool LocalFileManager::SaveToLocal(std::string_view text, std::string_view folder, std::string_view fileName) {
    // The order changes here: the text comes first in this class but last in SaveText. All three
    // are string views, so the compiler would not notice a swap.
    return Folders().SaveText(folder, fileName, text);
}

std::optional<std::string> LocalFileManager::LoadFromPersistentDataPath(std::string_view fileName) {
    return Folders().LoadText(fileName);
}

bool LocalFileManager::DeleteLocalFile(std::string_view fileName) {
    return Folders().DeleteFile(fileName);
}

std::optional<std::string> LocalFileManager::LoadTextAssetFromResource(std::string_view path) {
    return Folders().LoadResource(path);
}

}  // namespace Korvel::Hushling::LocalFile

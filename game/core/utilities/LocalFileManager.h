#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/storage/StorageFwd.h"

namespace Korvel::Hushling::LocalFile {

// Text files in the persistent data folder and the built-in text resources, over the current runtime's
// DataFolders (made on first use: the user's data folder and the runtime's data directory; tests point it
// elsewhere with UseFolders). Paths are relative and checked: absolute paths and ".." are refused. Failures are
// written to the engine error log and reported by the result. Main thread only.
class LocalFileManager {
public:
    // Writes `text` (UTF-8) to `fileName` in `folder` (relative to the persistent data folder; empty: its root),
    // creating the folder when missing and replacing the file. False when refused or when the write failed.
    static bool SaveToLocal(std::string_view text, std::string_view folder, std::string_view fileName);
    // The whole text of `fileName` in the persistent data folder; nullopt when it does not exist (or is refused).
    static std::optional<std::string> LoadFromPersistentDataPath(std::string_view fileName);
    // True when the file existed and was deleted.
    static bool DeleteLocalFile(std::string_view fileName);
    // The built-in text resource at `path` ("<path>.json"/"<path>.txt" found too), or nullopt.
    static std::optional<std::string> LoadTextAssetFromResource(std::string_view path);

    static Platform::Storage::DataFolders& Folders();
    // Replaces the current runtime's folders.
    static void UseFolders(std::filesystem::path persistentRoot, std::filesystem::path resourceRoot);
};

}  // namespace Korvel::Hushling::LocalFile

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/storage/StorageErrors.h"

namespace Korvel::Platform::Storage {

// The two places the game reads and writes files:
// - the persistent data folder, the user's own (caches, local progress), created on demand with mode 0700;
// - the built-in resources, read-only text files under the data directory, addressed by relative path.
// Every path given here is relative to one of the two and is refused (reported, nothing touched) when it is
// absolute, has ".." (or "." or empty) parts, or resolves through a symbolic link to somewhere outside its root.
// Not thread-safe: each call is independent, but callers own the files they name.
class DataFolders {
public:
    // $XDG_DATA_HOME/hushling, else $HOME/.local/share/hushling, else ./.hushling-data.
    static std::filesystem::path DefaultPersistentRoot();
    // $HUSHLING_DATA, else "data" (the repository's data folder, from the working directory).
    static std::filesystem::path DefaultResourceRoot();

    DataFolders();
    DataFolders(std::filesystem::path persistentRoot, std::filesystem::path resourceRoot, ErrorHook onError = {});

    void SetErrorHook(ErrorHook hook) { onError = std::move(hook); }

    const std::filesystem::path& PersistentDataPath() const { return persistentRoot; }
    const std::filesystem::path& ResourceRoot() const { return resourceRoot; }

    // Where the preference store and the protected storage keep their files.
    std::filesystem::path PreferencesFile() const { return persistentRoot / "preferences.json"; }
    std::filesystem::path ProtectedStorageFile() const { return persistentRoot / "protected" / "secrets.json"; }

    // Creates the persistent data folder when it is missing. False (reported) when it cannot be created.
    bool EnsurePersistentFolder();
    // The full path of a file in the persistent data folder, or nullopt (reported) when the path is refused.
    std::optional<std::filesystem::path> PersistentPath(std::string_view relative);

    // Writes `text` to `fileName` in `folder` (both relative; folder may be empty for the root), creating the
    // folder when missing and replacing the file atomically. False (reported) on refusal or a file-system error.
    bool SaveText(std::string_view folder, std::string_view fileName, std::string_view text);
    // The whole file, or nullopt when it does not exist (not reported) or cannot be read or is refused (reported).
    std::optional<std::string> LoadText(std::string_view relative);
    // True when the file existed and was deleted; false when it did not exist, or (reported) could not be deleted.
    bool DeleteFile(std::string_view relative);

    // The built-in text resource at `relative`. A path without an extension also finds "<path>.json" and
    // "<path>.txt", in that order, as the engine's resource loading does. nullopt when there is none (not
    // reported), or (reported) when the path is refused or the file cannot be read.
    std::optional<std::string> LoadResource(std::string_view relative) const;

private:
    std::filesystem::path persistentRoot;
    std::filesystem::path resourceRoot;
    ErrorHook onError;
};

}  // namespace Korvel::Platform::Storage

/*
 * Maps relative names onto the two root folders and does the file work there. Saving, loading and
 * deleting get their path from PersistentPath, and LoadResource resolves against the resource
 * root, so ResolveInside decides on each name before that file is touched. The reading and writing
 * itself is left to the AtomicFile functions, whose error texts are passed to the hook with a
 * "DataFolders: " prefix.
 */
#include "platform/storage/DataFolders.h"

#include <cstdlib>
#include <system_error>

#include "platform/storage/AtomicFile.h"
#include "platform/storage/StoragePaths.h"

namespace Korvel::Platform::Storage {

namespace {

// A variable set to the empty string counts as unset: both give an empty path, which is not
// absolute and so falls through to the next default.
std::filesystem::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::filesystem::path DataFolders::DefaultPersistentRoot() {
    // The XDG rule: only an absolute XDG_DATA_HOME counts.
    std::filesystem::path xdg = FromEnvironment("XDG_DATA_HOME");
    if (xdg.is_absolute())
        return xdg / "hushling";
    std::filesystem::path home = FromEnvironment("HOME");
    if (home.is_absolute())
        return home / ".local" / "share" / "hushling";
    return std::filesystem::path(".hushling-data");
}

std::filesystem::path DataFolders::DefaultResourceRoot() {
    std::filesystem::path configured = FromEnvironment("HUSHLING_DATA");
    return configured.empty() ? std::filesystem::path("data") : configured;
}

DataFolders::DataFolders() : DataFolders(DefaultPersistentRoot(), DefaultResourceRoot()) {}

// In the initialisers, the names inside the parentheses are the parameters, not the members they
// hide.
DataFolders::DataFolders(std::filesystem::path persistentRoot, std::filesystem::path resourceRoot, ErrorHook onError)
    : persistentRoot(std::move(persistentRoot)), resourceRoot(std::move(resourceRoot)), onError(std::move(onError)) {}

bool DataFolders::EnsurePersistentFolder() {
    std::string error;
    if (CreatePrivateFolders(persistentRoot, error))
        return true;
    Report(onError, "DataFolders: " + error);
    return false;
}

std::optional<std::filesystem::path> DataFolders::PersistentPath(std::string_view relative) {
    std::string error;
    auto path = ResolveInside(persistentRoot, relative, error);
    if (!path)
        Report(onError, "DataFolders: persistent data: " + error);
    return path;
}

bool DataFolders::SaveText(std::string_view folder, std::string_view fileName, std::string_view text) {
    std::string relative(folder);
    // Without this, "cache/" and "a.txt" would join to "cache//a.txt", whose empty part is
    // refused.
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    // Subfolders belong in the folder argument; a name such as "b/a.txt" is turned down before
    // anything is created.
    if (fileName.find('/') != std::string_view::npos) {
        Report(onError, "DataFolders: refused file name \"" + std::string(fileName) + "\": it contains a '/'");
        return false;
    }
    relative = relative.empty() ? std::string(fileName) : relative + "/" + std::string(fileName);
    if (!EnsurePersistentFolder())
        return false;
    auto path = PersistentPath(relative);
    if (!path)
        return false;
    std::string error;
    // Subfolders are created only after the path has been accepted, so a refused one leaves none
    // behind. The write is skipped if the folders fail, and error then holds the reason from
    // whichever step failed.
    if (!CreatePrivateFolders(path->parent_path(), error) || !WriteFileAtomically(*path, text, error)) {
        Report(onError, "DataFolders: " + error);
        return false;
    }
    return true;
}

std::optional<std::string> DataFolders::LoadText(std::string_view relative) {
    auto path = PersistentPath(relative);
    if (!path)
        return std::nullopt;
    ReadResult read = ReadWholeFile(*path);
    if (read.status == ReadStatus::Ok)
        return std::move(read.text);
    // A missing file is an ordinary result, so only Failed is reported.
    if (read.status == ReadStatus::Failed)
        Report(onError, "DataFolders: " + read.error);
    return std::nullopt;
}

bool DataFolders::DeleteFile(std::string_view relative) {
    auto path = PersistentPath(relative);
    if (!path)
        return false;
    std::error_code ec;
    // The check is needed because std::filesystem::remove would also delete an empty folder.
    // symlink_status does not follow a link, so a link to a folder does not count as one here.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(*path, ec))) {
        Report(onError, "DataFolders: refused to delete " + path->string() + ": it is a folder");
        return false;
    }
    bool removed = std::filesystem::remove(*path, ec);
    // For a file that does not exist, remove returns false and leaves ec clear, so nothing is
    // reported.
    if (ec)
        Report(onError, "DataFolders: cannot delete " + path->string() + ": " + ec.message());
    return removed;
}

std::optional<std::string> DataFolders::LoadResource(std::string_view relative) const {
    std::string candidates[3] = {std::string(relative)};
    size_t count = 1;
    // "maps/one" is tried as it stands, then as "maps/one.json" and "maps/one.txt". Any dot suffix
    // counts as an extension, so "maps/v1.2" is tried only under its own name.
    if (!std::filesystem::path(relative).has_extension()) {
        candidates[count++] = std::string(relative) + ".json";
        candidates[count++] = std::string(relative) + ".txt";
    }
    for (size_t i = 0; i < count; ++i) {
        // Each candidate is resolved on its own: any of them may be a link leading out.
        std::string error;
        auto path = ResolveInside(resourceRoot, candidates[i], error);
        if (!path) {
            Report(onError, "DataFolders: resource: " + error);
            return std::nullopt;
        }
        ReadResult read = ReadWholeFile(*path);
        if (read.status == ReadStatus::Ok)
            return std::move(read.text);
        // Only a missing candidate lets the loop go on. One that exists but cannot be read ends
        // the search, so that a later candidate does not hide the problem.
        if (read.status == ReadStatus::Failed) {
            Report(onError, "DataFolders: resource: " + read.error);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace Korvel::Platform::Storage

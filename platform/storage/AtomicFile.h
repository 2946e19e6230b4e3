#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Korvel::Platform::Storage {

// The points of an atomic write at which a crash can be simulated.
enum class WriteStage {
    PartlyWritten,  // half of the content is in the temporary file
    Written,        // all of it, not yet flushed to the disk
    Synced,         // flushed, not yet renamed over the target
};

struct AtomicWriteOptions {
    // Test seam. Called at each stage; returning true stops the write there as a crash would: the temporary file
    // stays behind as it is, the target is untouched, and the write reports failure.
    std::function<bool(WriteStage)> crashAt;
};

// Replaces `file` with `content` so that a reader (and a restart after a crash at any point) sees either the
// whole old content or the whole new one. Writes a temporary file beside the target (same folder, hence the same
// file system), flushes it to the disk, renames it over the target and flushes the folder. The file gets mode
// 0600 from its creation on. The folder must exist. On failure returns false with a message in `error`, and
// removes the temporary file (except in a simulated crash).
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content, std::string& error,
                         const AtomicWriteOptions& options = {});

// Removes temporary files that crashed writes of `file` left behind. Only one writer may own a file at a time.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// Creates `folder` and its missing parents; folders it creates get mode 0700. False with the reason in `error`.
bool CreatePrivateFolders(const std::filesystem::path& folder, std::string& error);

// Moves a damaged `file` out of the way as "<file>.corrupt-<UTC time>" (with a number added when that name is
// taken), or copies it there when `keepOriginal`. Returns the new name, or nullopt with the reason in `error`.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file, bool keepOriginal, std::string& error);

enum class ReadStatus { Ok, Missing, Failed };

struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    std::string text;   // the whole file when Ok
    std::string error;  // why, when Failed
};

// Files larger than this are refused rather than read: storage files are small, and a huge one is damage.
inline constexpr std::size_t kMaxStorageFileBytes = 64u * 1024u * 1024u;

ReadResult ReadWholeFile(const std::filesystem::path& file, std::size_t maxBytes = kMaxStorageFileBytes);

}  // namespace Korvel::Platform::Storage

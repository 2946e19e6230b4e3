#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/AtomicFile.h"
#include "platform/storage/StorageErrors.h"

namespace Korvel::Platform::Storage {

// Secrets (sign-in tokens) by key, in a JSON file only its user can read: the file has mode 0600 from its
// creation on and its folder 0700. Every change is written at once, atomically like the preferences; when the
// write fails the change is undone in memory too, so memory and disk agree. Values never appear in a report or
// a log line; keys may.
//
// On load, a file owned by another user is refused (the store stays empty and will not write over it); a file
// whose mode lets others in is tightened to 0600 and reported; a damaged file is set aside and the store starts
// empty. The storage is a file protected by the operating system's permissions, not encryption.
//
// Main thread only. One object per file.
class ProtectedStorage {
public:
    explicit ProtectedStorage(std::filesystem::path file, ErrorHook onError = {}, AtomicWriteOptions writeOptions = {});
    ProtectedStorage(const ProtectedStorage&) = delete;
    ProtectedStorage& operator=(const ProtectedStorage&) = delete;

    std::optional<std::string> Get(std::string_view key) const;
    bool Has(std::string_view key) const;
    // False (reported) when the file could not be written; the old value stays.
    bool Set(std::string_view key, std::string_view value);
    // True when the key existed and its removal was written.
    bool Delete(std::string_view key);
    std::vector<std::string> Keys() const;

    void SetErrorHook(ErrorHook hook) { onError = std::move(hook); }
    const std::filesystem::path& File() const { return file; }

private:
    void Load();
    bool Write(const std::map<std::string, std::string, std::less<>>& next);
    void Fail(std::string message);

    std::filesystem::path file;
    ErrorHook onError;
    AtomicWriteOptions writeOptions;
    std::map<std::string, std::string, std::less<>> values;
    bool writeBlocked = false;
};

}  // namespace Korvel::Platform::Storage

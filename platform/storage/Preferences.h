#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/storage/AtomicFile.h"
#include "platform/storage/StorageErrors.h"

namespace Korvel::Platform::Storage {

// The player's key-value preference store: string, int and float values, kept in one JSON file.
//
// A value keeps the type it was set with: reading a key as another type gives the caller's default, as the engine
// preference stores do (Set with another type replaces the value and its type). Changes live in memory until
// Save(), which writes the whole file atomically; the destructor saves too when something changed. A crash
// while saving leaves the previous file intact.
//
// Loading never fails the caller: a missing file is an empty store; a file that is not a JSON object is renamed
// aside ("<file>.corrupt-<time>") and reported, and the store starts empty; entries of another JSON type are
// reported and skipped (the file is then also copied aside, and the readable entries are saved back).
//
// Main thread only. One Preferences object per file.
class Preferences {
public:
    using Value = std::variant<std::string, int, float>;

    // Loads `file` at once. The folder is created on the first save.
    explicit Preferences(std::filesystem::path file, ErrorHook onError = {}, AtomicWriteOptions writeOptions = {});
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;

    // Text is saved as UTF-8; invalid UTF-8 sequences become U+FFFD in the file.
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int value);
    // NaN and infinities cannot be saved in JSON: they are refused (reported; the old value stays).
    void SetFloat(std::string_view key, float value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the store now when it changed since the last save (or load). False, with the reason reported and
    // kept in LastError(), when the file could not be written; the changes stay pending.
    bool Save();
    // Drops unsaved changes and reads the file again.
    void Reload();

    void SetErrorHook(ErrorHook hook) { onError = std::move(hook); }

    bool IsDirty() const { return dirty; }
    std::vector<std::string> Keys() const;
    const std::filesystem::path& File() const { return file; }
    const std::string& LastError() const { return lastError; }

private:
    void Load();
    void SetAside(std::string_view reason, bool keepOriginal);
    void Fail(std::string message);
    template <typename T>
    const T* Find(std::string_view key) const;

    std::filesystem::path file;
    ErrorHook onError;
    AtomicWriteOptions writeOptions;
    std::map<std::string, Value, std::less<>> values;
    bool dirty = false;
    // Set when a damaged file could not be moved aside: saving would overwrite it, so saving is refused.
    bool saveBlocked = false;
    std::string lastError;
};

}  // namespace Korvel::Platform::Storage
